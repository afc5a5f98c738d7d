#include "core/engine/ProcessingChain.h"
#include "core/measure/TruePeakMeter.h"

#include "ChainFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace vantrel::session;
using chainfixtures::only;
using chainfixtures::preparedChain;

namespace
{
/** Planar channels over one vector. */
struct Signal
{
    int frames;
    std::vector<float> data;
    std::vector<float*> rows;
    Signal (int channels, int n, const std::function<float (int, int)>& f = {})
        : frames (n), data ((size_t) channels * (size_t) n), rows ((size_t) channels)
    {
        for (int c = 0; c < channels; ++c)
        {
            rows[(size_t) c] = data.data() + (size_t) c * (size_t) n;
            for (int i = 0; i < n; ++i)
                rows[(size_t) c][i] = f ? f (c, i) : 0.0f;
        }
    }
    Signal (const Signal& other) : frames (other.frames), data (other.data), rows (other.rows.size())
    {
        for (size_t c = 0; c < rows.size(); ++c)
            rows[c] = data.data() + c * (size_t) frames;
    }
    float at (int c, int i) const { return data[(size_t) c * (size_t) frames + (size_t) i]; }
};

// Runs a whole signal through the chain in chunks of `chunk` frames, in place.
void run (ProcessingChain& chain, Signal& s, int chunk)
{
    for (int at = 0; at < s.frames; at += chunk)
    {
        const int n = std::min (chunk, s.frames - at);
        std::vector<float*> rows;
        for (float* r : s.rows)
            rows.push_back (r + at);
        ASSERT_TRUE (chain.process (rows.data(), (int) rows.size(), n)) << at;
    }
}

std::function<float (int, int)> sine (double dbfs, double hz = 1000.0, double rate = 48000.0)
{
    const double a = std::pow (10.0, dbfs / 20.0);
    return [=] (int, int i) { return static_cast<float> (a * std::sin (2.0 * M_PI * hz * i / rate)); };
}
} // namespace

// With a block of 256 and calls of 100 frames the first block runs during the third call, and the
// first 256 frames handed back are the buffer's initial zeros; every frame returns one block late.
TEST (ChainBlock, CallsShorterThanABlockWaitForIt)
{
    auto chain = preparedChain (only());
    EXPECT_EQ (chain->latency, 256);
    Signal s (2, 1000, [] (int c, int i) { return static_cast<float> (i + 1 + 10000 * c) * 1e-4f; });
    const Signal in = s;
    std::int64_t ranAfter[3] {};
    for (int call = 0; call < 10; ++call)
    {
        const int n = std::min (100, 1000 - call * 100);
        float* rows[] = { s.rows[0] + call * 100, s.rows[1] + call * 100 };
        ASSERT_TRUE (chain->process (rows, 2, n));
        if (call < 3)
            ranAfter[call] = chain->framesThisPass;
    }
    EXPECT_EQ (ranAfter[0], 0);
    EXPECT_EQ (ranAfter[1], 0);
    EXPECT_EQ (ranAfter[2], 256);
    EXPECT_EQ (chain->position, 1000 % 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (s.at (c, i), i < 256 ? 0.0f : in.at (c, i - 256)) << c << " " << i;
}

// Refusals change nothing; zero frames are taken at once.
TEST (ChainBlock, ProcessRefusesBadCalls)
{
    auto chain = preparedChain (only());
    Signal s (2, 300);
    float* rows[] = { s.rows[0], s.rows[1] };
    float* oneMissing[] = { s.rows[0], nullptr };
    ASSERT_TRUE (chain->process (rows, 2, 100));
    EXPECT_FALSE (chain->process (rows, 2, -1));
    EXPECT_FALSE (chain->process (nullptr, 2, 10));
    EXPECT_FALSE (chain->process (oneMissing, 2, 10));
    EXPECT_FALSE (chain->process (rows, 1, 10));
    EXPECT_FALSE (chain->process (rows, -2, 10));
    EXPECT_EQ (chain->position, 100);
    EXPECT_TRUE (chain->process (rows, 2, 0));
    EXPECT_EQ (chain->position, 100);

    ProcessingChain unprepared;
    EXPECT_FALSE (unprepared.process (rows, 2, 10));

    chain->rollPassTotals();
    EXPECT_EQ (chain->position, 0);
}

// The clean-up: non-finite samples become 0 and are counted, everything else is held to ±1e6.
TEST (ChainBlock, CleanUpZeroesAndCountsNonFiniteAndHoldsTheLevel)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float in;
        float out;
        std::uint64_t counted;
    } cases[] {
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 1 }, { inf, 0.0f, 1 }, { -inf, 0.0f, 1 },
        { 3000000.0f, 1000000.0f, 0 }, { -3000000.0f, -1000000.0f, 0 }, { 0.25f, 0.25f, 0 },
    };
    for (const auto& c : cases)
    {
        auto chain = preparedChain (only(), 48000.0, 1);
        Signal s (1, 512, [&] (int, int i) { return i == 7 ? c.in : 0.0f; });
        run (*chain, s, 512);
        EXPECT_EQ (s.at (0, 256 + 7), c.out) << c.in;
        EXPECT_EQ (chain->nonFiniteCount, c.counted) << c.in;
    }
}

// A gain change ramps over round(0.03 × rate) frames: 1323 at 44.1 kHz, landing on the target
// exactly on the ramp's 1323rd frame, across 512-frame blocks.
TEST (ChainBlock, GainRampLandsOnItsTargetOnFrame1323)
{
    auto chain = preparedChain (only ({}, 512), 44100.0, 1);
    EXPECT_EQ (chain->thirtyMs, 1323);
    Signal first (1, 512, [] (int, int) { return 1.0f; });
    run (*chain, first, 512);
    chain->targetStages.inputGainDb = -6.0;
    chain->settingsApplied = 1;
    Signal s (1, 512 * 6, [] (int, int) { return 1.0f; });
    run (*chain, s, 512);
    const float target = gainFromDb (-6.0);
    // The output lags one block: the ramp's first frame comes out at frame 512.
    EXPECT_EQ (s.at (0, 511), 1.0f);
    EXPECT_LT (s.at (0, 512), 1.0f);
    EXPECT_NE (s.at (0, 512 + 1321), target);
    for (int i = 512 + 1322; i < s.frames; ++i)
        ASSERT_EQ (s.at (0, i), target) << i;
}

// With the switch at once (the first block after a preparation) a bypassed limiter lands off at
// once: that block already is the dry signal delayed by the limiter's latency.
TEST (ChainBlock, ABypassAtOnceIsTheDelayedDrySignalInThatBlock)
{
    auto chain = preparedChain (only ([] (ChainLayout& l) { l.limiter = 1; }), 48000.0, 2,
                                [] (StageSettings& s) { s.limiterBypassed = 1; });
    Signal s (2, 4096, sine (3.0));
    const Signal in = s;
    run (*chain, s, 256);
    EXPECT_EQ (chain->limiterFade.state, CrossfadeState::off);
    const int latency = chain->latency;
    EXPECT_GT (latency, 256);
    for (int i = latency; i < s.frames; ++i)
        ASSERT_EQ (s.at (1, i), in.at (1, i - latency)) << i;
}

// Through the whole chain with only the limiter on at a −1 dBTP ceiling: a −20 dBFS sine keeps its
// level and comes out delayed by exactly the reported latency; a sine 6 dB over the ceiling comes
// out at or under the ceiling in true peak.
TEST (ChainBlock, LimiterOnlyKeepsAQuietSineAndHoldsALoudOne)
{
    const auto layout = only ([] (ChainLayout& l) { l.limiter = 1; });
    const auto ceiling = [] (StageSettings& s) { s.limiter.ceilingDb = -1.0; };
    const int frames = 48000;

    // A burst, so that the correlation of the periodic tone has one peak.
    auto quiet = preparedChain (layout, 48000.0, 2, ceiling);
    const auto tone = sine (-20.0);
    Signal s (2, frames, [&] (int c, int i) { return i < 30000 ? tone (c, i) : 0.0f; });
    const Signal in = s;
    run (*quiet, s, 1000);
    const int latency = quiet->latency;
    int bestLag = -1;
    double best = -1e300;
    for (int lag = 0; lag < 2000; ++lag)
    {
        double sum = 0.0;
        for (int j = 0; j + lag < frames; ++j)
            sum += (double) in.at (0, j) * s.at (0, j + lag);
        if (sum > best)
            best = sum, bestLag = lag;
    }
    EXPECT_EQ (bestLag, latency);
    double inSquares = 0.0, outSquares = 0.0;
    for (int j = 5000; j < 25000; ++j)
    {
        inSquares += (double) in.at (0, j) * in.at (0, j);
        outSquares += (double) s.at (0, j + latency) * s.at (0, j + latency);
    }
    EXPECT_NEAR (10.0 * std::log10 (outSquares / inSquares), 0.0, 0.01);

    // 997 Hz, so that the peaks fall between the samples; the meter runs over the whole output
    // and its block peaks count from 100 ms on, past the onset.
    for (double hz : { 997.0, 1000.0 })
    {
        auto loud = preparedChain (layout, 48000.0, 2, ceiling);
        Signal hot (2, frames, sine (-1.0 + 6.0, hz));
        run (*loud, hot, 1000);
        TruePeakMeter meter;
        ASSERT_TRUE (meter.prepare (48000.0, 480, 2));
        double highest = 0.0;
        for (int at = 0; at + 480 <= frames; at += 480)
        {
            const float* rows[] = { hot.rows[0] + at, hot.rows[1] + at };
            ASSERT_TRUE (meter.process (rows, 2, 480));
            if (at >= latency + 4800)
                highest = std::max (highest, meter.lastBlockPeak());
        }
        EXPECT_LE (20.0 * std::log10 (highest), -1.0 + 0.05) << hz;
        EXPECT_GT (20.0 * std::log10 (highest), -1.5) << hz;
    }
}

// A peak cut without a ceiling cuts and counts nothing but still records the highest peak.
TEST (ChainBlock, APeakCutWithoutACeilingOnlyRecordsThePeak)
{
    auto chain = preparedChain (only ([] (ChainLayout& l) { l.truePeak = 1; }), 48000.0, 2, [] (StageSettings& s) {
        s.peakClipper.expectedInputTruePeakDbTp = std::numeric_limits<double>::quiet_NaN();
    });
    Signal s (2, 4096, sine (-6.0));
    run (*chain, s, 512);
    EXPECT_EQ (chain->peakCut.cutOn, 0);
    EXPECT_EQ (chain->peakCut.framesExamined, 0u);
    EXPECT_EQ (chain->peakCut.framesCut, 0u);
    EXPECT_NEAR (chain->peakCut.highestPeak, std::pow (10.0, -6.0 / 20.0), 0.01);
}

// A replayed pass takes its pre-limiter signal from the staged capture: a capture of 1000 frames
// with 512-frame blocks gives one full block, then a block of zeros and the block's failure; the
// pass after it runs the stages again.
TEST (ChainBlock, AShortReplayCacheGivesOneBlockThenZerosAndFails)
{
    auto chain = preparedChain (only ({}, 512), 48000.0, 2);
    std::vector<float> left (1000), right (1000);
    for (int i = 0; i < 1000; ++i)
        left[(size_t) i] = 0.001f * (float) (i + 1), right[(size_t) i] = -0.001f * (float) (i + 1);
    const float* capture[] = { left.data(), right.data() };
    chain->stagePreLimiterCache (capture, 1000);
    EXPECT_EQ (chain->replayCache, 0);
    chain->rollPassTotals();
    EXPECT_EQ (chain->replayCache, 1);
    EXPECT_EQ (chain->cacheFrames, 1000);

    Signal s (2, 1536, [] (int, int) { return 0.75f; }); // the replay ignores the input
    float* rows[] = { s.rows[0], s.rows[1] };
    EXPECT_TRUE (chain->process (rows, 2, 512)); // the first block fits the cache
    float* rest[] = { s.rows[0] + 512, s.rows[1] + 512 };
    EXPECT_FALSE (chain->process (rest, 2, 1024)); // the second and third run short
    for (int i = 0; i < 1536; ++i)
    {
        const float expected = i >= 512 && i < 1024 ? left[(size_t) (i - 512)] : 0.0f;
        ASSERT_EQ (s.at (0, i), expected) << i;
        ASSERT_EQ (s.at (1, i), -expected) << i;
    }
    EXPECT_EQ (chain->cacheReadPos, 1536);

    chain->rollPassTotals();
    EXPECT_EQ (chain->replayCache, 0);
    chain->stagePreLimiterCache (nullptr, 1000);
    EXPECT_EQ (chain->stagedFrames, 0);
    const float* halfMissing[] = { left.data(), nullptr };
    chain->stagePreLimiterCache (halfMissing, 1000);
    EXPECT_EQ (chain->stagedFrames, 0);
}

// An equaliser bypass skips the 24 bands from the block it arrives on and restarts the bank once;
// releasing it runs the bands again from cleared states.
TEST (ChainBlock, AnEqualiserBypassSkipsTheBandsAndRestartsThemOnce)
{
    auto chain = preparedChain (only ([] (ChainLayout& l) { l.bands = 1; }), 48000.0, 1, [] (StageSettings& s) {
        s.bands[0] = BandSettings { .on = 1, .dynamic = 1, .depthDb = -6.0, .autoThreshold = 0 };
    });
    ASSERT_NE (chain->bandBank, nullptr);
    const auto tone = [] (int, int i) { return 0.5f * static_cast<float> (std::sin (0.13 * i)); };
    const auto detectorGain = [&] { return chain->bandBank->processors[0].detectors[0].lastGainDb; };

    // Runs one block of the tone and hands back what the block before it became.
    const auto block = [&] (int start) {
        Signal s (1, 256, [&] (int c, int i) { return tone (c, start + i); });
        run (*chain, s, 256);
        return s;
    };
    const auto sameAsTone = [&] (const Signal& out, int start) {
        for (int i = 0; i < 256; ++i)
            if (out.at (0, i) != tone (0, start + i))
                return false;
        return true;
    };

    for (int b = 0; b < 8; ++b)
        block (b * 256);
    EXPECT_NE (detectorGain(), 0.0);
    EXPECT_FALSE (sameAsTone (block (8 * 256), 7 * 256)); // the bands shape the block

    chain->targetStages.bandsBypassed = 1;
    chain->settingsApplied = 1;
    block (9 * 256);                                       // the bypass arrives: skipped and restarted
    EXPECT_EQ (detectorGain(), 0.0);
    EXPECT_TRUE (sameAsTone (block (10 * 256), 9 * 256));  // that block passed untouched
    EXPECT_TRUE (sameAsTone (block (11 * 256), 10 * 256));
    EXPECT_EQ (detectorGain(), 0.0);

    chain->targetStages.bandsBypassed = 0;
    chain->settingsApplied = 1;
    block (12 * 256);
    EXPECT_NE (detectorGain(), 0.0);                       // running again, from cleared states
    EXPECT_FALSE (sameAsTone (block (13 * 256), 12 * 256));
}

namespace
{
struct Sink
{
    int calls = 0;
    bool answer = true;
    std::vector<float> received;
    static bool take (void* context, const float* const* rows, int channels, int frames)
    {
        auto& sink = *static_cast<Sink*> (context);
        ++sink.calls;
        for (int c = 0; c < channels; ++c)
            sink.received.insert (sink.received.end(), rows[c], rows[c] + frames);
        return sink.answer;
    }
};
} // namespace

// The pre-limiter feed runs the stages before the limiter and hands every full block to the sink:
// a null table feeds silence and still calls it once a block; the limiter does not run.
TEST (ChainBlock, ThePreLimiterFeedHandsEveryBlockToTheSink)
{
    auto chain = preparedChain (only ([] (ChainLayout& l) { l.limiter = 1; }), 48000.0, 2, [] (StageSettings& s) {
        s.inputGainDb = -6.0;
        s.limiter.ceilingDb = -20.0;
    });
    Sink sink;
    chain->blockSink = &Sink::take;
    chain->sinkContext = &sink;

    EXPECT_TRUE (chain->feedPreLimiter (nullptr, 2, 600));
    EXPECT_EQ (sink.calls, 2);
    EXPECT_EQ (chain->position, 600 - 2 * 256);
    for (float x : sink.received)
        ASSERT_EQ (x, 0.0f);

    Signal s (2, 424, [] (int, int) { return 0.8f; });
    const float* rows[] = { s.rows[0], s.rows[1] };
    EXPECT_TRUE (chain->feedPreLimiter (rows, 2, 424)); // completes the third and fourth blocks
    EXPECT_EQ (sink.calls, 4);
    EXPECT_EQ (chain->position, 0);
    const float scaled = 0.8f * gainFromDb (-6.0);
    // Each call hands both channels of a 256-frame block.
    EXPECT_EQ (sink.received[2 * 512 + 255], scaled);  // the input gain ran, the limiter did not
    EXPECT_EQ (sink.received[2 * 512 + 87], 0.0f);     // the null table's frames of that block
    EXPECT_EQ (sink.received[3 * 512 + 256 + 100], scaled);
    EXPECT_EQ (s.at (0, 0), 0.8f);                       // the caller's frames are left alone

    sink.answer = false;
    EXPECT_FALSE (chain->feedPreLimiter (nullptr, 2, 256));
    EXPECT_EQ (sink.calls, 5);

    const float* oneMissing[] = { s.rows[0], nullptr };
    EXPECT_FALSE (chain->feedPreLimiter (oneMissing, 2, 10));
    EXPECT_FALSE (chain->feedPreLimiter (nullptr, 1, 10));
    EXPECT_FALSE (chain->feedPreLimiter (nullptr, 2, -1));
    EXPECT_TRUE (chain->feedPreLimiter (nullptr, 2, 0));

    const float* capture[] = { s.rows[0], s.rows[1] };
    chain->stagePreLimiterCache (capture, 424);
    chain->rollPassTotals();
    EXPECT_FALSE (chain->feedPreLimiter (nullptr, 2, 10)); // a replayed pass has no stages to feed
    EXPECT_EQ (sink.calls, 5);
}

// Attached level statistics take the limiter's peak trace, one value per oversampled frame: their
// column maxima hold the loud input's oversampled peak before the limiter cut it.
TEST (ChainBlock, TheLevelStatisticsTakeTheLimitersPeakTrace)
{
    auto chain = preparedChain (only ([] (ChainLayout& l) { l.limiter = 1; }), 48000.0, 2,
                                [] (StageSettings& s) { s.limiter.ceilingDb = -1.0; });
    ASSERT_EQ (chain->limiterFactor, 4);
    GrTraceStats statistics;
    ASSERT_TRUE (statistics.prepare (64, 4 * 256));
    chain->traceStatistics = &statistics;
    Signal s (2, 256 * 20, sine (5.0, 997.0));
    run (*chain, s, 1000);
    EXPECT_EQ (statistics.usedColumns(), 20); // a column per block
    float highest = 0.0f;
    for (std::int64_t c = 2; c < statistics.usedColumns(); ++c)
        highest = std::max (highest, statistics.columns[(size_t) c]);
    EXPECT_NEAR (highest, std::pow (10.0, 5.0 / 20.0), 0.02);
}

// The traces' capacities are checked against the blocks that will complete in the call: 600
// frames at position 0 with a block of 256 need 512 frames and 2 blocks.
TEST (ChainBlock, TracedCallsNeedRoomForTheBlocksTheyComplete)
{
    auto chain = preparedChain (only ([] (ChainLayout& l) { l.bands = 1; l.limiter = 1; }), 48000.0, 2);
    const int factor = chain->limiterFactor;
    std::vector<float> glue (512), bands (2 * 120), gain (512 * (size_t) factor), peak (512 * (size_t) factor);
    const auto taps = [&] (std::int64_t frameCapacity, std::int64_t blockCapacity, std::int64_t oversampledCapacity) {
        TraceTaps t;
        t.glueTrace = glue.data();
        t.frameCapacity = frameCapacity;
        t.bandTrace = bands.data();
        t.blockCapacity = blockCapacity;
        t.limiterTraceA = gain.data();
        t.limiterTraceB = peak.data();
        t.oversampledCapacity = oversampledCapacity;
        t.position = 9;
        return t;
    };
    Signal s (2, 600, sine (-10.0));
    float* rows[] = { s.rows[0], s.rows[1] };
    const struct
    {
        std::int64_t frames, blocks, oversampled;
        bool ok;
    } cases[] { { 511, 2, 512 * factor, false }, { 512, 1, 512 * factor, false }, { 512, 2, 512 * factor - 1, false }, { 512, 2, 512 * factor, true } };
    for (const auto& c : cases)
    {
        auto t = taps (c.frames, c.blocks, c.oversampled);
        EXPECT_EQ (chain->processWithTraces (rows, 2, 600, t), c.ok) << c.frames << " " << c.blocks;
        EXPECT_EQ (t.position, c.ok ? 512 : 0);
        EXPECT_EQ (t.oversampledPosition, c.ok ? 512 * factor : 0);
        EXPECT_EQ (t.blocks, c.ok ? 2 : 0);
        EXPECT_EQ (chain->position, c.ok ? 600 - 512 : 0);
    }
    EXPECT_EQ (chain->traceTaps, nullptr);
    EXPECT_NE (peak[100], 0.0f);
}

// With the limiter off, linked limiter traces read 0 for every block; a glue that is off writes
// zeros into its trace too.
TEST (ChainBlock, AnAbsentLimiterWritesZeroTraces)
{
    auto chain = preparedChain (only(), 48000.0, 1);
    std::vector<float> a (512, 7.0f), b (512, 7.0f), c (512, 7.0f), g (512, 7.0f);
    TraceTaps t;
    t.limiterTraceA = a.data();
    t.limiterTraceB = b.data();
    t.limiterTraceC = c.data();
    t.oversampledCapacity = 512;
    t.glueTrace = g.data();
    t.frameCapacity = 512;
    Signal s (1, 512, sine (-3.0));
    float* rows[] = { s.rows[0] };
    ASSERT_TRUE (chain->processWithTraces (rows, 1, 512, t));
    for (const auto* v : { &a, &b, &c, &g })
        for (float x : *v)
            ASSERT_EQ (x, 0.0f);
}

// A pass replayed from the pre-limiter capture of the pass that recorded it gives the same output
// bits, and asks no trace of the stages it skips.
TEST (ChainBlock, AReplayedPassGivesTheRecordingPassesBits)
{
    auto chain = preparedChain (only ([] (ChainLayout& l) { l.glue = 1; l.saturation = 1; l.limiter = 1; l.dither = 1; }), 48000.0, 2,
                                [] (StageSettings& s) {
                                    s.inputGainDb = 6.0;
                                    s.limiter.ceilingDb = -1.0;
                                });
    const int frames = 256 * 40;
    std::vector<float> left (frames), right (frames), glue (frames);
    float* capture[] = { left.data(), right.data() };
    TraceTaps recording;
    recording.preLimiterCapture = capture;
    recording.glueTrace = glue.data();
    recording.frameCapacity = frames;
    Signal first (2, frames, sine (-3.0, 997.0));
    ASSERT_TRUE (chain->processWithTraces (first.rows.data(), 2, frames, recording));
    EXPECT_EQ (recording.position, frames);
    EXPECT_LT (*std::min_element (glue.begin(), glue.end()), -0.5f); // the glue worked and traced

    const float* staged[] = { left.data(), right.data() };
    chain->stagePreLimiterCache (staged, frames);
    chain->rollPassTotals();
    TraceTaps glueAgain;
    glueAgain.glueTrace = glue.data();
    glueAgain.frameCapacity = frames;
    Signal second (2, frames, [] (int, int) { return 0.0f; });
    EXPECT_FALSE (chain->processWithTraces (second.rows.data(), 2, frames, glueAgain));
    ASSERT_TRUE (chain->process (second.rows.data(), 2, frames));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (second.at (c, i), first.at (c, i)) << c << " " << i;
}
