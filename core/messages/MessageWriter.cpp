/*
 * Turns an engine message into text in one of the catalogue's languages. renderMessage runs
 * MessageWriter::write twice on the same message, first without a buffer to count bytes and then
 * into a string of that size, so both passes must take the same branches. write finds the
 * message's row, lets lookupMessageText choose the plain, plural or select text, and hands each
 * placeholder's argument to the writer for its kind. Every writer ends in append, which alone
 * touches the buffer and the length.
 */
#include "core/messages/MessageWriter.h"

#include "core/messages/MessageCatalogue.h"
#include "core/messages/PlaceholderToken.h"
#include "core/messages/PluralCategory.h"
#include "core/tuning/TuningTrap.h"

#include <cstring>

namespace vantrel::session
{
namespace
{
// Compared with NodeRef::kind() and passed to requiredEntry, so these must equal the kind codes
// the frozen documents use.
constexpr std::uint8_t kindString = 0;
constexpr std::uint8_t kindInteger = 1;
constexpr std::uint8_t kindArray = 4;
constexpr std::uint8_t kindTable = 5;

constexpr std::string_view numberMarker = "{n}";
// Unit keys follow the language codes in catalogueCodes: a unit of value u is read at unitKeys +
// u, so the order of MessageUnit and of those codes must agree.
constexpr std::size_t unitKeys = catalogueLanguageCount;
constexpr int notesPerOctave = 12;
constexpr std::uint64_t firstKeyPastMidi = 128;

// The writers of single arguments may be called with any language index; outside the catalogue's
// languages they use the English number symbols, so a number still reads as a number.
std::string_view numbersCode (std::uint8_t language) noexcept
{
    return catalogueCodes[language < catalogueLanguageCount ? language : 0];
}

NodeRef numbersOf (std::uint8_t language) noexcept
{
    const NodeRef numbers = detail::requiredEntry (numbersDocument(), "numbers", kindTable);
    return detail::requiredEntry (numbers, numbersCode (language), kindTable);
}

std::string_view unitPattern (MessageUnit unit, std::uint8_t language) noexcept
{
    // The bare marker makes writeNumber's split give an empty prefix and suffix, so a number
    // without a unit takes the same path as the others.
    if (unit == MessageUnit::none)
        return numberMarker;
    const NodeRef units = detail::requiredEntry (numbersDocument(), "units", kindTable);
    // The index is not checked here. writeNumber calls isShowable first, and that bounds the unit.
    const NodeRef patterns = detail::requiredEntry (units, catalogueCodes[unitKeys + static_cast<std::size_t> (unit)], kindTable);
    return detail::requiredText (patterns, numbersCode (language));
}

// The number fields that the numbers document has words for; anything else shows as absent.
bool isShowable (const MessageArg& a) noexcept
{
    // Each test is against an enumerator as upper limit, so a value added after one of these shows
    // as absent until the limit is moved.
    return a.unit <= MessageUnit::bpm && a.signStyle <= SignStyle::explicitSign && a.bound <= NumberBound::atMost;
}
} // namespace

void MessageWriter::append (std::string_view bytes) noexcept
{
    // length <= capacity has to be tested first, or capacity - length would wrap round. A piece
    // that does not fit is dropped whole: with capacity 10 and length 8, three bytes are not
    // copied, length becomes 11, and later pieces are not copied either.
    if (buffer != nullptr && ! bytes.empty() && length <= capacity && bytes.size() <= capacity - length)
        std::memcpy (buffer + length, bytes.data(), bytes.size());
    // Advances even when nothing was copied; the counting pass depends on it.
    length += bytes.size();
}

void MessageWriter::write (const EngineMessage& message, std::uint8_t language) noexcept
{
    const MessageRow* row = findMessageRow (message.id);
    if (row == nullptr)
    {
        DecimalDigits id;
        integerDigits (message.id, id);
        append ("#");
        append (id.integer());
        return;
    }
    // Leaves before any argument is read, so the code below can rely on the arguments fitting the
    // row.
    if (! message.matchesRow (*row))
        return;

    const std::string_view text = language < catalogueLanguageCount ? lookupMessageText (message, *row, language)
                                                                     : std::string_view {};
    if (text.empty())
    {
        append (row->key);
        return;
    }

    // The loop has no step of its own: position moves by the length of each token, so it ends only
    // if every token covers at least one byte.
    for (std::size_t position = 0; position < text.size();)
    {
        const PlaceholderToken token = nextPlaceholderToken (text, position);
        position += token.length();
        if (token.kind != PlaceholderToken::Kind::placeholder)
        {
            append (token.bytes);
            continue;
        }

        const int slot = row->argumentIndex (token.bytes);
        if (slot < 0)
        {
            // An unknown name is written back as the whole source token, because token.bytes holds
            // just the name that was looked up.
            append (text.substr (token.start, token.length()));
            continue;
        }
        const MessageArg* argument = message.argument (*row, slot);
        if (argument == nullptr)
            continue;
        switch (argument->kind)
        {
            case ArgKind::number: writeNumber (*argument, language); break;
            case ArgKind::integer: writeInteger (argument->integer, language); break;
            // The cast turns a negative key into a huge one (-1 becomes 2^64 - 1), so writeNote's
            // single upper limit catches both ends.
            case ArgKind::note: writeNote (static_cast<std::uint64_t> (argument->integer), language); break;
            case ArgKind::text: append (argument->text); break;
            case ArgKind::term:
                if (const TermRow* term = findTerm (argument->termId))
                    writeTerm (*term, language);
                break;
            case ArgKind::none:
            default: break;
        }
    }
}

void MessageWriter::writeNumber (const MessageArg& argument, std::uint8_t language) noexcept
{
    const NodeRef numbers = numbersOf (language);
    DecimalDigits digits;
    // Decided before anything is appended, so the absent text stands without a bound, sign or
    // unit. isShowable also guards the unit index used in unitPattern.
    if (! isShowable (argument) || ! decimalDigits (argument.number, argument.decimals, digits))
    {
        append (detail::requiredText (numbers, "absent"));
        return;
    }

    if (argument.bound == NumberBound::atLeast)
        append (detail::requiredText (numbers, "atLeast"));
    else if (argument.bound == NumberBound::atMost)
        append (detail::requiredText (numbers, "atMost"));

    // The sign follows the shown digits: -0.04 at one place is 0.0, with neither sign.
    if (digits.negative)
        append (detail::requiredText (numbers, "minus"));
    else if (argument.signStyle == SignStyle::explicitSign && signOf (argument.number) > 0 && ! digits.isZero())
        append (detail::requiredText (numbers, "plus"));

    // The bound and sign are already out, so they precede any prefix of the pattern. A pattern
    // such as "{n} dB" would split into an empty prefix and " dB".
    const std::string_view pattern = unitPattern (argument.unit, language);
    const std::size_t marker = pattern.find (numberMarker);
    // Without this stop, marker + 3 would wrap from npos to 2 and the suffix would start at the
    // wrong place.
    if (marker == std::string_view::npos)
        tuningTrap();
    append (pattern.substr (0, marker));
    // Relies on the order of MessageUnit: units up to percent take the "decimal" symbol, later
    // ones "unitDecimal".
    const bool plainDecimal = argument.unit <= MessageUnit::percent;
    writeGroupedDigits (digits, numbers, detail::requiredText (numbers, plainDecimal ? "decimal" : "unitDecimal"));
    append (pattern.substr (marker + numberMarker.size()));
}

void MessageWriter::writeInteger (std::int64_t value, std::uint8_t language) noexcept
{
    const NodeRef numbers = numbersOf (language);
    DecimalDigits digits;
    integerDigits (value, digits);
    if (digits.negative)
        append (detail::requiredText (numbers, "minus"));
    writeGroupedDigits (digits, numbers, {});
}

void MessageWriter::writeNote (std::uint64_t key, std::uint8_t language) noexcept
{
    const NodeRef numbers = numbersOf (language);
    if (key >= firstKeyPastMidi)
    {
        append (detail::requiredText (numbers, "absent"));
        return;
    }

    // Key 61 picks element 61 % 12 = 1, and its octave below is 61 / 12 - 1 = 4.
    const NodeRef name = detail::requiredEntry (numbers, "notes", kindArray).element (static_cast<std::uint32_t> (key % notesPerOctave));
    if (name.kind() != kindString)
        tuningTrap();
    append (name.text());

    // MIDI key 0 is C−1: the octaves run from −1 to 9, one digit each.
    const int octave = static_cast<int> (key / notesPerOctave) - 1;
    if (octave < 0)
        append (detail::requiredText (numbers, "minus"));
    // The minus is already written, so only the magnitude goes here. The key limit above keeps it
    // to one digit: 127 gives 9, while 132 would give 10 and a character past '9'.
    const char digit = static_cast<char> ('0' + (octave < 0 ? -octave : octave));
    append ({ &digit, 1 });
}

void MessageWriter::writeTerm (const TermRow& term, std::uint8_t language) noexcept
{
    if (! catalogueHasLanguage (language))
    {
        append (term.group);
        append (".");
        append (term.key);
        return;
    }

    const std::string_view code = catalogueCodes[language];
    // An aliased term takes its word from the band document of this language, where the entry has
    // a "name". Other terms sit in the messages document, where the language code is the last key.
    if (! term.alias.empty())
    {
        const NodeRef band = detail::requiredEntry (bandWordsDocument (code), term.alias, kindTable);
        append (detail::requiredText (band, "name"));
        return;
    }
    const NodeRef terms = detail::requiredEntry (messagesDocument(), "terms", kindTable);
    const NodeRef group = detail::requiredEntry (terms, term.group, kindTable);
    append (detail::requiredText (detail::requiredEntry (group, term.key, kindTable), code));
}

void MessageWriter::writeGroupedDigits (const DecimalDigits& digits, NodeRef numbers, std::string_view decimalSymbol) noexcept
{
    const std::int64_t minimumGrouping = detail::requiredEntry (numbers, "minimumGrouping", kindInteger).node().value;
    const std::string_view integer = digits.integer();
    const auto n = static_cast<std::int64_t> (integer.size());
    // With a minimumGrouping of 2, four digits stay together (4 < 5) and five are grouped; with 1,
    // grouping starts at four.
    if (n < minimumGrouping + 3)
        append (integer);
    else
    {
        const std::string_view group = detail::requiredText (numbers, "group");
        // The first group takes the digits left over from threes: 1234567 starts with "1", then
        // "234" and "567". A remainder of 0 means a full group of 3, otherwise the number would
        // begin with a separator.
        const std::size_t first = integer.size() % 3 == 0 ? 3 : integer.size() % 3;
        append (integer.substr (0, first));
        for (std::size_t i = first; i < integer.size(); i += 3)
        {
            append (group);
            append (integer.substr (i, 3));
        }
    }
    if (digits.fractionCount > 0)
    {
        append (decimalSymbol);
        append (digits.fraction());
    }
}

std::string renderMessage (const EngineMessage& message, std::uint8_t language)
{
    MessageWriter counting;
    counting.write (message, language);

    std::string text (counting.length, '\0');
    // The capacity is exactly the counted length and the string is not resized afterwards, so a
    // second pass of another length would leave zero bytes or lose text.
    MessageWriter writing { text.data(), text.size(), 0 };
    writing.write (message, language);
    return text;
}

// A string under the language code is the finished text. A table there holds several forms, and
// the entry's "plural" or "select" names the argument that picks one.
std::string_view lookupMessageText (const EngineMessage& message, const MessageRow& row, std::uint8_t language) noexcept
{
    if (! catalogueHasLanguage (language))
        return {};

    const NodeRef messages = detail::requiredEntry (messagesDocument(), "messages", kindTable);
    const NodeRef entry = detail::requiredEntry (messages, row.key, kindTable);
    const NodeRef text = entry.child (catalogueCodes[language]);
    if (text.kind() == kindString)
        return text.text();
    if (text.kind() != kindTable)
        tuningTrap();

    if (const NodeRef plural = entry.child ("plural"); plural.kind() == kindString)
    {
        const MessageArg* count = message.argument (row, row.argumentIndex (plural.text()));
        // An empty result is not an error: write then shows the row's key.
        if (count == nullptr)
            return {};
        const auto category = static_cast<std::size_t> (pluralCategoryOf (*count, language));
        return detail::requiredText (text, pluralCategoryNames[category]);
    }
    if (const NodeRef select = entry.child ("select"); select.kind() == kindString)
    {
        const MessageArg* chosen = message.argument (row, row.argumentIndex (select.text()));
        // Only a term argument can select, since the form is looked up by the key of its term.
        const TermRow* term = chosen != nullptr && chosen->kind == ArgKind::term ? findTerm (chosen->termId) : nullptr;
        if (term == nullptr)
            return {};
        return detail::requiredText (text, term->key);
    }
    return {};
}
} // namespace vantrel::session
