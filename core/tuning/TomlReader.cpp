#include "TomlReader.h"

#include <utility>

namespace vantrel::session::config
{
namespace
{
// Fault codes, as callers see them in `TomlError::code`.
enum : std::int32_t
{
    textTooLong = 0,
    byteOrderMark = 2,
    badUtf8 = 3,
    controlCharacter = 4,
    loneCarriageReturn = 5,
    keyMissing = 6,
    keyTooLong = 7,
    keyTooDeep = 8,
    equalsMissing = 9,
    valueMissing = 10,
    valueUnsupported = 11,
    stringNotClosed = 12,
    stringTooLong = 13,
    badEscape = 14,
    badUnicodeEscape = 15,
    badNumber = 16,
    integerOutOfRange = 17,
    tooManyFractionDigits = 18,
    decimalOutOfRange = 19,
    arraySeparatorMissing = 20,
    arrayNotClosed = 21,
    arrayMixesKinds = 22,
    tooManyElements = 23,
    headerNotClosed = 24,
    statementGoesOn = 25,
    duplicateKey = 26,
    tableDefinedTwice = 27,
    kindConflict = 28,
    tooManyEntries = 29,
    inlineTableCut = 30,
    inlineTableSeparatorMissing = 31,
};

// How each table came to exist; it decides what a later header or dotted key may do with it.
enum : std::int32_t
{
    implicitTable = 0,
    dottedTable = 1,
    headerTable = 2,
    inlineTableState = 3,
};

constexpr std::size_t maxTextBytes = 1048576;
constexpr std::size_t maxEntries = 65536;
constexpr std::size_t maxElements = 65536;
constexpr std::size_t maxKeyParts = 16;
constexpr std::size_t maxKeyBytes = 256;
constexpr std::size_t maxStringBytes = 65536;
constexpr std::size_t maxFractionDigits = 9;
constexpr std::uint64_t maxMantissa = 9007199254740992; // 2^53: every such decimal is exact in a double

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

bool isBareKeyCharacter (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit (c) || c == '-' || c == '_';
}

bool endsToken (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ',' || c == ']' || c == '}';
}

int hexValue (char c) noexcept
{
    if (isDigit (c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8 (std::string& out, std::uint32_t cp)
{
    if (cp < 0x80)
    {
        out += static_cast<char> (cp);
    }
    else if (cp < 0x800)
    {
        out += static_cast<char> (0xC0 | (cp >> 6));
        out += static_cast<char> (0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char> (0xE0 | (cp >> 12));
        out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char> (0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char> (0xF0 | (cp >> 18));
        out += static_cast<char> (0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char> (0x80 | (cp & 0x3F));
    }
}

// A header may pass through a table of tables (its last element) unless those are inline tables.
Tree* lastHeaderElement (Value& v) noexcept
{
    if (v.kind != ValueKind::TableArray || v.tables.empty() || v.tables.back().definitionState == inlineTableState)
        return nullptr;
    return &v.tables.back();
}

// A value that only a header or a dotted path may reach: giving it a plain value conflicts.
bool isOpenTable (Value& v) noexcept
{
    if (v.kind == ValueKind::Table)
        return v.table->definitionState != inlineTableState;
    return lastHeaderElement (v) != nullptr;
}
} // namespace

std::size_t skipBlankLines (std::size_t offset, std::string_view text) noexcept
{
    while (offset < text.size())
    {
        const char c = text[offset];
        if (c == ' ' || c == '\t' || c == '\n')
        {
            ++offset;
        }
        else if (c == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n')
        {
            offset += 2;
        }
        else if (c == '#')
        {
            while (offset < text.size() && text[offset] != '\n' && text[offset] != '\r')
                ++offset;
        }
        else
        {
            break;
        }
    }
    return offset;
}

int utf8SequenceLength (std::string_view text, std::size_t offset) noexcept
{
    if (offset >= text.size())
        return 0;
    const auto lead = static_cast<unsigned char> (text[offset]);
    int length = 0;
    std::uint32_t cp = 0;
    if (lead <= 0x7F)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        cp = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        cp = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        cp = lead & 0x07u;
    }
    else
    {
        return 0;
    }
    if (text.size() - offset < static_cast<std::size_t> (length))
        return 0;
    for (int i = 1; i < length; ++i)
    {
        const auto b = static_cast<unsigned char> (text[offset + static_cast<std::size_t> (i)]);
        if (b < 0x80 || b > 0xBF)
            return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000))
        return 0;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return length;
}

bool isUtf8Within (std::string_view text, std::size_t limit) noexcept
{
    if (text.size() > limit)
        return false;
    for (std::size_t i = 0; i < text.size();)
    {
        const int n = utf8SequenceLength (text, i);
        if (n == 0)
            return false;
        i += static_cast<std::size_t> (n);
    }
    return true;
}

TomlResult TomlReader::readDocument (std::string_view text, std::int32_t documentId)
{
    TomlReader reader (text, documentId);
    TomlResult result;
    if (text.size() > maxTextBytes)
    {
        // Refused before anything else is looked at; the position counts the first 1 MiB only.
        result.error = reader.errorOf ({ textTooLong, maxTextBytes, true });
        return result;
    }
    reader.checkEncoding();
    reader.readStatements();

    const Fault& syntax = reader.error;
    const Fault& encoding = reader.encodingError;
    // A cut text makes every statement around the cut look wrong, so the encoding fault is the
    // one to report unless the text was already wrong before it.
    if (syntax.set && (! encoding.set || syntax.offset < encoding.offset))
        result.error = reader.errorOf (syntax);
    else if (encoding.set)
        result.error = reader.errorOf (encoding);
    else
        result.tree = std::move (reader.root);
    return result;
}

TomlReader::TomlReader (std::string_view t, std::int32_t id)
    : text (t), documentId (id), end (t.size())
{
    root.position = { 1, 1, documentId };
    root.definitionState = implicitTable;
    current = &root;
}

void TomlReader::checkEncoding()
{
    auto record = [this] (std::int32_t code, std::size_t offset) {
        encodingError = { code, offset, true };
        end = offset;
    };
    if (text.size() >= 3 && text.substr (0, 3) == "\xEF\xBB\xBF")
        return record (byteOrderMark, 0);
    for (std::size_t i = 0; i < text.size();)
    {
        const auto b = static_cast<unsigned char> (text[i]);
        if (b <= 0x08 || (b >= 0x0B && b <= 0x1F && b != 0x0D) || b == 0x7F)
            return record (controlCharacter, i);
        if (b == 0x0D && (i + 1 >= text.size() || text[i + 1] != '\n'))
            return record (loneCarriageReturn, i);
        const int n = utf8SequenceLength (text, i);
        if (n == 0)
            return record (badUtf8, i);
        i += static_cast<std::size_t> (n);
    }
}

void TomlReader::fail (std::int32_t code, std::size_t offset) noexcept
{
    if (! error.set)
        error = { code, offset, true };
}

void TomlReader::skipSpaces() noexcept
{
    while (pos < end && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
}

bool TomlReader::atInlineBreak() const noexcept
{
    return pos >= end || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '#';
}

Position TomlReader::positionAt (std::size_t offset) noexcept
{
    if (offset < cachedOffset)
    {
        cachedOffset = 0;
        cachedLine = 1;
        cachedColumn = 1;
    }
    for (; cachedOffset < offset && cachedOffset < text.size(); ++cachedOffset)
    {
        const auto b = static_cast<unsigned char> (text[cachedOffset]);
        if (b == '\n')
        {
            ++cachedLine;
            cachedColumn = 1;
        }
        else if (b < 0x80 || b > 0xBF)
        {
            ++cachedColumn;
        }
    }
    return { cachedLine, cachedColumn, documentId };
}

TomlError TomlReader::errorOf (const Fault& fault) noexcept
{
    const Position p = positionAt (fault.offset);
    return { fault.code, p.line, p.column };
}

void TomlReader::readStatements()
{
    while (pos < end && ! failed())
    {
        skipSpaces();
        if (pos >= end)
            break;
        const char c = text[pos];
        if (c == '#')
        {
            while (pos < end && text[pos] != '\n' && text[pos] != '\r')
                ++pos;
        }
        else if (c == '\n')
        {
            ++pos;
        }
        else if (c == '\r' && pos + 1 < end && text[pos + 1] == '\n')
        {
            pos += 2;
        }
        else if (c == '[')
        {
            readHeader();
        }
        else
        {
            readKeyValue();
        }
    }
}

void TomlReader::finishStatement()
{
    skipSpaces();
    if (pos < end && text[pos] == '#')
        while (pos < end && text[pos] != '\n' && text[pos] != '\r')
            ++pos;
    if (pos < end && text[pos] != '\n' && text[pos] != '\r')
        fail (statementGoesOn, pos);
}

void TomlReader::readHeader()
{
    const std::size_t headerOffset = pos;
    const Position headerPosition = positionAt (pos);
    ++pos;
    const bool arrayOfTables = pos < end && text[pos] == '[';
    if (arrayOfTables)
        ++pos;
    const auto path = readKeyPath (0, false);
    if (failed())
        return;
    for (int bracket = arrayOfTables ? 2 : 1; bracket > 0; --bracket)
    {
        if (pos >= end || text[pos] != ']')
            return fail (headerNotClosed, pos);
        ++pos;
    }
    finishStatement();
    if (failed())
        return;
    openTable (path, arrayOfTables, headerOffset, headerPosition);
}

void TomlReader::openTable (const std::vector<KeyPart>& path, bool arrayOfTables, std::size_t headerOffset,
                            Position headerPosition)
{
    Tree* table = &root;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const KeyPart& part = path[i];
        Entry* e = table->entry (part.text);
        if (e == nullptr)
        {
            Tree made;
            made.position = part.position;
            made.definitionState = implicitTable;
            if (! insertEntry (*table, part, Value::ofTable (std::move (made))))
                return;
            e = table->entry (part.text);
        }
        Value& v = e->value;
        if (v.kind == ValueKind::Table && v.table->definitionState != inlineTableState)
            table = v.table.get();
        else if (Tree* element = lastHeaderElement (v))
            table = element;
        else
            return fail (kindConflict, part.offset);
    }

    const KeyPart& last = path.back();
    Entry* e = table->entry (last.text);
    if (! arrayOfTables)
    {
        if (e == nullptr)
        {
            Tree made;
            made.position = last.position;
            made.definitionState = implicitTable;
            if (! insertEntry (*table, last, Value::ofTable (std::move (made))))
                return;
            e = table->entry (last.text);
        }
        Value& v = e->value;
        if (v.kind != ValueKind::Table || v.table->definitionState == inlineTableState)
            return fail (kindConflict, last.offset);
        if (v.table->definitionState != implicitTable)
            return fail (tableDefinedTwice, last.offset);
        v.table->definitionState = headerTable;
        v.table->position = headerPosition;
        v.position = headerPosition;
        current = v.table.get();
    }
    else
    {
        if (e == nullptr)
        {
            if (! insertEntry (*table, last, Value::ofTables ({}, headerPosition)))
                return;
            e = table->entry (last.text);
        }
        Value& v = e->value;
        if (v.kind != ValueKind::TableArray
            || (! v.tables.empty() && v.tables.back().definitionState == inlineTableState))
            return fail (kindConflict, last.offset);
        if (v.tables.size() >= maxElements)
            return fail (tooManyElements, headerOffset);
        if (entryCount >= maxEntries)
            return fail (tooManyEntries, headerOffset);
        ++entryCount;
        Tree element;
        element.position = headerPosition;
        element.definitionState = headerTable;
        v.tables.push_back (std::move (element));
        current = &v.tables.back();
    }
    currentDepth = path.size();
}

void TomlReader::readKeyValue()
{
    const auto path = readKeyPath (currentDepth, false);
    if (failed())
        return;
    if (pos >= end || text[pos] != '=')
        return fail (equalsMissing, pos);
    ++pos;
    skipSpaces();
    Value value = readValue (currentDepth + path.size());
    if (failed())
        return;
    finishStatement();
    if (failed())
        return;
    insertPath (*current, path, std::move (value));
}

void TomlReader::insertPath (Tree& table, const std::vector<KeyPart>& path, Value value)
{
    Tree* into = &table;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const KeyPart& part = path[i];
        Entry* e = into->entry (part.text);
        if (e == nullptr)
        {
            Tree made;
            made.position = part.position;
            made.definitionState = dottedTable;
            if (! insertEntry (*into, part, Value::ofTable (std::move (made))))
                return;
            e = into->entry (part.text);
        }
        else if (e->value.kind != ValueKind::Table || e->value.table->definitionState == inlineTableState)
        {
            return fail (kindConflict, part.offset);
        }
        else if (e->value.table->definitionState == headerTable)
        {
            return fail (tableDefinedTwice, part.offset);
        }
        e->value.table->definitionState = dottedTable;
        into = e->value.table.get();
    }

    const KeyPart& last = path.back();
    if (Entry* e = into->entry (last.text))
        return fail (isOpenTable (e->value) ? kindConflict : duplicateKey, last.offset);
    insertEntry (*into, last, std::move (value));
}

bool TomlReader::insertEntry (Tree& table, const KeyPart& part, Value value)
{
    if (entryCount >= maxEntries)
        return fail (tooManyEntries, part.offset), false;
    ++entryCount;
    if (! table.insert ({ part.text, std::move (value), part.position }))
        return fail (duplicateKey, part.offset), false;
    return true;
}

std::vector<TomlReader::KeyPart> TomlReader::readKeyPath (std::size_t depth, bool insideInlineTable)
{
    std::vector<KeyPart> parts;
    for (;;)
    {
        skipSpaces();
        if (insideInlineTable && atInlineBreak())
        {
            fail (inlineTableCut, pos);
            return {};
        }
        // The parts of the current header count too, so no value lies deeper than 16 keys; this
        // is also what bounds the nesting of inline tables, and with it the reader's recursion.
        if (depth + parts.size() >= maxKeyParts)
        {
            fail (keyTooDeep, pos);
            return {};
        }
        KeyPart part;
        part.offset = pos;
        part.position = positionAt (pos);
        if (pos < end && text[pos] == '"')
        {
            part.text = readString (true);
            if (failed())
                return {};
        }
        else
        {
            std::size_t q = pos;
            while (q < end && isBareKeyCharacter (text[q]))
            {
                if (q - pos == maxKeyBytes)
                {
                    fail (keyTooLong, q);
                    return {};
                }
                ++q;
            }
            if (q == pos)
            {
                fail (keyMissing, pos);
                return {};
            }
            part.text.assign (text.substr (pos, q - pos));
            pos = q;
        }
        parts.push_back (std::move (part));
        skipSpaces();
        if (pos < end && text[pos] == '.')
        {
            ++pos;
            continue;
        }
        return parts;
    }
}

Value TomlReader::readValue (std::size_t depth)
{
    if (pos < end && text[pos] == '{')
    {
        Tree table = readInlineTable (depth);
        if (failed())
            return {};
        return Value::ofTable (std::move (table));
    }
    if (pos < end && text[pos] == '[')
        return readArray (depth);
    return readScalar();
}

Tree TomlReader::readInlineTable (std::size_t depth)
{
    Tree table;
    table.inlineTable = true;
    table.definitionState = inlineTableState;
    table.position = positionAt (pos);
    ++pos;
    skipSpaces();
    if (pos < end && text[pos] == '}')
    {
        ++pos;
        return table;
    }
    for (;;)
    {
        const auto path = readKeyPath (depth, true);
        if (failed())
            return {};
        if (atInlineBreak())
            return fail (inlineTableCut, pos), Tree {};
        if (text[pos] != '=')
            return fail (equalsMissing, pos), Tree {};
        ++pos;
        skipSpaces();
        if (atInlineBreak())
            return fail (inlineTableCut, pos), Tree {};
        Value value = readValue (depth + path.size());
        if (failed())
            return {};
        insertPath (table, path, std::move (value));
        if (failed())
            return {};
        skipSpaces();
        if (pos < end && text[pos] == ',')
        {
            ++pos;
            skipSpaces();
            continue;
        }
        if (pos < end && text[pos] == '}')
        {
            ++pos;
            return table;
        }
        if (atInlineBreak())
            return fail (inlineTableCut, pos), Tree {};
        return fail (inlineTableSeparatorMissing, pos), Tree {};
    }
}

Value TomlReader::readArray (std::size_t depth)
{
    const std::string_view readable = text.substr (0, end);
    const Position position = positionAt (pos);
    ++pos;
    pos = skipBlankLines (pos, readable);
    std::vector<Value> values;
    std::vector<Tree> tables;
    while (pos >= end || text[pos] != ']')
    {
        const std::size_t element = pos;
        if (pos < end && text[pos] == '{')
        {
            Tree table = readInlineTable (depth);
            if (failed())
                return {};
            if (! values.empty())
                return fail (arrayMixesKinds, element), Value {};
            if (entryCount >= maxEntries)
                return fail (tooManyEntries, element), Value {};
            ++entryCount;
            tables.push_back (std::move (table));
        }
        else
        {
            Value value = readScalar();
            if (failed())
                return {};
            if (! tables.empty() || (! values.empty() && value.kind != values.front().kind))
                return fail (arrayMixesKinds, element), Value {};
            values.push_back (std::move (value));
        }
        pos = skipBlankLines (pos, readable);
        if (pos >= end)
            return fail (arrayNotClosed, pos), Value {};
        if (text[pos] == ']')
            break;
        if (text[pos] != ',')
            return fail (arraySeparatorMissing, pos), Value {};
        ++pos;
        pos = skipBlankLines (pos, readable);
        if (pos >= end)
            return fail (arrayNotClosed, pos), Value {};
        if (text[pos] == ']')
            break;
        if (values.size() + tables.size() >= maxElements)
            return fail (tooManyElements, pos), Value {};
    }
    ++pos;
    if (! tables.empty())
        return Value::ofTables (std::move (tables), position);
    return Value::ofArray (std::move (values), position);
}

Value TomlReader::readScalar()
{
    if (pos >= end)
        return fail (valueMissing, pos), Value {};
    const char c = text[pos];
    if (c == '\n' || c == '\r' || c == '#' || c == ',' || c == ']' || c == '}')
        return fail (valueMissing, pos), Value {};
    const std::size_t start = pos;
    const Position position = positionAt (pos);
    if (c == '"')
    {
        std::string s = readString (false);
        if (failed())
            return {};
        return Value::ofString (std::move (s), position);
    }
    if (! (c == '+' || c == '-' || isDigit (c) || c == 'f' || c == 't'))
        return fail (valueUnsupported, pos), Value {};

    std::size_t tokenEnd = pos;
    while (tokenEnd < end && ! endsToken (text[tokenEnd]))
        ++tokenEnd;
    // A token that runs into an encoding fault was cut by it, so its own fault would mislead.
    if (tokenEnd == end && encodingError.set && encodingError.offset == end)
        return fail (encodingError.code, encodingError.offset), Value {};
    const std::string_view token = text.substr (start, tokenEnd - start);
    pos = tokenEnd;
    if (token == "true" || token == "false")
        return Value::ofBoolean (token == "true", position);
    return readNumber (token, start, position);
}

Value TomlReader::readNumber (std::string_view token, std::size_t start, Position position)
{
    const std::size_t n = token.size();
    std::size_t i = 0;
    const bool negative = n > 0 && token[0] == '-';
    if (n > 0 && (token[0] == '+' || token[0] == '-'))
        ++i;

    // One run of digits, '_' allowed only between two of them; the count caps fraction digits.
    auto scanRun = [&] (std::size_t& digits, std::size_t maxDigits) -> bool {
        if (i >= n || ! isDigit (token[i]))
            return false;
        while (i < n)
        {
            if (isDigit (token[i]))
            {
                if (++digits > maxDigits)
                {
                    fail (tooManyFractionDigits, start + i);
                    return false;
                }
                ++i;
            }
            else if (token[i] == '_' && i + 1 < n && isDigit (token[i + 1]))
            {
                ++i;
            }
            else if (token[i] == '_')
            {
                return false;
            }
            else
            {
                break;
            }
        }
        return true;
    };

    const std::size_t integerBegin = i;
    std::size_t integerDigits = 0;
    if (! scanRun (integerDigits, n) || (integerDigits > 1 && token[integerBegin] == '0'))
        return fail (badNumber, start), Value {};
    std::size_t fractionDigits = 0;
    const bool isDecimal = i < n && token[i] == '.';
    if (isDecimal)
    {
        ++i;
        if (! scanRun (fractionDigits, maxFractionDigits))
            return fail (badNumber, start), Value {};
    }
    if (i != n)
        return fail (badNumber, start), Value {};

    // The sign applies last, so the magnitude of -2^63 must still fit the accumulator.
    const std::uint64_t limit = isDecimal ? maxMantissa : (negative ? 9223372036854775808ull : 9223372036854775807ull);
    std::uint64_t magnitude = 0;
    for (std::size_t k = integerBegin; k < n; ++k)
    {
        if (! isDigit (token[k]))
            continue;
        const auto digit = static_cast<std::uint64_t> (token[k] - '0');
        if (magnitude > (limit - digit) / 10)
            return fail (isDecimal ? decimalOutOfRange : integerOutOfRange, start), Value {};
        magnitude = magnitude * 10 + digit;
    }
    const std::int64_t signedValue = negative ? static_cast<std::int64_t> (0 - magnitude) : static_cast<std::int64_t> (magnitude);
    if (! isDecimal)
        return Value::ofInteger (signedValue, position);
    Decimal d;
    d.mantissa = signedValue;
    d.scale = static_cast<std::uint8_t> (fractionDigits);
    d.negativeZero = negative && magnitude == 0;
    return Value::ofDecimal (d, position);
}

std::string TomlReader::readString (bool keyMode)
{
    const std::size_t limit = keyMode ? maxKeyBytes : maxStringBytes;
    const std::int32_t limitCode = keyMode ? keyTooLong : stringTooLong;
    const bool multiLine = ! keyMode && end - pos >= 3 && text.substr (pos, 3) == "\"\"\"";
    std::string out;
    auto append = [&] (std::string_view piece, std::size_t at) -> bool {
        out.append (piece);
        if (out.size() <= limit)
            return true;
        fail (limitCode, at);
        return false;
    };

    if (multiLine)
    {
        pos += 3;
        if (pos < end && text[pos] == '\n')
            pos += 1;
        else if (end - pos >= 2 && text[pos] == '\r' && text[pos + 1] == '\n')
            pos += 2;
    }
    else
    {
        ++pos;
    }
    const std::string_view readable = text.substr (0, end);
    for (;;)
    {
        if (pos >= end)
            return fail (stringNotClosed, pos), std::string {};
        const char c = text[pos];
        if (c == '\n' || c == '\r')
        {
            if (! multiLine)
                return fail (stringNotClosed, pos), std::string {};
            const std::size_t at = pos;
            pos += (c == '\r' && pos + 1 < end && text[pos + 1] == '\n') ? 2 : 1;
            if (! append ("\n", at))
                return {};
        }
        else if (c == '"')
        {
            if (! multiLine)
            {
                ++pos;
                return out;
            }
            std::size_t run = 0;
            while (run < 5 && pos + run < end && text[pos + run] == '"')
                ++run;
            if (run < 3)
            {
                if (! append ("\"", pos))
                    return {};
                ++pos;
                continue;
            }
            // Quotes beyond the closing three belong to the text: """a"""" ends in a quote.
            for (std::size_t k = 0; k + 3 < run; ++k)
                if (! append ("\"", pos + k))
                    return {};
            pos += run;
            return out;
        }
        else if (c == '\\')
        {
            if (! readEscape (out, multiLine, limit, limitCode))
                return {};
        }
        else
        {
            const int length = utf8SequenceLength (readable, pos);
            if (length == 0)
                return fail (badUtf8, pos), std::string {};
            if (! append (text.substr (pos, static_cast<std::size_t> (length)), pos))
                return {};
            pos += static_cast<std::size_t> (length);
        }
    }
}

bool TomlReader::readEscape (std::string& out, bool multiLine, std::size_t limit, std::int32_t limitCode)
{
    const std::size_t backslash = pos;
    if (pos + 1 >= end)
        return fail (stringNotClosed, end), false;
    const char e = text[pos + 1];
    char simple = 0;
    switch (e)
    {
        case 'b': simple = '\b'; break;
        case 't': simple = '\t'; break;
        case 'n': simple = '\n'; break;
        case 'f': simple = '\f'; break;
        case 'r': simple = '\r'; break;
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        default: break;
    }
    if (simple != 0)
    {
        out += simple;
        pos += 2;
    }
    else if (e == 'u' || e == 'U')
    {
        const std::size_t digits = e == 'u' ? 4 : 8;
        std::uint32_t cp = 0;
        for (std::size_t k = 0; k < digits; ++k)
        {
            const std::size_t at = pos + 2 + k;
            const int h = at < end ? hexValue (text[at]) : -1;
            if (h < 0)
                return fail (badUnicodeEscape, at), false;
            cp = (cp << 4) | static_cast<std::uint32_t> (h);
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return fail (badUnicodeEscape, backslash), false;
        appendUtf8 (out, cp);
        pos += 2 + digits;
    }
    else if (multiLine && (e == ' ' || e == '\t' || e == '\n' || e == '\r'))
    {
        // A line-ending backslash: the break and the blanks around it vanish from the text.
        std::size_t q = pos + 1;
        while (q < end && (text[q] == ' ' || text[q] == '\t'))
            ++q;
        const bool lineBreak = q < end && (text[q] == '\n' || (text[q] == '\r' && q + 1 < end && text[q + 1] == '\n'));
        if (! lineBreak)
            return fail (badEscape, pos + 1), false;
        while (q < end && (text[q] == ' ' || text[q] == '\t' || text[q] == '\n'
                           || (text[q] == '\r' && q + 1 < end && text[q + 1] == '\n')))
            q += text[q] == '\r' ? 2 : 1;
        pos = q;
        return true;
    }
    else
    {
        return fail (badEscape, pos + 1), false;
    }
    if (out.size() > limit)
        return fail (limitCode, backslash), false;
    return true;
}
} // namespace vantrel::session::config
