/*
 * Stateless helpers that turn raw peaks, histogram counts and frame counts into the decibel
 * values, shares and validity flags of a probe result, round output in place and check a cache's
 * capacity. Input that has no meaningful answer gets a fixed value, such as -200 dB, -1 or
 * infinity, instead of an error.
 */
#include "core/engine/ProbeResult.h"

#include "core/engine/MasterEngine.h"
#include "core/engine/QuantiseToBits.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
// The negated comparison also catches NaN, which then reads as -200 dB.
double probePeakDb (double peak) noexcept
{
    // The meters compare in single precision: a peak at float(1e-10) is silence, not -200.000000xx dB.
    if (! (peak > 1.000000013351432e-10))
        return -200.0;
    return 20.0 * portableLog10 (std::max (peak, 1e-12));
}

double limiterReduction95 (const std::uint64_t* bins, std::int32_t binCount, std::uint64_t reducing, bool limiterOn) noexcept
{
    if (! limiterOn || reducing == 0 || bins == nullptr || binCount <= 0)
        return -1.0;
    // ceil(0.95 n) in integers: n - floor(0.05 n).
    const std::uint64_t wanted = reducing - reducing / 20;
    std::uint64_t running = 0;
    for (std::int32_t i = 0; i < binCount; ++i)
    {
        running += bins[i];
        if (running >= wanted)
            return static_cast<double> (i + 1) * 0.1;
    }
    return static_cast<double> (binCount) * 0.1;
}

double reducingShare (std::uint64_t reducing, std::uint64_t frames) noexcept
{
    return frames == 0 ? -1.0 : static_cast<double> (reducing) / static_cast<double> (frames);
}

void settleValidity (ProbeResult& result, std::int64_t frames, double rate) noexcept
{
    // A NaN loudness fails the comparison, so an unmeasured result is never valid.
    const bool valid = result.blocks > 0 && result.faultyBlocks == 0 && result.nonFiniteSamples == 0 && result.loudness > -120.0;
    result.valid = valid ? 1 : 0;
    // At 48000 Hz, 144000 frames are just long enough and 143999 are not.
    result.longEnough = valid && rate > 0.0 && static_cast<double> (frames) / rate >= 3.0 ? 1 : 0;
}

void roundForMeasuring (float* const* channels, std::int32_t channelCount, std::int64_t first, std::int64_t frames,
                        std::int32_t bits) noexcept
{
    if (channels == nullptr || channelCount <= 0 || first < 0 || frames <= 0 || (bits != 16 && bits != 20 && bits != 24))
        return;
    for (std::int32_t c = 0; c < channelCount; ++c)
    {
        float* row = channels[c];
        // A missing channel is passed over and the others are still rounded.
        if (row == nullptr)
            continue;
        for (std::int64_t i = first; i < first + frames; ++i)
            row[i] = quantiseToBits (row[i], bits);
    }
}

double levelThreshold (double db) noexcept
{
    if (std::isnan (db) || db == std::numeric_limits<double>::infinity())
        return std::numeric_limits<double>::infinity();
    if (db == -std::numeric_limits<double>::infinity())
        return 0.0;
    return std::pow (10.0, db / 20.0);
}

bool cacheHoldsPass (const MasterEngine& engine, std::int64_t capacity, std::int64_t frames) noexcept
{
    // Negative sizes are turned down before the engine is asked for a latency.
    return capacity >= 0 && frames >= 0 && capacity >= engine.alignedLatency (frames);
}
} // namespace vantrel::session
