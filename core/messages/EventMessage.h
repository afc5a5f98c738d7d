#pragma once

#include "core/messages/EngineMessage.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrel::session
{
/** Bytes of text argument a stored message can carry. */
inline constexpr std::size_t eventTextCapacity = 256;

/** An `EngineMessage` made copyable as plain bytes: the texts of its text arguments are packed
    into the record's own area and the message's text views are cleared. Session events carry
    messages in this form, and a master job keeps the messages it received in it. */
struct EventMessage
{
    EngineMessage message = emptyMessage();
    std::array<char, eventTextCapacity> texts {};
    std::array<std::uint64_t, messageArgCapacity> textLengths {};

    /** The empty message: id 1, no arguments. */
    static EngineMessage emptyMessage() noexcept;
};

/** A message as a master job keeps it: the stored form of a session event. */
using StoredMessage = EventMessage;

/** Stores `message` in `slot`. False, leaving the slot as it was, when the message has more than
    six arguments or more than 256 bytes of text. */
bool packEventMessage (EventMessage& slot, const EngineMessage& message) noexcept;

/** Rebuilds the message `packEventMessage` stored into `out` and returns `out`: the message as it
    was given, its text arguments pointing into the stored texts. They are borrowed, valid while
    `stored` lives unchanged; readers call this before they render a message. */
EngineMessage& unpackEventMessage (const EventMessage& stored, EngineMessage& out) noexcept;
} // namespace vantrel::session
