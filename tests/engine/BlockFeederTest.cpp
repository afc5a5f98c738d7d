#include "core/chain/ProgressReporter.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/PassStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
// An engine whose chain runs no stage, so that the feeder's output is its input, and whose feeder
// is ready for two channels.
std::unique_ptr<MasterEngine> plainEngine()
{
    auto engine = std::make_unique<MasterEngine>();
    ChainLayout l;
    l.block = 256;
    l.bands = l.monoBassA = l.monoBassB = l.glue = l.saturation = l.limiter = l.dither = l.truePeak = 0;
    l.hpfHz = 0.0;
    EXPECT_TRUE (prepareChain (engine->chain, 48000.0, 2, l));
    engine->feeder.channelCapacity = 2;
    engine->feeder.buffer.assign (2 * 1024, 0.0f);
    return engine;
}

struct Planar
{
    std::vector<float> left, right;
    std::array<float*, 2> rows;
    explicit Planar (int frames, float scale = 0.0f) : left ((size_t) frames), right ((size_t) frames), rows { left.data(), right.data() }
    {
        for (int i = 0; i < frames; ++i)
            left[(size_t) i] = scale * (float) std::sin (0.01 * i), right[(size_t) i] = -left[(size_t) i];
    }
};
} // namespace

// The signal and the chain's latency go through in chunks; the output is the input with the
// latency removed, and a finished feeder keeps answering 1.
TEST (BlockFeeder, FeedsTheSignalAndItsLatency)
{
    auto engine = plainEngine();
    Planar in (3000, 0.5f), out (3000);
    const float* inputs[] = { in.left.data(), in.right.data() };
    ASSERT_TRUE (engine->feeder.begin (*engine, inputs, out.rows.data(), 2, 3000, engine->taps));
    BlockFeeder& f = engine->feeder;

    EXPECT_EQ (f.feed (*engine, engine->chain, 0, 3000, nullptr), 0); // no budget: nothing moves
    EXPECT_EQ (f.readPosition, 0);

    int calls = 0, answer = 0;
    while ((answer = f.feed (*engine, engine->chain, 700, 3000, nullptr)) == 0)
        ++calls;
    EXPECT_EQ (answer, 1);
    EXPECT_EQ (calls, (3000 + 256 + 699) / 700 - 1);
    EXPECT_EQ (f.readPosition, 3000 + 256);
    EXPECT_EQ (in.left, out.left);
    EXPECT_EQ (in.right, out.right);
    EXPECT_EQ (f.feed (*engine, engine->chain, 700, 3000, nullptr), 1);
    EXPECT_EQ (f.feed (*engine, engine->chain, 0, 3000, nullptr), 1);
}

// The feeder waits for the input the caller has made available, and past the signal for all of it.
TEST (BlockFeeder, WaitsForTheInputAndRefusesBadCalls)
{
    auto engine = plainEngine();
    Planar in (2000, 0.25f), out (2000);
    const float* inputs[] = { in.left.data(), in.right.data() };
    BlockFeeder& f = engine->feeder;
    EXPECT_EQ (f.feed (*engine, engine->chain, 100, 0, nullptr), 2); // not running
    ASSERT_TRUE (f.begin (*engine, inputs, out.rows.data(), 2, 2000, engine->taps));

    EXPECT_EQ (f.feed (*engine, engine->chain, 5000, 500, nullptr), 0);
    EXPECT_EQ (f.readPosition, 500);
    EXPECT_EQ (f.feed (*engine, engine->chain, 5000, 500, nullptr), 0);
    EXPECT_EQ (f.readPosition, 500);
    EXPECT_EQ (f.feed (*engine, engine->chain, -1, 500, nullptr), 2);
    EXPECT_EQ (f.feed (*engine, engine->chain, 10, 2001, nullptr), 2);
    auto other = plainEngine();
    EXPECT_EQ (f.feed (*other, engine->chain, 10, 500, nullptr), 2);

    // A cancelled reporter stops the feed.
    ProgressReporter cancelled;
    cancelled.callback = [] (std::uint64_t, const ProgressPhase&, std::uint32_t, std::uint32_t) { return false; };
    cancelled.total = 100000;
    cancelled.interval = 64;
    EXPECT_EQ (f.feed (*engine, engine->chain, 5000, 2000, &cancelled), 2);

    EXPECT_EQ (f.feed (*engine, engine->chain, 100000, 2000, nullptr), 1);
    EXPECT_EQ (in.left, out.left);
}

// The traced feed gives the plain feed's output, and each chunk's taps reach the pass
// statistics: the glue trace frame by frame inside its region, the band table once per block.
TEST (BlockFeeder, TheTracedFeedHandsItsTracesToTheStatistics)
{
    constexpr int frames = 3000;
    auto engine = plainEngine();
    Planar in (frames, 0.5f), out (frames);
    const float* inputs[] = { in.left.data(), in.right.data() };
    std::vector<float> glue (2048, 1.0f), bands (8 * 120, 0.5f);
    engine->taps.glueTrace = glue.data();
    engine->taps.frameCapacity = (std::int64_t) glue.size();
    engine->taps.bandTrace = bands.data();
    engine->taps.blockCapacity = 8;
    ASSERT_TRUE (engine->feeder.begin (*engine, inputs, out.rows.data(), 2, frames, engine->taps));

    Histogram blockHistogram, tapHistogram;
    ASSERT_TRUE (blockHistogram.prepare (0.0, 10.0, 0.1));
    ASSERT_TRUE (tapHistogram.prepare (0.0, 10.0, 0.1));
    TraceStatistic blockTrace (blockHistogram, 1, 5.0), tapTrace (tapHistogram, 1, 5.0);
    std::array<PassTapStatistics, 1> taps { PassTapStatistics { .band = 3, .valueIndex = 2, .trace = &tapTrace } };
    PassStatistics statistics;
    statistics.measuredFrames = 1000;
    statistics.blockStart = 500;
    statistics.blockTrace = &blockTrace;
    statistics.taps = taps;

    int answer = 0;
    while ((answer = engine->feeder.feedWithTraces (*engine, engine->chain, statistics, 700, frames, nullptr)) == 0)
    {
    }
    EXPECT_EQ (answer, 1);
    EXPECT_EQ (in.left, out.left);
    EXPECT_EQ (in.right, out.right);
    // 3256 frames went in: 12 whole blocks of 256 came out with traces.
    EXPECT_EQ (engine->feeder.written, 12u * 256u);
    // The glue is off, so its trace is all zeros: 1000 values in its region.
    EXPECT_EQ (blockTrace.count, 1000u);
    EXPECT_EQ (blockTrace.sum, 0.0);
    // Band values come from the table the chain left as it was: one row per block.
    EXPECT_EQ (tapTrace.count, 12u);
    EXPECT_DOUBLE_EQ (tapTrace.sum, 6.0);

    // A feeder that is not running refuses, as the plain feed does.
    BlockFeeder idle;
    EXPECT_EQ (idle.feedWithTraces (*engine, engine->chain, statistics, 100, 0, nullptr), 2);
}

// A recording feed lands each block of the pre-limiter capture at its own frames, even when a
// progress reporter's interval cuts the feed into smaller chunks: otherwise a later chunk wrote
// over an earlier one and a replay of the cache ran early, losing frames mid-signal and at the end.
TEST (BlockFeeder, ARecordingFeedCapturesEveryBlockAtItsFrames)
{
    constexpr int frames = 3000;
    auto engine = plainEngine();
    Planar in (frames, 0.5f), out (frames);
    const float* inputs[] = { in.left.data(), in.right.data() };
    std::vector<float> left (4096, -9.0f), right (4096, -9.0f);
    ProgressReporter reporter;
    reporter.callback = [] (std::uint64_t, const ProgressPhase&, std::uint32_t, std::uint32_t) { return true; };
    reporter.total = 1000000;
    reporter.interval = 100;

    std::array<float*, 2> capture {};
    engine->taps.frameCapacity = 2048;
    ASSERT_TRUE (engine->feeder.begin (*engine, inputs, out.rows.data(), 2, frames, engine->taps));
    BlockFeeder& f = engine->feeder;
    int answer = 0;
    do
    {
        // As a recording probe pass links it: at the frames the chain has put out so far.
        capture = { left.data() + f.written, right.data() + f.written };
        engine->taps.preLimiterCapture = capture.data();
        answer = f.feed (*engine, engine->chain, 700, frames, &reporter);
    } while (answer == 0);
    ASSERT_EQ (answer, 1);
    ASSERT_EQ (f.written, 12u * 256u);
    // The chain runs no stage: block k of the capture is the input's block k.
    for (std::size_t i = 0; i < (std::size_t) frames; ++i)
        ASSERT_EQ (left[i], in.left[i]) << "frame " << i;
    for (std::size_t i = frames; i < f.written; ++i)
        ASSERT_EQ (left[i], 0.0f) << "frame " << i;
    EXPECT_EQ (in.left, out.left);
}
