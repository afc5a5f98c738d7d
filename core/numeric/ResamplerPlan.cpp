#include "core/numeric/ResamplerPlan.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace vantrel::session
{
namespace
{
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 3000000.0;
constexpr std::int64_t largestFactor = 8192;
constexpr double longestPrototype = 4194304.0;
constexpr std::int64_t mostCoefficients = 4194304;
constexpr std::size_t mostCandidates = 16;
constexpr double twoPi = 6.283185307179586;

// The passband and attenuation of the converter that masters and deliveries use.
constexpr double standardPassband = 0.9070294784580499;
constexpr double standardAttenuationDb = 146.0;

bool servedRate (double r) noexcept
{
    return std::isfinite (r) && r >= lowestRate && r <= highestRate && r == std::floor (r);
}

/** Designs the stage from d to c Hz; false when it breaks one of the converter's limits. */
bool planStage (std::int64_t d, std::int64_t c, double passband, double attenuationDb, ResamplerStage& stage) noexcept
{
    const std::int64_t g = std::gcd (d, c);
    const std::int64_t up = c / g;
    const std::int64_t down = d / g;
    if (up > largestFactor || down > largestFactor)
        return false;
    const double h = static_cast<double> (std::min (c, d)) * 0.5;
    if (! (h > passband))
        return false;
    const double stopband = h - (h - passband) * 0.06;
    // Kaiser's estimate of the prototype length for the transition band at the upsampled rate.
    const double n = (attenuationDb - 8.0) / (2.285 * twoPi * (stopband - passband) / (static_cast<double> (up) * static_cast<double> (d)));
    if (! (std::isfinite (n) && n > 0.0 && n <= longestPrototype))
        return false;
    const std::int64_t taps = std::max<std::int64_t> (1, static_cast<std::int64_t> (std::ceil (n / (2.0 * static_cast<double> (up)))));
    if (2 * up * taps > mostCoefficients - 2)
        return false;
    const std::int64_t padded = (2 * taps + 4) / 4 * 4;
    if (up * padded > mostCoefficients)
        return false;

    stage.inRate = d;
    stage.outRate = c;
    stage.up = static_cast<std::int32_t> (up);
    stage.down = static_cast<std::int32_t> (down);
    stage.tapsPerPhase = static_cast<std::int32_t> (taps);
    stage.paddedTaps = static_cast<std::int32_t> (padded);
    stage.passbandHz = passband;
    stage.stopbandHz = stopband;
    stage.nyquistHz = h;
    return true;
}

/** Plans the chain through `rates` (two to four of them); false when any stage fails. */
bool planChain (const std::int64_t* rates, int count, double passband, double attenuationDb, ResamplerPlan& plan) noexcept
{
    resetResamplerPlan (plan);
    for (int i = 0; i + 1 < count; ++i)
    {
        ResamplerStage& stage = plan.stages[static_cast<std::size_t> (i)];
        if (! planStage (rates[i], rates[i + 1], passband, attenuationDb, stage))
            return false;
        plan.cost += static_cast<double> (stage.paddedTaps) * static_cast<double> (stage.outRate);
        plan.coefficients += static_cast<std::uint64_t> (stage.up) * static_cast<std::uint64_t> (stage.paddedTaps);
    }
    plan.valid = 1;
    plan.stageCount = static_cast<std::uint32_t> (count - 1);
    return true;
}
} // namespace

void resetResamplerPlan (ResamplerPlan& plan) noexcept
{
    plan = ResamplerPlan {};
}

ResamplerPlan planResampler (const ResamplerRequest& request) noexcept
{
    ResamplerPlan best;
    resetResamplerPlan (best);
    if (! servedRate (request.sourceRate) || ! servedRate (request.targetRate)
        || ! (request.passbandFraction > 0.0 && request.passbandFraction < 1.0)
        || ! (request.attenuationDb >= 20.0 && request.attenuationDb <= 300.0))
        return best;

    const auto source = static_cast<std::int64_t> (request.sourceRate);
    const auto target = static_cast<std::int64_t> (request.targetRate);
    if (source == target)
    {
        best.valid = 1;
        best.sameRate = 1;
        return best;
    }

    const double passband = static_cast<double> (std::min (source, target)) * request.passbandFraction * 0.5;
    std::int64_t candidates[mostCandidates] {};
    std::size_t candidateCount = 0;
    const auto offer = [&] (std::int64_t m)
    {
        if (m == source || m == target || ! (static_cast<double> (m) > 2.0 * passband) || candidateCount >= mostCandidates)
            return;
        for (std::size_t i = 0; i < candidateCount; ++i)
            if (candidates[i] == m)
                return;
        candidates[candidateCount++] = m;
    };
    for (const std::int64_t r : { source, target })
    {
        for (const std::int64_t divisor : { 8, 4, 2 })
            if (r % divisor == 0)
                offer (r / divisor);
        for (const std::int64_t factor : { 1, 2, 4, 8 })
            offer (r * factor);
    }

    ResamplerPlan trial;
    const auto consider = [&] (const std::int64_t* rates, int count)
    {
        // Strictly cheaper only: of two chains that cost the same, the one tried first stays.
        if (planChain (rates, count, passband, request.attenuationDb, trial) && (best.valid == 0 || trial.cost < best.cost))
            best = trial;
    };

    const std::int64_t direct[] { source, target };
    consider (direct, 2);
    for (std::size_t i = 0; i < candidateCount; ++i)
    {
        const std::int64_t two[] { source, candidates[i], target };
        consider (two, 3);
    }
    for (std::size_t i = 0; i < candidateCount; ++i)
        for (std::size_t j = 0; j < candidateCount; ++j)
            if (i != j)
            {
                const std::int64_t three[] { source, candidates[i], candidates[j], target };
                consider (three, 4);
            }
    if (best.valid == 0)
        resetResamplerPlan (best);
    return best;
}

std::int64_t resampledFrames (double sourceRate, double targetRate, std::int64_t frames) noexcept
{
    if (frames < 0)
        return -1;
    const ResamplerPlan plan = planResampler ({ sourceRate, targetRate, standardPassband, standardAttenuationDb });
    if (plan.valid == 0)
        return -1;
    if (plan.sameRate != 0)
        return frames;
    const std::int64_t a = std::llround (sourceRate);
    const std::int64_t b = std::llround (targetRate);
    const std::int64_t g = std::gcd (a, b);
    const std::int64_t up = b / g;
    const std::int64_t down = a / g;
    if (frames > 0 && up > (std::numeric_limits<std::int64_t>::max() - (down - 1)) / frames)
        return -1;
    return (frames * up + down - 1) / down;
}
} // namespace vantrel::session
