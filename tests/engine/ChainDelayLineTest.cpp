/*
 * Checks that the delay line shifts every channel by the asked number of frames, keeps its history
 * between calls and holds sizes, delays and counts within its limits. The tests read its fields
 * directly, so `writePosition` shows where the ring stands after a run of calls. A line must be
 * prepared before it processes, and `output` then gives the delayed frames of the last call.
 */
#include "core/engine/ChainDelayLine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel::session;

TEST (ChainDelayLine, PrepareKeepsItsMinimumSizes)
{
    ChainDelayLine d;
    ASSERT_TRUE (d.prepare (0, 0, 0));
    EXPECT_EQ (d.maxChannels, 1);
    EXPECT_EQ (d.maxFrames, 1);
    // Even a request for 0 leaves two slots, so a delay of one frame is possible.
    EXPECT_EQ (d.length, 2);
    EXPECT_EQ (d.ring.length(), 2u);
    EXPECT_EQ (d.rows.length(), 1u);
    EXPECT_EQ (d.output (1), nullptr);
}

TEST (ChainDelayLine, DelaysEachChannelAcrossCalls)
{
    // A ring of 5 holds delays of 0..4; larger ones count as 4.
    const struct { int delay, effective; } cases[] { { 0, 0 }, { 1, 1 }, { 3, 3 }, { 4, 4 }, { 5, 4 }, { 100, 4 }, { -2, 0 } };
    for (const auto& c : cases)
    {
        ChainDelayLine d;
        ASSERT_TRUE (d.prepare (2, 3, 5));
        std::vector<float> got[2];
        for (int call = 0; call < 4; ++call)
        {
            float a[3], b[3];
            for (int j = 0; j < 3; ++j)
            {
                a[j] = (float) (1 + call * 3 + j);
                b[j] = -a[j];
            }
            const float* ch[] = { a, b };
            d.process (ch, 2, 3, c.delay);
            for (int k = 0; k < 2; ++k)
                got[k].insert (got[k].end(), d.output (k), d.output (k) + 3);
        }
        for (int i = 0; i < 12; ++i)
        {
            // With delay 3, frames 0 to 2 are silent and frame 3 gives back input frame 0, which
            // is 1.
            const float expected = i < c.effective ? 0.0f : (float) (1 + i - c.effective);
            EXPECT_EQ (got[0][(size_t) i], expected) << "delay " << c.delay << " frame " << i;
            EXPECT_EQ (got[1][(size_t) i], -expected) << "delay " << c.delay << " frame " << i;
        }
        EXPECT_EQ (d.writePosition, 12 % 5);
    }
}

TEST (ChainDelayLine, CountsAreLimitedToThePreparedSizes)
{
    ChainDelayLine d;
    ASSERT_TRUE (d.prepare (1, 2, 4));
    float a[8] { 1, 2, 3, 4, 5, 6, 7, 8 };
    const float* ch[] = { a, a, a };
    d.process (ch, 3, 8, 0);   // one channel, two frames
    EXPECT_EQ (d.output (0)[0], 1.0f);
    EXPECT_EQ (d.output (0)[1], 2.0f);
    EXPECT_EQ (d.writePosition, 2);
    d.clear();
    EXPECT_EQ (d.writePosition, 0);
    EXPECT_EQ (d.output (0)[0], 0.0f);
}
