#pragma once

#include "core/analysis/CostSettings.h"
#include "core/analysis/PumpingFilter.h"

#include <cstdint>
#include <span>

namespace vantrel::session
{
/** The engine's level statistics of a master run, with their pump model: for every
    candidate push on a 0.1 dB grid, how strongly the limiter's gain reduction would pump, from
    the recorded pre-limiter block peaks, a soft-knee peak reducer with release smoothing, and a
    `PumpingFilter` over the reduction averaged into equal slices of the programme. The rule-4
    push search reads it through `pumpingAt` and `largestPushWithin`. Built once per run; nothing
    is allocated. */
struct LevelStatistics
{
    static constexpr int mostGridPoints = 121;

    double sampleRate = 0.0;             ///< Hz
    std::int32_t oversampling = 1;       ///< envelope samples per frame; below 1 counts as 1
    std::int32_t lookaheadFrames = 0;    ///< the first of the two latencies: a block's peak must cover it
    std::int32_t delayFrames = 0;        ///< the second of the two latencies
    double releaseMs = 0.0;              ///< of the modelled reducer; NaN counts as 100
    double kneeDb = 0.0;                 ///< of the modelled reducer, clamped to 0..1
    std::uint8_t disabled = 0;
    std::int64_t frames = 0;             ///< the programme length
    std::int64_t points = 0;             ///< slices of the reduction trace, at most frames
    CostSettings cost;

    std::int32_t count = 0;              ///< grid points built
    std::uint8_t status = 3;             ///< 0 built, 3 not built, else the reason of a filter without a value
    double grid[mostGridPoints] {};      ///< pushes, dB
    double pumping[mostGridPoints] {};   ///< one value per push, dB, NaN where it has none; read through `pumpingAt`
    double reductions[mostGridPoints] {}; ///< work: each push's reduction on the current block, dB
    double sliceSums[mostGridPoints] {};  ///< work: each push's reduction summed over the open slice
    PumpingFilter filters[mostGridPoints];

    /** Builds the model from the block-peak envelope (one peak per `blockSamples` oversampled
        samples, a whole number of frames; the last block may be partial) measured against the
        reference level levelA + levelB dB, for pushes up to the larger of the two limits (a
        second limit that is not a number counts as absent; at most 12 dB). False, with status 3
        and no points, on any refused input; false with a filter's reason as status when a push
        has no pumping value (a programme no longer than the settle time). */
    bool buildPumpModel (std::span<const float> envelope, std::int64_t blockSamples, double levelA, double levelB,
                         double pushLimitDb, double secondLimitDb) noexcept;

    /** The pumping of the first grid push within 1e-4 dB of pushDb; NaN when the model is not
        built or no push matches. */
    double pumpingAt (double pushDb) const noexcept;

    /** The largest grid push not above limitDb whose pumping is a number not above capDb; 0 when
        none, when the model is not built, or when capDb is not 0 or more. */
    double largestPushWithin (double capDb, double limitDb) const noexcept;
};
} // namespace vantrel::session
