#pragma once

namespace vantrel::session
{
/** The slope above which the knee fit of the master searches calls a damage segment steep:
    twice the mean slope from the origin to the point (x, y), never below 0.12; 0.12 when y is
    not finite or x does not lie beyond the origin. */
double kneeSlopeThreshold (double x, double y, double origin) noexcept;

/** The amplitude share of the energy b against the energy a: sqrt(b) / (sqrt(a) + sqrt(b)),
    in 0..1; -1 when either energy is negative or not a number, or both are 0. */
double amplitudeShare (double a, double b) noexcept;
} // namespace vantrel::session
