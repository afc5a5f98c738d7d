/*
 * Checks the formulas behind the glue: laws that turn a depth into ratio, knee, threshold offset,
 * attack and divisor, and the static curve that turns a level into a gain. glueShapeForReduction
 * joins the two by searching for the depth whose curve gives a wanted reduction, and the release
 * is then derived from the tempo and the divisor in that shape.
 */
#include "core/chain/TuningLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;
using config::CompressorMode;

namespace
{
NodeRef glueKey (const char* key)
{
    return engineTuning()->tuning.child ("glue").child (key);
}

// The four numbers are threshold, ratio, knee and range, all in dB except the ratio; being plain
// doubles, they can be swapped without a compiler error.
GainComputer curve (CompressorMode mode, double threshold, double ratio, double knee, double range)
{
    GainComputer gc;
    gc.mode = mode;
    gc.thresholdDb = threshold;
    gc.ratio = ratio;
    gc.kneeDb = knee;
    gc.rangeDb = range;
    return gc;
}
} // namespace

TEST (TuningLaws, LawsByDepth)
{
    const struct { const char* law; double x; double expected; } cases[] = {
        { "ratio", 0.0, 1.0 }, { "ratio", 1.0, 2.7 }, { "ratio", 1.5, 18.0 },
        { "divisor", 0.0, 2.0 }, { "divisor", 0.5, 4.0 }, { "divisor", 1.0, 8.0 },
        { "knee", 0.5, 6.0 }, { "threshOffset", 1.0, -9.0 }, { "attack", 0.5, 21.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (applyLaw (glueKey (c.law), c.x), c.expected, 1e-9) << c.law << " at " << c.x;
}

TEST (TuningLaws, ByDepthNeverExceedsAThousand)
{
    // The law would grow far beyond this at depth 100, so the result is held at 1000.
    EXPECT_NEAR (applyLaw (glueKey ("ratio"), 100.0), 1000.0, 1e-6);
    // NaN must come out as NaN; a limit written as a plain minimum could turn it into a believable
    // 1000.
    EXPECT_TRUE (std::isnan (applyLaw (glueKey ("ratio"), std::numeric_limits<double>::quiet_NaN())));
}

TEST (TuningLaws, StaticCurve)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // At ratio 4 the slope is 1 - 1/4 = 0.75, so 10 dB over the threshold gives -7.5. A 6 dB knee
    // spans -13 to -7: nothing at its lower edge, 3 * 0.75 = 2.25 at its upper edge and 0.75 * 9 /
    // 12 = 0.5625 in the middle. A range of 5 caps the 7.5. Upward compression lifts 4 dB under
    // the threshold by 3, and expansion at ratio 2 doubles the 6 dB shortfall. An unknown mode or
    // a NaN level leaves the gain at 0.
    const struct { GainComputer gc; double input; double expected; } cases[] = {
        { curve (CompressorMode::downCompress, -10, 4, 0, 60), 0.0, -7.5 },
        { curve (CompressorMode::downCompress, -10, 4, 6, 60), -13.0, 0.0 },
        { curve (CompressorMode::downCompress, -10, 4, 6, 60), -7.0, -2.25 },
        { curve (CompressorMode::downCompress, -10, 4, 6, 60), -10.0, -0.5625 },
        { curve (CompressorMode::downCompress, -10, 4, 0, 5), 0.0, -5.0 },
        { curve (CompressorMode::upCompress, -10, 4, 0, 60), 0.0, 0.0 },
        { curve (CompressorMode::upCompress, -10, 4, 0, 60), -14.0, 3.0 },
        { curve (CompressorMode::downExpand, -10, 2, 0, 60), -16.0, -6.0 },
        { curve (static_cast<CompressorMode> (7), -10, 2, 0, 60), -16.0, 0.0 },
        { curve (CompressorMode::downCompress, -10, 4, 0, 60), nan, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (gainComputerDb (c.gc, c.input), c.expected) << c.input;
}

TEST (TuningLaws, ParallelMix)
{
    EXPECT_EQ (mixGainDb (6.0, 1.0), 6.0);
    EXPECT_NEAR (mixGainDb (6.0, 0.0), 0.0, 1e-15);
    // The mix adds amplitudes, not decibels: half at -6 dB, a factor of about 0.501, plus half
    // untouched makes 0.751, or about 2.49 dB of reduction and not 3.
    EXPECT_NEAR (mixGainDb (6.0, 0.5), -20.0 * std::log10 (0.5 * std::pow (10.0, -0.3) + 0.5), 1e-12);
}

TEST (TuningLaws, ZeroReductionTakesDepthZero)
{
    // Zero must give exactly depth 0 and ratio 1, which is no compression at all, so these
    // comparisons allow no tolerance.
    const auto s = glueShapeForReduction (*engineTuning(), 0.0);
    EXPECT_EQ (s.depth, 0.0);
    EXPECT_EQ (s.ratio, 1.0);
    EXPECT_EQ (s.threshOffsetDb, 0.0);
    EXPECT_EQ (s.kneeDb, 8.0);
    EXPECT_EQ (s.attackMs, 30.0);
    EXPECT_EQ (s.divisor, 2.0);
}

TEST (TuningLaws, SearchedDepthReachesTheReduction)
{
    const auto& t = *engineTuning();
    for (const double wanted : { 0.5, 1.0, 3.0 })
    {
        const auto s = glueShapeForReduction (t, wanted);
        // The threshold is an offset from the signal level, so the level itself is 0 dB here. The
        // range of 400 is wide enough not to cap the result.
        const auto gc = curve (CompressorMode::downCompress, s.threshOffsetDb, s.ratio, s.kneeDb, 400);
        // The search must end on the side that reaches the reduction, never just short of it.
        EXPECT_GE (-gainComputerDb (gc, 0.0), wanted);
        EXPECT_NEAR (-gainComputerDb (gc, 0.0), wanted, 1e-9);
        EXPECT_GT (s.depth, 0.0);
        EXPECT_LE (s.depth, 1.5);
    }
    // A reduction that no depth can reach gives the largest depth, 1.5, and no failure.
    EXPECT_EQ (glueShapeForReduction (t, 1000.0).depth, 1.5);
}

TEST (TuningLaws, ReleaseFollowsTheBeat)
{
    const auto& t = *engineTuning();
    GlueShape two;
    two.divisor = 2.0;
    GlueShape eight;
    eight.divisor = 8.0;
    // A beat at 120 bpm lasts 60000 / 120 = 500 ms, so divisor 2 gives 250 and divisor 8 gives
    // 62.5. The last two cases meet the limits: 750 is held to 500, and 31.25 is raised to 50.
    const struct { GlueShape shape; double bpm; double release; } cases[] = {
        { two, 120.0, 250.0 }, { eight, 120.0, 62.5 }, { two, 40.0, 500.0 }, { eight, 240.0, 50.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (releaseForTempo (t, c.shape, c.bpm), c.release) << c.bpm;
    EXPECT_DOUBLE_EQ (releaseBeforeLimitsMs (two, 40.0), 750.0);
    EXPECT_EQ (bpmWhenUnsure (t), 120.0);
}
