#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Which statistic of the limiter's reduction summary a search caps; any other value caps the
    maximum. */
enum class CappedStatistic : std::int32_t
{
    mean = 0,
    p95 = 1,                 ///< the 95th percentile
    maximum = 2,
    quantileAtLevel = 3      ///< the quantile at the settings' quantile level
};
} // namespace vantrel::session
