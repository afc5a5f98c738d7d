/*
 * Pins the buffer sizes, window lengths and latencies that the planning functions derive from a
 * sample rate, a channel count and a settings record, and the inputs they must refuse. The whole
 * chain is planned first, and then the look-ahead, analysis, band meter, note, spectrum,
 * oversampler and FIR planners are called on their own. Some planners return a bool and fill the
 * caller's record; their refusal tests plant a marker value and expect it to survive. Others
 * return the record itself, and a refusal must come back with ok false and counts that add up to
 * zero. Expected values are mostly exact numbers, so a changed rounding rule or limit in a planner
 * shows up as a failure here.
 */
#include "core/numeric/OversamplerPlan.h"
#include "core/tuning/FootprintPlanners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;

namespace
{
// Comparisons with NaN are false, so a range check that looks for values below or above a limit
// would let it pass. The refusal tables use it to demand checks that fail for NaN too.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

/** The chain the built-in tuning asks for: every stage on, mono bass only with two channels. */
ChainPlanRequest builtinChain (int channels)
{
    // Fields not assigned here, such as fir and stereoStage, keep the record's defaults. Tests
    // that need them change the returned copy.
    ChainPlanRequest r;
    r.block = 256;
    r.bands = 1;
    // The planner refuses mono bass with a single channel, so this has to follow the channel count
    // for the one-channel plans to succeed.
    r.monoBass = channels == 2 ? 1 : 0;
    r.glue = 1;
    r.oversampled = 1;
    r.limiter = 1;
    r.glueLookaheadMs = 1.0;
    r.limiterLookaheadMs = 1.0;
    r.oversampleFactor = 4;
    r.tapsPerPhase = 64;
    r.keyHighPassHz = 0.0;
    return r;
}

/** The polyphase resampler's counts at factor 4 and 64 taps: rows of 64, a 256-tap prototype. */
void expectFactor4Taps64 (const LimiterFootprint& f, std::uint64_t channels)
{
    // The prototype and the table are shared by the channels: 4 x 64 = 256 floats whatever the
    // channel count. The histories grow with it: 2 x 64 = 128 floats per channel on the way up and
    // 2 x 256 = 512 on the way down, so two channels expect 256 and 1024.
    EXPECT_FALSE (f.isCascade);
    EXPECT_EQ (f.prototypeFloats, 256);
    EXPECT_EQ (f.tableFloats, 256);
    EXPECT_EQ (f.upHistoryFloats, static_cast<std::int64_t> (128 * channels));
    EXPECT_EQ (f.downHistoryFloats, static_cast<std::int64_t> (512 * channels));
    EXPECT_EQ (f.upPositions, static_cast<std::int64_t> (channels));
    EXPECT_EQ (f.downPositions, static_cast<std::int64_t> (channels));
    // Counts are not negative, so one sum of zero stands for four zeros: a polyphase plan must
    // reserve nothing for the cascade.
    EXPECT_EQ (f.cascadeCoefficientFloats + f.cascadeStateFloats + f.cascadeScratchFloats + f.cascadePositions, 0);
}

// A stage that is off still reports small non-zero sizes. For two channels this differs from a
// stage that is on with no delay: that one has a history of (0 + 2) x 2 = 4, an idle one has 2.
void expectIdle (const Footprint::DelayPair& pair)
{
    EXPECT_EQ (pair.history, 2u);
    EXPECT_EQ (pair.block, 1u);
}

void expectEmpty (const NoteFootprint& f)
{
    // Both flags are checked apart from the counts, since a plan could report zero sizes and still
    // claim to be usable. The sum below says that some count is not zero, not which one, so a
    // failure needs a look at the single fields.
    EXPECT_FALSE (f.ok);
    EXPECT_FALSE (f.ready);
    EXPECT_EQ (f.spectrumSamples + f.spectrumHoles + f.windowValues + f.workValues + f.spectrumPowers + f.blockRows + f.bands
                   + f.bandWeights + f.bandWeightCounts + f.bandSums + f.latestPowers + f.dutyCounts + f.dutyLevelSums
                   + f.medianScratch + f.tenMsFrames + f.noteCount,
               0u);
}
} // namespace

TEST (ChainFootprint, BuiltinChainPlansAtEveryProbeRate)
{
    const struct
    {
        double rate;
        // The 44100 Hz row is the one that tells the two roundings apart: 1 ms is 44.1 frames, so
        // the window rounds up to 45 while the delay rounds to 44. At the other rates 1 ms is a
        // whole number of frames and both agree.
        std::uint32_t glueWindow, glueFrames, limiterLatency, totalLatency;
        // Both windows are in frames at the base rate: at 44100 Hz, 20 ms is 882 and 70 ms is
        // 3087. The limiter checks multiply them by the oversampling factor.
        std::int64_t window20ms, window70ms;
    } cases[] = {
        // glue frames = lround(rate / 1000) within ceil(rate / 1000); limiter = its look-ahead + 63 taps.
        { 8000.0, 8, 8, 71, 398, 160, 560 },
        { 44100.0, 45, 44, 107, 470, 882, 3087 },
        { 48000.0, 48, 48, 111, 478, 960, 3360 },
        { 96000.0, 96, 96, 159, 574, 1920, 6720 },
    };
    for (const auto& c : cases)
        for (const int channels : { 1, 2 })
        {
            // Names the rate and channel count in failures, including those raised inside
            // expectFactor4Taps64, which prints neither.
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << channels << " channels");
            const std::uint64_t C = static_cast<std::uint64_t> (channels);
            Footprint f;
            ASSERT_TRUE (planChainFootprint (c.rate, channels, builtinChain (channels), f));

            EXPECT_EQ (f.blockSamples, 256 * C);
            // The request's key high-pass of 0 Hz means that the filter is off, so it gets no
            // buffer.
            EXPECT_EQ (f.keyHighPassSamples, 0u);
            // The band count stays the same for one and two channels; the sample buffer below it
            // is what grows with them.
            EXPECT_EQ (f.equaliserBands, 24u);
            EXPECT_EQ (f.equaliserSamples, 256 * C);
            EXPECT_EQ (f.bandsOn + f.glueOn + f.oversampledOn + f.limiterOn, 4);
            EXPECT_EQ (f.firOn, 0);

            EXPECT_EQ (f.glue.channels, C);
            // The window is the room reserved for the look-ahead and the next value is the delay
            // really applied. The delay must not exceed the window, which holds here because one
            // rounds up and the other to nearest.
            EXPECT_EQ (f.glue.lookaheadFrames, c.glueWindow);
            EXPECT_EQ (f.glueLookaheadFrames, c.glueFrames);
            // The delays of active stages follow one rule: (delay in frames + 2) x channels. At
            // 44100 Hz with two channels that is (44 + 2) x 2 = 92.
            EXPECT_EQ (f.glueDelay.history, (c.glueFrames + 2) * C);
            EXPECT_EQ (f.glueDelay.block, 256 * C);

            // This buffer runs at the raised rate: 256 frames x factor 4 = 1024 samples per
            // channel.
            EXPECT_EQ (f.oversampled.oversampledSamples, 1024 * C);
            EXPECT_EQ (f.oversampled.baseSamples, 256 * C);
            EXPECT_EQ (f.oversampled.oversampledPointers, C);
            EXPECT_EQ (f.oversampled.basePointers, C);
            EXPECT_EQ (f.oversampled.filterStates, 2 * C);
            EXPECT_EQ (f.oversampled.delayLines, C);
            // The polyphase resampler delays by one frame less than its taps per phase: 64 - 1 =
            // 63.
            EXPECT_EQ (f.oversampled.latencyFrames, 63u);
            expectFactor4Taps64 (f.oversampled.oversampler, C);
            EXPECT_EQ (f.oversampledLatency, 63u);
            // The same rule as for the glue delay: 63 + 2 = 65 samples of history per channel.
            EXPECT_EQ (f.oversampledDelay.history, 65 * C);
            EXPECT_EQ (f.oversampledDelay.block, 256 * C);

            EXPECT_EQ (f.limiter.channels, channels);
            EXPECT_EQ (f.limiter.oversampledBlock, 1024);
            // The limiter works on oversampled frames, so its windows are four times the base
            // lengths. At 44100 Hz the capacity is 4 x 882 = 3528, the peak window one more, 3529,
            // and the slow window 4 x 3087 = 12348.
            EXPECT_EQ (f.limiter.delayCapacity, 4 * c.window20ms);
            EXPECT_EQ (f.limiter.peakWindow, 4 * c.window20ms + 1);
            EXPECT_EQ (f.limiter.slowWindow, 4 * c.window70ms);
            EXPECT_EQ (f.limiter.releaseWindow, 4 * c.window20ms);
            expectFactor4Taps64 (f.limiter.footprint, C);
            EXPECT_EQ (f.limiterLatency, c.limiterLatency);
            // At 48000 Hz the limiter's latency is 48 + 63 = 111 frames, so two channels need (111
            // + 2) x 2 = 226 samples.
            EXPECT_EQ (f.limiterDelay.history, (c.limiterLatency + 2) * C);
            EXPECT_EQ (f.limiterDelay.block, 256 * C);

            EXPECT_EQ (f.fir.history, 2u);
            EXPECT_EQ (f.fir.blockBuffer, 1u);
            EXPECT_EQ (f.firLatency, 0u);
            EXPECT_EQ (f.totalLatency, c.totalLatency);
            // Builds the total a second time from its parts, which also guards the table against a
            // mistyped entry. One whole block counts as latency: at 48000 Hz, 256 + 111 + 63 + 48
            // = 478.
            EXPECT_EQ (f.totalLatency, 256 + c.limiterLatency + 63 + c.glueFrames);
            EXPECT_EQ (f.oversamplingFactor, 4u);
        }
}

TEST (ChainFootprint, StagesThatAreOffKeepTheirIdleValues)
{
    // No stage is switched on, so the plan shows what the request's defaults give. The block,
    // factor and taps are the lowest that the refusal table leaves open: it turns down a block of
    // 7, factor 1 and 3 taps.
    ChainPlanRequest r;
    r.block = 8;
    r.oversampleFactor = 2;
    r.tapsPerPhase = 4;
    Footprint f;
    ASSERT_TRUE (planChainFootprint (48000.0, 2, r, f));
    EXPECT_EQ (f.blockSamples, 16u);
    EXPECT_EQ (f.equaliserBands + f.equaliserSamples + f.keyHighPassSamples, 0u);
    EXPECT_EQ (f.glue.lookaheadFrames, 0u);
    EXPECT_EQ (f.oversampled.oversampledSamples, 0u);
    EXPECT_EQ (f.limiter.channels, 0);
    // The limiter's idle windows are 1, not 0, although its channel count is 0.
    EXPECT_EQ (f.limiter.peakWindow, 1);
    EXPECT_EQ (f.limiter.slowWindow, 1);
    EXPECT_EQ (f.limiter.releaseWindow, 1);
    expectIdle (f.glueDelay);
    expectIdle (f.oversampledDelay);
    expectIdle (f.limiterDelay);
    EXPECT_EQ (f.fir.history, 2u);
    EXPECT_EQ (f.fir.blockBuffer, 1u);
    EXPECT_EQ (f.totalLatency, 8u) << "only the block itself";
    // The request asks for factor 2, but with no oversampling stage running the plan reports 1.
    EXPECT_EQ (f.oversamplingFactor, 1u);
}

TEST (ChainFootprint, RefusesWhatNoStageCanServeAndLeavesThePlanUntouched)
{
    const struct
    {
        const char* what;
        double rate;
        int channels;
        // The lambdas capture nothing, so they convert to plain function pointers. They can still
        // use notANumber and infinity because those are constants at namespace scope. Rows with an
        // empty body test the rate or the channel count alone.
        void (*change) (ChainPlanRequest&);
    } cases[] = {
        { "block of 4", 48000.0, 2, [] (ChainPlanRequest& r) { r.block = 4; } },
        { "block of 7", 48000.0, 2, [] (ChainPlanRequest& r) { r.block = 7; } },
        { "block of 8193", 48000.0, 2, [] (ChainPlanRequest& r) { r.block = 8193; } },
        { "7999 Hz", 7999.0, 2, [] (ChainPlanRequest&) {} },
        { "3000001 Hz", 3000001.0, 2, [] (ChainPlanRequest&) {} },
        { "NaN rate", notANumber, 2, [] (ChainPlanRequest&) {} },
        { "no channel", 48000.0, 0, [] (ChainPlanRequest&) {} },
        { "17 channels", 48000.0, 17, [] (ChainPlanRequest&) {} },
        { "mono bass with 1 channel", 48000.0, 1, [] (ChainPlanRequest& r) { r.monoBass = 1; } },
        { "two-channel stage with 1 channel", 48000.0, 1, [] (ChainPlanRequest& r) { r.stereoStage = 1; } },
        { "factor 1", 48000.0, 2, [] (ChainPlanRequest& r) { r.oversampleFactor = 1; } },
        { "3 taps", 48000.0, 2, [] (ChainPlanRequest& r) { r.tapsPerPhase = 3; } },
        { "negative glue look-ahead", 48000.0, 2, [] (ChainPlanRequest& r) { r.glueLookaheadMs = -0.5; } },
        { "NaN glue look-ahead", 48000.0, 2, [] (ChainPlanRequest& r) { r.glueLookaheadMs = notANumber; } },
        { "glue look-ahead 250.001 ms", 48000.0, 2, [] (ChainPlanRequest& r) { r.glueLookaheadMs = 250.001; } },
        { "infinite limiter look-ahead", 48000.0, 2, [] (ChainPlanRequest& r) { r.limiterLookaheadMs = infinity; } },
        { "key high-pass at half the rate", 48000.0, 2, [] (ChainPlanRequest& r) { r.keyHighPassHz = 24000.0; } },
        { "negative key high-pass", 48000.0, 2, [] (ChainPlanRequest& r) { r.keyHighPassHz = -1.0; } },
        { "NaN key high-pass", 48000.0, 2, [] (ChainPlanRequest& r) { r.keyHighPassHz = notANumber; } },
        { "limiter factor 32", 48000.0, 2, [] (ChainPlanRequest& r) { r.oversampleFactor = 32; } },
        { "oversampled factor 65", 48000.0, 2, [] (ChainPlanRequest& r) { r.oversampleFactor = 65; r.limiter = 0; } },
        { "FIR with 1025 taps", 48000.0, 2, [] (ChainPlanRequest& r) { r.tapsPerPhase = 1025; r.fir = 1; r.oversampled = 0; r.limiter = 0; } },
    };
    for (const auto& c : cases)
    {
        auto r = builtinChain (2);
        // A fresh request is built for each row, so changes do not pile up. The rows for factor 65
        // and for 1025 FIR taps also switch other stages off. The limiter already refuses factor
        // 32, so leaving it on would hide whether the oversampled stage refuses 65.
        c.change (r);
        Footprint f;
        // A marker that no request in the table would plan: the usual block of 256 with two
        // channels gives 512. If it is still there afterwards, the planner did not write its
        // result before finishing its checks.
        f.blockSamples = 12345;
        EXPECT_FALSE (planChainFootprint (c.rate, c.channels, r, f)) << c.what;
        EXPECT_EQ (f.blockSamples, 12345u) << c.what;
    }
}

TEST (ChainFootprint, GlueLookaheadPlansUpTo250Ms)
{
    const struct
    {
        double ms;
        // The window never drops below 1 ms, which is 48 frames at 48000 Hz, while the delay
        // follows the request: 0.5 ms gives a window of 48 and a delay of 24. The longest accepted
        // look-ahead is 250 ms; 250.001 is refused elsewhere.
        std::uint32_t window, frames;
    } cases[] = {
        { 250.0, 12000, 12000 },
        { 1.0, 48, 48 },
        { 0.0, 48, 0 }, // the delay is still sized for 1 ms
        { 0.5, 48, 24 },
    };
    for (const auto& c : cases)
    {
        auto r = builtinChain (2);
        r.glueLookaheadMs = c.ms;
        Footprint f;
        ASSERT_TRUE (planChainFootprint (48000.0, 2, r, f)) << c.ms;
        EXPECT_EQ (f.glue.lookaheadFrames, c.window) << c.ms;
        EXPECT_EQ (f.glueLookaheadFrames, c.frames) << c.ms;
        // Sized from the delay and not from the window, so at 0 ms the history is 2 x (0 + 2) = 4
        // although the window stays at 48.
        EXPECT_EQ (f.glueDelay.history, 2 * (c.frames + 2)) << c.ms;
        EXPECT_EQ (f.totalLatency, 256 + 111 + 63 + c.frames) << c.ms;
    }
}

TEST (ChainFootprint, KeyHighPassAndFirStageAddTheirBuffers)
{
    auto r = builtinChain (2);
    r.keyHighPassHz = 100.0;
    r.fir = 1;
    Footprint f;
    ASSERT_TRUE (planChainFootprint (48000.0, 2, r, f));
    EXPECT_EQ (f.keyHighPassSamples, 512u);
    EXPECT_EQ (f.firOn, 1);
    EXPECT_EQ (f.fir.oversampledSamples, 2048u);
    // The FIR stage's latency is 63 frames, as for the other oversampled stages, so its history is
    // (63 + 2) x 2 = 130.
    EXPECT_EQ (f.fir.history, 130u);
    EXPECT_EQ (f.fir.blockBuffer, 512u);
    EXPECT_EQ (f.firLatency, 63u);
    // The FIR latency comes on top of the built-in chain's 478 frames and makes 541.
    EXPECT_EQ (f.totalLatency, 63u + 256 + 111 + 63 + 48);

    // The two ends of the accepted block range; 7 and 8193 are refused. The record is reused on
    // purpose: a successful plan must replace the old values, so blockSamples goes from 512 to 16
    // and then to 16384.
    for (const int block : { 8, 8192 })
    {
        r.block = block;
        EXPECT_TRUE (planChainFootprint (48000.0, 2, r, f)) << block;
        EXPECT_EQ (f.blockSamples, 2u * static_cast<std::uint32_t> (block));
    }
}

TEST (LookaheadFootprint, FramesAreTheCeilingOfTheLookahead)
{
    const struct
    {
        double rate, ms;
        // Rounds up, so 44.1 frames become 45. Called directly, the planner has no 1 ms minimum: 0
        // ms gives 0 frames here, while the chain plan still reserves 48 at 48000 Hz.
        std::uint32_t frames;
    } cases[] = { { 44100.0, 0.0, 0 }, { 44100.0, 1.0, 45 }, { 48000.0, 1.0, 48 }, { 48000.0, 250.0, 12000 }, { 3000000.0, 250.0, 750000 } };
    for (const auto& c : cases)
    {
        LookaheadFootprint f;
        ASSERT_TRUE (planLookaheadFootprint (c.rate, 256, 2, c.ms, f)) << c.rate << " " << c.ms;
        EXPECT_EQ (f.channels, 2u);
        EXPECT_EQ (f.lookaheadFrames, c.frames) << c.rate << " " << c.ms;
    }
}

TEST (LookaheadFootprint, RefusesOutsideItsRangeAndLeavesTheRecord)
{
    const struct
    {
        double rate;
        int block, channels;
        double ms;
    } cases[] = {
        { 48000.0, 256, 2, 250.001 }, { 48000.0, 256, 2, -0.001 }, { 48000.0, 256, 2, notANumber }, { 0.0, 256, 2, 1.0 },
        { 3000001.0, 256, 2, 1.0 },   { infinity, 256, 2, 1.0 },        { 48000.0, 0, 2, 1.0 },   { 48000.0, 256, 0, 1.0 },
        { 48000.0, 256, 17, 1.0 },
    };
    for (const auto& c : cases)
    {
        // Marker values for channels and lookaheadFrames, in that order. Neither is what a row
        // could plan, so an early write to either field would show.
        LookaheadFootprint f { 7, 9 };
        EXPECT_FALSE (planLookaheadFootprint (c.rate, c.block, c.channels, c.ms, f)) << c.rate << " " << c.ms;
        EXPECT_EQ (f.channels, 7u);
        EXPECT_EQ (f.lookaheadFrames, 9u);
    }
}

TEST (AnalysisFootprint, HopAndBaselineInFramesAndHops)
{
    const auto f = planAnalysisFootprint (44100.0, 1, BurstSettings {});
    // Stops the test if the plan failed, since the sizes below would then be zero and add nothing
    // but noise.
    ASSERT_TRUE (f.ok);
    EXPECT_EQ (f.hopFrames, 441u);
    // A hop of 441 frames at 44100 Hz is 10 ms, so 200 hops make a baseline of 2000 ms. The value,
    // sort and flag buffers hold one entry per baseline hop.
    EXPECT_EQ (f.baselineHops, 200u);
    EXPECT_EQ (f.baselineValues, 200u);
    EXPECT_EQ (f.sortedValues, 200u);
    EXPECT_EQ (f.baselineFlags, 200u);
    EXPECT_EQ (f.eventCapacity, 16384u);
    EXPECT_EQ (f.channels, 1u);

    BurstSettings longest;
    // 655360 ms in hops of 10 ms is 65536, the longest baseline accepted; one hop more is refused
    // in the next test.
    longest.baselineMs = 655360.0;
    EXPECT_EQ (planAnalysisFootprint (44100.0, 2, longest).baselineHops, 65536u);

    // 21609.0004 Hz lies above 0.49 x 44100 but rounds onto it as a 32-bit float.
    BurstSettings edge;
    // Floats near 21609 lie about 0.002 apart, so the extra 0.0004 is lost in the conversion. The
    // limit therefore has to be compared after converting to float; comparing the doubles would
    // refuse this band.
    edge.bandHighHz = 21609.0004;
    EXPECT_TRUE (planAnalysisFootprint (44100.0, 1, edge).ok);
}

TEST (AnalysisFootprint, RefusesSettingsTheAnalyserCannotServe)
{
    const struct
    {
        const char* what;
        double rate;
        int channels;
        // Some rows change a second field to keep the other rules satisfied. Enter level 0 also
        // sets exit to 0, so that exit does not lie above enter, and the 1000.5 ms hop comes with
        // a baseline of 2000 ms. The edges 5000.0001 and 5000.0002 differ as doubles, but floats
        // there are about 0.0005 apart, so both become 5000.
        void (*change) (BurstSettings&);
    } cases[] = {
        { "baseline of 65537 hops", 44100.0, 1, [] (BurstSettings& s) { s.baselineMs = 655370.0; } },
        { "7999 Hz", 7999.0, 1, [] (BurstSettings&) {} },
        { "no channel", 44100.0, 0, [] (BurstSettings&) {} },
        { "17 channels", 44100.0, 17, [] (BurstSettings&) {} },
        { "negative capacity", 44100.0, 1, [] (BurstSettings& s) { s.eventCapacity = -1; } },
        { "capacity above 2^24", 44100.0, 1, [] (BurstSettings& s) { s.eventCapacity = 16777217; } },
        { "hop below 1 ms", 44100.0, 1, [] (BurstSettings& s) { s.hopMs = 0.999; } },
        { "hop above 1000 ms", 44100.0, 1, [] (BurstSettings& s) { s.hopMs = 1000.5; s.baselineMs = 2000.0; } },
        { "baseline shorter than the hop", 44100.0, 1, [] (BurstSettings& s) { s.baselineMs = 9.0; } },
        { "enter level 0", 44100.0, 1, [] (BurstSettings& s) { s.enterDb = 0.0; s.exitDb = 0.0; } },
        { "enter level above 200 dB", 44100.0, 1, [] (BurstSettings& s) { s.enterDb = 200.5; } },
        { "exit above enter", 44100.0, 1, [] (BurstSettings& s) { s.exitDb = 6.5; } },
        { "negative exit", 44100.0, 1, [] (BurstSettings& s) { s.exitDb = -0.1; } },
        { "band low below 1 Hz", 44100.0, 1, [] (BurstSettings& s) { s.bandLowHz = 0.5; } },
        { "band upside down", 44100.0, 1, [] (BurstSettings& s) { s.bandLowHz = 9000.0; s.bandHighHz = 5000.0; } },
        { "band edges equal as floats", 44100.0, 1, [] (BurstSettings& s) { s.bandLowHz = 5000.0001; s.bandHighHz = 5000.0002; } },
        { "band high above 0.49 x rate", 8000.0, 1, [] (BurstSettings&) {} },
        { "band high infinite", 44100.0, 1, [] (BurstSettings& s) { s.bandHighHz = infinity; } },
        { "band high huge", 44100.0, 1, [] (BurstSettings& s) { s.bandHighHz = 1.0e300; } },
        { "NaN hop", 44100.0, 1, [] (BurstSettings& s) { s.hopMs = notANumber; } },
    };
    for (const auto& c : cases)
    {
        BurstSettings s;
        c.change (s);
        const auto f = planAnalysisFootprint (c.rate, c.channels, s);
        EXPECT_FALSE (f.ok) << c.what;
        EXPECT_EQ (f.hopFrames + f.baselineHops + f.baselineValues + f.sortedValues + f.baselineFlags + f.eventCapacity + f.channels, 0u) << c.what;
    }
}

TEST (BandMeterFootprint, HopsCoverTheSourceOnATenMillisecondGrid)
{
    const struct
    {
        // The hop is built from 10 ms steps in two roundings, both taking ties to even. At 44100
        // Hz a step is 441 frames; 105 ms is 10.5 steps, becomes 10 and gives 4410 frames, while
        // 115 ms becomes 12 steps and 5292. Rounding halves up would fail the 105 ms row.
        double rate, hopMs;
        std::int64_t frames;
        std::uint32_t hopFrames;
        // Hops are whole hops plus one, even for an empty source: 2880000 / 4800 + 1 = 601, 0
        // frames give 1, and 5292 frames of exactly one hop give 2. The last row stops one frame
        // short of 2^28 whole hops and so reaches exactly 2^28, the largest count accepted.
        std::uint64_t hops;
    } cases[] = {
        { 48000.0, 100.0, 2880000, 4800, 601 },          // sixty seconds
        { 44100.0, 105.0, 0, 4410, 1 },                  // 10.5 steps round to 10
        { 44100.0, 115.0, 5292, 5292, 2 },               // 11.5 steps round to 12
        { 8050.0, 100.0, 799, 800, 1 },                  // 80.5 frames per 10 ms round to 80
        { 8000.0, 10.0, 80LL * 268435456 - 1, 80, 268435456 },
    };
    for (const auto& c : cases)
    {
        CrestSettings s;
        s.hopMs = c.hopMs;
        const auto f = planBandMeterFootprint (c.rate, 2, c.frames, s);
        ASSERT_TRUE (f.ok) << c.rate << " " << c.hopMs;
        EXPECT_EQ (f.hopFrames, c.hopFrames) << c.rate << " " << c.hopMs;
        EXPECT_EQ (f.hops, c.hops);
        // Ten values per hop for this two-channel request; the scratch size below stays at 8192
        // however many hops there are.
        EXPECT_EQ (f.bandValues, 10 * c.hops);
        EXPECT_EQ (f.hopFlags, c.hops);
        EXPECT_EQ (f.channelScratch, 8192u);
        EXPECT_EQ (f.channels, 2u);
    }
}

TEST (BandMeterFootprint, RefusesSettingsTheMeterCannotServe)
{
    const struct
    {
        const char* what;
        double rate;
        std::int64_t frames;
        // The last row has one frame more than the longest source accepted above. That completes
        // 2^28 whole hops, and the extra one would make 2^28 + 1.
        void (*change) (CrestSettings&);
    } cases[] = {
        { "negative frames", 48000.0, -1, [] (CrestSettings&) {} },
        { "768001 Hz", 768001.0, 0, [] (CrestSettings&) {} },
        { "hop below 10 ms", 48000.0, 0, [] (CrestSettings& s) { s.hopMs = 9.99; } },
        { "hop above 10 s", 48000.0, 0, [] (CrestSettings& s) { s.hopMs = 10000.5; } },
        { "no hop per block", 48000.0, 0, [] (CrestSettings& s) { s.blockHops = 0; } },
        { "65 hops per block", 48000.0, 0, [] (CrestSettings& s) { s.blockHops = 65; } },
        { "edge at 0 Hz", 48000.0, 0, [] (CrestSettings& s) { s.bandEdgesHz = { 0.0, 2000.0, 6000.0 }; } },
        { "edges not rising", 48000.0, 0, [] (CrestSettings& s) { s.bandEdgesHz = { 120.0, 120.0, 6000.0 }; } },
        { "NaN edge", 48000.0, 0, [] (CrestSettings& s) { s.bandEdgesHz = { 120.0, notANumber, 6000.0 }; } },
        { "edge above 4 x 0.49 x rate", 8000.0, 0, [] (CrestSettings& s) { s.bandEdgesHz = { 120.0, 2000.0, 15681.0 }; } },
        { "2^28 whole hops", 8000.0, 80LL * 268435456, [] (CrestSettings& s) { s.hopMs = 10.0; } },
    };
    for (const auto& c : cases)
    {
        CrestSettings s;
        c.change (s);
        const auto f = planBandMeterFootprint (c.rate, 1, c.frames, s);
        EXPECT_FALSE (f.ok) << c.what;
        EXPECT_EQ (f.hopFrames + f.hops + f.bandValues + f.hopFlags + f.channelScratch + f.channels, 0u) << c.what;
    }
    // The edge limit itself is allowed: 4 x 0.49 x 8000 = 15680 Hz passes, while 15681 is refused
    // in the table.
    CrestSettings highest;
    highest.bandEdgesHz = { 120.0, 2000.0, 15680.0 };
    EXPECT_TRUE (planBandMeterFootprint (8000.0, 1, 0, highest).ok);
}

TEST (NoteRange, ConvertsABandToWholeNotes)
{
    const struct
    {
        // A note number is 69 + 12 x log2(f / reference). The low edge rounds up and the high edge
        // down, so that only notes inside the band count. 10 Hz lies at about 3.49 and becomes 4;
        // 500 Hz lies at about 71.2 and becomes 71.
        double low, high, reference;
        bool ok;
        std::int32_t lowest, highest;
    } cases[] = {
        { 440.0, 440.0, 440.0, true, 69, 69 },
        { 450.0, 460.0, 440.0, false, 70, 69 },
        { 27.5, 4186.01, 440.0, true, 21, 108 },
        { 10.0, 500.0, 440.0, true, 4, 71 },
        { 220.0, 880.0, 440.0, true, 57, 81 },
        { 500.0, 10.0, 440.0, false, 72, 3 },
    };
    for (const auto& c : cases)
    {
        // Both results must be written even when the function returns false for a band without a
        // whole note: 450..460 Hz lies between 69.4 and 69.8 and gives 70 and 69. An empty range
        // thus shows as lowest above highest.
        std::int32_t lowest = -7777, highest = -7777;
        EXPECT_EQ (noteRangeFromHz (c.low, c.high, c.reference, lowest, highest), c.ok) << c.low << ".." << c.high;
        EXPECT_EQ (lowest, c.lowest) << c.low << ".." << c.high;
        EXPECT_EQ (highest, c.highest) << c.low << ".." << c.high;
    }
}

TEST (NoteRange, WritesNothingWhenAnEdgeDoesNotConvert)
{
    const struct
    {
        // Here false means that an edge has no usable note number, and the outputs stay as they
        // were, unlike for an empty band. The 1.0e-200 row matters because that edge is positive
        // and finite, so a check for those two things is not enough.
        double low, high, reference;
    } cases[] = { { 0.0, 500.0, 440.0 }, { -10.0, 500.0, 440.0 }, { 10.0, infinity, 440.0 }, { 10.0, 500.0, 0.0 },
                  { notANumber, 500.0, 440.0 }, { 10.0, 500.0, notANumber },   { 1.0e-200, 500.0, 440.0 } };
    for (const auto& c : cases)
    {
        std::int32_t lowest = -7777, highest = -7777;
        EXPECT_FALSE (noteRangeFromHz (c.low, c.high, c.reference, lowest, highest)) << c.low << ".." << c.high << " @" << c.reference;
        EXPECT_EQ (lowest, -7777);
        EXPECT_EQ (highest, -7777);
    }
}

TEST (NoteFootprint, CountsTheBinsOfEveryNote)
{
    // 8000 Hz with N = 16: bins of 500 Hz. Notes 57..81 (220..880 Hz); a note's quarter-tone band
    // reaches from bin floor(lo / 500 + 0.5) to bin floor(hi / 500 + 0.5): notes 57, 58 cover bin 0,
    // 59 bins 0 and 1, 60..77 bin 1, 78 bins 1 and 2, 79..81 bin 2: 27 bins over 25 notes.
    LowEndSettings s;
    // 220 and 880 Hz fall exactly on notes 57 and 81 for a reference of 440 Hz, and both ends
    // count: 81 - 57 + 1 = 25 notes.
    s.lowNoteHz = 220.0;
    s.highNoteHz = 880.0;
    s.fftOrder = 4;
    s.blockLimit = 1000;
    const auto f = planNoteFootprint (8000.0, 2, s);
    ASSERT_TRUE (f.ok);
    EXPECT_TRUE (f.ready);
    EXPECT_EQ (f.spectrumSamples, 32u);
    EXPECT_EQ (f.spectrumHoles, 32u);
    EXPECT_EQ (f.windowValues, 16u);
    EXPECT_EQ (f.workValues, 16u);
    // A window of 16 gives 16 / 2 + 1 = 9 bins, times two channels.
    EXPECT_EQ (f.spectrumPowers, 18u);
    EXPECT_EQ (f.blockRows, 1000u);
    EXPECT_EQ (f.bands, 25u);
    // The sum over the notes: 2 notes x 1 bin, 1 x 2, 18 x 1, 1 x 2 and 3 x 1 make 27. Bins shared
    // by neighbouring notes count once for each note.
    EXPECT_EQ (f.bandWeights, 27u);
    EXPECT_EQ (f.bandWeightCounts, 25u);
    // Three sums for each of the 25 notes; the latest powers below hold one value per note and
    // channel, 25 x 2 = 50.
    EXPECT_EQ (f.bandSums, 75u);
    EXPECT_EQ (f.latestPowers, 50u);
    EXPECT_EQ (f.dutyCounts, 25u);
    EXPECT_EQ (f.dutyLevelSums, 25u);
    EXPECT_EQ (f.medianScratch, 25u);
    EXPECT_EQ (f.tenMsFrames, 80u);
    EXPECT_EQ (f.noteCount, 25u);
}

TEST (NoteFootprint, PlansTheBuiltinLowEndAtEveryProbeRate)
{
    LowEndSettings s;
    s.lowNoteHz = 10.0;
    s.highNoteHz = 500.0;
    s.noteTopHz = 300.0;
    s.lowestNoteFromHz = 30.0;
    for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0 })
    {
        // Doubling the window above 48000 Hz keeps the bins narrow enough for low notes: 96000 /
        // 2^18 and 48000 / 2^17 are both about 0.37 Hz.
        s.fftOrder = rate > 48000.0 ? 18 : 17;
        const auto f = planNoteFootprint (rate, 2, s);
        ASSERT_TRUE (f.ok) << rate;
        EXPECT_EQ (f.noteCount, 68u) << "notes 4..71";
        EXPECT_EQ (f.windowValues, std::uint64_t { 1 } << s.fftOrder);
        // These rates are whole multiples of 100, so the cast drops nothing: 44100 Hz gives 441.
        EXPECT_EQ (f.tenMsFrames, static_cast<std::uint64_t> (rate / 100.0));
        EXPECT_EQ (f.blockRows, 65536u);
    }
}

TEST (NoteFootprint, RefusesSettingsTheAnalyserCannotServe)
{
    const struct
    {
        const char* what;
        double rate;
        int channels;
        // A single note is refused here although noteRangeFromHz accepts it: 440 to 445 Hz holds
        // note 69 alone, so this planner needs at least two. The crossover row sits just past 0.49
        // x 48000 = 23520 Hz.
        void (*change) (LowEndSettings&);
    } cases[] = {
        { "a single note", 48000.0, 2, [] (LowEndSettings& s) { s.lowNoteHz = 440.0; s.highNoteHz = 445.0; } },
        { "no whole note", 48000.0, 2, [] (LowEndSettings& s) { s.lowNoteHz = 450.0; s.highNoteHz = 460.0; } },
        { "7999 Hz", 7999.0, 2, [] (LowEndSettings&) {} },
        { "17 channels", 48000.0, 17, [] (LowEndSettings&) {} },
        { "negative block count", 48000.0, 2, [] (LowEndSettings& s) { s.blockLimit = -1; } },
        { "block count above 2^24", 48000.0, 2, [] (LowEndSettings& s) { s.blockLimit = 16777217; } },
        { "negative skipped blocks", 48000.0, 2, [] (LowEndSettings& s) { s.skipBlocks = -1; } },
        { "duty threshold above 200 dB", 48000.0, 2, [] (LowEndSettings& s) { s.dutyThresholdDb = 200.5; } },
        { "negative duty threshold", 48000.0, 2, [] (LowEndSettings& s) { s.dutyThresholdDb = -1.0; } },
        { "negative note top", 48000.0, 2, [] (LowEndSettings& s) { s.noteTopHz = -1.0; } },
        { "NaN lowest trusted note", 48000.0, 2, [] (LowEndSettings& s) { s.lowestNoteFromHz = notANumber; } },
        { "crossover below 1 Hz", 48000.0, 2, [] (LowEndSettings& s) { s.crossoverHz = 0.5; } },
        { "crossover above 0.49 x rate", 48000.0, 2, [] (LowEndSettings& s) { s.crossoverHz = 23521.0; } },
        { "reference at the rate", 48000.0, 2, [] (LowEndSettings& s) { s.referenceHz = 48000.0; } },
        { "reference below 1 Hz", 48000.0, 2, [] (LowEndSettings& s) { s.referenceHz = 0.5; } },
        { "low note below 1 Hz", 48000.0, 2, [] (LowEndSettings& s) { s.lowNoteHz = 0.5; } },
        { "band upside down", 48000.0, 2, [] (LowEndSettings& s) { s.lowNoteHz = 300.0; s.highNoteHz = 20.0; } },
        { "top note's band past Nyquist", 8000.0, 2, [] (LowEndSettings& s) { s.highNoteHz = 3887.0; } },
        { "order 3", 48000.0, 2, [] (LowEndSettings& s) { s.fftOrder = 3; } },
        { "order 23", 48000.0, 2, [] (LowEndSettings& s) { s.fftOrder = 23; } },
        { "negative hop", 48000.0, 2, [] (LowEndSettings& s) { s.spectrumHop = -1; } },
        { "hop longer than the window", 48000.0, 2, [] (LowEndSettings& s) { s.fftOrder = 10; s.spectrumHop = 1025; } },
    };
    for (const auto& c : cases)
    {
        LowEndSettings s;
        c.change (s);
        // expectEmpty does not know the row it is checking, so the trace supplies its name.
        SCOPED_TRACE (c.what);
        expectEmpty (planNoteFootprint (c.rate, c.channels, s));
    }
    // The hop may be as long as the window: 1024 frames pass with order 10, where 1025 are
    // refused.
    LowEndSettings fullHop;
    fullHop.fftOrder = 10;
    fullHop.spectrumHop = 1024;
    EXPECT_TRUE (planNoteFootprint (48000.0, 2, fullHop).ok);
}

TEST (SpectrumFootprint, SizesTheWindowOfEachChannel)
{
    const struct
    {
        // The sizes come from the window of 2^order samples and the channels; the hop only has to
        // be valid. The rows cover the lowest and highest orders, 4 and 22, and hops of 0, 1 and
        // the full window.
        int channels, order, hop;
        std::uint64_t n;
    } cases[] = { { 2, 10, 0, 1024 }, { 1, 4, 16, 16 }, { 16, 22, 1, 4194304 }, { 3, 10, 1024, 1024 } };
    for (const auto& c : cases)
    {
        const auto f = planSpectrumFootprint (44100.0, c.channels, SpectrumSettings { c.order, c.hop });
        ASSERT_TRUE (f.ok) << c.order << " " << c.hop;
        const std::uint64_t C = static_cast<std::uint64_t> (c.channels);
        EXPECT_EQ (f.samples, C * c.n);
        EXPECT_EQ (f.holes, C * c.n);
        EXPECT_EQ (f.windowValues, c.n);
        EXPECT_EQ (f.workValues, c.n);
        // A window of n real samples has n / 2 + 1 bins: 1024 gives 513 per channel, so 1026 for
        // two.
        EXPECT_EQ (f.spectrumValues, (c.n / 2 + 1) * C);
    }
}

TEST (SpectrumFootprint, RefusesOrdersHopsRatesAndChannelsOutOfRange)
{
    const struct
    {
        double rate;
        int channels, order, hop;
    } cases[] = { { 44100.0, 2, 3, 0 },  { 44100.0, 2, 23, 0 }, { 44100.0, 2, 10, 1025 }, { 44100.0, 2, 10, -1 },
                  { 0.0, 2, 10, 0 },     { notANumber, 2, 10, 0 },     { infinity, 2, 10, 0 },        { 44100.0, 0, 10, 0 },
                  { 44100.0, 17, 10, 0 } };
    for (const auto& c : cases)
    {
        const auto f = planSpectrumFootprint (c.rate, c.channels, SpectrumSettings { c.order, c.hop });
        EXPECT_FALSE (f.ok) << c.rate << " " << c.channels << " " << c.order << " " << c.hop;
        EXPECT_EQ (f.samples + f.holes + f.windowValues + f.workValues + f.spectrumValues, 0u);
    }
}

TEST (OversamplerFootprint, FactorOneMeansNoOversampler)
{
    // Factors of 1 and below succeed with a plan that has no resampler, so a caller must not read
    // success as proof that one exists. The chain and FIR planners differ: both refuse factor 1.
    for (const int factor : { 1, 0, -3 })
    {
        StageFootprint f;
        ASSERT_TRUE (planOversamplerFootprint (48000.0, 256, 2, factor, 64, f, false)) << factor;
        EXPECT_EQ (f.oversampledSamples, 512u);
        // Without oversampling both buffers have the same size, 256 frames x 2 channels. The
        // stage's own buffers, filter states and delay lines are still reserved.
        EXPECT_EQ (f.baseSamples, 512u);
        EXPECT_EQ (f.oversampledPointers, 2u);
        EXPECT_EQ (f.basePointers, 2u);
        EXPECT_EQ (f.filterStates, 4u);
        EXPECT_EQ (f.delayLines, 2u);
        EXPECT_EQ (f.latencyFrames, 0u);
        const auto& o = f.oversampler;
        EXPECT_EQ (o.prototypeFloats + o.tableFloats + o.upHistoryFloats + o.downHistoryFloats + o.upPositions + o.downPositions
                       + o.cascadeCoefficientFloats + o.cascadeStateFloats + o.cascadeScratchFloats + o.cascadePositions,
                   0);
        EXPECT_FALSE (o.isCascade);
    }
}

TEST (OversamplerFootprint, PlansThePolyphaseAndTheCascadeOversampler)
{
    StageFootprint polyphase;
    ASSERT_TRUE (planOversamplerFootprint (48000.0, 256, 2, 4, 64, polyphase, false));
    EXPECT_EQ (polyphase.oversampledSamples, 2048u);
    EXPECT_EQ (polyphase.latencyFrames, 63u);
    expectFactor4Taps64 (polyphase.oversampler, 2);

    StageFootprint cascade;
    ASSERT_TRUE (planOversamplerFootprint (48000.0, 256, 2, 4, 64, cascade, true));
    // The cascade's expected sizes and latency come from its own planning functions instead of
    // fixed numbers, so this checks that the stage plan passes them on unchanged.
    OversamplerPlan plan;
    OversamplerSizes sizes;
    ASSERT_TRUE (planOversampler (48000.0, 4, plan));
    ASSERT_TRUE (oversamplerFootprint (48000.0, 4, 2, sizes));
    EXPECT_EQ (cascade.latencyFrames, static_cast<std::uint32_t> (plan.latencyFrames));
    // Keeps the comparison above from passing with zero on both sides.
    EXPECT_GT (cascade.latencyFrames, 0u);
    EXPECT_TRUE (cascade.oversampler.isCascade);
    EXPECT_EQ (cascade.oversampler.cascadeCoefficientFloats, sizes.coefficientFloats);
    EXPECT_EQ (cascade.oversampler.cascadeStateFloats, sizes.stateFloats);
    EXPECT_EQ (cascade.oversampler.prototypeFloats, 0);
}

TEST (OversamplerFootprint, RefusesWhatTheOversamplerCannotServe)
{
    const struct
    {
        double rate;
        int block, channels, factor, taps;
        // The last field selects the cascade, which has limits of its own: factor 3 and 7999 Hz
        // are refused with it. The tap limits still count there, since 1025 taps are refused
        // although the cascade is selected.
        bool cascade;
    } cases[] = { { 0.0, 256, 2, 4, 64, false },    { notANumber, 256, 2, 4, 64, false },    { 48000.0, 0, 2, 4, 64, false },
                  { 48000.0, 256, 0, 4, 64, false }, { 48000.0, 256, 17, 4, 64, false }, { 48000.0, 256, 2, 65, 64, false },
                  { 48000.0, 256, 2, 4, 3, false },  { 48000.0, 256, 2, 3, 64, true },    { 7999.0, 256, 2, 4, 64, true },
                  { 48000.0, 256, 2, 4, 1025, true } };
    for (const auto& c : cases)
    {
        StageFootprint f;
        // Marker value: a served request would put the channel count here, as the factor 1 test
        // shows with 2.
        f.delayLines = 99;
        EXPECT_FALSE (planOversamplerFootprint (c.rate, c.block, c.channels, c.factor, c.taps, f, c.cascade))
            << c.rate << " " << c.block << " " << c.channels << " " << c.factor << " " << c.taps;
        EXPECT_EQ (f.delayLines, 99u);
    }
}

TEST (OversamplerFootprint, LatencyFollowsTheOversampler)
{
    const struct
    {
        bool cascade;
        double rate;
        // The polyphase latency is taps - 1, from 3 at 4 taps to 1023 at 1024. Arguments that
        // cannot be served give 0, and so does factor 1, so 0 alone does not tell a refusal from a
        // stage without oversampling.
        int factor, taps, latency;
    } cases[] = { { false, 48000.0, 4, 64, 63 }, { false, 48000.0, 2, 4, 3 },    { false, 48000.0, 64, 1024, 1023 },
                  { false, 48000.0, 65, 64, 0 }, { false, 48000.0, 1, 64, 0 },   { false, 48000.0, 4, 3, 0 },
                  { false, 48000.0, 4, 1025, 0 }, { true, 48000.0, 4, 3, 0 },    { true, 48000.0, 3, 64, 0 },
                  { true, 7999.0, 4, 64, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (oversamplerLatency (c.cascade, c.rate, c.factor, c.taps), c.latency) << c.cascade << " " << c.factor << " " << c.taps;

    OversamplerPlan plan;
    // The plan has to succeed before its latency can serve as the expected value below.
    ASSERT_TRUE (planOversampler (96000.0, 8, plan));
    EXPECT_EQ (oversamplerLatency (true, 96000.0, 8, 64), plan.latencyFrames);
}

TEST (FirFootprint, SizesTheStageAndItsDryDelay)
{
    FirFootprint f;
    ASSERT_TRUE (planFirFootprint (48000.0, 256, 2, 4, 64, f));
    expectFactor4Taps64 (f.oversampler, 2);
    EXPECT_EQ (f.oversampledSamples, 2048u);
    // The delay holds (63 + 2) x 2 = 130 samples, the same numbers the chain plan gives for its
    // FIR stage.
    EXPECT_EQ (f.history, 130u);
    EXPECT_EQ (f.blockBuffer, 512u);
    EXPECT_EQ (f.latencyFrames, 63u);

    const struct
    {
        // The first row is refused because this stage cannot run without oversampling. The others
        // break one limit each: the block, the channels, the taps or the factor.
        int block, channels, factor, taps;
    } refused[] = { { 256, 2, 1, 64 }, { 0, 2, 4, 64 }, { 256, 0, 4, 64 }, { 256, 17, 4, 64 }, { 256, 2, 4, 3 }, { 256, 2, 65, 64 }, { 256, 2, 4, 1025 } };
    for (const auto& c : refused)
    {
        FirFootprint untouched;
        untouched.history = 77;
        EXPECT_FALSE (planFirFootprint (48000.0, c.block, c.channels, c.factor, c.taps, untouched))
            << c.block << " " << c.channels << " " << c.factor << " " << c.taps;
        EXPECT_EQ (untouched.history, 77u);
    }
}
