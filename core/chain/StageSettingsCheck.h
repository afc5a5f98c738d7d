#pragma once

#include "core/chain/StageSettings.h"

namespace vantrel::session
{
/** True when a chain can render with these stage settings: every number finite (the peak cut's
    block aside, whose NaN means not set), each band's filter type a known one (at most 8), the
    glue's detector and channel link 0 or 1 and its gain curve at most 2, the saturation curve
    at most 7 and the dither's shaping at most 2. Enumerations are compared as unsigned, so a
    negative code fails too. */
bool checkStageSettings (const StageSettings& stages) noexcept;
} // namespace vantrel::session
