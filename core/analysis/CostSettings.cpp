/*
 * Flattens a cost tuning, with its nested sections and pumping groups, into one CostSettings,
 * copying the values without checking them.
 */
#include "core/analysis/CostSettings.h"

namespace vantrel::session
{
CostSettings costSettingsOf (const config::CostTuning& tuning) noexcept
{
    // Starts from the struct's defaults, so a field added to CostSettings but not copied here
    // would silently keep its default whatever the tuning says.
    CostSettings s;
    s.activityBelowIntegratedLu = tuning.activityBelowIntegratedLu;
    s.activityFloorLufs = tuning.activityFloorLufs;
    s.tooQuietBelowLufs = tuning.tooQuietBelowLufs;
    s.changeLu = tuning.sections.changeLu;
    s.minSeconds = tuning.sections.minSeconds;
    s.minComparedShare = tuning.sections.minComparedShare;
    s.quantile = tuning.sections.quantile;
    s.worstNamedAbove = tuning.sections.worstNamedAbove;
    s.masterShorterByAtMost = tuning.sections.masterShorterByAtMost;
    s.highPassHz = tuning.pumping.highPassHz;
    s.lowPassHz = tuning.pumping.lowPassHz;
    s.settleSeconds = tuning.pumping.settleSeconds;
    s.minTraceRateHz = tuning.pumping.minTraceRateHz;
    return s;
}
} // namespace vantrel::session
