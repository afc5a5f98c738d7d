#pragma once

#include "core/messages/DecimalDigits.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MessageRow.h"
#include "core/messages/TermRow.h"
#include "core/tuning/FrozenDoc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::session
{
/** The sink of one rendering. Without a buffer it only counts; with one it writes there, never
    past its capacity. Either way every write advances `length`, so a counting pass sizes the
    buffer of the writing pass exactly. */
struct MessageWriter
{
    /** Where the bytes go; null while counting. */
    char* buffer = nullptr;
    /** Bytes the buffer holds. */
    std::size_t capacity = 0;
    /** Bytes written or counted so far. */
    std::size_t length = 0;

    /** Appends a message's text in a language (the catalogue's index): "#" and the id for an id
        with no row; nothing for arguments that do not fit the row; the row's key for a language
        above 11 or when no text is found; else the text with its placeholders filled. */
    void write (const EngineMessage& message, std::uint8_t language) noexcept;

    /** Appends a number argument: the bound prefix, the sign, the unit pattern around the grouped
        digits; the language's "absent" text alone for a value that cannot be shown. */
    void writeNumber (const MessageArg& argument, std::uint8_t language) noexcept;

    /** Appends a whole number with the language's minus and grouping; never a plus or a unit. */
    void writeInteger (std::int64_t value, std::uint8_t language) noexcept;

    /** Appends a MIDI key as note name and octave (60 is C4 in English, 0 is C−1); keys of 128
        and above write the "absent" text. */
    void writeNote (std::uint64_t key, std::uint8_t language) noexcept;

    /** Appends a term's word in the language (a band's name for an aliased term), or group "."
        key in a language the catalogue does not list. */
    void writeTerm (const TermRow& term, std::uint8_t language) noexcept;

    /** Appends the integer digits, grouped in threes from the right with the table's "group"
        once they reach its "minimumGrouping" + 3 digits, then the decimal symbol and the fraction
        digits when there are any. `numbers` is one language's table of the numbers document. */
    void writeGroupedDigits (const DecimalDigits& digits, NodeRef numbers, std::string_view decimalSymbol) noexcept;

    /** Appends bytes as they are. */
    void append (std::string_view bytes) noexcept;
};

/** A message as UTF-8 text in a language (the catalogue's index, 0 "en" .. 11 "tr"). Never fails:
    an unknown id, unfit arguments or a missing text each give their fallback (see
    `MessageWriter::write`). Allocates only the returned string, sized by a counting pass. */
std::string renderMessage (const EngineMessage& message, std::uint8_t language);

/** The text of a message in a language, as bytes inside the catalogue: the plain text, or the
    form that the plural or select argument picks. Empty when the language is not listed or the
    selecting argument is missing or unfit. */
std::string_view lookupMessageText (const EngineMessage& message, const MessageRow& row, std::uint8_t language) noexcept;
} // namespace vantrel::session
