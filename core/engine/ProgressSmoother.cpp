/*
 * Turns raw counts into a progress figure from 0 to 1. The smoother holds the last figure as a
 * lower limit, while the pass curve is a pure function of its two arguments.
 */
#include "core/engine/ProgressSmoother.h"

#include <algorithm>

namespace vantrel::session
{
double ProgressSmoother::update (double floor, double raw, double newSpan) noexcept
{
    if (set == 0)
    {
        set = 1;
        zeroPoint = 0.0;
        span = newSpan;
        base = lastReported = std::clamp (floor, 0.0, 1.0);
        if (floor != floor)
            base = lastReported = 0.0;
    }
    else if (! (newSpan == span))
    {
        // Shown 0.4 at raw 4 of 10, a new span of 20 continues from there: raw 12 is half of 4 ..
        // 20 and gives 0.7.
        base = lastReported;
        zeroPoint = lastInput;
        span = newSpan;
    }
    // A span at or below the zero point counts as complete.
    double g = 1.0;
    if (! (span - zeroPoint <= 0.0))
    {
        g = (raw - zeroPoint) / (span - zeroPoint);
        g = g == g ? std::clamp (g, 0.0, 1.0) : 0.0;
    }
    lastInput = raw;
    const double result = std::max (base + (1.0 - base) * g, lastReported);
    lastReported = result;
    return result;
}

double progressFromPasses (double passes, double expected) noexcept
{
    const double e = std::max (1.0, expected == expected ? expected : 1.0);
    double c = std::max (passes == passes ? passes : 0.0, 0.0);
    if (c <= e)
        return 0.8 * c / e;
    c -= e;
    if (c > 2048.0)
        return 1.0; // past every halving a double holds, and past infinity
    double d = 0.2;
    while (c >= 1.0 && d > 0.0)
    {
        c -= 1.0;
        d /= 2.0;
    }
    return 1.0 - (1.0 - c / 2.0) * d;
}
} // namespace vantrel::session
