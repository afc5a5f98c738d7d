#pragma once

#include "core/numeric/PortableMath.h"

#include <cmath>
#include <cstdint>

namespace vantrel::session
{
/** −70 LUFS as a mean square, the absolute gate of ITU-R BS.1770 and EBU Tech 3342: the portable
    10^((−70 + 0.691) / 10), with the exponent as double precision rounds it. */
constexpr double absoluteGatePower = 1.1724653045822981e-7;

/** The gating kernel every integrated loudness and loudness range of the core walks with, so that
    the analysis and the pass engine reach the same bits from the same stored powers. */
namespace gating
{
/** True when a gating-block power counts towards the integrated loudness: finite and strictly
    above both the absolute gate and `relativeGate` (0 in the absolute-gate pass). */
inline bool blockTaken (double power, double relativeGate) noexcept
{
    return std::isfinite (power) && power > absoluteGatePower && power > relativeGate;
}

/** True when a short-term power counts towards the loudness range: finite and at or above both
    the absolute gate and `relativeGate` (0 in the first pass). */
inline bool rangeValueTaken (double power, double relativeGate) noexcept
{
    return std::isfinite (power) && power >= absoluteGatePower && power >= relativeGate;
}

/** The relative gate as a power: `share` of the mean of the powers taken (0.1 is −10 LU for the
    integrated loudness, 0.01 is −20 LU for the loudness range). `count` must be above 0. */
inline double relativeGateOf (double sum, std::int32_t count, double share) noexcept
{
    return (sum / count) * share;
}

/** LUFS of a mean square: 10·log10(x) − 0.691 by the portable logarithm. */
inline double lufsOf (double meanSquare) noexcept
{
    return 10.0 * portableLog10 (meanSquare) - 0.691;
}

/** The gated loudness of the powers taken: their mean in LUFS, −120 when nothing was taken or the
    mean is at or below 1e-12. */
inline double gatedLufs (double sum, std::int32_t count) noexcept
{
    if (count <= 0)
        return -120.0;
    const double mean = sum / count;
    return mean > 1e-12 ? lufsOf (mean) : -120.0;
}

/** The 0.1 LU histogram bin of a power from −70 LUFS: trunc((L + 70) / 0.1) held to 0..999. */
inline std::int32_t loudnessBin (double power) noexcept
{
    const double b = std::trunc ((lufsOf (power) + 70.0) / 0.1);
    if (! (b >= 0.0))
        return 0;
    return b > 999.0 ? 999 : static_cast<std::int32_t> (b);
}

/** The rank a quantile `q` of `n` histogram values stops at: trunc((n − 1)·q + 0.5). */
inline double quantileRank (std::int32_t n, double q) noexcept
{
    return std::trunc (static_cast<double> (static_cast<std::int64_t> (n) - 1) * q + 0.5);
}

/** The lower edge in LUFS of histogram bin `bin` (held to 999). */
inline double binLufs (std::int32_t bin) noexcept
{
    return (bin < 999 ? bin : 999) * 0.1 - 70.0;
}
} // namespace gating
} // namespace vantrel::session
