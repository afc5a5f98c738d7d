#include "core/session/SessionEvent.h"

#include <cstring>

namespace vantrel::session
{
EngineMessage EventMessage::emptyMessage() noexcept
{
    EngineMessage m;
    m.id = 1;
    return m;
}

bool SessionEvent::setMessage (EventMessage& slot, const EngineMessage& message) noexcept
{
    if (message.count > messageArgCapacity)
        return false;

    std::size_t used = 0;
    for (int i = 0; i < message.count; ++i)
    {
        const MessageArg& a = message.arguments[static_cast<std::size_t> (i)];
        if (a.kind == ArgKind::text && a.text.size() > eventTextCapacity - used)
            return false;
        if (a.kind == ArgKind::text)
            used += a.text.size();
    }

    EventMessage packed;
    packed.message = message;
    std::size_t at = 0;
    for (int i = 0; i < message.count; ++i)
    {
        MessageArg& a = packed.message.arguments[static_cast<std::size_t> (i)];
        if (a.kind != ArgKind::text)
            continue;
        if (! a.text.empty())
            std::memcpy (packed.texts.data() + at, a.text.data(), a.text.size());
        packed.textLengths[static_cast<std::size_t> (i)] = a.text.size();
        at += a.text.size();
        a.text = {};
    }
    slot = packed;
    return true;
}
} // namespace vantrel::session
