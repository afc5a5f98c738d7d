#include "core/chain/ChainWorkArea.h"

#include "core/chain/PassMemory.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vantrel::session
{
namespace
{
/** A byte sum that remembers an overflow, so that a long formula is checked once at its end. */
struct Sum
{
    std::uint64_t value = 0;
    bool overflow = false;

    Sum& add (std::uint64_t x) noexcept
    {
        overflow = overflow || __builtin_add_overflow (value, x, &value);
        return *this;
    }

    /** The product of the factors, marking an overflow in `sum`. */
    static std::uint64_t product (Sum& sum, std::initializer_list<std::uint64_t> factors) noexcept
    {
        std::uint64_t p = 1;
        for (const std::uint64_t f : factors)
            sum.overflow = sum.overflow || __builtin_mul_overflow (p, f, &p);
        return p;
    }

    /** The sum times x, marking an overflow. */
    std::uint64_t times (std::uint64_t x) noexcept { return product (*this, { value, x }); }
};

std::uint64_t count (std::int64_t n) noexcept
{
    return n > 0 ? static_cast<std::uint64_t> (n) : 0;
}

/** A count that only counts from `least` up: a smaller one is a part that was never sized. */
std::uint64_t from (std::uint64_t n, std::uint64_t least) noexcept
{
    return n >= least ? n : 0;
}

std::uint64_t tenCounts (const LimiterFootprint& f) noexcept
{
    std::uint64_t n = 0;
    for (const std::int64_t c : { f.prototypeFloats, f.tableFloats, f.upHistoryFloats, f.downHistoryFloats, f.upPositions, f.downPositions,
                                  f.cascadeCoefficientFloats, f.cascadeStateFloats, f.cascadeScratchFloats, f.cascadePositions })
        n += count (c);
    return n;
}

/** Histogram points over 0..400 dB at `step`, as the engine's histograms count them; 0 refuses. */
std::uint64_t histogramPoints (double step) noexcept
{
    std::int64_t points = 0;
    return gridCount (0.0, 400.0, step, points) ? static_cast<std::uint64_t> (points) : 0;
}

// Floats a channel of a stage keeps besides its buffers: filter states, smoothers and the phase
// table's header.
constexpr std::uint64_t channelStateFloats = 122;
} // namespace

std::uint64_t gradingWorkAreaBytes (const Footprint& fp) noexcept
{
    Sum floats;
    const std::uint64_t blockPart = fp.blockSamples + fp.keyHighPassSamples;
    if (fp.bandsOn != 0)
        // The band bank's 24 processors keep 646 floats each, and its shared tables 84768.
        floats.add (Sum::product (floats, { 646, fp.equaliserBands })).add (fp.equaliserSamples).add (blockPart).add (84768);
    else
        floats.add (blockPart);

    floats.add (Sum::product (floats, { count (fp.glue.lookaheadFrames) + 11, fp.glue.channels }));
    if (fp.glueOn != 0)
        floats.add (from (fp.glueDelay.history, 2)).add (from (fp.glueDelay.block, 3));

    if (fp.oversampledOn != 0)
    {
        const StageFootprint& s = fp.oversampled;
        floats.add (Sum::product (floats, { std::uint64_t { fp.oversampledLatency } + 11, s.delayLines }))
            .add (Sum::product (floats, { 4, s.oversampledSamples }))
            .add (Sum::product (floats, { channelStateFloats, s.oversampledPointers }))
            .add (Sum::product (floats, { 2, s.baseSamples }))
            .add (from (fp.oversampledDelay.history, 2))
            .add (from (fp.oversampledDelay.block, 3))
            .add (tenCounts (s.oversampler))
            .add (s.basePointers)
            .add (s.filterStates)
            .add (s.delayLines);
    }

    if (fp.limiterOn != 0)
    {
        const LimiterSizes& l = fp.limiter;
        const std::uint64_t channels = count (l.channels);
        floats.add (Sum::product (floats, { count (l.oversampledBlock) + fp.limiterLatency + 19, channels }))
            .add (Sum::product (floats, { 3, count (l.peakWindow) + count (l.slowWindow) + count (l.releaseWindow) }))
            .add (from (fp.limiterDelay.history, 2))
            .add (from (fp.limiterDelay.block, 3))
            .add (Sum::product (floats, { channelStateFloats, channels }))
            .add (tenCounts (l.footprint));
    }

    if (fp.firOn != 0)
    {
        const FirFootprint& f = fp.fir;
        floats.add (from (f.history, 2))
            .add (from (f.blockBuffer, 3))
            .add (Sum::product (floats, { channelStateFloats, count (f.oversampler.upPositions) }))
            .add (f.oversampledSamples)
            .add (tenCounts (f.oversampler));
    }

    const std::uint64_t bytes = floats.times (4);
    return floats.overflow ? 0 : bytes;
}

std::uint64_t preLimiterFootprint (std::int32_t channels, std::int64_t entries, std::int64_t frames, std::int64_t buckets,
                                   std::int32_t slots, double step) noexcept
{
    // Negative slots count as out of range like more than 120: either would make the sum a lie.
    if (channels < 1 || channels > 16 || entries <= 0 || frames <= 0 || slots < 0 || slots > 120)
        return 0;
    Sum sum;
    const std::uint64_t samples = Sum::product (sum, { 4, count (channels), count (entries) });
    const std::uint64_t points = histogramPoints (step);
    if (sum.overflow || points == 0)
        return 0;
    const std::uint64_t m = buckets > 0 ? count (std::min (frames, buckets)) : 0;
    sum.add (Sum::product (sum, { Sum::product (sum, { 40, m }) + 256, count (slots) }))
        .add (Sum::product (sum, { 80, m }))
        .add (8 * points)
        .add (samples);
    return sum.overflow ? 0 : sum.value;
}

std::uint64_t oversampledStageBytes (std::int64_t frames, std::int64_t block, std::int32_t factor, double step) noexcept
{
    if (frames <= 0 || block <= 0 || factor <= 0)
        return 0;
    constexpr std::int64_t largest = 2147483647;
    if (frames > largest || block > largest || frames + block > largest / (std::int64_t { factor } + 1))
        return 0;
    const std::uint64_t points = histogramPoints (step);
    if (points == 0)
        return 0;
    const std::uint64_t span = count (frames + block);
    return 3 * (8 * points + 4 * count (factor) * span) + 488 * span;
}

std::uint64_t cacheSampleBytes (std::int32_t channels, std::int64_t frames) noexcept
{
    if (channels < 1 || channels > 16 || frames <= 0)
        return 0;
    Sum sum;
    const std::uint64_t bytes = Sum::product (sum, { 4, count (channels), count (frames) });
    return sum.overflow ? 0 : bytes;
}
} // namespace vantrel::session
