#pragma once

namespace vantrel::session
{
/** The slope above which the knee fit of the master searches calls a damage segment steep:
    twice the mean slope from the origin to the point (x, y), never below 0.12; 0.12 when y is
    not finite or x does not lie beyond the origin. */
double kneeSlopeThreshold (double x, double y, double origin) noexcept;
} // namespace vantrel::session
