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

/** The one-pole coefficient exp (-1 / (rate x ms / 1000)) of a time constant, as a float below
    1: 0 for a time or rate that is not finite and above 0 and for a coefficient below 1e-15, and
    the largest float below 1 where the coefficient rounds up to 1. */
float smoothingCoefficient (double rate, double ms) noexcept;
} // namespace vantrel::session
