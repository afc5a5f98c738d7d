#pragma once

#include "core/engine/CostReadings.h"
#include "core/messages/DeviceShares.h"

namespace vantrel::session
{
struct MasterEngine;

/** The share report of a master whose plan carries hand-set stage shares: of the landing pass's
    total reduction (glue, saturation, peak cut, limiter and what the limiter's own clipper took),
    what each stage was asked and what it took, with why it stopped, read from the kept master's
    cost readings `costs`. Left with `planned` clear when the plan carries no shares. */
DeviceShares shareReport (const MasterEngine& engine, const CostReadings& costs) noexcept;
} // namespace vantrel::session
