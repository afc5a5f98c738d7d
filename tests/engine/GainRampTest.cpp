/*
 * Checks three small numeric helpers against values worked out by hand. gainRamp scales planar
 * channels in place and moves its GainRamp on, so a ramp can run across several calls as long as
 * the same object is passed. kneeSlopeThreshold and amplitudeShare are plain functions, run
 * through tables that mix ordinary values with degenerate ones.
 */
#include "core/engine/AmplitudeShare.h"
#include "core/engine/GainRamp.h"
#include "core/engine/KneeSlope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
// The step is worked out in double from the float target, so the sum of the steps can miss `to` by
// rounding.
GainRamp rampFrom (double from, float to, int samples)
{
    return { from, (static_cast<double> (to) - from) / samples, to, samples };
}
} // namespace

TEST (GainRamp, SettledUnityLeavesTheBlockBitIdentical)
{
    std::vector<float> x { 0.1f, -0.7f, std::numeric_limits<float>::denorm_min(), 3.0f };
    const auto before = x;
    float* ch[] = { x.data() };
    GainRamp ramp;
    gainRamp (ch, 1, 4, ramp);
    EXPECT_EQ (x, before);
}

TEST (GainRamp, FourSampleRampOverEightSamplesOnEveryChannel)
{
    std::vector<float> a (8, 1.0f), b (8, 1.0f);
    float* ch[] = { a.data(), b.data() };
    GainRamp ramp = rampFrom (0.0, 1.0f, 4);
    gainRamp (ch, 2, 8, ramp);
    // The gain steps before it is applied: the first sample gets 0.25, not 0, and the fourth
    // already has the full gain.
    const std::vector<float> expected { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    EXPECT_EQ (a, expected);
    EXPECT_EQ (b, expected);
    EXPECT_EQ (ramp.remaining, 0);
    EXPECT_EQ (ramp.current, 1.0);
}

TEST (GainRamp, RampSplitOverTwoBlocksLandsOnItsLastSample)
{
    std::vector<float> x (100, 1.0f);
    GainRamp ramp = rampFrom (1.0, 0.3f, 100);
    float* first[] = { x.data() };
    gainRamp (first, 1, 64, ramp);
    EXPECT_EQ (ramp.remaining, 36);
    float* second[] = { x.data() + 64 };
    gainRamp (second, 1, 36, ramp);
    // The target is reached on sample 100 exactly, not one early, and `current` ends on the float
    // target itself rather than on an accumulated sum.
    EXPECT_NE (x[98], 0.3f);
    EXPECT_EQ (x[99], 0.3f);
    EXPECT_EQ (ramp.remaining, 0);
    EXPECT_EQ (ramp.current, static_cast<double> (0.3f));
    // Every sample on the way lies between the two gains, falling.
    for (size_t i = 1; i < x.size(); ++i)
        EXPECT_LE (x[i], x[i - 1]);
}

TEST (GainRamp, SettledGainAndEmptyBlocks)
{
    std::vector<float> x (4, 2.0f);
    float* ch[] = { x.data() };
    GainRamp ramp { 0.5, 0.0, 0.5f, 0 };
    gainRamp (ch, 1, 4, ramp);
    EXPECT_EQ (x, std::vector<float> (4, 1.0f));

    // A call with no channels or no frames must not use up any of the ramp.
    GainRamp moving = rampFrom (0.0, 1.0f, 4);
    const GainRamp before = moving;
    gainRamp (ch, 0, 4, moving);
    gainRamp (ch, 1, 0, moving);
    EXPECT_EQ (moving.current, before.current);
    EXPECT_EQ (moving.remaining, before.remaining);
}

TEST (KneeSlope, TheThresholdIsTwiceTheMeanSlopeAndNeverBelow012)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double x, y, origin, expected;
    };
    // With 3, 1, 1 the mean slope is 1 / (3 - 1) = 0.5, doubled 1.0. An x at or before the origin,
    // a falling slope and values that are not finite all give the floor.
    const Case cases[] {
        { 3.0, 0.1, 1.0, 0.12 }, { 3.0, 1.0, 1.0, 1.0 }, { 1.0, 1.0, 1.0, 0.12 }, { 0.0, 1.0, 1.0, 0.12 },
        { 3.0, nan, 1.0, 0.12 }, { 3.0, inf, 1.0, 0.12 }, { inf, 1.0, 1.0, 0.12 }, { 3.0, 1.0, nan, 0.12 },
        { 5.0, -2.0, 1.0, 0.12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kneeSlopeThreshold (c.x, c.y, c.origin), c.expected) << c.x << " " << c.y << " " << c.origin;
}

TEST (AmplitudeShare, TheSecondEnergysShareOfTheSquareRoots)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double a, b, expected;
    };
    // For 9 and 1 the share is 1 / (3 + 1) = 0.25. -1 marks input without a share: both zero, a
    // negative or not a number.
    const Case cases[] { { 1.0, 1.0, 0.5 }, { 0.0, 4.0, 1.0 }, { 4.0, 0.0, 0.0 }, { 0.0, 0.0, -1.0 },
                         { -1.0, 1.0, -1.0 }, { 1.0, nan, -1.0 }, { 9.0, 1.0, 0.25 } };
    for (const auto& c : cases)
        EXPECT_EQ (amplitudeShare (c.a, c.b), c.expected) << c.a << " " << c.b;
}
