#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace vantrel::session
{
struct ArgDescriptor;
struct MessageRow;

/** What a message argument holds, and so how the catalogue writes it. */
enum class ArgKind : std::uint8_t
{
    none = 0,    ///< an unused slot
    number = 1,  ///< a real value with the language's digits, sign, grouping and unit
    integer = 2, ///< a whole number with the language's minus and grouping
    term = 3,    ///< a catalogue term (a field, device or reason name) in the language
    note = 4,    ///< a MIDI key written as note name and octave
    text = 5     ///< bytes copied verbatim; only for producers whose event storage copies them
};

/** The unit written after a number argument; each value names a key of the catalogue's units. */
enum class MessageUnit : std::uint8_t
{
    none = 0, ///< a plain number
    percent = 1,
    db = 2,
    dbtp = 3,
    dbfs = 4,
    lufs = 5,
    lu = 6,
    hz = 7,
    khz = 8,
    ms = 9,
    s = 10,
    bpm = 11
};

/** Whether a positive number argument carries a plus sign. */
enum class SignStyle : std::uint8_t
{
    plain = 0,       ///< a minus for negative values only
    explicitSign = 1 ///< also the language's plus for a positive value whose shown digits are not all zero
};

/** A prefix that marks a number argument as a limit rather than a reading. */
enum class NumberBound : std::uint8_t
{
    none = 0,
    atLeast = 1, ///< the language's "atLeast" prefix
    atMost = 2   ///< the language's "atMost" prefix
};

/** One typed argument of an engine message. Every field is always present; only those of the
    argument's kind are read. A zeroed record is an unused slot. */
struct MessageArg
{
    ArgKind kind = ArgKind::none;
    /** Number only: the unit written after the value. */
    MessageUnit unit = MessageUnit::none;
    /** Number only: digits shown after the decimal symbol, 0..9. */
    std::uint8_t decimals = 0;
    /** Number only: whether a positive value shows a plus sign. */
    SignStyle signStyle = SignStyle::plain;
    /** Number only: an at-least or at-most prefix. */
    NumberBound bound = NumberBound::none;
    /** Term only: the id of a catalogue term row. */
    std::uint16_t termId = 0;
    /** Number only: the value. */
    double number = 0.0;
    /** Integer: the signed value. Note: the MIDI key, read unsigned. */
    std::int64_t integer = 0;
    /** Text only: UTF-8 bytes written verbatim. Borrowed: the record does not own them. */
    std::string_view text;

    /** True when the argument can fill the descriptor's slot: the same kind (1..5); for a number,
        decimals up to 9, a known unit, sign style and bound; for a term, a known term of the
        descriptor's group. Integers, notes and texts fit by kind alone. */
    bool matches (const ArgDescriptor& descriptor) const noexcept;
};

/** The most arguments a message carries. */
inline constexpr int messageArgCapacity = 6;

/** A note, finding, rejection, label or result of the core: a message id and up to six typed
    arguments. The core never builds text; the message catalogue words these records. Fixed
    size and no heap, so events and results copy them by value. */
struct EngineMessage
{
    /** The catalogue row that gives the message key, its argument kinds and its texts. */
    std::uint16_t id = 0;
    /** The argument slots; those at and beyond `count` are all zero. */
    std::array<MessageArg, messageArgCapacity> arguments {};
    /** Arguments in use, 0..6. */
    std::uint8_t count = 0;

    /** True when the message has exactly the row's count of arguments and each fits its
        descriptor; a message that does not fit its row renders as the empty string. */
    bool matchesRow (const MessageRow& row) const noexcept;

    /** The argument in `slot` when the slot is in use in both the message and the row and the
        argument fits its descriptor; else null. Points into this message. */
    const MessageArg* argument (const MessageRow& row, int slot) const noexcept;
};

static_assert (std::is_trivially_copyable_v<EngineMessage>, "events copy messages as plain bytes");

/** The smallest decimal form of a value that reads back as the same double. */
struct ExactDecimal
{
    /** False when no count of 1..9 decimals gives the value back; the other fields are then 0. */
    bool ok = false;
    /** The value times 10^decimals, signed. */
    std::int64_t mantissa = 0;
    /** Digits after the decimal point, 1..9 when ok. */
    std::uint8_t decimals = 0;
    /** The value was -0.0 (a zero mantissa from a value with its sign bit set). */
    bool negativeZero = false;
};

// The builders never validate: the catalogue checks counts, kinds and ranges when it renders.

/** A message with no arguments. */
EngineMessage makeMessage (std::uint16_t id) noexcept;

/** A message with one argument in slot 0. */
EngineMessage makeMessage1 (std::uint16_t id, const MessageArg& a0) noexcept;

/** A message with two arguments in slots 0 and 1. */
EngineMessage makeMessage2 (std::uint16_t id, const MessageArg& a0, const MessageArg& a1) noexcept;

/** A message with three arguments in slot order. */
EngineMessage makeMessage3 (std::uint16_t id, const MessageArg& a0, const MessageArg& a1,
                            const MessageArg& a2) noexcept;

/** A message with four arguments in slot order. */
EngineMessage makeMessage4 (std::uint16_t id, const MessageArg& a0, const MessageArg& a1,
                            const MessageArg& a2, const MessageArg& a3) noexcept;

/** A message with five arguments in slot order. */
EngineMessage makeMessage5 (std::uint16_t id, const MessageArg& a0, const MessageArg& a1,
                            const MessageArg& a2, const MessageArg& a3, const MessageArg& a4) noexcept;

/** A number argument shown with `decimals` digits after the decimal symbol. */
MessageArg numberArg (double value, MessageUnit unit, std::uint8_t decimals,
                      SignStyle signStyle = SignStyle::plain,
                      NumberBound bound = NumberBound::none) noexcept;

/** A whole-number argument. */
MessageArg integerArg (std::int64_t value) noexcept;

/** An argument naming a catalogue term. */
MessageArg termArg (std::uint16_t termId) noexcept;

/** A MIDI key, written as note name and octave; keys of 128 and above show as absent. */
MessageArg noteArg (std::uint64_t midiKey) noexcept;

/** A number argument with just the decimals the value needs to be shown exactly (3.0 as 3,
    0.25 as 0.25), or nine when no count up to nine gives it back. Plain sign, no bound. */
MessageArg exactNumberArg (MessageUnit unit, double value) noexcept;

/** The smallest count of 1..9 decimals at which `value` is exactly a decimal number. Not ok for
    NaN, infinities, magnitudes beyond 2^53 / 10 and values that need more than nine decimals. */
ExactDecimal exactDecimals (double value) noexcept;
} // namespace vantrel::session
