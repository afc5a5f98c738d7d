/*
 * Packs an engine message into an event's slot, returning the packer's verdict unchanged.
 */
#include "core/session/SessionEvent.h"

namespace vantrel::session
{
bool SessionEvent::setMessage (EventMessage& slot, const EngineMessage& message) noexcept
{
    return packEventMessage (slot, message);
}
} // namespace vantrel::session
