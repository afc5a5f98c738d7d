#pragma once

#include "core/engine/TraceSummary.h"

#include <cstdint>
#include <limits>

namespace vantrel::session
{
struct MasterEngine;

/** What one probe pass measured of its rounded output; cleared to NaN at the start of each probe. */
struct ProbeResult
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double loudness = nan;              ///< integrated, LUFS
    double loudnessRange = nan;         ///< LU
    double truePeakDb = nan;            ///< the larger of the true-peak meter's two maxima
    double secondPeakDb = nan;
    double peakToLoudness = nan;        ///< true peak - loudness
    double limiterPeakDb = nan;         ///< the largest limiter peak
    double limiterReduction95 = nan;    ///< dB; -1 when the limiter is off or never reduced
    double limiterReducingShare = nan;  ///< its reducing frames / its frames; -1 without frames
    TraceSummary glue;                  ///< the glue's reduction, at the landing's glue quantile
    TraceSummary limiterGain;           ///< the limiter's gain reduction, at the landing's quantile
    std::int64_t blocks = 0;            ///< loudness blocks counted
    std::int64_t faultyBlocks = 0;
    std::int64_t nonFiniteSamples = 0;
    std::int64_t latency = 0;           ///< of the chain
    std::uint8_t valid = 0;
    std::uint8_t longEnough = 0;        ///< valid and at least 3 seconds of output
};

/** A probe's peak in dB: 20 log10 of the peak (at least 1e-12), and -200 dB for a peak not above
    1.000000013351432e-10, the single-precision 1e-10 the meters compare with. */
double probePeakDb (double peak) noexcept;

/** The limiter's 0.95 reduction from its histogram of `binCount` bins of 0.1 dB over its
    `reducing` frames: (i + 1) x 0.1 dB at the first bin i where the running count reaches
    ceil(0.95 x reducing), 0.1 x binCount when no bin does, and -1 when the limiter is off, it
    never reduced or the bins are missing. */
double limiterReduction95 (const std::uint64_t* bins, std::int32_t binCount, std::uint64_t reducing, bool limiterOn) noexcept;

/** The limiter's reducing share, reducing / frames, and -1 without frames. */
double reducingShare (std::uint64_t reducing, std::uint64_t frames) noexcept;

/** Sets the result's validity from what it holds: valid with blocks counted, no faulty blocks,
    no non-finite samples and a loudness above -120 LUFS; long enough when valid and
    `frames` / `rate` is at least 3 seconds. */
void settleValidity (ProbeResult& result, std::int64_t frames, double rate) noexcept;

/** Rounds `frames` frames from `first` of each output channel in place to a 16, 20 or 24-bit
    grid, before they are measured; any other depth (a float output) is measured as rendered,
    and non-finite samples stay. Nothing happens for missing channels or a range outside 0.. */
void roundForMeasuring (float* const* channels, std::int32_t channelCount, std::int64_t first, std::int64_t frames,
                        std::int32_t bits) noexcept;

/** The limiter total's level threshold for a threshold of `db` dB: 10^(db / 20); 0 for -infinity
    and +infinity for +infinity or NaN, so that an unset threshold lets no level through. */
double levelThreshold (double db) noexcept;

/** True when a pre-limiter cache of `capacity` frames holds a pass of `frames` output frames:
    at least `MasterEngine::alignedLatency (frames)`. Checked before the first block. */
bool cacheHoldsPass (const MasterEngine& engine, std::int64_t capacity, std::int64_t frames) noexcept;
} // namespace vantrel::session
