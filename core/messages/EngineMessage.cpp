/*
 * Builds the typed records that stand for the core's messages and decides whether such a record
 * fits its catalogue row. An argument builder fills the fields of one kind, and a message builder
 * puts arguments into slots in call order. Checking comes later, when matchesRow or argument
 * compares slots with the row's descriptors. Separately, exactDecimals searches for the shortest
 * decimal form of a double, which exactNumberArg turns into a digit count.
 */
#include "core/messages/EngineMessage.h"

#include "core/messages/MessageRow.h"
#include "core/messages/TermRow.h"

#include <cmath>
#include <initializer_list>

namespace vantrel::session
{
namespace
{
// The largest value of each number field that the catalogue knows how to write.
constexpr std::uint8_t largestDecimals = 9;
// This limit and the next two name the last enumerator of their enum, and matches refuses anything
// above them, so a value appended to an enum must move its limit too.
constexpr std::uint8_t largestUnit = static_cast<std::uint8_t> (MessageUnit::bpm);
constexpr std::uint8_t largestSignStyle = static_cast<std::uint8_t> (SignStyle::explicitSign);
constexpr std::uint8_t largestBound = static_cast<std::uint8_t> (NumberBound::atMost);

// Beyond 2^53 a double no longer holds every integer, so a scaled value there is no mantissa.
constexpr double largestExactInteger = 9007199254740992.0;

// Indexed by the count of decimals, so the table must reach maxExactDecimals.
constexpr double powersOfTen[] = { 1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9 };

constexpr int maxExactDecimals = 9;

// The list's length is not checked against the array: the callers below pass at most five
// arguments for six slots.
EngineMessage messageWith (std::uint16_t id, std::initializer_list<MessageArg> args) noexcept
{
    EngineMessage m;
    m.id = id;
    for (const MessageArg& a : args)
        m.arguments[m.count++] = a;
    return m;
}
} // namespace

EngineMessage makeMessage (std::uint16_t id) noexcept
{
    return messageWith (id, {});
}

EngineMessage makeMessage1 (std::uint16_t id, const MessageArg& a0) noexcept
{
    return messageWith (id, { a0 });
}

EngineMessage makeMessage2 (std::uint16_t id, const MessageArg& a0, const MessageArg& a1) noexcept
{
    return messageWith (id, { a0, a1 });
}

EngineMessage makeMessage3 (std::uint16_t id, const MessageArg& a0, const MessageArg& a1,
                            const MessageArg& a2) noexcept
{
    return messageWith (id, { a0, a1, a2 });
}

EngineMessage makeMessage4 (std::uint16_t id, const MessageArg& a0, const MessageArg& a1,
                            const MessageArg& a2, const MessageArg& a3) noexcept
{
    return messageWith (id, { a0, a1, a2, a3 });
}

EngineMessage makeMessage5 (std::uint16_t id, const MessageArg& a0, const MessageArg& a1,
                            const MessageArg& a2, const MessageArg& a3, const MessageArg& a4) noexcept
{
    return messageWith (id, { a0, a1, a2, a3, a4 });
}

MessageArg numberArg (double value, MessageUnit unit, std::uint8_t decimals, SignStyle signStyle,
                      NumberBound bound) noexcept
{
    MessageArg a;
    a.kind = ArgKind::number;
    a.unit = unit;
    a.decimals = decimals;
    a.signStyle = signStyle;
    a.bound = bound;
    a.number = value;
    return a;
}

MessageArg integerArg (std::int64_t value) noexcept
{
    MessageArg a;
    a.kind = ArgKind::integer;
    a.integer = value;
    return a;
}

MessageArg termArg (std::uint16_t termId) noexcept
{
    MessageArg a;
    a.kind = ArgKind::term;
    a.termId = termId;
    return a;
}

MessageArg noteArg (std::uint64_t midiKey) noexcept
{
    MessageArg a;
    a.kind = ArgKind::note;
    // Kept as its bit pattern; the renderer reads the field back unsigned.
    a.integer = static_cast<std::int64_t> (midiKey);
    return a;
}

MessageArg exactNumberArg (MessageUnit unit, double value) noexcept
{
    const ExactDecimal exact = exactDecimals (value);
    std::uint8_t decimals = maxExactDecimals;
    if (exact.ok)
    {
        decimals = exact.decimals;
        // A whole number comes back from exactDecimals with one decimal: 3.0 gives mantissa 30 and
        // decimals 1, cut here to 0. The test on decimals ends the loop for 100.0 (mantissa 1000),
        // whose other zeros belong to the integer part.
        for (std::int64_t m = exact.mantissa; decimals > 0 && m % 10 == 0; m /= 10)
            --decimals;
    }
    return numberArg (value, unit, decimals);
}

// Tries 1 to 9 decimals in turn, rounds the scaled magnitude to an integer and accepts the first
// that divides back to the same double. 0.25 scales to 2.5, rounds to 3 and gives 0.3, which
// fails; two decimals give 25 and then 0.25, so the result is mantissa 25, decimals 2.
ExactDecimal exactDecimals (double value) noexcept
{
    const bool negative = std::signbit (value);
    for (int d = 1; d <= maxExactDecimals; ++d)
    {
        const double p = powersOfTen[d];
        const double scaled = std::fabs (p * value);
        // Infinities fail the size test; NaN needs its own, since it compares false.
        if (std::isnan (scaled) || scaled > largestExactInteger)
            continue;

        double g = std::trunc (scaled);
        if (scaled - g >= 0.5)
            g += 1.0;
        if (g > largestExactInteger)
            continue;

        const auto magnitude = static_cast<std::int64_t> (g);
        const std::int64_t mantissa = negative ? -magnitude : magnitude;
        // An integer zero has no sign, so -0.0 needs this flag. A tiny negative value that rounds
        // to 0 sets it too, but fails the comparison below.
        const bool negativeZero = magnitude == 0 && negative;
        const double candidate = negativeZero ? -0.0 : static_cast<double> (mantissa) / p;
        if (candidate == value)
            return { true, mantissa, static_cast<std::uint8_t> (d), negativeZero };
    }
    return {};
}

bool MessageArg::matches (const ArgDescriptor& descriptor) const noexcept
{
    if (kind != descriptor.kind)
        return false;
    switch (kind)
    {
        case ArgKind::number:
            return decimals <= largestDecimals && static_cast<std::uint8_t> (unit) <= largestUnit
                   && static_cast<std::uint8_t> (signStyle) <= largestSignStyle
                   && static_cast<std::uint8_t> (bound) <= largestBound;
        case ArgKind::term:
        {
            const TermRow* t = findTerm (termId);
            return t != nullptr && t->group == descriptor.group;
        }
        case ArgKind::integer:
        case ArgKind::note:
        case ArgKind::text:
            return true;
        // Two none kinds compare equal above, yet an unused slot fills no descriptor.
        case ArgKind::none:
        default:
            return false;
    }
}

bool EngineMessage::matchesRow (const MessageRow& row) const noexcept
{
    if (count != row.count || count > messageArgCapacity)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (! arguments[i].matches (row.descriptors[i]))
            return false;
    return true;
}

// Judges one slot only, so it can return an argument of a message that matchesRow refuses for its
// count or for another slot.
const MessageArg* EngineMessage::argument (const MessageRow& row, int slot) const noexcept
{
    if (slot < 0 || slot >= row.count || slot >= count || slot >= messageArgCapacity)
        return nullptr;
    const auto i = static_cast<std::size_t> (slot);
    return arguments[i].matches (row.descriptors[i]) ? &arguments[i] : nullptr;
}
} // namespace vantrel::session
