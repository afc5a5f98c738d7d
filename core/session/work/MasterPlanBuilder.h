#pragma once

#include "core/chain/SessionSettings.h"
#include "core/session/MasterPayload.h"
#include "core/engine/MasterPlan.h"
#include "core/tuning/sections/EngineTuning.h"

#include <cstdint>

namespace vantrel::session
{
struct Session;

/** The loudness mode a master of these settings lands by: the mode set by hand, else the target
    row's (manual for a row the tuning does not hold). */
std::uint8_t effectiveLoudnessMode (const EngineTuning& tuning, const SessionSettings& settings) noexcept;

/** Turns one master request into its plan: checks that it fits the session, works out the aim
    and the ceiling, resolves the chain's stages, decides whether the source is delivered as it
    is or only adjusted, reads the landing from the tuning, sizes the run's traces and estimates
    its memory against the session's limits. The first refusal ends it with its code in
    `status`; nothing is thrown or allocated, and the plan's only pointer borrows the session. */
MasterPlan buildMasterPlan (const Session& session, const MasterPayload& payload, const SessionSettings& settings,
                            const EngineTuning& tuning) noexcept;

/** `buildMasterPlan` with the process-wide engine tuning. */
MasterPlan planForMaster (const Session& session, const MasterPayload& payload, const SessionSettings& settings) noexcept;
} // namespace vantrel::session
