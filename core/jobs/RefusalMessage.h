#pragma once

#include "core/messages/EngineMessage.h"
#include "core/messages/RejectionMessages.h"
#include "core/session/SessionRequest.h"

#include <optional>

namespace vantrel::session
{
/** What a session's refusal and the refused request tell about the refusal. */
RefusedRequest refusedRequest (const SessionResult& result, const SessionRequest& request) noexcept;

/** A session's refusal of a request explained (`rejectionMessage` of the refused request); none
    when its code has no message, and the caller then falls back to "failRefused" with the code. */
std::optional<EngineMessage> rejectionMessage (const SessionResult& result, const SessionRequest& request) noexcept;
} // namespace vantrel::session
