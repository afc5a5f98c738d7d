#pragma once

#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"
#include "core/chain/StageDecisions.h"

#include <cstdint>

namespace vantrel::session
{
/** The machine layers a settings document starts from: every stage's machine values for the
    target row and channel count before the source is considered. Hand layers are not touched. */
void documentMachineDefaults (const EngineTuning& tuning, TargetRowIndex row, std::int32_t channels, StageLayers& stages) noexcept;

/** What the machine decides today for a session tuning: every stage's machine values and the
    nine decisions, whose `waiting` bytes tell when a measurement they need is still running.
    Hand layers are not touched. */
void todaysMachineValues (const SessionTuning& tuning, StageLayers& stages, StageDecisions& decisions) noexcept;
} // namespace vantrel::session
