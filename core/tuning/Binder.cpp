/*
 * Turns one parsed table of a tuning document into typed values and gathers the problems met on
 * the way. A simple reader looks its key up in the tree, marks the entry as taken, checks the
 * value through a free function such as numberOf or intOf, and writes the caller's output once the
 * checks have passed. Nested tables go through a sub-binder that keeps its own taken marks but
 * appends to the same problem list. Entries still unmarked when finish runs become UnknownKey, so
 * it has to come after the readers; readSection calls it for a sub-table, while whoever makes a
 * binder directly calls it themselves. toProblem then turns a recorded problem into its public
 * form.
 */
#include "core/tuning/Binder.h"

#include "core/tuning/TomlEscape.h"

#include <algorithm>
#include <limits>

namespace vantrel::session::config
{
namespace
{
// The largest integer whose tenfold still converts to a double exactly (2^53 / 10).
constexpr std::int64_t integerLimit = 900719925474099;

bool isBareKey (std::string_view key) noexcept
{
    // all_of is true for an empty range, so without this test an empty key would pass as bare and
    // vanish from the path instead of being quoted.
    if (key.empty())
        return false;
    return std::all_of (key.begin(), key.end(), [] (char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The path is taken by value and extended in place: "eq.hard" with index 1 gives "eq.hard[1]".
std::string elementPath (std::string path, std::size_t index)
{
    path += '[';
    appendDecimalDigits (path, index);
    path += ']';
    return path;
}

// The checks readInt makes on one value; stores only when there is no problem.
std::optional<BinderProblemKind> intOf (const Value& value, const IntBounds& bounds, std::int32_t& out) noexcept
{
    if (value.kind != ValueKind::Integer)
        return BinderProblemKind::WrongType;
    // The range is tested on the wide integer before the cast; narrowing first could wrap a large
    // value into one that passes the bounds.
    if (value.integer < std::numeric_limits<std::int32_t>::min() || value.integer > std::numeric_limits<std::int32_t>::max())
        return BinderProblemKind::OutOfRange;
    const auto v = static_cast<std::int32_t> (value.integer);
    if ((bounds.hasMin && v < bounds.min) || (bounds.hasMax && v > bounds.max))
        return BinderProblemKind::OutOfRange;
    // This is the one write to out, reached after both checks, so a refused value leaves the
    // caller's default in place.
    out = v;
    return std::nullopt;
}

// The whole-number value of an exact decimal, as a decimal with the same meaning.
std::optional<BinderProblemKind> exactDecimalOf (const Value& value, Decimal& out) noexcept
{
    if (value.kind == ValueKind::Integer)
    {
        // The limit also keeps the multiplication below from overflowing: 900719925474099 * 10 is
        // 9007199254740990, just under 2^53.
        if (value.integer < -integerLimit || value.integer > integerLimit)
            return BinderProblemKind::OutOfRange;
        out = Decimal { value.integer * 10, 1, false };
        return std::nullopt;
    }
    if (value.kind == ValueKind::Decimal)
    {
        // An inexact decimal has the right type but can't be held faithfully, so it counts as
        // OutOfRange and not as WrongType.
        if (! value.decimal.isExact())
            return BinderProblemKind::OutOfRange;
        out = value.decimal;
        return std::nullopt;
    }
    return BinderProblemKind::WrongType;
}

NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
} // namespace

Binder::Binder (const Tree& table, std::vector<BinderProblem>& problems, std::string prefix)
    : tree (table), problemList (problems), tablePath (std::move (prefix)), taken (table.entries.size(), false)
{
}

const Value* Binder::markAndGet (std::string_view key)
{
    // find gives a one-based entry number, with 0 for an absent key: number 3 means entries[2],
    // and its mark is taken[2].
    const std::size_t number = tree.find (key);
    if (number == 0 || number > tree.entries.size())
        return nullptr;
    // The marks were sized when the binder was made; growing them keeps the write below within
    // bounds if the tree has gained entries since.
    if (taken.size() < tree.entries.size())
        taken.resize (tree.entries.size(), false);
    // The mark is set before the value is checked, so a key with a bad value is reported for that
    // fault alone and not again as UnknownKey.
    taken[number - 1] = true;
    return &tree.entries[number - 1].value;
}

// Looks a value up without marking it, for reports that need a position but must not count as
// reading the key.
const Value* Binder::valueOf (std::string_view key) const noexcept
{
    const std::size_t number = tree.find (key);
    return number == 0 || number > tree.entries.size() ? nullptr : &tree.entries[number - 1].value;
}

const Value* Binder::take (std::string_view key, bool optional)
{
    // An absent key has no position of its own, so the Missing report points at the table.
    const Value* value = markAndGet (key);
    if (value == nullptr && ! optional)
        report (BinderProblemKind::Missing, pathOf (key), tree.position);
    return value;
}

const Value* Binder::takeOfKind (std::string_view key, bool optional, ValueKind kind)
{
    const Value* value = take (key, optional);
    if (value != nullptr && value->kind != kind)
    {
        // Null now stands for both an absent key and a wrong kind. Callers need not tell them
        // apart, as whatever had to be reported already has been.
        report (BinderProblemKind::WrongType, pathOf (key), value->position);
        return nullptr;
    }
    return value;
}

void Binder::report (BinderProblemKind kind, std::string problemPath, Position position, std::int32_t reason)
{
    problemList.push_back ({ kind, std::move (problemPath), position, reason });
}

std::string Binder::pathOf (std::string_view key) const
{
    std::string p = tablePath;
    if (! p.empty())
        p += '.';
    // Quoting other keys keeps a dot inside a key distinct from the dots that join path parts.
    if (isBareKey (key))
        p.append (key);
    else
        appendTomlString (p, key);
    return p;
}

// Unlike pathOf, this never quotes, so a key containing dots reads like a nested path.
std::string Binder::rawPathOf (std::string_view key) const
{
    std::string p = tablePath;
    if (! p.empty())
        p += '.';
    p.append (key);
    return p;
}

void Binder::refuse (std::string_view key, RefusalReason reason)
{
    takeEntry (key, static_cast<std::int32_t> (reason));
}

void Binder::takeEntry (std::string_view key, std::int32_t reason)
{
    // Marking again is harmless, which lets readPair, readChoice and readBand refuse a key they
    // have already taken.
    const Value* value = markAndGet (key);
    report (BinderProblemKind::Refused, pathOf (key), value != nullptr ? value->position : tree.position, reason);
}

void Binder::outOfRange (std::string_view key)
{
    const Value* value = valueOf (key);
    report (BinderProblemKind::OutOfRange, rawPathOf (key), value != nullptr ? value->position : tree.position);
}

void Binder::refuseElement (std::string_view key, std::size_t index, RefusalReason reason)
{
    const Value* value = valueOf (key);
    Position position = tree.position;
    // An index past the end of the array, or a value that isn't an array, falls back to the
    // position of the value itself.
    if (value != nullptr)
        position = value->kind == ValueKind::Array && index < value->array.size() ? value->array[index].position : value->position;
    report (BinderProblemKind::Refused, elementPath (rawPathOf (key), index), position, static_cast<std::int32_t> (reason));
}

void Binder::finish()
{
    // Without this flag a second call would append the same UnknownKey problems again, for example
    // when a section's body calls finish before readSection does.
    if (finished)
        return;
    finished = true;
    // Problems come out in entry order and point at the key, not its value. An entry beyond the
    // marks counts as not taken.
    for (std::size_t i = 0; i < tree.entries.size(); ++i)
        if (i >= taken.size() || ! taken[i])
            report (BinderProblemKind::UnknownKey, pathOf (tree.entries[i].key), tree.entries[i].keyPosition);
}

bool Binder::readNumber (std::string_view key, double& out, const NumberBounds& bounds, bool optional)
{
    const Value* value = take (key, optional);
    // An absent optional key also ends here: false with no problem recorded, so false alone
    // doesn't mean the document is faulty.
    if (value == nullptr)
        return false;
    const NumberReading reading = numberOf (*value, bounds);
    if (reading.problem)
    {
        report (*reading.problem, pathOf (key), value->position);
        return false;
    }
    out = reading.value;
    return true;
}

bool Binder::readOptionalNumber (std::string_view key, double& out, const NumberBounds& bounds)
{
    return readNumber (key, out, bounds, true);
}

bool Binder::readInt (std::string_view key, std::int32_t& out, const IntBounds& bounds)
{
    const Value* value = take (key, false);
    if (value == nullptr)
        return false;
    if (const auto problem = intOf (*value, bounds, out))
    {
        report (*problem, pathOf (key), value->position);
        return false;
    }
    return true;
}

bool Binder::readBoolean (std::string_view key, bool& out, bool optional)
{
    const Value* value = takeOfKind (key, optional, ValueKind::Boolean);
    if (value == nullptr)
        return false;
    out = value->boolean;
    return true;
}

bool Binder::readBool (std::string_view key, bool& out)
{
    return readBoolean (key, out, false);
}

bool Binder::readOptionalBool (std::string_view key, bool& out)
{
    return readBoolean (key, out, true);
}

bool Binder::readString (std::string_view key, std::string& out, bool optional)
{
    const Value* value = takeOfKind (key, optional, ValueKind::String);
    if (value == nullptr)
        return false;
    out = value->text;
    return true;
}

bool Binder::readIntArray (std::string_view key, std::vector<std::int32_t>& out, const IntBounds& bounds, bool optional)
{
    const Value* value = takeOfKind (key, optional, ValueKind::Array);
    if (value == nullptr)
        return false;
    // Elements go into a local vector that replaces out once all have passed, so a fault at the
    // third element doesn't leave two new values behind. An empty array succeeds and empties out.
    std::vector<std::int32_t> values (value->array.size(), 0);
    for (std::size_t i = 0; i < value->array.size(); ++i)
        if (const auto problem = intOf (value->array[i], bounds, values[i]))
        {
            report (*problem, elementPath (pathOf (key), i), value->array[i].position);
            return false;
        }
    out = std::move (values);
    return true;
}

bool Binder::readNumberArray (std::string_view key, std::vector<double>& out, const NumberBounds& bounds, bool optional)
{
    const Value* value = takeOfKind (key, optional, ValueKind::Array);
    if (value == nullptr)
        return false;
    std::vector<double> values (value->array.size(), 0.0);
    for (std::size_t i = 0; i < value->array.size(); ++i)
    {
        const NumberReading reading = numberOf (value->array[i], bounds);
        if (reading.problem)
        {
            report (*reading.problem, elementPath (pathOf (key), i), value->array[i].position);
            return false;
        }
        values[i] = reading.value;
    }
    out = std::move (values);
    return true;
}

bool Binder::readPair (std::string_view key, std::array<double, 2>& out, const NumberBounds& bounds)
{
    std::vector<double> values;
    if (! readNumberArray (key, values, bounds, false))
        return false;
    // Bounds were checked element by element before this count, so a three-element array with an
    // out-of-range value is reported for that element and not as NotAPair.
    if (values.size() != 2)
    {
        refuse (key, RefusalReason::NotAPair);
        return false;
    }
    // The negated test refuses equal ends too: 2 and 2 is OutOfOrder.
    if (! (values[0] < values[1]))
    {
        refuse (key, RefusalReason::OutOfOrder);
        return false;
    }
    out = { values[0], values[1] };
    return true;
}

bool Binder::readChoice (std::string_view key, std::int32_t& out, std::span<const Choice> choices)
{
    std::string text;
    if (! readString (key, text, false))
        return false;
    // Names must match exactly, letter case included; if two choices share a name, the first one's
    // code is used.
    for (const Choice& choice : choices)
        if (choice.name == text)
        {
            out = choice.code;
            return true;
        }
    refuse (key, RefusalReason::NotOneOf);
    return false;
}

bool Binder::readBand (std::int32_t& out, std::vector<std::int32_t>& usedBands)
{
    std::int32_t band = 0;
    if (! readInt ("band", band, { 0, true, 23, true }))
        return false;
    out = band;
    // The caller passes the same list for all tables that share the bands. If two tables both say
    // 4, the first adds it and the second is refused at its own value.
    if (std::find (usedBands.begin(), usedBands.end(), band) != usedBands.end())
    {
        refuse ("band", RefusalReason::Duplicate);
        return false;
    }
    usedBands.push_back (band);
    return true;
}

bool Binder::readComfort (std::string_view key, Comfort& out, const NumberBounds& bounds)
{
    return readSection (key, false, [&out, &bounds] (Binder& comfort) {
        const bool hasWarningLow = comfort.readNumber ("warningLow", out.warningLow, bounds);
        const bool hasLow = comfort.readNumber ("low", out.low, bounds);
        const bool hasHigh = comfort.readNumber ("high", out.high, bounds);
        const bool hasWarningHigh = comfort.readNumber ("warningHigh", out.warningHigh, bounds);
        // Each pair is compared only if both reads succeeded, since a failed one leaves the
        // caller's old number in out. Warning edges may equal the band's edges, but low and high
        // may not be equal.
        if (hasWarningLow && hasLow && out.warningLow > out.low)
            comfort.refuse ("low", RefusalReason::OutOfOrder);
        if (hasLow && hasHigh && ! (out.high > out.low))
            comfort.refuse ("high", RefusalReason::OutOfOrder);
        if (hasHigh && hasWarningHigh && out.high > out.warningHigh)
            comfort.refuse ("warningHigh", RefusalReason::OutOfOrder);
    });
}

bool Binder::readSection (std::string_view key, bool optional, const std::function<void (Binder&)>& body)
{
    const Value* value = takeOfKind (key, optional, ValueKind::Table);
    if (value == nullptr)
        return false;
    // A table value always carries its tree; an empty stand-in keeps a hand-made one from crashing.
    Tree empty;
    empty.position = value->position;
    Binder section (value->table != nullptr ? *value->table : empty, problemList, pathOf (key));
    // Calling an empty std::function would throw; with no body, the keys of the section are all
    // reported as unknown.
    if (body)
        body (section);
    section.finish();
    return true;
}

bool readEqRanges (Binder& binder, std::array<double, 2>& normal, std::array<double, 2>& hard, std::array<double, 2>& domain)
{
    const NumberBounds widest = closed (-6.0, 6.0);
    const bool hasDomain = binder.readPair ("domain", domain, widest);
    bool holdsZero = hasDomain;
    // A failed domain read leaves the caller's pair, which says nothing about the document.
    if (hasDomain && (domain[0] > 0.0 || domain[1] < 0.0))
    {
        binder.outOfRange ("domain");
        holdsZero = false;
    }
    // Each pair narrows the next: with a domain of -3 to 4, a hard range of -5 to 2 fails at its
    // first element. A domain that misses zero still serves as the bounds here, and only the final
    // result turns false.
    const bool hasHard = binder.readPair ("hard", hard, hasDomain ? closed (domain[0], domain[1]) : widest);
    const bool hasNormal = binder.readPair ("normal", normal, hasHard ? closed (hard[0], hard[1]) : closed (-24.0, 24.0));
    return holdsZero && hasHard && hasNormal;
}

DecimalReading decimalOf (const Value& value, const DecimalBounds& bounds)
{
    DecimalReading reading;
    Decimal d;
    if (const auto problem = exactDecimalOf (value, d))
    {
        reading.problem = problem;
        return reading;
    }
    // Only exact decimals are compared, so the scales differ by at most 8 digits.
    if ((bounds.hasMin && (! bounds.min.isExact() || Decimal::compare (d, bounds.min) < 0))
        || (bounds.hasMax && (! bounds.max.isExact() || Decimal::compare (d, bounds.max) > 0)))
    {
        // A bound that is itself inexact refuses whatever value is given, because no exact
        // comparison with it can be made.
        reading.problem = BinderProblemKind::OutOfRange;
        return reading;
    }
    reading.value = d;
    return reading;
}

NumberReading numberOf (const Value& value, const NumberBounds& bounds)
{
    NumberReading reading;
    Decimal d;
    if (const auto problem = exactDecimalOf (value, d))
    {
        reading.problem = problem;
        return reading;
    }
    // Here the bounds are compared after conversion to double, whereas decimalOf compares the
    // decimals themselves.
    const double x = d.toDouble();
    if ((bounds.hasMin && x < bounds.min) || (bounds.hasMax && x > bounds.max))
    {
        reading.problem = BinderProblemKind::OutOfRange;
        return reading;
    }
    reading.value = x;
    return reading;
}

std::optional<Decimal> optionalDecimalOf (const Value& value)
{
    Decimal d;
    // The optional holds a problem, so a true test means the conversion failed.
    if (exactDecimalOf (value, d))
        return std::nullopt;
    return d;
}

ProblemKind publicKindOf (BinderProblemKind kind) noexcept
{
    const auto k = static_cast<std::uint8_t> (kind);
    // Missing (0) becomes public kind 1 and Refused (4) becomes 5. The test relies on Refused
    // being the last kind, and the mapping on both enums keeping the same order.
    return k <= static_cast<std::uint8_t> (BinderProblemKind::Refused) ? static_cast<ProblemKind> (k + 1) : ProblemKind::Syntax;
}

Problem toProblem (const BinderProblem& problem, std::uint8_t document)
{
    Problem p;
    p.document = document;
    p.kind = publicKindOf (problem.kind);
    // A reason is carried over only for Refused and only from 1 to 255, so the narrowing cast
    // can't wrap; otherwise p.reason keeps its default.
    if (p.kind == ProblemKind::Refused && problem.reason > 0 && problem.reason <= std::numeric_limits<std::uint8_t>::max())
        p.reason = static_cast<RefusalReason> (problem.reason);
    p.line = problem.position.line;
    p.column = problem.position.column;
    p.path = problem.path;
    // The name depends on both kind and reason, so it is looked up after they are set.
    p.name = problemName (p.kind, p.reason);
    return p;
}

void appendDecimalDigits (std::string& text, std::uint64_t value)
{
    // Twenty places are enough for the largest 64-bit value, 18446744073709551615.
    char digits[20];
    int n = 0;
    // The body runs before the test, so 0 still yields one digit.
    do
    {
        digits[n++] = static_cast<char> ('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // Digits were collected from the lowest up, 305 as 5, 0, 3, so they are appended in reverse.
    while (n > 0)
        text += digits[--n];
}
} // namespace vantrel::session::config
