#pragma once

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** What a trace statistic or a section statistic reports at the end of a pass, in this order.
    A statistic with nothing counted leaves the readings 0 and the quantile NaN. */
struct TraceSummary
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double mean = 0.0;
    double p95 = 0.0;                   ///< the histogram's 0.95 quantile
    double maximum = 0.0;
    double overShare = 0.0;             ///< values above the threshold / values
    std::uint64_t values = 0;
    std::uint64_t nonFinite = 0;
    std::uint64_t overflow = 0;         ///< values above the histogram's last bin
    std::uint8_t valid = 0;             ///< no value was non-finite
    double quantileAtLevel = nan;       ///< NaN unless a level was asked and the histogram answered
    double level = nan;                 ///< the asked level
    std::uint64_t sections = 0;         ///< a section statistic's closed sections; 0 for a trace statistic
    std::uint64_t countedSections = 0;  ///< a section statistic's counted sections; 0 for a trace statistic
    double keptValue = 0.0;             ///< a section statistic's kept value; 0 for a trace statistic
};
} // namespace vantrel::session
