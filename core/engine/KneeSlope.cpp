/*
 * Derives a slope limit from a point and an origin: x = 6, y = 1.5 and origin 1 give 2 * 1.5 / 5 =
 * 0.6.
 */
#include "core/engine/KneeSlope.h"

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
} // namespace vantrel::session
