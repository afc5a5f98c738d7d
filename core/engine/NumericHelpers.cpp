/*
 * Pure functions that test their input before the arithmetic and answer a fixed value where that
 * test fails.
 */
#include "core/engine/NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
double kneeSlopeThreshold (double x, double y, double origin) noexcept
{
    constexpr double floor = 0.12;
    if (! std::isfinite (y))
        return floor;
    const double d = x - origin;
    if (! std::isfinite (d) || ! (d > 0.0))
        return floor;
    return std::max (2.0 * y / d, floor);
}

double amplitudeShare (double a, double b) noexcept
{
    // The negated comparison also catches NaN, which fails every ordering test.
    if (! (a >= 0.0 && b >= 0.0 && a + b > 0.0))
        return -1.0;
    const double den = std::sqrt (a) + std::sqrt (b);
    return den > 0.0 ? std::sqrt (b) / den : -1.0;
}

float smoothingCoefficient (double rate, double ms) noexcept
{
    const double t = ms * 0.001;
    if (! (std::isfinite (t) && t > 0.0) || ! (std::isfinite (rate) && rate > 0.0))
        return 0.0f;
    const float c = static_cast<float> (std::exp (-1.0 / (rate * t)));
    if (c < 1e-15f)
        return 0.0f;
    // Past about 2^25 samples of time constant the value rounds to 1 in single precision, and a
    // one-pole at 1 would never move.
    return c < 1.0f ? c : 0.99999994f;
}
} // namespace vantrel::session
