#pragma once

#include <cstdint>

namespace vantrel::session
{
/** An exponential smoother of a setting that is read every so many samples: stepping n samples at
    once multiplies the distance to the target by the per-sample coefficient raised to n, which is
    cached for the last n used. */
struct Smoother
{
    double sampleRate = 0.0;
    double coefficient = 0.0;       ///< per sample
    double current = 0.0;
    double target = 0.0;
    std::int32_t cachedCount = 0;
    double cachedPower = 1.0;       ///< coefficient ^ cachedCount

    /** Stores the rate, sets the coefficient for a time constant of `ms` (0 when either is not
        above 0) and clears the value and target. */
    void prepare (double rate, double ms) noexcept;

    /** The value after n samples; a distance below 1e-15, or a step that changes nothing, lands
        it on the target. */
    double step (int n) noexcept;

    /** Current value and target become v. */
    void settle (double v) noexcept
    {
        current = target = v;
    }

    /** True when the value sits on its target. */
    bool settled() const noexcept { return current == target; }
};
} // namespace vantrel::session
