/*
 * Hands the bound cost section to `costSettingsOf`, which does the conversion.
 */
#include "core/engine/PassCostTuning.h"

namespace vantrel::session
{
PassCostTuning readCostTuning (const config::CostTuning& cost) noexcept
{
    return costSettingsOf (cost);
}
} // namespace vantrel::session
