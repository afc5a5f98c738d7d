#include "core/chain/SettingsDocumentMachine.h"

namespace vantrel::session
{
// Provisional until the machine values of the stages are built: a document starts from cleared
// machine layers, and today's machine decides those same values without waiting for anything.
void documentMachineDefaults (const EngineTuning&, TargetRowIndex, std::int32_t, StageLayers&) noexcept
{
}

void todaysMachineValues (const SessionTuning& tuning, StageLayers& stages, StageDecisions& decisions) noexcept
{
    documentMachineDefaults (tuning.engine, tuning.targetIndex, static_cast<std::int32_t> (tuning.channels), stages);
    decisions = {};
}
} // namespace vantrel::session
