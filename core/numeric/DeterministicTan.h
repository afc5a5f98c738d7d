#pragma once

namespace vantrel::session
{
/** The tangent by the core's own argument reduction and sine and cosine kernels, so that every
    filter designed with it has the same coefficients on every machine. NaN for NaN and for
    |x| ≥ 2^24, where the reduction no longer holds. */
double deterministicTan (double x) noexcept;
} // namespace vantrel::session
