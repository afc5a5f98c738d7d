#pragma once

#include "core/tuning/FootprintPlanners.h"

#include <cstdint>

// The byte counts a master plan adds up before anything is allocated: the float work area of a
// planned chain, the pre-limiter cache with its statistics, an oversampled stage's buffers and a
// cached signal. Each refuses with 0 instead of failing, so that a sum of them refuses too.
namespace vantrel::session
{
/** The float work area, in bytes, of the parts `planChainFootprint` filled: the block and key
    buffers (the band bank's instead when the bands are on), the glue's look-ahead delay, and the
    glue, oversampled stage, limiter and FIR parts that are planned. The mastering chain and the
    damage grading's chains are sized by it alike. */
std::uint64_t gradingWorkAreaBytes (const Footprint& footprint) noexcept;

/** The pre-limiter cache of `entries` sample values a channel (1..16 channels) and its statistics:
    the level histogram at `step` dB over 0..400 dB, and for up to 120 dynamic band `slots` a
    reduction trace of min(frames, buckets) buckets. 0 when any count is out of range, the step
    gives no histogram, or the sum overflows. */
std::uint64_t preLimiterFootprint (std::int32_t channels, std::int64_t entries, std::int64_t frames, std::int64_t buckets,
                                   std::int32_t slots, double step) noexcept;

/** The buffers of the oversampled peak-cut stage for `frames` frames in blocks of `block` at
    `factor`, with its histogram at `step` dB; 0 when an argument is not above 0 or the frames
    do not fit the stage's 32-bit counts. */
std::uint64_t oversampledStageBytes (std::int64_t frames, std::int64_t block, std::int32_t factor, double step) noexcept;

/** Four bytes a sample of a cached signal of 1..16 channels and `frames` frames; 0 otherwise. */
std::uint64_t cacheSampleBytes (std::int32_t channels, std::int64_t frames) noexcept;
} // namespace vantrel::session
