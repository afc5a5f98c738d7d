#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"

#include <cstdint>

namespace vantrel::session
{
struct Session;

/** The session's picture of the tuning for these settings: the engine tuning, the settings'
    target and overrides, the source's format, the offered stages, a view of the items and
    whether the excursion item was made for this source and today's threshold. */
void sessionTuning (const Session& session, const SessionSettings& settings, SessionTuning& out) noexcept;

/** With a source loaded: how far its peak-to-loudness ratio exceeds the settings' target's
    (overrides counting); the excursion analysis places its threshold that far below the true
    peak. Absent without a source or finite loudness readings. */
OptionalNumber excursionDeltaFor (const Session& session, const SessionSettings& settings) noexcept;

/** The analyses the chain still waits for under these settings, hand values counting. */
std::uint32_t chainPendingAnalyses (const Session& session, const SessionSettings& settings) noexcept;

/** The key of everything the chain resolution of the session reads; a resolution is redone
    when it changes. */
std::uint64_t resolutionKey (const Session& session, const SessionTuning& tuning) noexcept;
} // namespace vantrel::session
