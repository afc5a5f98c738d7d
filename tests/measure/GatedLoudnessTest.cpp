/*
 * Drives the core loudness analysis with synthetic tones, noise bursts, silence and one NaN, and
 * compares the readings with values worked out by hand or with a second meter. Most tests pass a
 * generated signal to analyseTraces, stop if the result is null, and then read its summary. A
 * reading carries a value, a valid flag and a reason, so the tests of refused input check the flag
 * and the reason and leave the value alone. The last tests also cover the histogram lookup, the
 * budgeted stepping of gatedLoudness and the mapping from internal reasons to published ones.
 */
#include "TestSignals.h"
#include "TracesRun.h"

#include "core/measure/LoudnessMeter.h"
#include "core/messages/MeasureReason.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;
using namespace testsignals;

namespace
{
constexpr double rate = 48000.0;

/** The application meter's report of the same channels: the separate, independent road. */
tamblet::LoudnessReport applicationReport (const Channels& channels, double sampleRate)
{
    // These pointers borrow the storage of the caller's vectors, so channels must stay alive and
    // unresized until the measurement returns.
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    // The frame count comes from channel 0 alone, so there must be at least one channel and all of
    // them must have equal length.
    tamblet::PcmSource source (sampleRate, pointers, static_cast<std::int64_t> (channels[0].size()));
    std::atomic<bool> flag { false };
    return tamblet::measureSource (flag, source, nullptr).report;
}

// Each burst is one second of noise followed by one second of silence, so 6 bursts give 12
// seconds. The silent halves give the gates something to discard.
Channels noiseBursts (double sampleRate, int channels, int bursts, double amplitude)
{
    const auto second = static_cast<size_t> (sampleRate);
    Channels out (static_cast<size_t> (channels));
    for (int b = 0; b < bursts; ++b)
        for (int c = 0; c < channels; ++c)
        {
            // The seed depends on burst and channel, which keeps the signal repeatable while the
            // noise differs: burst 0 channel 0 uses 17, burst 1 channel 1 uses 49.
            const auto n = uniformNoise (second, amplitude, static_cast<std::uint32_t> (17 + 31 * b + c));
            out[static_cast<size_t> (c)].insert (out[static_cast<size_t> (c)].end(), n.begin(), n.end());
            out[static_cast<size_t> (c)].insert (out[static_cast<size_t> (c)].end(), second, 0.0f);
        }
    return out;
}

// Checks a refused reading: the flag must be down and the reason exact. The value is not examined,
// and name only labels a failure.
void expectReason (const OptionalReading& r, TracesReason reason, const char* name)
{
    EXPECT_EQ (r.valid, 0) << name;
    EXPECT_EQ (r.reason, reason) << name;
}
} // namespace

// EBU Tech 3341 case 1: a stereo 1 kHz sine at −23 dBFS peak per channel, 20 s, reads −23 LUFS.
TEST (GatedLoudness, Tech3341Case1ReadsMinus23)
{
    // The K-weighting filters depend on the sample rate, so the same tone has to read alike at
    // both rates.
    for (double r : { 44100.0, 48000.0 })
    {
        const auto t = analyseTraces (sine (r, 2, 20.0, 1000.0, -23.0), r);
        ASSERT_NE (t, nullptr);
        const auto& s = t->summary;
        ASSERT_EQ (s.integratedLufs.valid, 1);
        // A sine's mean square lies 3 dB below its peak, so each channel is at -26 dB, and summing
        // two channels brings the total back to -23. One channel alone would read about -26.
        EXPECT_NEAR (s.integratedLufs.value, -23.0, 0.1) << r;
        ASSERT_EQ (s.truePeakDbtp.valid, 1);
        EXPECT_NEAR (s.truePeakDbtp.value, -23.0, 0.05);
        ASSERT_EQ (s.plrDb.valid, 1);
        // PLR must be the difference of the two published readings, here close to 0, so the
        // tolerance only allows for rounding.
        EXPECT_NEAR (s.plrDb.value, s.truePeakDbtp.value - s.integratedLufs.value, 1e-12);
        // A steady tone puts every short-term value in one bin.
        ASSERT_EQ (s.lraLu.valid, 1);
        // Exact equality is meant: percentiles taken from the same histogram bin are the same
        // number, so their difference is exactly zero.
        EXPECT_EQ (s.lraLu.value, 0.0);
        EXPECT_EQ (s.shortTermP10.value, s.shortTermP95.value);
        EXPECT_EQ (s.shortTermP50.value, s.shortTermP95.value);
        EXPECT_EQ (s.shortTermSpreadLu.value, 0.0);
        EXPECT_NEAR (s.shortTermP50.value, -23.0, 0.1);
        EXPECT_GE (t->lraCount, 2);
    }
}

// The core meter and the application meter are separate roads to the same standard.
TEST (GatedLoudness, AgreesWithTheApplicationMeter)
{
    struct Case
    {
        const char* name;
        double rate;
        Channels signal;
    };
    // Two seconds of silence (96000 frames) on each side of the tone. Without gating they would
    // pull the integrated reading down.
    auto padded = join (join (Channels (2, std::vector<float> (96000, 0.0f)), sine (48000.0, 2, 8.0, 5000.0, -30.0)),
                        Channels (2, std::vector<float> (96000, 0.0f)));
    // The halves lie 18 dB apart, so the result depends on how each meter treats the quiet half
    // when it gates.
    auto twoTones = join (sine (48000.0, 2, 6.0, 200.0, -14.0), sine (48000.0, 2, 6.0, 3000.0, -32.0));
    // The two moved signals are empty-handed after this table is built; use them through their
    // case only.
    Case cases[] = {
        { "tech 3341 case 2", 48000.0, sine (48000.0, 2, 20.0, 1000.0, -33.0) },
        { "mono 100 Hz", 48000.0, sine (48000.0, 1, 10.0, 100.0, -12.0) },
        { "noise bursts", 48000.0, noiseBursts (48000.0, 2, 6, 0.2) },
        { "noise bursts 44.1", 44100.0, noiseBursts (44100.0, 2, 5, 0.05) },
        { "tone in silence", 48000.0, std::move (padded) },
        { "two tones", 48000.0, std::move (twoTones) },
        { "quiet tone", 48000.0, sine (48000.0, 2, 10.0, 1000.0, -58.0) },
    };
    for (auto& c : cases)
    {
        const auto app = applicationReport (c.signal, c.rate);
        const auto t = analyseTraces (c.signal, c.rate);
        ASSERT_NE (t, nullptr) << c.name;
        // The application meter reports a missing reading as an empty optional, the core meter as
        // a cleared valid flag. Both must be present before the values are compared.
        ASSERT_TRUE (app.integratedLufs.has_value()) << c.name;
        ASSERT_EQ (t->summary.integratedLufs.valid, 1) << c.name;
        EXPECT_NEAR (t->summary.integratedLufs.value, *app.integratedLufs, 0.05) << c.name;
        ASSERT_TRUE (app.truePeakDbtp.has_value());
        EXPECT_NEAR (t->summary.truePeakDbtp.value, *app.truePeakDbtp, 0.05) << c.name;
    }

    // Five seconds is long enough for many gating blocks, so the missing reading comes from the
    // level and not from the length.
    const Channels silence (2, std::vector<float> (48000 * 5, 0.0f));
    EXPECT_FALSE (applicationReport (silence, 48000.0).integratedLufs.has_value());
    const auto t = analyseTraces (silence, 48000.0);
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->summary.integratedLufs.valid, 0);
}

TEST (GatedLoudness, TooShortForAGatingBlock)
{
    // At 0.3 s the signal is shorter than one 0.4 s gating block, so no loudness value can be
    // formed. The true peak needs no block and stays valid.
    const auto t = analyseTraces (sine (rate, 2, 0.3, 1000.0, -20.0), rate);
    ASSERT_NE (t, nullptr);
    const auto& s = t->summary;
    expectReason (s.integratedLufs, TracesReason::noGatingBlock, "integrated");
    EXPECT_EQ (measureReasonOf (static_cast<std::uint8_t> (s.integratedLufs.reason)), MeasureReason::tooShort);
    for (const auto* r : { &s.shortTermP10, &s.shortTermP50, &s.shortTermP95, &s.shortTermSpreadLu, &s.lraLu })
        expectReason (*r, TracesReason::noGatingBlock, "short-term");
    expectReason (s.plrDb, TracesReason::noGatingBlock, "plr");
    EXPECT_EQ (s.truePeakDbtp.valid, 1);
    EXPECT_EQ (s.shortTermObservations, 0);
}

TEST (GatedLoudness, BelowTheAbsoluteGateThroughout)
{
    const auto t = analyseTraces (sine (rate, 2, 5.0, 1000.0, -80.0), rate);
    ASSERT_NE (t, nullptr);
    const auto& s = t->summary;
    expectReason (s.integratedLufs, TracesReason::noSignal, "integrated");
    EXPECT_EQ (measureReasonOf (3), MeasureReason::noSignal);
    // The raw integrated field holds a floor of exactly -120 although the published reading is
    // invalid, so validity must be taken from the reading.
    EXPECT_EQ (t->integrated, -120.0);
    EXPECT_EQ (s.shortTermGatedObservations, 0);
    // Observations are counted before gating: a 3 s window moved in steps of 0.1 s over 5 s fits
    // (5 - 3) / 0.1 + 1 = 21 times. None of them passes the gate.
    EXPECT_EQ (s.shortTermObservations, 21);
    expectReason (s.shortTermP50, TracesReason::tooFewGated, "p50");
    expectReason (s.lraLu, TracesReason::tooFewGated, "lra");
}

TEST (GatedLoudness, HistogramQuantileTakesTheBinOfTheRank)
{
    // Bins are 0.1 wide and start at -70, so bin 300 stands for -40.0, bin 400 for -30.0 and the
    // last, 999, for 29.9.
    std::uint32_t h[1000] = {};
    h[300] = 1;
    h[400] = 1;
    // With 2 entries, 0.95 picks the second one and 0.1 the first. The result is the bin's own
    // value, with no interpolation between -40 and -30.
    EXPECT_DOUBLE_EQ (histogramQuantile (h, 2, 0.95), -30.0);
    EXPECT_DOUBLE_EQ (histogramQuantile (h, 2, 0.1), -40.0);
    EXPECT_DOUBLE_EQ (histogramQuantile (h, 3, 0.95), 29.9); // rank 2 lies past every count
    h[999] = 1;
    EXPECT_DOUBLE_EQ (histogramQuantile (h, 3, 0.95), 29.9);
    EXPECT_DOUBLE_EQ (histogramQuantile (h, 3, 0.5), -30.0);
    // A total of 0 still yields the first filled bin, and a null histogram yields the same top
    // value as a rank past the end.
    EXPECT_DOUBLE_EQ (histogramQuantile (h, 0, 0.5), -40.0);
    EXPECT_DOUBLE_EQ (histogramQuantile (nullptr, 2, 0.5), 29.9);
}

TEST (GatedLoudness, OneNaNSpoilsEveryLoudnessReading)
{
    auto x = sine (rate, 2, 5.0, 1000.0, -20.0);
    // Only the second channel is spoiled, at 1.25 s, yet the first channel's infraLowFraction is
    // expected to be refused as well.
    x[1][60000] = std::numeric_limits<float>::quiet_NaN();
    const auto t = analyseTraces (x, rate);
    ASSERT_NE (t, nullptr);
    const auto& s = t->summary;
    for (const auto* r : { &s.truePeakDbtp, &s.integratedLufs, &s.plrDb, &s.lraLu, &s.shortTermP10, &s.shortTermP50,
                           &s.shortTermP95, &s.shortTermSpreadLu, &s.infraLowFraction, &s.channel[0].infraLowFraction })
        expectReason (*r, TracesReason::nonFiniteInput, "loudness");
    EXPECT_EQ (measureReasonOf (9), MeasureReason::nonFinite);
    // Sample peak and RMS survive a NaN, unlike the loudness readings above.
    EXPECT_EQ (s.samplePeak.valid, 1);
    EXPECT_EQ (s.rms.valid, 1);
    // Five seconds make 240000 frames; the one with the NaN is left out of the stereo count.
    EXPECT_EQ (s.stereoFrames, 240000 - 1);
}

TEST (GatedLoudness, StereoReadings)
{
    const auto same = analyseTraces (sine (rate, 2, 2.0, 500.0, -6.0), rate);
    ASSERT_NE (same, nullptr);
    EXPECT_EQ (same->summary.stereoCorrelation.value, 1.0);
    EXPECT_EQ (same->summary.stereoBalanceDb.value, 0.0);
    EXPECT_EQ (same->summary.stereoSideToMidRatio.value, 0.0);
    EXPECT_EQ (same->summary.stereoCorrelation.valid, 1);

    auto opposite = sine (rate, 2, 2.0, 500.0, -6.0);
    // The second channel becomes the first inverted at half level. That gives correlation -1 and a
    // balance of about +6.02 dB, positive when the first channel is louder. The side-to-mid ratio
    // is one of energies: (0.75 / 0.25) squared is 9.
    for (auto& v : opposite[1])
        v = -0.5f * v;
    const auto o = analyseTraces (opposite, rate);
    ASSERT_NE (o, nullptr);
    EXPECT_NEAR (o->summary.stereoCorrelation.value, -1.0, 1e-12);
    EXPECT_NEAR (o->summary.stereoBalanceDb.value, 20.0 * std::log10 (2.0), 1e-9);
    EXPECT_NEAR (o->summary.stereoSideToMidRatio.value, 9.0, 1e-9); // side 0.75, mid 0.25

    auto leftOnly = sine (rate, 2, 1.0, 500.0, -6.0);
    // With one channel silent, correlation and balance have no energy to divide by and are
    // refused. Side and mid are both half the first channel, so their ratio is still 1.
    std::fill (leftOnly[1].begin(), leftOnly[1].end(), 0.0f);
    const auto l = analyseTraces (leftOnly, rate);
    ASSERT_NE (l, nullptr);
    expectReason (l->summary.stereoCorrelation, TracesReason::noSignal, "correlation");
    expectReason (l->summary.stereoBalanceDb, TracesReason::noSignal, "balance");
    EXPECT_NEAR (l->summary.stereoSideToMidRatio.value, 1.0, 1e-12);
}

// A mono source has no stereo readings: they are "unsupported", and so published.
TEST (GatedLoudness, MonoStereoReadingsAreUnsupported)
{
    const auto t = analyseTraces (sine (rate, 1, 4.0, 1000.0, -20.0), rate);
    ASSERT_NE (t, nullptr);
    for (const auto* r : { &t->summary.stereoCorrelation, &t->summary.stereoBalanceDb, &t->summary.stereoSideToMidRatio })
    {
        expectReason (*r, TracesReason::singleChannel, "stereo");
        EXPECT_EQ (measureReasonOf (static_cast<std::uint8_t> (r->reason)), MeasureReason::unsupported);
    }

    RecordingSink list;
    summaryStatistics (t->summary, list);
    // Both the names and their order are pinned: per-channel entries come first, then those of the
    // whole signal. Refused readings are listed too, not dropped.
    const char* expected[] = { "dcOffset[0]", "samplePeak[0]", "rms[0]", "crestFactorDb[0]", "infraLowFraction[0]", "lastSample[0]",
                               "lastSignalSample[0]", "samplePeak", "rms", "crestFactorDb", "infraLowFraction",
                               "programmeMeanSquare", "tailEnergyRatio", "stereoBalanceDb", "stereoCorrelation",
                               "stereoSideToMidRatio", "integratedLufs", "truePeakDbtp", "plrDb", "lraLu", "shortTermP10",
                               "shortTermP50", "shortTermP95", "shortTermSpreadLu" };
    // The sizes must match before the loop, which indexes expected by the length of the recorded
    // list.
    ASSERT_EQ (list.readings.size(), std::size (expected));
    for (size_t i = 0; i < list.readings.size(); ++i)
        EXPECT_EQ (list.readings[i].name, expected[i]);
    for (const char* name : { "stereoBalanceDb", "stereoCorrelation", "stereoSideToMidRatio" })
    {
        EXPECT_FALSE (list.find (name)->valid);
        EXPECT_EQ (list.find (name)->reason, 1);
    }
    EXPECT_TRUE (list.find ("integratedLufs")->valid);
}

// The span excludes the silence at both edges; the statistics are those of the tone alone.
TEST (GatedLoudness, ProgrammeStatisticsCoverTheSpan)
{
    const double a = 0.5;
    auto tone = sine (rate, 1, 3.0, 1000.0, 20.0 * std::log10 (a));
    // The offset is added after the tone is made, so it shifts the positive peak to 0.625 while
    // the tone's own energy stays unchanged.
    for (auto& v : tone[0])
        v = static_cast<float> (v + 0.125);
    auto x = join (join (Channels (1, std::vector<float> (48000, 0.0f)), tone), Channels (1, std::vector<float> (24000, 0.0f)));
    const auto t = analyseTraces (x, rate);
    ASSERT_NE (t, nullptr);
    const auto& s = t->summary;
    const auto& c = s.channel[0];
    EXPECT_EQ (s.leadingSilenceSamples, 48000);
    EXPECT_NEAR (static_cast<double> (s.trailingSilenceSamples), 24000.0, 2.0);
    EXPECT_NEAR (c.dcOffset.value, 0.125, 1e-6);
    // The mean square is 0.125 from the tone plus 0.015625 from the offset, 0.140625 in all, so
    // the RMS is 0.375.
    EXPECT_NEAR (c.rms.value, std::sqrt (a * a / 2.0 + 0.125 * 0.125), 1e-6);
    EXPECT_NEAR (c.samplePeak.value, a + 0.125, 1e-6);
    EXPECT_NEAR (c.crestFactorDb.value, 20.0 * std::log10 (c.samplePeak.value / c.rms.value), 1e-9);
    EXPECT_EQ (s.rms.value, c.rms.value);
    EXPECT_NEAR (s.programmeMeanSquare.value, c.rms.value * c.rms.value, 1e-12);
    // The DC offset is all below the 30 Hz split; the tone above it.
    EXPECT_NEAR (c.infraLowFraction.value, (0.125 * 0.125) / (a * a / 2.0 + 0.125 * 0.125), 0.01);
    // The tail window of 4800 frames (0.1 s) has to end with the span: the file's last 24000
    // frames are silent and would give a ratio near 0. lastSample, in contrast, is read at the
    // very end of the file.
    EXPECT_NEAR (s.tailEnergyRatio.value, 1.0, 0.05);
    EXPECT_EQ (c.lastSample.value, 0.0);
    EXPECT_EQ (s.tailWindowFinite, 4800);
}

// Any budget gives the same result; the first call and a budget of 0 never finish.
TEST (GatedLoudness, BudgetsCutTheWorkWithoutChangingIt)
{
    const auto signal = noiseBursts (rate, 2, 4, 0.3);
    const auto big = analyseTraces (signal, rate, 1 << 30);
    const auto small = analyseTraces (signal, rate, 3);
    ASSERT_NE (big, nullptr);
    ASSERT_NE (small, nullptr);
    // Compared without tolerance, because cutting the work into steps of 3 must not alter even the
    // rounding.
    EXPECT_EQ (big->summary.integratedLufs.value, small->summary.integratedLufs.value);
    EXPECT_EQ (big->summary.lraLu.value, small->summary.lraLu.value);
    EXPECT_EQ (big->summary.tailWindowFinite, small->summary.tailWindowFinite);

    auto t = std::make_unique<LoudnessTraces>();
    t->settings.durationSeconds = 1.0;
    ASSERT_TRUE (t->prepare (rate, 1024, 1));
    EXPECT_FALSE (gatedLoudness (*t, 0));
    EXPECT_FALSE (gatedLoudness (*t, -5));
    // Even a large budget does not finish in this call; it stops with the phase at tailWindow, and
    // the next call completes the work. Callers must therefore loop until true is returned.
    EXPECT_FALSE (gatedLoudness (*t, 1000000));
    EXPECT_EQ (t->phase, LoudnessTraces::Phase::tailWindow);
    EXPECT_TRUE (gatedLoudness (*t, 1000000));
    // Once finished, further calls return true whatever the budget.
    EXPECT_TRUE (gatedLoudness (*t, 0));
    EXPECT_EQ (t->finished, 1);
}

TEST (GatedLoudness, MeasureReasonsOfTheInternalReasons)
{
    // The position in this table is the internal reason's number, and several reasons share one
    // published reason: 5, 6 and 7 all become tooShort. Renumbering the internal reasons breaks
    // the mapping.
    const MeasureReason expected[] = { MeasureReason::none,      MeasureReason::unsupported, MeasureReason::unsupported,
                                       MeasureReason::noSignal,  MeasureReason::nonFinite,   MeasureReason::tooShort,
                                       MeasureReason::tooShort,  MeasureReason::tooShort,    MeasureReason::capacity,
                                       MeasureReason::nonFinite, MeasureReason::nonFinite,   MeasureReason::noSignal };
    for (std::uint8_t i = 0; i < 12; ++i)
        EXPECT_EQ (measureReasonOf (i), expected[i]) << int (i);
}
