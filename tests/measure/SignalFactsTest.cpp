/*
 * Feeds short synthetic signals to the trace analyser and checks the counts, silence edges and
 * validity flags in its summary. Most tests build silence or a sine, change a few samples at known
 * frames and pass it to analyseTraces, whose result is checked for null before the summary is
 * read. Two tests drive LoudnessTraces by hand: settings, then prepare, then process block by
 * block, then gatedLoudness until it returns true.
 */
#include "TestSignals.h"
#include "TracesRun.h"

#include "core/messages/MeasureReason.h"
#include "core/numeric/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;
using namespace testsignals;

namespace
{
constexpr double rate = 48000.0;
constexpr float quietNaN = std::numeric_limits<float>::quiet_NaN();

// The outer index is the channel, the inner one the frame. The zeros are positive, which
// StereoIdentityCounts needs to tell them from -0.0f.
Channels silence (int channels, std::size_t frames)
{
    return Channels (static_cast<size_t> (channels), std::vector<float> (frames, 0.0f));
}
} // namespace

TEST (SignalFacts, AllZeroInputIsSilenceEverywhere)
{
    const auto t = analyseTraces (silence (2, 48000), rate);
    ASSERT_NE (t, nullptr);
    const auto& s = t->summary;
    EXPECT_EQ (s.totalSamples, 48000);
    EXPECT_EQ (s.programmeSpanSamples, 0);
    EXPECT_EQ (s.programmeSpanFinite, 0);
    // With no frame above the floor, both runs cover the whole input and overlap: they add up to
    // 96000, twice totalSamples.
    EXPECT_EQ (s.leadingSilenceSamples, 48000);
    EXPECT_EQ (s.trailingSilenceSamples, 48000);
    EXPECT_EQ (s.leadingDigitalSilenceSamples, 48000);
    EXPECT_EQ (s.trailingDigitalSilenceSamples, 48000);
    EXPECT_EQ (s.silenceEdges, 0);
    EXPECT_EQ (s.leadingSilenceValid, 1);
    EXPECT_EQ (s.trailingSilenceValid, 1);
    EXPECT_EQ (s.tailWindowSamples, 4800);
    EXPECT_EQ (s.rms.reason, TracesReason::noSignal);
}

TEST (SignalFacts, OneSampleInSilence)
{
    auto x = silence (1, 48000);
    x[0][1000] = 0.5f;
    const auto t = analyseTraces (x, rate);
    ASSERT_NE (t, nullptr);
    const auto& s = t->summary;
    EXPECT_EQ (t->firstSignalFrame, 1000);
    EXPECT_EQ (t->lastSignalFrame, 1000);
    EXPECT_EQ (s.programmeSpanSamples, 1);
    EXPECT_EQ (s.programmeSpanFinite, 1);
    EXPECT_EQ (s.leadingSilenceSamples, 1000);
    EXPECT_EQ (s.trailingSilenceSamples, 48000 - 1001);
    EXPECT_EQ (s.leadingDigitalSilenceSamples, 1000);
    EXPECT_EQ (s.trailingDigitalSilenceSamples, 48000 - 1001);
    EXPECT_EQ (s.silenceEdges, 4);
    // lastSignalSample is the last one above the floor, at frame 1000; lastSample is the final
    // frame's value, however quiet.
    EXPECT_EQ (s.channel[0].lastSignalSample.value, 0.5);
    EXPECT_EQ (s.channel[0].lastSample.value, 0.0);
    EXPECT_EQ (s.tailEnergyRatio.reason, TracesReason::shorterThanTail); // a one-frame programme is shorter than the window
}

TEST (SignalFacts, TheFloorItselfIsSilent)
{
    // -96 dBFS as an amplitude: 10^-4.8, about 1.585e-5.
    const double floor = portableExp10 (-96.0 / 20.0);
    float at = static_cast<float> (floor);
    // The cast rounds to the nearest float, which may lie above the floor. One step towards zero
    // then gives the largest float that does not exceed it, so at and above are neighbours on
    // either side of the floor.
    if (static_cast<double> (at) > floor)
        at = std::nextafter (at, 0.0f);
    const float above = std::nextafter (at, 1.0f);
    ASSERT_GT (static_cast<double> (above), floor);

    // A sample at the floor counts as silent and one above it as programme, for both signs, so the
    // comparison is on magnitude and strict.
    const std::pair<float, std::int64_t> cases[] = { { at, 0 }, { -at, 0 }, { above, 1 }, { -above, 1 } };
    for (auto [sample, span] : cases)
    {
        auto x = silence (1, 4800);
        x[0][100] = sample;
        const auto t = analyseTraces (x, rate);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (t->summary.programmeSpanSamples, span) << sample;
        EXPECT_EQ (t->summary.leadingDigitalSilenceSamples, 100) << sample;
    }
}

// −100 dBFS is below the floor but not zero: digital silence ends there, the programme does not begin.
TEST (SignalFacts, QuietSampleEndsDigitalSilenceOnly)
{
    auto x = silence (1, 4800);
    x[0][2000] = static_cast<float> (portableExp10 (-5.0));
    const auto t = analyseTraces (x, rate);
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->summary.programmeSpanSamples, 0);
    EXPECT_EQ (t->summary.leadingSilenceSamples, 4800);
    EXPECT_EQ (t->summary.leadingDigitalSilenceSamples, 2000);
    EXPECT_EQ (t->summary.trailingDigitalSilenceSamples, 4800 - 2001);
    EXPECT_EQ (t->summary.silenceEdges, 2);
}

TEST (SignalFacts, NonFiniteSilenceMakesTheEdgesInvalid)
{
    auto x = sine (rate, 1, 2.0, 1000.0, -20.0);
    // The first 4800 frames become silence with the NaN inside it. The sine then runs to the end,
    // so the trailing side holds no bad sample and stays valid.
    for (int i = 0; i < 4800; ++i)
        x[0][static_cast<size_t> (i)] = 0.0f;
    x[0][10] = quietNaN;
    const auto t = analyseTraces (x, rate);
    ASSERT_NE (t, nullptr);
    const auto& s = t->summary;
    EXPECT_EQ (s.leadingSilenceValid, 0);
    EXPECT_EQ (s.leadingSilenceReason, TracesReason::nonFiniteInput);
    EXPECT_EQ (s.trailingSilenceValid, 1);
    EXPECT_EQ (s.nonFiniteInputSamples, 1);
    EXPECT_EQ (s.channel[0].nonFiniteSamples, 1);
    EXPECT_EQ (s.channel[0].finiteSamples, 96000 - 1);
    EXPECT_EQ (s.leadingDigitalSilenceSamples, 10); // a non-finite sample is not silence

    auto y = sine (rate, 1, 1.0, 1000.0, -20.0);
    // The sine fills frames 0 to 47999 and the zeros 48000 to 48099, so frame 48050 is inside the
    // trailing silence. Now only that side is invalid, and infinity has the same effect as NaN.
    y[0].insert (y[0].end(), 100, 0.0f);
    y[0][48050] = std::numeric_limits<float>::infinity();
    const auto u = analyseTraces (y, rate);
    ASSERT_NE (u, nullptr);
    EXPECT_EQ (u->summary.leadingSilenceValid, 1);
    EXPECT_EQ (u->summary.trailingSilenceValid, 0);
    EXPECT_EQ (u->summary.trailingSilenceReason, TracesReason::nonFiniteInput);
}

TEST (SignalFacts, StereoIdentityCounts)
{
    const auto same = sine (rate, 2, 1.0, 440.0, -10.0);
    const auto t = analyseTraces (same, rate);
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->summary.stereoFrames, 48000);
    EXPECT_EQ (t->summary.stereoBitIdenticalFrames, 48000);
    EXPECT_EQ (t->summary.stereoValueEqualFrames, 48000);

    auto signedZero = silence (2, 4800);
    // -0.0f equals 0.0f by value but differs in its sign bit. Only even frames get it, so all 4800
    // compare equal and 2400 match bit for bit.
    for (size_t i = 0; i < 4800; i += 2)
        signedZero[1][i] = -0.0f;
    const auto u = analyseTraces (signedZero, rate);
    ASSERT_NE (u, nullptr);
    EXPECT_EQ (u->summary.stereoFrames, 4800);
    EXPECT_EQ (u->summary.stereoValueEqualFrames, 4800);
    EXPECT_EQ (u->summary.stereoBitIdenticalFrames, 2400);
}

TEST (SignalFacts, MonoPublishesChannelZeroOnly)
{
    const auto t = analyseTraces (sine (rate, 1, 1.0, 440.0, -10.0), rate);
    ASSERT_NE (t, nullptr);
    RecordingSink list;
    silenceAndSampleFacts (t->summary, list);
    const char* expected[] = { "channels", "totalSamples", "finiteSamples[0]", "nonFiniteSamples[0]", "absentSamples[0]",
                               "programmeSpanSamples", "programmeSpanFinite", "leadingSilenceSamples", "leadingSilenceValid",
                               "leadingSilenceReason", "trailingSilenceSamples", "trailingSilenceValid", "trailingSilenceReason",
                               "leadingDigitalSilenceSamples", "trailingDigitalSilenceSamples", "silenceEdges", "tailWindowSamples",
                               "tailWindowFinite", "stereoFrames", "stereoBitIdenticalFrames", "stereoValueEqualFrames",
                               "shortTermObservations", "shortTermGatedObservations", "uncoveredSubHopSamples",
                               "nonFiniteInputSamples", "nonFiniteIntermediates", "loudnessDroppedBlocks",
                               "loudnessNonFiniteSubHops", "shortTermDroppedObservations" };
    // Fatal on a mismatch, since the loop indexes expected by the number of readings and could run
    // past its end.
    ASSERT_EQ (list.readings.size(), std::size (expected));
    for (size_t i = 0; i < list.readings.size(); ++i)
    {
        EXPECT_EQ (list.readings[i].name, expected[i]);
        EXPECT_TRUE (list.readings[i].valid);
    }
    EXPECT_EQ (list.find ("channels")->value, 1.0);
    EXPECT_EQ (list.find ("stereoFrames")->value, 0.0);
    EXPECT_EQ (list.find ("finiteSamples[0]")->value, 48000.0);
    EXPECT_EQ (list.find ("tailWindowFinite")->value, 4800.0);
    EXPECT_EQ (list.find ("uncoveredSubHopSamples")->value, 0.0);
}

TEST (SignalFacts, ChannelsNotGivenCountAsAbsent)
{
    auto t = std::make_unique<LoudnessTraces>();
    // The duration has to be set before prepare, which refuses zero; 0.1 s at 48 kHz is 4800
    // frames, sent below as five blocks of 960.
    t->settings.durationSeconds = 0.1;
    ASSERT_TRUE (t->prepare (rate, 1024, 2));
    const auto x = sine (rate, 1, 0.1, 440.0, -10.0);
    const float* p[] = { x[0].data() };
    for (std::int64_t at = 0; at < 4800; at += 960)
        ASSERT_TRUE (t->process (p, 1, at, 960));
    // The result is finished in steps: false means work is left, so the summary is read only after
    // true.
    while (! gatedLoudness (*t, 64)) {}
    EXPECT_EQ (t->summary.channel[1].absentSamples, 4800);
    EXPECT_EQ (t->summary.channel[0].absentSamples, 0);
    EXPECT_EQ (t->summary.stereoFrames, 0);
    // The absent channel gets reasons in place of numbers, and they differ: no signal for a peak,
    // no finite sample for a last sample.
    EXPECT_EQ (t->summary.channel[1].samplePeak.reason, TracesReason::noSignal);
    EXPECT_EQ (t->summary.channel[1].lastSample.reason, TracesReason::noFiniteSample);
}

TEST (SignalFacts, ProcessRefusesWhatDoesNotFit)
{
    auto t = std::make_unique<LoudnessTraces>();
    // Longer than the 1025 frames requested below, so a wrongly accepted call would still read
    // inside the buffer.
    const std::vector<float> block (2048, 0.25f);
    const float* p[] = { block.data(), block.data(), block.data() };
    EXPECT_FALSE (t->process (p, 1, 0, 10)); // never prepared

    t->settings.durationSeconds = 1.0;
    ASSERT_TRUE (t->prepare (rate, 1024, 2));
    EXPECT_FALSE (t->process (p, 1, 0, 1025));
    EXPECT_FALSE (t->process (p, 3, 0, 10));
    EXPECT_FALSE (t->process (p, 1, -1, 10));
    const float* missing[] = { block.data(), nullptr };
    EXPECT_FALSE (t->process (missing, 2, 0, 10));
    // Refused calls must not move the position; the block accepted next still starts at frame 0.
    EXPECT_EQ (t->framePosition, 0u);
    EXPECT_TRUE (t->process (p, 2, 0, 1024));
    EXPECT_FALSE (gatedLoudness (*t, 1));
    EXPECT_FALSE (t->process (p, 2, 0, 10)); // finishing has begun
    EXPECT_EQ (t->framePosition, 1024u);

    LoudnessTraces refused;
    refused.settings.durationSeconds = 1.0;
    // 22080 Hz, refused although it is below half the sample rate.
    refused.settings.splitHz = 0.46 * rate;
    EXPECT_FALSE (refused.prepare (rate, 1024, 2));
    refused.settings.splitHz = 30.0;
    refused.settings.durationSeconds = 0.0;
    EXPECT_FALSE (refused.prepare (rate, 1024, 2));
    EXPECT_TRUE (gatedLoudness (refused, 10)); // not ready: nothing to finish
}
