/*
 * Pins the arithmetic of a linear float ramp, an exponential smoother and the tuning of a
 * crossover. The tests set each object up directly and compare mostly by exact equality, so a
 * reordered float expression can be enough to fail them.
 */
#include "core/engine/CrossoverTuning.h"
#include "core/engine/FloatRamp.h"
#include "core/engine/Smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vantrel::session;

// Three frames from 0 to 1 give 1/3, about 2/3, then 1.0. Later calls keep returning the target.
TEST (FloatRamp, LandsExactlyOnItsTargetWithItsLastFrame)
{
    FloatRamp r;
    r.length = 3;
    setFloatRampTarget (r, 1.0f);
    EXPECT_EQ (r.remaining, 3);
    EXPECT_EQ (r.step, 1.0f / 3.0f);
    EXPECT_EQ (r.advance(), 1.0f / 3.0f);
    r.advance();
    EXPECT_EQ (r.advance(), 1.0f);
    EXPECT_TRUE (r.idle());
    EXPECT_EQ (r.advance(), 1.0f);
}

// Above 1.0 one float step, 2^-23, is ignored and two start a ramp. At 0.0 the change ignored is
// 2^-127, below the smallest normal float.
TEST (FloatRamp, TargetsWithinFloatRoundingAreIgnored)
{
    const struct { float from, to; bool starts; } cases[] {
        { 1.0f, 1.0f, false }, { 1.0f, 1.0f + 0x1p-23f, false }, { 1.0f, 1.0f + 0x1p-22f, true },
        { 0.0f, 0x1p-127f, false }, { 0.0f, 1e-30f, true }, { 1.0f, NAN, true },
    };
    for (const auto& c : cases)
    {
        FloatRamp r;
        r.length = 10;
        r.settle (c.from);
        setFloatRampTarget (r, c.to);
        EXPECT_EQ (r.remaining, c.starts ? 10 : 0) << c.to;
    }
    // With no length set, the target is taken at once.
    FloatRamp jump;
    jump.settle (0.5f);
    setFloatRampTarget (jump, 2.0f);
    EXPECT_EQ (jump.value, 2.0f);
    EXPECT_EQ (jump.remaining, 0);
}

TEST (Smoother, StepsByThePowerOfItsCoefficient)
{
    Smoother s;
    s.prepare (48000.0, 30.0);
    EXPECT_EQ (s.coefficient, std::exp (-1.0 / (30.0 * 0.001 * 48000.0)));
    s.current = 1.0;
    s.target = 0.0;
    // 30 ms at 48000 Hz is 1440 samples, so 64 samples leave exp(-64/1440), about 0.957, of the
    // distance.
    EXPECT_DOUBLE_EQ (s.step (64), std::pow (s.coefficient, 64.0));
    EXPECT_EQ (s.cachedCount, 64);
    EXPECT_DOUBLE_EQ (s.step (64), std::pow (s.coefficient, 128.0));
    EXPECT_EQ (s.step (0), s.current);
    // Decay alone would only approach the target; the exact 0.0 below needs a final snap.
    for (int i = 0; i < 2000 && ! s.settled(); ++i)
        s.step (64);
    EXPECT_TRUE (s.settled());
    EXPECT_EQ (s.current, 0.0);

    Smoother off;
    off.prepare (0.0, 30.0);
    EXPECT_EQ (off.coefficient, 0.0);
    off.current = 5.0;
    off.target = 2.0;
    EXPECT_EQ (off.step (1), 2.0);
}

TEST (CrossoverTuning, FrequencyIsLimitedTo1HzAnd049OfTheRate)
{
    const struct { float hz; double tuned; } cases[] { { 0.0f, 1.0 }, { -5.0f, 1.0 }, { 120.0f, 120.0 }, { 30000.0f, 23520.0 } };
    for (const auto& c : cases)
    {
        LinkwitzRileyCrossover x;
        x.prepare (48000.0, 1);
        crossoverSetFrequency (x, c.hz);
        EXPECT_EQ (x.frequency, c.hz);
        // The upper limit is 0.49 * 48000 = 23520 Hz, short of half the rate, where the tangent
        // has its pole. The frequency field still holds the requested value.
        const double g = std::tan (std::numbers::pi * c.tuned / 48000.0);
        const double a1 = 1.0 / ((std::numbers::sqrt2 + g) * g + 1.0);
        for (const SvfSection* s : { &x.low1, &x.low2, &x.high1, &x.high2 })
        {
            EXPECT_EQ (s->a1, a1) << c.hz;
            EXPECT_EQ (s->a2, a1 * g) << c.hz;
            EXPECT_EQ (s->a3, a1 * g * g) << c.hz;
        }
        EXPECT_EQ (x.low1.m2, 1.0);
        EXPECT_EQ (x.low2.m0, 0.0);
        EXPECT_EQ (x.high1.m0, 1.0);
        EXPECT_EQ (x.high2.m1, -std::numbers::sqrt2);
        EXPECT_EQ (x.high2.m2, -1.0);
    }
}

TEST (CrossoverTuning, KeepsTheStates)
{
    LinkwitzRileyCrossover x;
    x.prepare (48000.0, 1);
    crossoverSetFrequency (x, 100.0f);
    for (int i = 0; i < 50; ++i)
        x.lowSample (0, 1.0f);
    const float state = x.low1.ic2eq[0];
    // A zero state would let the last check pass even if retuning cleared it.
    ASSERT_NE (state, 0.0f);
    crossoverSetFrequency (x, 200.0f);
    EXPECT_EQ (x.low1.ic2eq[0], state);
}
