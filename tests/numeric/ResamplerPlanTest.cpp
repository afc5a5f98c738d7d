/*
 * Checks the planning of a sample-rate conversion as a chain of rational stages, and the frame
 * count such a conversion yields. A plan is judged by rules that hold for any chain, by exact
 * figures for one common pair of rates, and by its empty state after a refusal. Equal rates are a
 * valid plan with no stages, so callers must tell that case from a refusal by valid and not by
 * stageCount.
 */
#include "core/numeric/ResamplerPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

using namespace vantrel::session;

namespace
{
// 20000 / 22050, so the passband ends at 20 kHz when the lower of the two rates is 44.1 kHz.
constexpr double fraction = 0.9070294784580499;

ResamplerPlan plan (double from, double to)
{
    return planResampler ({ from, to, fraction, 146.0 });
}
} // namespace

TEST (ResamplerPlan, ResetLeavesOnlyTheFactorsAtOne)
{
    ResamplerPlan p;
    p.valid = 1;
    p.cost = 5.0;
    p.stages[2].up = 7;
    p.stages[1].tapsPerPhase = 3;
    // Fields of different kinds are dirtied first, in two different stages, so a reset that misses
    // one is seen.
    resetResamplerPlan (p);
    EXPECT_EQ (p.valid, 0);
    EXPECT_EQ (p.cost, 0.0);
    for (const ResamplerStage& s : p.stages)
    {
        EXPECT_EQ (s.up, 1);
        EXPECT_EQ (s.down, 1);
        EXPECT_EQ (s.tapsPerPhase, 0);
    }
}

TEST (ResamplerPlan, CdRateToFortyEightKilohertzIsOneStage)
{
    const ResamplerPlan p = plan (44100.0, 48000.0);
    ASSERT_EQ (p.valid, 1);
    EXPECT_EQ (p.sameRate, 0);
    ASSERT_EQ (p.stageCount, 1u);
    const ResamplerStage& s = p.stages[0];
    EXPECT_EQ (s.inRate, 44100);
    EXPECT_EQ (s.outRate, 48000);
    // Both rates divide by their greatest common divisor 300: 48000 / 300 = 160 up and 44100 / 300
    // = 147 down.
    EXPECT_EQ (s.up, 160);
    EXPECT_EQ (s.down, 147);
    EXPECT_EQ (std::gcd (s.up, s.down), 1);
    EXPECT_DOUBLE_EQ (s.passbandHz, 20000.0);
    EXPECT_DOUBLE_EQ (s.stopbandHz, 21927.0);
    EXPECT_DOUBLE_EQ (s.nyquistHz, 22050.0);
    EXPECT_EQ (s.tapsPerPhase, 110);
    EXPECT_EQ (s.paddedTaps, 224);
    // One padded row for each of the 160 phases: 160 * 224 = 35840. The cost is the padded taps
    // times the output rate: 224 * 48000 = 10752000.
    EXPECT_EQ (p.coefficients, 35840u);
    EXPECT_EQ (p.cost, 10752000.0);
}

TEST (ResamplerPlan, EveryChainLinksTheTwoRatesAndSumsItsCost)
{
    for (const auto& [from, to] : { std::pair { 44100.0, 48000.0 }, { 48000.0, 44100.0 }, { 8000.0, 192000.0 },
                                    { 2822400.0, 44100.0 }, { 11025.0, 96000.0 } })
    {
        const ResamplerPlan p = plan (from, to);
        ASSERT_EQ (p.valid, 1) << from << " " << to;
        ASSERT_GE (p.stageCount, 1u);
        EXPECT_EQ (p.stages[0].inRate, static_cast<std::int64_t> (from));
        EXPECT_EQ (p.stages[p.stageCount - 1].outRate, static_cast<std::int64_t> (to));
        double cost = 0.0;
        for (std::uint32_t i = 0; i < p.stageCount; ++i)
        {
            const ResamplerStage& s = p.stages[i];
            // Compared as a product, so no division can round: 44100 * 160 = 48000 * 147 =
            // 7056000.
            EXPECT_EQ (s.inRate * s.up, s.outRate * s.down);
            EXPECT_EQ (s.paddedTaps % 4, 0);
            cost += static_cast<double> (s.paddedTaps) * static_cast<double> (s.outRate);
            if (i > 0)
            {
                EXPECT_EQ (s.inRate, p.stages[i - 1].outRate);
            }
        }
        // Exact equality is fair here, since each term is a whole number that a double holds
        // exactly.
        EXPECT_EQ (p.cost, cost);
    }
}

TEST (ResamplerPlan, EqualRatesNeedNoStage)
{
    const ResamplerPlan p = plan (48000.0, 48000.0);
    EXPECT_EQ (p.valid, 1);
    EXPECT_EQ (p.sameRate, 1);
    EXPECT_EQ (p.stageCount, 0u);
    EXPECT_EQ (resampledFrames (48000.0, 48000.0, 12345), 12345);
}

TEST (ResamplerPlan, RefusesWhatTheConverterCannotServe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row breaks one condition and keeps the others valid: first the rates, too low, too
    // high, fractional, NaN or negative, then the passband fraction, whose ends 0 and 1 are both
    // excluded, then the attenuation.
    const ResamplerRequest refused[] {
        { 7999.0, 48000.0, fraction, 146.0 },
        { 3000001.0, 48000.0, fraction, 146.0 },
        { 44100.5, 48000.0, fraction, 146.0 },
        { 48000.0, 44100.5, fraction, 146.0 },
        { nan, 48000.0, fraction, 146.0 },
        { -44100.0, 48000.0, fraction, 146.0 },
        { 44100.0, 48000.0, 0.0, 146.0 },
        { 44100.0, 48000.0, 1.0, 146.0 },
        { 44100.0, 48000.0, fraction, 19.9 },
        { 44100.0, 48000.0, fraction, 300.1 },
        { 44100.0, 48000.0, fraction, nan },
    };
    for (const ResamplerRequest& r : refused)
    {
        const ResamplerPlan p = planResampler (r);
        EXPECT_EQ (p.valid, 0) << r.sourceRate << " " << r.targetRate << " " << r.passbandFraction << " " << r.attenuationDb;
        EXPECT_EQ (p.stageCount, 0u);
        // A refused plan keeps the factors at 1, as after a reset.
        EXPECT_EQ (p.stages[0].up, 1);
    }
    for (const double rate : { 7999.0, 3000001.0, 44100.5 })
        EXPECT_EQ (resampledFrames (rate, 48000.0, 100), -1) << rate;
}

TEST (ResamplerPlan, ResampledFrames)
{
    struct Case
    {
        double from, to;
        std::int64_t frames, expected;
    };
    // The result is rounded up, so a started output frame counts: 161 * 147 / 160 = 147.9 gives
    // 148, and a single frame gives 1. A negative count is refused with -1, and so is the last
    // one, which multiplied by 160 would pass the 64-bit range.
    const Case cases[] {
        { 44100.0, 48000.0, 44100, 48000 },
        { 48000.0, 44100.0, 1, 1 },
        { 48000.0, 44100.0, 0, 0 },
        { 48000.0, 44100.0, 160, 147 },
        { 48000.0, 44100.0, 161, 148 },
        { 44100.0, 48000.0, -1, -1 },
        { 44100.0, 48000.0, std::numeric_limits<std::int64_t>::max() / 100, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (resampledFrames (c.from, c.to, c.frames), c.expected) << c.from << " " << c.to << " " << c.frames;
}
