#include "core/engine/TraceRounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vantrel::session;

// Rounds of 1..64 chunks with slots of at least one frame are had; anything else leaves them
// unprepared, and nothing fits them.
TEST (TraceRounds, PrepareRefusesSizesOutOfRange)
{
    struct Case
    {
        std::int32_t chunks;
        std::int64_t frames, oversampled, blocks;
        bool had;
    };
    const Case cases[] { { 16, 1088, 4352, 17, true }, { 1, 1, 0, 0, true },  { 64, 8, 8, 1, true },
                         { 0, 1088, 4352, 17, false }, { 65, 1088, 4352, 17, false }, { 16, 0, 4352, 17, false },
                         { 16, 1088, -1, 17, false }, { 16, 1088, 4352, -1, false }, { 16, std::int64_t { 1 } << 40, 0, 0, false } };
    for (const Case& c : cases)
    {
        TraceRounds r;
        EXPECT_EQ (r.prepare (c.chunks, c.frames, c.oversampled, c.blocks), c.had) << c.chunks << " " << c.frames;
        EXPECT_EQ (r.chunksPerRound, c.had ? c.chunks : 0);
        EXPECT_EQ (r.fits (1, 0, 0), c.had);
        EXPECT_FALSE (r.fits (c.frames + 1, c.oversampled, c.blocks));
    }
}

// Each chunk's slot stands in for the pass's own traces only, at the slot's capacities, apart from
// every other slot of both rounds; a round takes its count of chunks, and a replay adds them in
// the order they were recorded, as the in-line pass would have, and empties the round.
TEST (TraceRounds, SlotsStandInForThePassTracesAndAReplayKeepsTheirOrder)
{
    TraceRounds r;
    ASSERT_TRUE (r.prepare (2, 6, 12, 2));
    float passTrace[6] {};
    float passLimiter[12] {};
    TraceTaps wanted;
    wanted.glueTrace = passTrace;
    wanted.limiterTraceA = passLimiter;
    float* capture[1] { passTrace };
    r.begin (wanted);

    TraceTaps taps = wanted;
    taps.preLimiterCapture = capture;
    std::vector<const float*> seen;
    for (std::int32_t round = 0; round < 2; ++round)
        for (std::int32_t k = 0; k < 2; ++k)
        {
            r.link (round, taps);
            EXPECT_EQ (taps.saturationTrace, nullptr);
            EXPECT_EQ (taps.limiterTraceB, nullptr);
            EXPECT_EQ (taps.bandTrace, nullptr);
            EXPECT_EQ (taps.blockCapacity, 0);
            EXPECT_EQ (taps.frameCapacity, 6);
            EXPECT_EQ (taps.oversampledCapacity, 12);
            EXPECT_EQ (taps.preLimiterCapture, capture);
            for (const float* s : seen)
            {
                EXPECT_TRUE (taps.glueTrace + 6 <= s || s + 6 <= taps.glueTrace);
                EXPECT_TRUE (taps.limiterTraceA + 12 <= s || s + 12 <= taps.limiterTraceA);
            }
            seen.push_back (taps.glueTrace);
            seen.push_back (taps.limiterTraceA);
            // Small values, then large ones: windows of four values straddle the chunks, so an
            // order other than the recorded one gives other window means.
            for (int i = 0; i < 6; ++i)
                taps.glueTrace[i] = static_cast<float> (round == 0 && k == 0 ? 1 + i : 100 * (1 + round + k) + i);
            PassBlock block;
            block.frames = 6;
            block.blockTrace = taps.glueTrace;
            r.record (round, block, 6 * (2 * round + k));
        }
    EXPECT_TRUE (r.full (0));
    EXPECT_TRUE (r.full (1));
    r.record (0, PassBlock {}, 0); // a full round takes no more
    EXPECT_EQ (r.rounds[0].chunks, 2);

    const auto statistics = [] (Histogram& h, TraceStatistic& t) {
        PassStatistics s;
        s.measuredFrames = 24;
        s.blockTrace = &t;
        EXPECT_TRUE (h.prepare (0.0, 1000.0, 0.5));
        return s;
    };
    Histogram replayed, inLine;
    TraceStatistic replayedTrace (replayed, 4, 1000.0), inLineTrace (inLine, 4, 1000.0);
    PassStatistics fromRounds = statistics (replayed, replayedTrace);
    PassStatistics direct = statistics (inLine, inLineTrace);
    for (std::int32_t round = 0; round < 2; ++round)
    {
        for (std::int32_t k = 0; k < 2; ++k)
            accumulatePassBlock (direct, r.rounds[static_cast<std::size_t> (round)].blocks[static_cast<std::size_t> (k)], 6 * (2 * round + k));
        r.replay (round, fromRounds);
        EXPECT_EQ (r.rounds[static_cast<std::size_t> (round)].chunks, 0);
        EXPECT_FALSE (r.full (round));
    }
    EXPECT_EQ (replayedTrace.count, 24u);
    EXPECT_EQ (replayedTrace.sum, inLineTrace.sum);
    EXPECT_EQ (replayedTrace.windowSum, inLineTrace.windowSum);
    EXPECT_EQ (replayed.bins, inLine.bins);
    EXPECT_EQ (replayed.sum, inLine.sum);
}
