/*
 * Turns a sample rate and programme length into a hop size and store sizes, writing the plan only
 * after every check has passed.
 */
#include "core/numeric/LoudnessHopPlan.h"

#include "core/numeric/PortableMath.h"

#include <cmath>

namespace vantrel::session
{
bool loudnessHopPlan (double rate, double frames, LoudnessHopPlan& plan) noexcept
{
    if (! (rate > 0.0))
        rate = 48000.0;
    if (rate < 8000.0)
        return false;
    // The negated tests also reject NaN, and the bound keeps even ten hops within 32 bits.
    if (! (rate * 0.01 < 214748364.5) || ! (frames >= 0.0))
        return false;

    const auto rounded = portable::roundHalfAway (rate * 0.01);
    const auto hop = static_cast<std::int32_t> (rounded < 1 ? 1 : rounded);
    // The 32-bit counts of the meters' stores must still hold the eight spare slots.
    const double blocks = std::ceil (frames) / static_cast<double> (10 * static_cast<std::int64_t> (hop));
    if (! (blocks <= 2147483639.0))
        return false;

    plan.hopFrames = hop;
    // At 48000 Hz, 50000 frames make 10.42 blocks of 4800, so 14 and 19 slots.
    plan.momentarySlots = static_cast<std::uint64_t> (std::trunc (blocks)) + 4;
    plan.shortTermSlots = static_cast<std::uint64_t> (std::ceil (blocks)) + 8;
    return true;
}
} // namespace vantrel::session
