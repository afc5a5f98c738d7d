#pragma once

#include "core/tuning/sections/CostTuning.h"

#include <cstdint>

namespace vantrel::session
{
/** The settings of a master's cost measures (impact loss, loudness sections, pumping), at the
    built-in tuning's values until a caller copies its own tuning in. */
struct CostSettings
{
    double activityBelowIntegratedLu = 42.0; ///< rows quieter than the source's loudness by more are inactive
    double activityFloorLufs = -70.0;        ///< and so are rows below this
    double tooQuietBelowLufs = -55.0;        ///< a source or master quieter than this has no sections
    double changeLu = 3.0;                   ///< rows closer than this to a section's mean join it
    double minSeconds = 8.0;                 ///< shorter sections merge with a neighbour
    double minComparedShare = 0.5;           ///< of the sections that must have active rows
    double quantile = 0.95;                  ///< of the row deviations that is the result
    std::int32_t worstNamedAbove = 2;        ///< carried for the reports
    double masterShorterByAtMost = 0.1;      ///< seconds a master may lack at its end
    double highPassHz = 1.0;                 ///< lower edge of the pumping band
    double lowPassHz = 8.0;                  ///< upper edge of the pumping band
    double settleSeconds = 2.0;              ///< of a trace the pumping filter skips
    double minTraceRateHz = 40.0;            ///< slowest trace the pumping filter takes
};

/** The cost settings of a bound tuning's cost table. */
CostSettings costSettingsOf (const config::CostTuning& tuning) noexcept;
} // namespace vantrel::session
