/*
 * Feeds single frames to a TraceAccumulator and reads the TraceState it fills: statistics,
 * smoothers and running groups for left, right, mid and side. The accumulator is given its channel
 * count and rate first, while the results gather in the state passed to each add.
 */
#include "core/numeric/TraceAccumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamblet::dorvel;

TEST (TraceAccumulator, SplitsAFrameIntoFourSignals)
{
    TraceAccumulator acc;
    acc.setRate (2, 48000.0);
    TraceState state;
    acc.add (0.5, -0.25, state, true);
    acc.add (-0.1, 0.3, state, true);
    // The first frame gives mid (0.5 - 0.25) / 2 = 0.125 and side (0.5 + 0.25) / 2 = 0.375; the
    // second gives 0.1 and -0.2, so the first holds both maxima.
    EXPECT_EQ (state.stats[TraceState::left].max, 0.5);
    EXPECT_EQ (state.stats[TraceState::left].min, -0.1);
    EXPECT_EQ (state.stats[TraceState::mid].max, 0.125);
    EXPECT_EQ (state.stats[TraceState::side].max, 0.375);
    EXPECT_EQ (state.stats[TraceState::right].count, 2u);
    // 0.5 squared plus 0.1 squared is 0.25 + 0.01.
    EXPECT_DOUBLE_EQ (state.stats[TraceState::left].sumSquares, 0.26);
    EXPECT_EQ (state.groupCounts[TraceState::mid], 2);

    // Two frames do not fill the group of six used at 48 kHz, so the open group is closed by hand;
    // its signed mean is (0.5 - 0.1) / 2 = 0.2.
    TraceAccumulator::flushPeak (state);
    EXPECT_DOUBLE_EQ (state.stats[TraceState::left].envelope, 0.2);
    EXPECT_EQ (state.groupCounts[TraceState::left], 0);
    EXPECT_EQ (state.groupSums[TraceState::left], 0.0);
}

TEST (TraceAccumulator, MonoTakesLeftAndMidOnly)
{
    TraceAccumulator acc;
    acc.setRate (1, 44100.0);
    TraceState state;
    // With one channel the second value is ignored: mid is 0.4, not the average 0.65.
    acc.add (0.4, 0.9, state, true);
    EXPECT_EQ (state.stats[TraceState::mid].max, 0.4);
    EXPECT_EQ (state.stats[TraceState::right].count, 0u);
    EXPECT_EQ (state.stats[TraceState::side].count, 0u);
}

TEST (TraceAccumulator, NonFiniteResetsTheSmoothersAndIsSkipped)
{
    TraceAccumulator acc;
    acc.setRate (2, 48000.0);
    TraceState state;
    acc.add (1.0, 1.0, state, true);
    EXPECT_GT (state.lowPass250[TraceState::left], 0.0);
    acc.add (std::numeric_limits<double>::quiet_NaN(), 1.0, state, true);
    EXPECT_EQ (state.lowPass250[TraceState::left], 0.0);
    EXPECT_EQ (state.lowPass2500[TraceState::left], 0.0);
    EXPECT_EQ (state.stats[TraceState::left].count, 1u);
    EXPECT_EQ (state.stats[TraceState::right].count, 2u);
    EXPECT_EQ (state.stats[TraceState::mid].count, 1u) << "mid of NaN is NaN";
}

TEST (TraceAccumulator, SmoothersRunWithoutStatisticsWhenNotFull)
{
    TraceAccumulator acc;
    acc.setRate (2, 48000.0);
    TraceState state;
    acc.add (1.0, 1.0, state, false);
    EXPECT_GT (state.lowPass2500[TraceState::mid], 0.0);
    EXPECT_EQ (state.stats[TraceState::mid].count, 0u);
    EXPECT_EQ (state.groupCounts[TraceState::mid], 0);
}

TEST (TraceAccumulator, GroupLengthFollowsTheRate)
{
    // 44100 / 8000 is 5.51 and must give 6, as 48000 does.
    EXPECT_EQ (TraceAccumulator::groupLength (44100), 6);
    EXPECT_EQ (TraceAccumulator::groupLength (48000), 6);
    EXPECT_EQ (TraceAccumulator::groupLength (96000), 12);
    EXPECT_EQ (TraceAccumulator::groupLength (8000), 1);
}
