/*
 * Checks how a stage's output is blended with its delayed dry signal when the stage is bypassed or
 * put back, along with the gain helpers used around it. A call to change() picks the fade's state
 * and frame count and answers whether the stage must be reset; advance() then moves the fade on
 * and writes the mix over the stage output. The fade tests read the gain straight from that mix,
 * while the table test calls change() alone from preset states.
 */
#include "core/engine/BypassCrossfade.h"
#include "core/engine/GainRamp.h"
#include "core/engine/SmoothingCoefficient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr int tenMs = 480;

/** Runs `frames` frames of a stage output of 1 against a delayed input of 0 and returns the mix. */
std::vector<float> mixOf (BypassCrossfade& fade, int frames, int window)
{
    // With 1 against 0 each mixed sample equals the stage's own share, so the result reads as the
    // fade's gain curve.
    std::vector<float> wet ((size_t) frames, 1.0f), dry ((size_t) frames, 0.0f);
    float* w[] { wet.data() };
    const float* d[] { dry.data() };
    fade.advance (w, d, 1, frames, tenMs, window);
    return wet;
}
} // namespace

TEST (BypassCrossfade, BypassingFadesOutOverTenMilliseconds)
{
    BypassCrossfade fade;
    EXPECT_FALSE (fade.change (true, false, tenMs));
    EXPECT_EQ (fade.state, CrossfadeState::fadingOut);
    const std::vector<float> y = mixOf (fade, 600, 0);
    // Frame 0 has already taken a step, to 479/480, so silence is reached on frame 479.
    for (int i = 0; i < tenMs - 1; ++i)
        EXPECT_FLOAT_EQ (y[(size_t) i], 1.0f - (i + 1) / 480.0f) << i;
    for (int i = tenMs - 1; i < 600; ++i)
        EXPECT_EQ (y[(size_t) i], 0.0f) << i;
    EXPECT_EQ (fade.state, CrossfadeState::off);
}

TEST (BypassCrossfade, PuttingBackWaitsTheWindowThenFadesIn)
{
    BypassCrossfade fade { CrossfadeState::off, 0 };
    const int window = 131;
    EXPECT_TRUE (fade.change (false, false, tenMs)); // the stage is reset before it runs again
    EXPECT_EQ (fade.state, CrossfadeState::waiting);
    const std::vector<float> y = mixOf (fade, window + tenMs + 10, window);
    for (int i = 0; i < window; ++i)
        EXPECT_EQ (y[(size_t) i], 0.0f) << i;
    // The first frame after the wait, index 131, carries 1/480; full level comes at 131 + 479 =
    // 610.
    for (int i = 1; i < tenMs; ++i)
        EXPECT_FLOAT_EQ (y[(size_t) (window + i - 1)], i / 480.0f) << i;
    for (int i = window + tenMs - 1; i < (int) y.size(); ++i)
        EXPECT_EQ (y[(size_t) i], 1.0f) << i;
    EXPECT_EQ (fade.state, CrossfadeState::on);
}

TEST (BypassCrossfade, SwitchTable)
{
    struct Case
    {
        CrossfadeState from;
        std::int32_t count;
        bool bypassed, atOnce;
        CrossfadeState to;
        std::int32_t newCount;
        bool reset;
    };
    using S = CrossfadeState;
    // Turning round mirrors the count so that the gain doesn't jump: 120 frames into a fade-in is
    // a gain of 0.25, and so is 360 frames into a fade-out. A request that matches the current
    // direction keeps the count.
    for (const Case& c : { Case { S::on, 0, true, false, S::fadingOut, 0, false }, Case { S::fadingIn, 120, true, false, S::fadingOut, 360, false },
                           Case { S::waiting, 50, true, false, S::off, 0, false }, Case { S::off, 0, false, false, S::waiting, 0, true },
                           // Turning round with 100 of 480 frames faded out starts the fade-in at 380.
                           Case { S::fadingOut, 100, false, false, S::fadingIn, 380, false },
                           Case { S::fadingIn, 7, true, true, S::off, 0, true }, Case { S::fadingOut, 7, false, true, S::on, 0, true },
                           Case { S::on, 3, false, false, S::on, 3, false }, Case { S::off, 3, true, false, S::off, 3, false },
                           Case { S::waiting, 9, false, false, S::waiting, 9, false } })
    {
        BypassCrossfade fade { c.from, c.count };
        EXPECT_EQ (fade.change (c.bypassed, c.atOnce, tenMs), c.reset);
        EXPECT_EQ (fade.state, c.to) << (int) c.from << " " << c.bypassed;
        EXPECT_EQ (fade.count, c.newCount) << (int) c.from << " " << c.bypassed;
    }
}

TEST (ChainGains, GainFromDb)
{
    EXPECT_EQ (gainFromDb (std::numeric_limits<double>::quiet_NaN()), 1.0f);
    // The level is held to ±60 dB, a factor of 1000 either way.
    EXPECT_EQ (gainFromDb (100.0), 1000.0f);
    EXPECT_EQ (gainFromDb (-100.0), 0.001f);
    EXPECT_EQ (gainFromDb (0.0), 1.0f);
    EXPECT_FLOAT_EQ (gainFromDb (-6.0), 0.5011872f);
}

TEST (ChainGains, SmoothingCoefficient)
{
    EXPECT_EQ (smoothingCoefficient (48000.0, 0.0), 0.0f);
    EXPECT_EQ (smoothingCoefficient (48000.0, -1.0), 0.0f);
    EXPECT_EQ (smoothingCoefficient (0.0, 10.0), 0.0f);
    EXPECT_EQ (smoothingCoefficient (48000.0, std::numeric_limits<double>::infinity()), 0.0f);
    // The exact value would round to 1.0f, which would never let a smoother move; the result stays
    // at the largest float below 1.
    EXPECT_EQ (smoothingCoefficient (3000000.0, 1.0e9), 0.99999994f);
    EXPECT_EQ (smoothingCoefficient (48000.0, 1.0e-9), 0.0f);
    EXPECT_EQ (smoothingCoefficient (48000.0, 10.0), static_cast<float> (std::exp (-1.0 / 480.0)));
}

TEST (ChainGains, SetGainTargetRampsOrJumps)
{
    GainRamp r;
    setGainTarget (r, 0.5f, 4, false);
    EXPECT_EQ (r.remaining, 4);
    // The ramp starts from 1, so the step is (0.5 - 1) / 4.
    EXPECT_DOUBLE_EQ (r.step, -0.125);
    // The same target again leaves the ramp where it is.
    r.remaining = 2;
    // A restarted ramp would show 4 frames remaining again.
    setGainTarget (r, 0.5f, 4, false);
    EXPECT_EQ (r.remaining, 2);
    setGainTarget (r, 2.0f, 4, true);
    EXPECT_EQ (r.current, 2.0);
    EXPECT_EQ (r.remaining, 0);
    EXPECT_EQ (r.step, 0.0);
    // A ramp of zero frames lands at once, even without the jump flag.
    setGainTarget (r, 3.0f, 0, false);
    EXPECT_EQ (r.current, 3.0);
    EXPECT_EQ (r.target, 3.0f);
    EXPECT_EQ (r.remaining, 0);
}
