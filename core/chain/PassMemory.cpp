/*
 * Works out the byte sizes of a pass from the bottom up. planPassMemory asks passWorkBytes, which
 * builds on statisticsWorkBytes, which takes its histogram size from gridCount. A refusal from a
 * lower step is tested before its 0 can enter a sum, so it reaches the caller as a refusal and not
 * as a size that is too small. No state is kept between calls.
 */
#include "core/chain/PassMemory.h"

#include "core/numeric/LoudnessHopPlan.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::int64_t largestGrid = 4000000;
constexpr std::int64_t largestBuckets = 65536;
constexpr std::int32_t largestSlots = 120;

/** Eight bytes a point of a grid; 0 when the grid refuses. */
std::uint64_t gridBytes (double low, double high, double step) noexcept
{
    std::int64_t points = 0;
    return gridCount (low, high, step, points) ? 8 * static_cast<std::uint64_t> (points) : 0;
}
} // namespace

bool gridCount (double low, double high, double step, std::int64_t& count) noexcept
{
    if (! std::isfinite (low) || ! std::isfinite (high) || ! std::isfinite (step) || ! (step > 0.0) || ! (low < high))
        return false;

    // Both ends count as points: 0 to 400 at a step of 0.5 gives 800 + 1 = 801.
    const double points = std::floor ((high - low) / step) + 1.0;

    // Tested while still a double, because converting a value beyond the integer's range is
    // undefined. A span that overflows to infinity fails here too.
    if (! (points >= 1.0 && points <= static_cast<double> (largestGrid)))
        return false;

    count = static_cast<std::int64_t> (points);
    return true;
}

std::uint64_t statisticsWorkBytes (double rate, std::int32_t channels, std::int64_t frames, std::int64_t buckets,
                                   double step) noexcept
{
    if (frames <= 0 || channels < 1 || channels > 16 || buckets < 1 || buckets > largestBuckets)
        return 0;

    const std::uint64_t levels = gridBytes (0.0, 400.0, step);

    if (levels == 0 || ! (rate >= 8000.0 && rate <= 3000000.0))
        return 0;

    // The statistics meter the pass and the converter's tail of up to one second beyond it.
    LoudnessHopPlan hops;

    if (! loudnessHopPlan (rate, static_cast<double> (frames) + std::ceil (rate), hops))
        return 0;

    const std::uint64_t hopBytes = 8 * (hops.momentarySlots + hops.shortTermSlots);

    if (hopBytes == 0)
        return 0;

    // A trace has no more entries than the pass has frames: 1000 frames with 4096 buckets count as
    // 1000.
    const auto traced = static_cast<std::uint64_t> (std::min (frames, buckets));
    return 2312 * static_cast<std::uint64_t> (channels) + 16384 + hopBytes + 3 * levels + 160 * traced;
}

std::uint64_t passWorkBytes (double rate, std::int32_t channels, std::int64_t frames, std::int64_t buckets,
                             std::int32_t slots, double step) noexcept
{
    if (slots < 0 || slots > largestSlots)
        return 0;

    std::uint64_t sum = statisticsWorkBytes (rate, channels, frames, buckets, step);

    if (sum == 0)
        return 0;

    const std::uint64_t reduction = gridBytes (0.0, 30.0, 0.01);
    const std::uint64_t traced = frames > 0 && buckets > 0 ? static_cast<std::uint64_t> (std::min (frames, buckets)) : 0;
    // For 1000 traced entries the histogram has 3001 points, or 24008 bytes, so a slot takes 2 *
    // (24008 + 30000) + 896 = 108912 bytes.
    const std::uint64_t perSlot = 2 * (reduction + 30 * traced) + 896;

    std::uint64_t slotBytes = 0;
    std::uint64_t twice = 0;
    std::uint64_t samples = 0;
    std::uint64_t total = 0;

    // The steps depend on their order: the slots join the sum before it is doubled, and the output
    // samples are added after, so they count once. An overflow at any step refuses, where a
    // wrapped sum would look like a small budget.
    if (__builtin_mul_overflow (perSlot, static_cast<std::uint64_t> (slots), &slotBytes)
        || __builtin_add_overflow (sum, slotBytes, &sum)
        || __builtin_mul_overflow (sum, std::uint64_t { 2 }, &twice)
        || __builtin_mul_overflow (static_cast<std::uint64_t> (frames), static_cast<std::uint64_t> (channels) * 4, &samples)
        || __builtin_add_overflow (twice, samples, &total))
        return 0;

    return total;
}

PassMemory planPassMemory (std::int64_t frames, std::int32_t channels, double chainRate, std::int64_t outputFrames,
                           std::int64_t buckets, std::int32_t slots, double step) noexcept
{
    PassMemory memory;

    if (frames <= 0 || channels < 1 || channels > 16 || outputFrames <= 0)
        return memory;

    const auto sampleBytes = static_cast<std::uint64_t> (channels) * 4;
    std::uint64_t input = 0;
    std::uint64_t output = 0;

    if (__builtin_mul_overflow (static_cast<std::uint64_t> (frames), sampleBytes, &input)
        || __builtin_mul_overflow (static_cast<std::uint64_t> (outputFrames), sampleBytes, &output))
        return memory;

    // The work is sized by the output frames, since the pass runs at the chain's rate.
    const std::uint64_t pass = passWorkBytes (chainRate, channels, outputFrames, buckets, slots, step);

    // The output is at least 4 bytes here, so this catches the 0 of a refusal and also keeps the
    // subtraction below from wrapping.
    if (pass <= output)
        return memory;

    const std::uint64_t work = pass - output;
    std::uint64_t total = work;

    if (__builtin_add_overflow (total, input, &total) || __builtin_add_overflow (total, output, &total))
        return memory;

    // Filled in only after the last check, so a refused plan never carries partial sizes.
    memory.inputBytes = input;
    memory.outputBytes = output;
    memory.workBytes = work;
    memory.totalBytes = total;
    memory.largestBytes = std::max ({ input, output, work });
    memory.ok = 1;
    return memory;
}
} // namespace vantrel::session
