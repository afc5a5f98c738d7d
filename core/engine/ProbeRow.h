#pragma once

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** One probe of a gain search, made before its pass and completed after it; at most 32 in a
    search, in pass order. */
struct ProbeRow
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    /** Bits of `flags`. */
    enum Flag : std::int32_t
    {
        overCeiling = 1 << 0,           ///< the true peak lies above the ceiling
        overCap = 1 << 1                ///< the capped statistic lies above its cap
    };

    /** Why a probe was made; the pass records keep the number. */
    enum class Kind : std::uint8_t
    {
        ordinaryStep = 0,
        cutCalibration = 1,
        extrapolationToCap = 2,
        interpolationInBracket = 3,
        stepPastCap = 4,
        rerunOfBest = 5
    };

    double gainDb = 0.0;                ///< in front of the limiter
    double offsetDb = 0.0;              ///< the limiter ceiling; gain - offset is the probe's key
    double loudness = 0.0;              ///< integrated, LUFS
    double truePeak = 0.0;              ///< dBTP
    double readings[3] {};              ///< further readings of the pass measurement, for the report
    std::int32_t flags = 0;
    double statistic = nan;             ///< the limiter reduction's 95th percentile; NaN without statistics
    Kind kind = Kind::ordinaryStep;
};
} // namespace vantrel::session
