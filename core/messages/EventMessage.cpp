/*
 * Turns a message whose texts are borrowed views into one self-contained record, and back.
 * packEventMessage lays the text bytes end to end in slot order and keeps a length per slot;
 * unpackEventMessage walks the slots in the same order, adding up the lengths to find each text
 * again.
 */
#include "core/messages/EventMessage.h"

#include <algorithm>
#include <cstring>

namespace vantrel::session
{
EngineMessage EventMessage::emptyMessage() noexcept
{
    EngineMessage m;
    m.id = 1;
    return m;
}

bool packEventMessage (EventMessage& slot, const EngineMessage& message) noexcept
{
    if (message.count > messageArgCapacity)
        return false;

    // The sizes are summed before anything is written, so a refusal needs no undoing. After 200
    // bytes, a text of 60 exceeds the 56 left and fails.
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
        // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
        if (! a.text.empty())
            std::memcpy (packed.texts.data() + at, a.text.data(), a.text.size());
        packed.textLengths[static_cast<std::size_t> (i)] = a.text.size();
        at += a.text.size();
        a.text = {};
    }
    slot = packed;
    return true;
}

EngineMessage& unpackEventMessage (const EventMessage& stored, EngineMessage& out) noexcept
{
    out = stored.message;
    std::size_t offset = 0;
    const std::size_t count = std::min<std::size_t> (out.count, messageArgCapacity);
    for (std::size_t i = 0; i < count; ++i)
    {
        MessageArg& a = out.arguments[i];
        if (a.kind != ArgKind::text)
            continue;
        // A stored message always fits its area; a damaged copy is cut at its end, never read past.
        const auto length = static_cast<std::size_t> (
            std::min<std::uint64_t> (stored.textLengths[i], eventTextCapacity - offset));
        a.text = std::string_view (stored.texts.data() + offset, length);
        offset += length;
    }
    return out;
}
} // namespace vantrel::session
