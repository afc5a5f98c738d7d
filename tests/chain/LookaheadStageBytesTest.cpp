/*
 * Checks the byte counts of a lookahead stage against sums written out by hand, and that shapes
 * out of range are refused. lookaheadStateBytes gives the state alone; lookaheadStageFootprint
 * adds the audio block and a second delay line of the same size. A refused shape has valid 0 and a
 * total of 0.
 */
#include "core/chain/LookaheadStageBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace vantrel::session;

TEST (LookaheadStageBytes, PartsOfAStereoPeakWindowStage)
{
    const std::uint64_t state = lookaheadStateBytes (48000, 2, 48, 5, 1, 100);
    // In numbers 384 + 512 + 1280 + 588 + 100 = 2864 bytes; the window has 49 entries for a
    // lookahead of 48.
    EXPECT_EQ (state, 2u * 48 * 4 + 2 * 256 + 5 * 256 + 49 * 12 + 100);

    const LookaheadStageBytes b = lookaheadStageFootprint (1024, 2, 48000, 48, 5, 1, 100);
    ASSERT_EQ (b.valid, 1);
    EXPECT_EQ (b.blockBytes, 1024u * 2 * 4);
    EXPECT_EQ (b.delayBytes, 2u * 48 * 4);
    EXPECT_EQ (b.sideDelayBytes, b.delayBytes);
    EXPECT_EQ (b.stateBytes, state - b.delayBytes);
    // The state already holds one delay line, so the last term is the side delay: 8192 + 2864 +
    // 384 = 11440.
    EXPECT_EQ (b.totalBytes, b.blockBytes + state + b.delayBytes);
    EXPECT_EQ (b.largestBytes, b.blockBytes);

    // A plain delay keeps no window.
    EXPECT_EQ (lookaheadStateBytes (48000, 2, 48, 5, 0, 0), 2u * 48 * 4 + 2 * 256 + 5 * 256);
}

TEST (LookaheadStageBytes, RefusedShapes)
{
    const struct
    {
        std::int64_t frames;
        std::int32_t channels;
        double rate;
        std::int32_t lookahead, units, kind;
        std::uint64_t extra;
    } cases[] = {
        { 1024, 2, 48000, 48, 121, 0, 0 },   { 1024, 2, 48000, 48, -1, 0, 0 },  { 0, 2, 48000, 48, 5, 0, 0 },
        { 1024, 0, 48000, 48, 5, 0, 0 },     { 1024, 17, 48000, 48, 5, 0, 0 },  { 1024, 2, 48000, 0, 5, 0, 0 },
        { 1024, 2, 7999, 48, 5, 0, 0 },      { 1024, 2, 48000, 48, 5, 2, 0 },
        { 1024, 2, 48000, 48, 5, 0, std::numeric_limits<std::uint64_t>::max() },
        { std::numeric_limits<std::int64_t>::max(), 2, 48000, 48, 5, 0, 0 },
    };

    // Each row changes one value of a shape that is otherwise accepted; the last two make the byte
    // counts overflow 64 bits.
    for (const auto& c : cases)
    {
        const LookaheadStageBytes b = lookaheadStageFootprint (c.frames, c.channels, c.rate, c.lookahead, c.units, c.kind, c.extra);
        EXPECT_EQ (b.valid, 0) << c.units << " " << c.channels << " " << c.kind;
        EXPECT_EQ (b.totalBytes, 0u);
    }
    EXPECT_EQ (lookaheadStageFootprint (1024, 2, 48000, 48, 120, 0, 0).valid, 1);
}
