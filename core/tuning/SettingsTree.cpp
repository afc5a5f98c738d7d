/*
 * Reads a settings text into a tree, then walks the tree to add up the bytes its canonical form
 * would take, without building that form. measureTable takes a table's plain entries first and
 * recurses into sub-tables and table-array elements; the values go to measureValue, which hands
 * them on to measureInlineTable or measureScalar. One TomlMeasure passes through the whole walk,
 * so length and count are totals for the document. Its failed flag is never cleared, and callers
 * test it after a nested call before adding more.
 */
#include "core/tuning/SettingsTree.h"

#include "core/tuning/TomlKeyLength.h"

#include <algorithm>

namespace vantrel::session::config
{
namespace
{
constexpr std::uint64_t maxTextBytes = 1048576;
constexpr std::uint64_t maxCount = 65536;
// Bounds each single array, whereas maxCount bounds the entries and table-array elements of the
// whole tree together. Scalar array elements are not part of that count.
constexpr std::size_t maxElements = 65536;
constexpr int maxDepth = 16;
constexpr std::size_t maxKeyBytes = 256;
constexpr std::size_t maxStringBytes = 65536;
constexpr std::int32_t treeTooLarge = 1;

void failWhenLong (TomlMeasure& m) noexcept
{
    // Exactly 1048576 bytes still pass. The check follows the additions, so the length may
    // overshoot briefly before the walk stops.
    if (m.length > maxTextBytes)
        m.failed = true;
}

// Counts one entry or element; false (and failed) past the limit.
bool counted (TomlMeasure& m) noexcept
{
    if (++m.count > maxCount)
        m.failed = true;
    return ! m.failed;
}

// The key of an entry at depth d: there must be room for one more key level, and the key must
// be short, well-formed UTF-8.
bool keyFits (TomlMeasure& m, std::string_view key, int depth) noexcept
{
    // The root has depth 0, so depth 15 holds the sixteenth and last key level. A table at depth
    // 16 passes only while it is empty.
    if (depth == maxDepth || ! isUtf8Within (key, maxKeyBytes))
        m.failed = true;
    return ! m.failed;
}

// A table array goes under [[ ]] headers unless it holds inline tables; an empty one has no
// canonical form at all and is refused where it is measured.
bool isHeaderArray (const Value& v) noexcept
{
    return v.kind == ValueKind::TableArray
           && (v.tables.empty() || std::any_of (v.tables.begin(), v.tables.end(), [] (const Tree& t) { return ! t.inlineTable; }));
}

bool isHeaderTable (const Value& v) noexcept
{
    // A null table is not a header table; it goes on to measureValue, which fails it.
    return v.kind == ValueKind::Table && v.table != nullptr && ! v.table->inlineTable;
}

std::uint64_t decimalDigits (std::uint64_t v) noexcept
{
    // Starts at 1 so that zero takes one digit.
    std::uint64_t digits = 1;
    for (; v >= 10; v /= 10)
        ++digits;
    return digits;
}

std::uint64_t magnitudeOf (std::int64_t v) noexcept
{
    // Unsigned negation, so that the most negative value has a magnitude too.
    return v < 0 ? 0 - static_cast<std::uint64_t> (v) : static_cast<std::uint64_t> (v);
}

TomlError endOfText (std::string_view text) noexcept
{
    std::int32_t line = 1;
    std::int32_t column = 1;
    for (const char c : text)
    {
        const auto b = static_cast<unsigned char> (c);
        if (b == '\n')
        {
            ++line;
            column = 1;
        }
        else if (b < 0x80 || b > 0xBF)
        {
            ++column;
        }
    }
    return { treeTooLarge, line, column };
}
} // namespace

TomlResult parseSettingsTree (std::string_view text, std::int32_t documentId)
{
    TomlResult result = TomlReader::readDocument (text, documentId);
    if (! result.ok())
        return result;
    TomlMeasure measure;
    // Reached only once the reader has succeeded, since the tree is dereferenced here. The root
    // has no path and depth 0.
    measureTable (measure, *result.tree, 0, 0);
    if (measure.failed)
    {
        // The tree is dropped so that a refused document does not come back with a tree beside its
        // error.
        result.tree.reset();
        result.error = endOfText (text);
    }
    return result;
}

void measureTable (TomlMeasure& m, const Tree& table, std::uint64_t pathLength, int depth)
{
    if (m.failed)
        return;
    // Entries at depth 16 already fail in keyFits, so this stops only a caller that starts deeper.
    if (depth > maxDepth)
    {
        m.failed = true;
        return;
    }
    for (const Entry& e : table.entries)
    {
        // Counts and checks the key of every entry, header tables and arrays included, so the two
        // loops below do not count those entries again.
        if (! counted (m) || ! keyFits (m, e.key, depth))
            return;
        // Tables with headers must wait: in TOML a key line after a header belongs to that
        // header's table, so all plain lines come first.
        if (isHeaderTable (e.value) || isHeaderArray (e.value))
            continue;
        // The 3 is " = " and the 1 added after the value is the line feed: a = 1 takes 1 + 3 + 1 +
        // 1 = 6 bytes.
        m.length += TomlKeyLength::of (e.key) + 3;
        measureValue (m, e.value, depth + 1, true);
        if (m.failed)
            return;
        m.length += 1;
        failWhenLong (m);
        if (m.failed)
            return;
    }

    // A dot joins the key to its parent's path except at the root: b inside a gives 1 + 1 + 1 = 3
    // for a.b.
    auto pathOf = [&] (const Entry& e) { return pathLength + (depth > 0 ? 1 : 0) + TomlKeyLength::of (e.key); };
    for (const Entry& e : table.entries)
    {
        if (! isHeaderTable (e.value))
            continue;
        const std::uint64_t path = pathOf (e);
        // Brackets and line feed make 3, and a blank line goes before the header unless it opens
        // the text. [a.b] after other lines adds 1 + 3 + 3 = 7.
        m.length += (m.length > 0 ? 1 : 0) + 3 + path;
        failWhenLong (m);
        measureTable (m, *e.value.table, path, depth + 1);
        if (m.failed)
            return;
    }
    for (const Entry& e : table.entries)
    {
        if (! isHeaderArray (e.value))
            continue;
        if (e.value.tables.empty() || e.value.tables.size() > maxElements)
        {
            m.failed = true;
            return;
        }
        const std::uint64_t path = pathOf (e);
        for (const Tree& element : e.value.tables)
        {
            if (! counted (m))
                return;
            // Each element repeats the same header, with double brackets and a line feed making 5.
            m.length += (m.length > 0 ? 1 : 0) + 5 + path;
            failWhenLong (m);
            measureTable (m, element, path, depth + 1);
            if (m.failed)
                return;
        }
    }
}

void measureValue (TomlMeasure& m, const Value& value, int depth, bool topLevel)
{
    if (m.failed)
        return;
    switch (value.kind)
    {
        case ValueKind::Array:
            if (value.array.size() > maxElements)
            {
                m.failed = true;
                return;
            }
            m.length += 1;
            for (std::size_t i = 0; i < value.array.size(); ++i)
            {
                // All elements must match the kind of the first; a nested array or table then
                // fails in measureScalar.
                if (value.array[i].kind != value.array.front().kind)
                {
                    m.failed = true;
                    return;
                }
                if (i > 0)
                    m.length += 2;
                // Not top level, so a line feed in an element is escaped and the array stays on
                // one line. [1, 2] takes 1 + 1 + 2 + 1 + 1 = 6 bytes.
                measureScalar (m, value.array[i], false);
                if (m.failed)
                    return;
            }
            m.length += 1;
            return;
        case ValueKind::Table:
            if (value.table == nullptr)
            {
                m.failed = true;
                return;
            }
            measureInlineTable (m, *value.table, depth);
            return;
        case ValueKind::TableArray:
            if (value.tables.empty() || value.tables.size() > maxElements)
            {
                m.failed = true;
                return;
            }
            // Two empty tables take 2 + 2 × (4 + 2 + 2) + 1 = 19 bytes at top level, but 8 inside
            // an inline table, as [{}, {}].
            m.length += topLevel ? 2 : 1;
            for (std::size_t i = 0; i < value.tables.size(); ++i)
            {
                if (! counted (m))
                    return;
                if (topLevel)
                {
                    m.length += 4;
                    measureInlineTable (m, value.tables[i], depth);
                    m.length += 2;
                }
                else
                {
                    if (i > 0)
                        m.length += 2;
                    measureInlineTable (m, value.tables[i], depth);
                }
                failWhenLong (m);
                if (m.failed)
                    return;
            }
            m.length += 1;
            return;
        case ValueKind::String:
        case ValueKind::Integer:
        case ValueKind::Decimal:
        case ValueKind::Boolean:
            measureScalar (m, value, topLevel);
            return;
    }
    // Reached only by a kind that no case names, which has no written form.
    m.failed = true;
}

void measureInlineTable (TomlMeasure& m, const Tree& table, int depth)
{
    if (m.failed)
        return;
    if (depth > maxDepth)
    {
        m.failed = true;
        return;
    }
    // An empty table is just {}. Otherwise this is the opening brace and its space, and the last
    // addition closes it: { a = 1 } takes 2 + 1 + 3 + 1 + 2 = 9 bytes.
    m.length += 2;
    if (table.entries.empty())
        return;
    for (std::size_t i = 0; i < table.entries.size(); ++i)
    {
        const Entry& e = table.entries[i];
        if (! counted (m) || ! keyFits (m, e.key, depth))
            return;
        if (i > 0)
            m.length += 2;
        m.length += TomlKeyLength::of (e.key) + 3;
        measureValue (m, e.value, depth + 1, false);
        failWhenLong (m);
        if (m.failed)
            return;
    }
    m.length += 2;
}

void measureScalar (TomlMeasure& m, const Value& value, bool topLevel)
{
    if (m.failed)
        return;
    switch (value.kind)
    {
        case ValueKind::String:
        {
            const std::string& s = value.text;
            if (! isUtf8Within (s, maxStringBytes))
            {
                m.failed = true;
                return;
            }
            if (topLevel && s.find ('\n') != std::string::npos)
            {
                // """ ... """: line feeds stand as they are, and so does a quote unless another
                // quote follows it (three in a row would close the string).
                m.length += 4;
                for (std::size_t i = 0; i < s.size(); ++i)
                {
                    const auto b = static_cast<unsigned char> (s[i]);
                    // A quote that ends the string is escaped too, as it would touch the closing
                    // quotes. The text x, line feed, quote takes 4 + 1 + 1 + 2 + 3 = 11 bytes.
                    const bool plainQuote = b == '"' && i + 1 < s.size() && s[i + 1] != '"';
                    m.length += b == '\n' || plainQuote ? 1 : tomlEscapedLength (b);
                }
                m.length += 3;
            }
            else
            {
                m.length += 2;
                for (const char c : s)
                    m.length += tomlEscapedLength (static_cast<unsigned char> (c));
            }
            break;
        }
        case ValueKind::Integer:
            m.length += (value.integer < 0 ? 1 : 0) + decimalDigits (magnitudeOf (value.integer));
            break;
        case ValueKind::Decimal:
        {
            const Decimal& d = value.decimal;
            if (! d.isExact())
            {
                m.failed = true;
                return;
            }
            // Drops the fraction digits to count those before the point. Mantissa -1250 with scale
            // 3 leaves 1, and -1.250 takes 1 + 1 + 1 + 3 = 6 bytes.
            std::uint64_t whole = magnitudeOf (d.mantissa);
            for (int k = 0; k < d.scale; ++k)
                whole /= 10;
            // A mantissa of zero cannot carry a sign, so negativeZero supplies the minus of -0.0.
            m.length += (d.mantissa < 0 || d.negativeZero ? 1 : 0) + decimalDigits (whole) + 1 + d.scale;
            break;
        }
        case ValueKind::Boolean:
            m.length += value.boolean ? 4 : 5;
            break;
        default:
            m.failed = true;
            return;
    }
    failWhenLong (m);
}
} // namespace vantrel::session::config
