#pragma once

namespace vantrel::session
{
/** The modified Bessel function I0, by its power series; the Kaiser window of every FIR design. */
double besselI0 (double x) noexcept;
} // namespace vantrel::session
