/*
 * Adds up the bytes of a master run from three plans: the oversampler's, the limiter's and the
 * loudness hops'. The plans give counts, which the helpers sum as unsigned values, and the byte
 * weights are applied only at the end. A refusing plan ends the work with 0 before the output
 * parameter is written, so a caller must look at the result before it reads the largest part.
 */
#include "core/chain/MasterFootprint.h"

#include "core/numeric/LoudnessHopPlan.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>

namespace vantrel::session
{
namespace
{
// Clamps a negative count to 0, since a plain cast would wrap -1 to the largest 64-bit value and
// swamp the sums.
std::uint64_t count (std::int64_t n) noexcept
{
    return n > 0 ? static_cast<std::uint64_t> (n) : 0;
}

std::uint64_t valuesOf (const LimiterFootprint& f) noexcept
{
    return count (f.prototypeFloats) + count (f.tableFloats) + count (f.upHistoryFloats) + count (f.downHistoryFloats)
           + count (f.upPositions) + count (f.downPositions) + count (f.cascadeCoefficientFloats)
           + count (f.cascadeStateFloats) + count (f.cascadeScratchFloats) + count (f.cascadePositions);
}

std::uint64_t valuesOf (const StageFootprint& f) noexcept
{
    return f.oversampledSamples + f.baseSamples + f.oversampledPointers + f.basePointers + f.filterStates + f.delayLines
           + valuesOf (f.oversampler);
}
} // namespace

std::uint64_t planMasterFootprint (double rate, std::int32_t channels, std::int32_t block, const LimiterLayout& limiter,
                                   std::uint64_t frames, std::uint64_t& largestPart, const MasterEngineRecords& records) noexcept
{
    if (channels <= 0 || block <= 0)
        return 0;
    // The limiter oversamples by at least 2, as its prepare counts a smaller factor.
    const int e = std::max (2, limiter.factor);
    const bool cascade = limiter.useCascade != 0;

    StageFootprint oversampler;
    LimiterFootprint limiterPlan;
    LoudnessHopPlan hops;
    // The oversampler planner gets the factor as given and the limiter planner the raised e, so a
    // factor of 1 is planned as 1 by the first and as 2 by the second.
    if (! planOversamplerFootprint (rate, block, channels, limiter.factor, limiter.tapsPerPhase, oversampler, cascade)
        || ! limiterFootprint (cascade, rate, e, channels, limiter.tapsPerPhase, limiterPlan)
        || ! loudnessHopPlan (rate, static_cast<double> (frames), hops))
        return 0;

    const std::uint64_t C = count (channels);
    const std::uint64_t B = count (block);
    const std::uint64_t E = count (e);
    const std::uint64_t oversamplerValues = valuesOf (oversampler);
    const std::uint64_t limiterValues = valuesOf (limiterPlan);
    const bool oversamplerBuffers = valuesOf (oversampler.oversampler) > 0;

    // With e 4, two channels and blocks of 512 frames the working-block candidate is 4 * 4 * 2 *
    // 512 = 16384 bytes, while the sum below counts 20 * 2 * 512 = 20480.
    largestPart = std::max ({ 8 * std::max (hops.momentarySlots, hops.shortTermSlots), 4 * E * C * B, records.pumpModelBytes,
                              4 * oversamplerValues, 4 * limiterValues });
    const std::uint64_t words = hops.momentarySlots + hops.shortTermSlots + records.fixedWords + (oversamplerBuffers ? 96 : 0);
    return (4 * E + 4) * C * B + 8 * words + 4 * (limiterValues + oversamplerValues);
}
} // namespace vantrel::session
