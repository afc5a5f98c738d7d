#pragma once

#include "core/chain/SessionSettings.h"
#include "core/session/MasterPayload.h"

#include <cstdint>

namespace vantrel::session
{
/** A master request waiting for its turn: its id, the request as it was asked (its expected
    source key and generation cleared, since the session they named may have moved on), the
    session settings at the time and whether a settings document was in force. */
struct QueuedMaster
{
    std::uint32_t id = 0;
    MasterPayload request;
    SessionSettings settings;
    std::uint8_t settingsDocumentFlag = 0;
};

/** The masters that may wait beside the active one. */
inline constexpr std::uint32_t masterQueueCapacity = 8;
} // namespace vantrel::session
