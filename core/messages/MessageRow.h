#pragma once

#include "core/messages/EngineMessage.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel::session
{
/** One argument a catalogue row expects: the name its texts use, its kind and, for a term, the
    term group the term must come from. */
struct ArgDescriptor
{
    /** The placeholder name in the texts ("{name}"), and the plural or select selector's name. */
    std::string_view name;
    ArgKind kind = ArgKind::none;
    /** Term arguments only: the group of the terms that fit; empty for the other kinds. */
    std::string_view group;
};

/** One message of the catalogue: its id, its key (also the text shown when no text is found)
    and the arguments it takes in slot order. Constant data; the table is sorted by id. */
struct MessageRow
{
    std::uint16_t id = 0;
    /** The key of the message's entry in the messages document, e.g. "masterDamage". */
    std::string_view key;
    /** The arguments in slot order; those at and beyond `count` are empty. */
    std::array<ArgDescriptor, messageArgCapacity> descriptors {};
    /** Descriptors in use, 0..6. */
    std::uint8_t count = 0;

    /** The index of the first descriptor in use whose name is exactly `name`, or -1. */
    int argumentIndex (std::string_view name) const noexcept;
};

/** Every message row, sorted by id ascending: the one place each id gets its key and arguments. */
std::span<const MessageRow> messageRows() noexcept;

/** The row of a message id (a binary search over the sorted table), or null when no row has it. */
const MessageRow* findMessageRow (std::uint16_t id) noexcept;
} // namespace vantrel::session
