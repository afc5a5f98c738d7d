/*
 * Checks how a sample rate and a frame count become a hop length and two store sizes, and that a
 * refused request leaves the caller's plan untouched. Both ends of the accepted range are tried,
 * down to 8000 Hz and up to the largest 32-bit slot count.
 */
#include "core/numeric/LoudnessHopPlan.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vantrel::session;

TEST (LoudnessHopPlan, PlansHopsAndStores)
{
    struct Case
    {
        double rate, frames;
        std::int32_t hop;
        std::uint64_t momentary, shortTerm;
    };
    // A hop is a hundredth of a second and a block a tenth. The first store has the whole blocks
    // plus 4, the second the started blocks plus 8: 192000.5 frames at 192 kHz are 10 whole blocks
    // and 11 started, so 14 and 19.
    const Case cases[] = {
        { 0.0, 48000.0, 480, 14, 18 },     // a rate of 0 counts as 48 kHz
        { -5.0, 48000.0, 480, 14, 18 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0, 480, 4, 8 },
        { 44100.0, 44100.0, 441, 14, 18 },
        { 48000.0, 1.0, 480, 4, 9 },       // a 1/4800 block: none whole, one started
        { 48000.0, 0.0, 480, 4, 8 },
        { 8000.0, 8000.0, 80, 14, 18 },
        { 192000.0, 192000.5, 1920, 14, 19 },
    };
    for (const auto& c : cases)
    {
        LoudnessHopPlan plan;
        ASSERT_TRUE (loudnessHopPlan (c.rate, c.frames, plan)) << c.rate;
        EXPECT_EQ (plan.hopFrames, c.hop) << c.rate;
        EXPECT_EQ (plan.momentarySlots, c.momentary) << c.rate << " " << c.frames;
        EXPECT_EQ (plan.shortTermSlots, c.shortTerm) << c.rate << " " << c.frames;
    }
}

TEST (LoudnessHopPlan, RefusesAndLeavesThePlanAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> cases[] = {
        { 7999.0, 1.0 }, { 1.0, 1.0 }, { 48000.0, -1.0 }, { 48000.0, nan }, { inf, 1.0 },
        { 2.2e10, 1.0 },                          // a hop that does not fit 32 bits
        { 48000.0, 2147483640.0 * 4800.0 },       // one block more than the 32-bit stores hold
    };
    for (auto [rate, frames] : cases)
    {
        // Starts from 7, 8 and 9 so that any write made before the refusal shows.
        LoudnessHopPlan plan { 7, 8, 9 };
        EXPECT_FALSE (loudnessHopPlan (rate, frames, plan)) << rate << " " << frames;
        EXPECT_EQ (plan.hopFrames, 7);
        EXPECT_EQ (plan.momentarySlots, 8u);
        EXPECT_EQ (plan.shortTermSlots, 9u);
    }
    LoudnessHopPlan plan;
    EXPECT_TRUE (loudnessHopPlan (48000.0, 2147483639.0 * 4800.0, plan));
    // The largest plan that fits: 2147483639 blocks + 8 = 2^31 - 1.
    EXPECT_EQ (plan.shortTermSlots, 2147483647u);
}
