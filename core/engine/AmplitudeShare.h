#pragma once

namespace vantrel::session
{
/** The amplitude share of the energy b against the energy a: sqrt(b) / (sqrt(a) + sqrt(b)),
    in 0..1; -1 when either energy is negative or not a number, or both are 0. */
double amplitudeShare (double a, double b) noexcept;
} // namespace vantrel::session
