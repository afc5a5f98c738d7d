/*
 * Checks the burst detector alone and the stereo analyser that runs two of them, mid as detector 0
 * and side as detector 1. Some tests feed generated audio through feed and finish; others set a
 * hop's energy or a report by hand, so that a threshold or a missing partner is met exactly.
 * Settings come before prepare, and a feed before prepare or after finish is refused. Events carry
 * a burst's own figures, and partnerOf adds what the other detector measured at the same peak hop.
 */
#include "core/analysis/BurstDetector.h"
#include "core/analysis/StereoBurstAnalyzer.h"

#include "BurstSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;
using namespace burstsignals;

TEST (StereoBurstAnalyzer, SizesItsHopsFromTheRate)
{
    struct Case
    {
        double rate;
        std::int32_t hop, baseline;
    };
    // A hop is 10 ms, rate / 100, so 44100 Hz gives 441 frames, and the baseline of 200 hops spans
    // 2 s at each of these rates.
    for (const Case k : { Case { 44100.0, 441, 200 }, Case { 48000.0, 480, 200 }, Case { 96000.0, 960, 200 } })
    {
        auto a = prepared (k.rate, 2);
        for (const BurstDetector& d : a->detectors)
        {
            EXPECT_EQ (d.hopFrames, k.hop) << k.rate;
            EXPECT_EQ (d.baselineHops, k.baseline) << k.rate;
            EXPECT_EQ (d.channels, 1);
            EXPECT_EQ (d.lowEdge.frequency, 5000.0f);
            EXPECT_EQ (d.highEdge.frequency, 9000.0f);
            // The ratios compare powers, so decibels are divided by 10: 6 dB is 10^0.6, about
            // 3.98, and 3 dB is 10^0.3, about 2.00.
            EXPECT_DOUBLE_EQ (d.enterRatio, std::pow (10.0, 0.6));
            EXPECT_DOUBLE_EQ (d.exitRatio, std::pow (10.0, 0.3));
        }
    }
}

TEST (StereoBurstAnalyzer, RefusesWhatTheFootprintRefuses)
{
    BurstSettings exitAboveEnter;
    exitAboveEnter.enterDb = 3.0;
    exitAboveEnter.exitDb = 6.0;
    BurstSettings exitZero;
    exitZero.exitDb = 0.0;

    struct Case
    {
        const char* name;
        double rate;
        std::int32_t channels;
        BurstSettings settings;
        bool ok;
    };
    // At 16 kHz the limit is 0.49 × 16000 = 7840 Hz, below the 9000 Hz edge. An exit of 0 dB, a
    // ratio of 1, is still accepted, and 16 is the largest channel count.
    const Case cases[] = { { "9000 Hz is above 0.49 of 16 kHz", 16000.0, 2, {}, false },
                           { "exit above enter", 48000.0, 2, exitAboveEnter, false },
                           { "exit at 0 dB", 48000.0, 2, exitZero, true },
                           { "no channel", 48000.0, 0, {}, false },
                           { "17 channels", 48000.0, 17, {}, false },
                           { "16 channels", 48000.0, 16, {}, true } };
    for (const Case& k : cases)
    {
        StereoBurstAnalyzer a;
        a.settings = k.settings;
        EXPECT_EQ (a.prepare (k.rate, k.channels), k.ok) << k.name;
        EXPECT_EQ (a.prepared, k.ok ? 1 : 0) << k.name;
    }
}

TEST (StereoBurstAnalyzer, FindsTheBandsCentreAndGain)
{
    auto a = prepared (48000.0, 2);
    // The edges are warped with tan, as in a bilinear-transform filter, giving about 0.339 and
    // 0.668. Their geometric mean mapped back with atan is about 6791 Hz, not the 6708 Hz that a
    // plain geometric mean of 5000 and 9000 gives.
    const double lo = std::tan (pi * 5000.0 / 48000.0);
    const double hi = std::tan (pi * 9000.0 / 48000.0);
    EXPECT_GT (a->bandCentreHz, 5000.0);
    EXPECT_LT (a->bandCentreHz, 9000.0);
    EXPECT_NEAR (a->bandCentreHz, std::atan (std::sqrt (lo * hi)) * 48000.0 / pi, 1e-9);
    // At that centre a second-order Butterworth edge has the power gain hi² / (lo² + hi²), about
    // 0.795, for the low and the high edge alike. The normaliser is its fourth power, about 0.40.
    EXPECT_NEAR (a->bandNormaliser, std::pow (hi, 8) / std::pow (lo * lo + hi * hi, 4), 1e-14);
}

TEST (BurstDetector, BeginsOnlyStrictlyAboveTheEnterThresholdAndEndsAtTheExitThreshold)
{
    BurstDetector d;
    ASSERT_TRUE (d.prepare (48000.0, 1));
    const auto hop = [&d] (double energy)
    {
        d.hopBandEnergy = energy;
        d.closeHop (d.hopFrames, true);
    };
    // With each baseline hop at 1.0, the energy passed to the lambda is itself the ratio to the
    // baseline, so a threshold can be hit to the last bit.
    for (int h = 0; h < d.baselineHops; ++h)
        hop (1.0);
    hop (d.enterRatio);
    EXPECT_EQ (d.inBurst, 0) << "exactly at the enter threshold";
    EXPECT_EQ (d.onsets, 0u);
    // nextafter gives the smallest double above the threshold. The burst begins here only if the
    // loud hop before it has not raised the baseline.
    hop (std::nextafter (d.enterRatio, 2.0 * d.enterRatio));
    EXPECT_EQ (d.inBurst, 1);
    EXPECT_EQ (d.burstStart, (d.baselineHops + 1) * d.hopFrames);
    hop (std::nextafter (d.exitRatio, 2.0 * d.exitRatio));
    EXPECT_EQ (d.inBurst, 1) << "just above the exit threshold";
    hop (d.exitRatio);
    EXPECT_EQ (d.inBurst, 0) << "exactly at the exit threshold";
    ASSERT_EQ (d.eventsFound, 1u);
    const BurstEvent& e = d.storedEvents()[0];
    // The opening hop and the one just above the exit threshold count, 960 samples in all; the hop
    // that ends the burst does not.
    EXPECT_EQ (e.lengthSamples, 2 * d.hopFrames);
    EXPECT_EQ (e.hopsInBurst, 2u);
    EXPECT_EQ (e.peakSample, e.startSample);
    EXPECT_NEAR (e.peakRatioDb, 6.0, 1e-12);
    EXPECT_EQ (e.truncated, 0);
}

TEST (BurstDetector, BeginsNoBurstInItsFirstBaselineHops)
{
    struct Seen
    {
        std::int64_t decidedBefore = 0;   // decisions within the first baselineHops hops
        std::int64_t firstDecided = -1;
    } seen;
    BurstDetector d;
    ASSERT_TRUE (d.prepare (48000.0, 1));
    d.reportContext = &seen;
    d.report = [] (void* context, const HopReport& r) noexcept
    {
        auto& s = *static_cast<Seen*> (context);
        if (r.hop < 200 && (r.baselineKnown != 0 || r.inBurst != 0))
            ++s.decidedBefore;
        if (r.baselineKnown != 0 && s.firstDecided < 0)
            s.firstDecided = r.hop;
    };

    // Bursts from the very first hop: the first 200 hops only fill the baseline.
    const Stereo s = burstTrack (48000.0, 4.0, 0.0, 300.0, 50.0);
    const float* channel[] = { s.left.data() };
    ASSERT_TRUE (d.feed (channel, 1, static_cast<std::int32_t> (s.left.size())));
    d.finish();
    EXPECT_EQ (seen.decidedBefore, 0);
    EXPECT_EQ (seen.firstDecided, 200);
    ASSERT_GT (d.eventsFound, 0u);
    for (std::uint64_t k = 0; k < d.storedEventCount(); ++k)
        EXPECT_GE (d.storedEvents()[k].startSample, 200 * 480) << k;
}

TEST (BurstDetector, CountsOnsetIntervals)
{
    BurstDetector d;
    ASSERT_TRUE (d.prepare (48000.0, 1));
    d.noteOnset (100);
    d.noteOnset (700);
    d.noteOnset (720);
    EXPECT_EQ (d.onsets, 3u);
    EXPECT_EQ (d.intervals, 2u);
    EXPECT_EQ (d.intervalOverflow, 1u) << "600 hops apart";
    // An interval of n hops goes to bin n − 1, so 720 − 700 = 20 lands in bin 19. The interval of
    // 600 still counts in intervals but raises the overflow instead of a bin.
    EXPECT_EQ (d.intervalHistogram[19], 1u);
}

TEST (StereoBurstAnalyzer, PartnersAreTheOtherDetectorsValuesAtThePeak)
{
    // Bursts in the left channel only: mid and side are both half of it, so each detector's
    // partner is its own peak seen again.
    Stereo s = burstTrack (48000.0, 6.0, 2500.0, 300.0, 40.0);
    for (std::size_t i = 0; i < s.left.size(); ++i)
        s.right[i] = 0.0f;
    auto a = prepared (48000.0, 2);
    feedAll (*a, s.left, &s.right);
    a->finish();
    for (std::int32_t d = 0; d < 2; ++d)
    {
        const BurstDetector& det = a->detectors[d];
        ASSERT_EQ (det.eventsFound, 12u);
        ASSERT_EQ (a->written[d], 12);
        for (std::uint64_t k = 0; k < det.storedEventCount(); ++k)
        {
            const BurstEvent& e = det.storedEvents()[k];
            const BurstPartner p = a->partnerOf (d, k);
            EXPECT_EQ (p.hopFrame, e.peakSample) << d << " " << k;
            EXPECT_EQ (p.meanPower, e.peakEnergyPerSample) << d << " " << k;
            EXPECT_EQ (p.baselinePower, e.baselinePerSample) << d << " " << k;
            EXPECT_EQ (p.baselineKnown, 1);
        }
    }
    // Indices 0 to 11 are filled; one past them yields the empty partner, marked by a hopFrame of
    // −1.
    EXPECT_EQ (a->partnerOf (0, 12).hopFrame, -1);
}

TEST (StereoBurstAnalyzer, APeakWithoutTheOthersReportHasAnEmptyPartner)
{
    auto a = prepared (48000.0, 2);
    HopReport r;
    r.startSample = 96000;
    r.bandEnergy = 4.0;
    r.inBurst = 1;
    r.burstStart = r.burstPeak = 96000;
    // takeEvent files a report under the detector that current names, here the side.
    a->current = 1;
    a->takeEvent (r);
    a->detectors[1].eventsFound = 1; // the burst ends before the mid detector reports its peak hop
    r.startSample = 96480;
    r.inBurst = 0;
    a->takeEvent (r);
    ASSERT_EQ (a->written[1], 1);
    const BurstPartner p = a->partnerOf (1, 0);
    EXPECT_EQ (p.meanPower, 0.0);
    EXPECT_EQ (p.baselinePower, 0.0);
    EXPECT_EQ (p.baselineKnown, 0);
    EXPECT_EQ (p.hopFrame, -1);
}

TEST (StereoBurstAnalyzer, RefusesAFeedThatDoesNotFit)
{
    const std::vector<float> x (64, 0.1f);
    const float* both[] = { x.data(), x.data() };
    const float* missing[] = { x.data(), nullptr };
    StereoBurstAnalyzer unprepared;
    EXPECT_FALSE (unprepared.feed (both, 2, 64));

    auto a = prepared (48000.0, 2);
    EXPECT_FALSE (a->feed (nullptr, 2, 64));
    EXPECT_FALSE (a->feed (both, 0, 64));
    EXPECT_FALSE (a->feed (both, 3, 64)) << "more than prepared";
    EXPECT_FALSE (a->feed (both, 2, -1));
    EXPECT_FALSE (a->feed (missing, 2, 64));
    // Accepted with one channel though two follow: the count is fixed by the first block that
    // holds frames.
    EXPECT_TRUE (a->feed (both, 1, 0)) << "an empty block fixes nothing";
    EXPECT_EQ (a->channels, 0);
    EXPECT_TRUE (a->feed (both, 2, 64));
    EXPECT_EQ (a->channels, 2);
    EXPECT_FALSE (a->feed (both, 1, 64)) << "the channel count is fixed";
    EXPECT_EQ (a->framesFed, 64u);
    a->finish();
    EXPECT_FALSE (a->feed (both, 2, 64));
}
