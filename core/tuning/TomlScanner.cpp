#include "TomlScanner.h"

#include <limits>

namespace vantrel::session::config
{
namespace
{
// The reader's fault codes that a scan can meet (see TomlReader.cpp).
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
    tooManyEntries = 29,
    inlineTableCut = 30,
    inlineTableSeparatorMissing = 31,
};

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t maxTextBytes = 1048576;
constexpr std::uint64_t maxTablesInArrays = 65536;
constexpr std::size_t maxElements = 65536;
constexpr std::size_t maxKeyParts = 16;
constexpr std::uint64_t maxKeyBytes = 256;
constexpr std::uint64_t maxStringBytes = 65536;
constexpr std::size_t maxFractionDigits = 9;
constexpr std::uint64_t maxMantissa = 9007199254740992; // 2^53

// What the reader and the binder allocate, in bytes: a key's entry, value and first part, a
// further part of a dotted key, a [[ ]] element or an inline table in an array, a scalar in an
// array (with its share of the binder's copy), one key or path record of the binder, and the
// header of a pool block.
constexpr std::uint64_t keyEntryBytes = 352;
constexpr std::uint64_t firstPartBytes = 56;
constexpr std::uint64_t laterPartBytes = 112;
constexpr std::uint64_t tableElementBytes = 160;
constexpr std::uint64_t arrayValueBytes = 208;
constexpr std::uint64_t arrayValueStringBytes = 32;
constexpr std::uint64_t binderKeyBytes = 120;
constexpr std::uint64_t blockBytes = 39;
// Room an element index such as "[12345]" may add to a path, per key level.
constexpr std::uint64_t indexTextBytes = 7;

std::uint64_t plus (std::uint64_t a, std::uint64_t b) noexcept
{
    return a > saturated - b ? saturated : a + b;
}

std::uint64_t times (std::uint64_t a, std::uint64_t b) noexcept
{
    return b != 0 && a > saturated / b ? saturated : a * b;
}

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

// Feeds the UTF-8 bytes of a code point, as the reader would append them.
void addUtf8 (TomlKeyLength& out, std::uint32_t cp) noexcept
{
    auto add = [&] (std::uint32_t b) { out.add (static_cast<unsigned char> (b)); };
    if (cp < 0x80)
    {
        add (cp);
    }
    else if (cp < 0x800)
    {
        add (0xC0 | (cp >> 6));
        add (0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        add (0xE0 | (cp >> 12));
        add (0x80 | ((cp >> 6) & 0x3F));
        add (0x80 | (cp & 0x3F));
    }
    else
    {
        add (0xF0 | (cp >> 18));
        add (0x80 | ((cp >> 12) & 0x3F));
        add (0x80 | ((cp >> 6) & 0x3F));
        add (0x80 | (cp & 0x3F));
    }
}
} // namespace

std::uint64_t stringHeap (std::uint64_t n) noexcept
{
    if (n <= 15)
        return 0;
    const std::uint64_t withTerminator = plus (n, 1);
    std::uint64_t growthSteps = 0;
    for (std::uint64_t step = 2048; step <= n;)
    {
        ++growthSteps;
        const std::uint64_t next = plus (step, step / 2);
        if (next == step)
            break;
        step = next;
    }
    const std::uint64_t quarter = withTerminator / 4 + (withTerminator % 4 != 0 ? 1 : 0);
    return plus (plus (times (2, withTerminator), quarter), times (blockBytes, growthSteps));
}

std::uint64_t poolBlocks (std::uint64_t n, std::uint64_t size) noexcept
{
    if (size == 0)
        return 0;
    std::uint64_t perBlock = 1;
    while (times (perBlock, size) < 4096)
        perBlock *= 2;
    return n / perBlock;
}

TomlScanCounts TomlScanner::scan (std::string_view text) noexcept
{
    TomlScanner scanner (text);
    if (text.size() > maxTextBytes)
    {
        scanner.fail (textTooLong, maxTextBytes);
        return scanner.finish();
    }
    scanner.checkEncoding();
    scanner.scanDocument();
    return scanner.finish();
}

SettingsCostEstimate TomlScanner::estimate (std::string_view text, std::span<const std::string_view> listedKeys) noexcept
{
    return estimateOf (scan (text), listedKeys);
}

SettingsCostEstimate TomlScanner::estimateOf (const TomlScanCounts& c, std::span<const std::string_view> listedKeys) noexcept
{
    const std::uint64_t keys = plus (c.keyParts, listedKeys.size());
    std::uint64_t listedHeap = 0;
    for (const std::string_view key : listedKeys)
        listedHeap = plus (listedHeap, stringHeap (key.size()));

    const std::uint64_t treeBlocks = plus (plus (poolBlocks (c.keyParts, 304), poolBlocks (c.keyParts, 48)),
                                           plus (poolBlocks (c.arrayValues, 208), poolBlocks (c.tableElements, 160)));
    const std::uint64_t bindBlocks = plus (plus (poolBlocks (keys, 112), poolBlocks (keys, 16)), poolBlocks (c.arrayValues, 64));

    SettingsCostEstimate e;
    e.first = times (2, plus (c.bytes, times (blockBytes, treeBlocks)));
    e.second = times (2, plus (plus (plus (c.pathBytes, times (3, listedHeap)), plus (c.stringBytes, times (binderKeyBytes, keys))),
                               times (blockBytes, bindBlocks)));
    return e;
}

TomlScanner::TomlScanner (std::string_view t) noexcept
    : text (t), end (t.size())
{
}

void TomlScanner::add (std::uint64_t& counter, std::uint64_t amount) noexcept
{
    counter = plus (counter, amount);
}

void TomlScanner::fail (std::int32_t code, std::size_t offset) noexcept
{
    if (! error.set)
        error = { code, offset, true };
}

TomlScanCounts TomlScanner::finish() const noexcept
{
    TomlScanCounts result = counts;
    // The reader's precedence: a syntax fault before the encoding fault is the one it reports.
    if (error.set && (! encodingError.set || error.offset < encodingError.offset))
        result.fault = errorOf (error);
    else if (encodingError.set)
        result.fault = errorOf (encodingError);
    return result;
}

TomlError TomlScanner::errorOf (const Fault& fault) const noexcept
{
    std::int32_t line = 1;
    std::int32_t column = 1;
    for (std::size_t i = 0; i < fault.offset && i < text.size(); ++i)
    {
        const auto b = static_cast<unsigned char> (text[i]);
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
    return { fault.code, line, column };
}

void TomlScanner::checkEncoding() noexcept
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

void TomlScanner::skipSpaces() noexcept
{
    while (pos < end && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
}

bool TomlScanner::atInlineBreak() const noexcept
{
    return pos >= end || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '#';
}

void TomlScanner::scanDocument() noexcept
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
            scanHeader();
        }
        else
        {
            scanKeyValue();
        }
    }
}

void TomlScanner::finishStatement() noexcept
{
    skipSpaces();
    if (pos < end && text[pos] == '#')
        while (pos < end && text[pos] != '\n' && text[pos] != '\r')
            ++pos;
    if (pos < end && text[pos] != '\n' && text[pos] != '\r')
        fail (statementGoesOn, pos);
}

void TomlScanner::scanHeader() noexcept
{
    ++pos;
    const bool arrayOfTables = pos < end && text[pos] == '[';
    if (arrayOfTables)
    {
        ++pos;
        counts.tableArraysSeen = true;
    }
    counts.pathLength = 0;
    const std::size_t parts = scanKeyPath (0, false, true);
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
    if (arrayOfTables)
    {
        add (counts.bytes, tableElementBytes);
        add (counts.tableElements, 1);
    }
    currentDepth = parts;
}

void TomlScanner::scanKeyValue() noexcept
{
    // The key's parts extend the path only while its value is read.
    const std::uint64_t savedPath = counts.pathLength;
    const std::size_t parts = scanKeyPath (currentDepth, false, false);
    if (failed())
        return;
    if (pos >= end || text[pos] != '=')
        return fail (equalsMissing, pos);
    ++pos;
    skipSpaces();
    scanValue (currentDepth + parts);
    if (failed())
        return;
    finishStatement();
    if (failed())
        return;
    counts.pathLength = savedPath;
}

std::size_t TomlScanner::scanKeyPath (std::size_t depth, bool insideInlineTable, bool header) noexcept
{
    std::size_t parts = 0;
    for (;;)
    {
        skipSpaces();
        if (insideInlineTable && atInlineBreak())
        {
            fail (inlineTableCut, pos);
            break;
        }
        if (depth + parts >= maxKeyParts)
        {
            fail (keyTooDeep, pos);
            break;
        }
        TomlKeyLength part;
        if (pos < end && text[pos] == '"')
        {
            scanString (true, part);
        }
        else
        {
            std::size_t q = pos;
            while (q < end && isBareKeyCharacter (text[q]))
            {
                if (q - pos == maxKeyBytes)
                {
                    fail (keyTooLong, q);
                    break;
                }
                part.add (static_cast<unsigned char> (text[q]));
                ++q;
            }
            if (! failed() && q == pos)
                fail (keyMissing, pos);
            if (! failed())
                pos = q;
        }
        if (failed())
        {
            // A part cut by a fault still cost its text.
            add (counts.bytes, stringHeap (part.bytes));
            break;
        }
        skipSpaces();
        const bool dotFollows = pos < end && text[pos] == '.';
        countKeyPart (part, parts, depth, header || dotFollows);
        ++parts;
        if (! dotFollows)
            break;
        ++pos;
    }
    add (counts.bytes, times (blockBytes, poolBlocks (parts, laterPartBytes)));
    return parts;
}

void TomlScanner::countKeyPart (const TomlKeyLength& part, std::size_t index, std::size_t depth, bool pathTerm) noexcept
{
    const std::uint64_t written = part.written();
    const std::uint64_t before = counts.pathLength;
    const std::uint64_t indexRoom = counts.tableArraysSeen ? times (indexTextBytes, plus (plus (depth, index), 1)) : 0;
    add (counts.bytes, plus (plus (keyEntryBytes, times (2, stringHeap (part.bytes))), index == 0 ? firstPartBytes : laterPartBytes));
    add (counts.keyParts, 1);
    add (counts.pathBytes, stringHeap (plus (plus (before, written), indexRoom)));
    counts.pathLength = plus (plus (before, written), 1);
    if (pathTerm)
        add (counts.pathBytes, times (2, stringHeap (plus (counts.pathLength, indexRoom))));
}

void TomlScanner::scanValue (std::size_t depth) noexcept
{
    if (pos < end && text[pos] == '{')
        scanInlineTable (depth);
    else if (pos < end && text[pos] == '[')
        scanArray (depth);
    else
        scanScalar();
}

void TomlScanner::scanInlineTable (std::size_t depth) noexcept
{
    const std::uint64_t path = counts.pathLength;
    const std::uint64_t indexRoom = counts.tableArraysSeen ? times (indexTextBytes, depth) : 0;
    add (counts.pathBytes, times (2, stringHeap (plus (path, indexRoom))));
    ++pos;
    skipSpaces();
    if (pos < end && text[pos] == '}')
    {
        ++pos;
        return;
    }
    for (;;)
    {
        const std::size_t parts = scanKeyPath (depth, true, false);
        if (failed())
            return;
        if (atInlineBreak())
            return fail (inlineTableCut, pos);
        if (text[pos] != '=')
            return fail (equalsMissing, pos);
        ++pos;
        skipSpaces();
        if (atInlineBreak())
            return fail (inlineTableCut, pos);
        scanValue (depth + parts);
        if (failed())
            return;
        counts.pathLength = path;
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
            return;
        }
        if (atInlineBreak())
            return fail (inlineTableCut, pos);
        return fail (inlineTableSeparatorMissing, pos);
    }
}

void TomlScanner::scanArray (std::size_t depth) noexcept
{
    const std::string_view readable = text.substr (0, end);
    ++pos;
    pos = skipBlankLines (pos, readable);
    bool holdsValues = false;
    bool holdsTables = false;
    ScalarKind firstKind = ScalarKind::String;
    std::size_t elements = 0;
    while (pos >= end || text[pos] != ']')
    {
        const std::size_t element = pos;
        if (pos < end && text[pos] == '{')
        {
            // Set before the table is scanned, so that its own paths make room for the index.
            counts.tableArraysSeen = true;
            scanInlineTable (depth);
            if (failed())
                return;
            if (holdsValues)
                return fail (arrayMixesKinds, element);
            if (counts.tablesInArrays >= maxTablesInArrays)
                return fail (tooManyEntries, element);
            add (counts.tablesInArrays, 1);
            add (counts.tableElements, 1);
            add (counts.bytes, tableElementBytes);
            holdsTables = true;
        }
        else
        {
            const ScalarKind kind = scanScalar();
            if (failed())
                return;
            if (holdsTables || (holdsValues && kind != firstKind))
                return fail (arrayMixesKinds, element);
            if (! holdsValues)
                firstKind = kind;
            holdsValues = true;
            add (counts.bytes, arrayValueBytes);
            add (counts.arrayValues, 1);
            add (counts.stringBytes, arrayValueStringBytes);
        }
        ++elements;
        pos = skipBlankLines (pos, readable);
        if (pos >= end)
            return fail (arrayNotClosed, pos);
        if (text[pos] == ']')
            break;
        if (text[pos] != ',')
            return fail (arraySeparatorMissing, pos);
        ++pos;
        pos = skipBlankLines (pos, readable);
        if (pos >= end)
            return fail (arrayNotClosed, pos);
        if (text[pos] == ']')
            break;
        if (elements >= maxElements)
            return fail (tooManyElements, pos);
    }
    ++pos;
}

TomlScanner::ScalarKind TomlScanner::scanScalar() noexcept
{
    if (pos >= end)
        return fail (valueMissing, pos), ScalarKind::String;
    const char c = text[pos];
    if (c == '\n' || c == '\r' || c == '#' || c == ',' || c == ']' || c == '}')
        return fail (valueMissing, pos), ScalarKind::String;
    const std::size_t start = pos;
    if (c == '"')
    {
        TomlKeyLength s;
        scanString (false, s);
        // A string cut by a fault still cost what was read of it.
        add (counts.bytes, stringHeap (s.bytes));
        add (counts.stringBytes, stringHeap (s.bytes));
        return ScalarKind::String;
    }
    if (! (c == '+' || c == '-' || isDigit (c) || c == 'f' || c == 't'))
        return fail (valueUnsupported, pos), ScalarKind::String;

    std::size_t tokenEnd = pos;
    while (tokenEnd < end && ! endsToken (text[tokenEnd]))
        ++tokenEnd;
    if (tokenEnd == end && encodingError.set && encodingError.offset == end)
        return fail (encodingError.code, encodingError.offset), ScalarKind::String;
    const std::string_view token = text.substr (start, tokenEnd - start);
    pos = tokenEnd;
    if (token == "true" || token == "false")
        return ScalarKind::Boolean;
    return scanNumber (token, start);
}

TomlScanner::ScalarKind TomlScanner::scanNumber (std::string_view token, std::size_t start) noexcept
{
    const std::size_t n = token.size();
    std::size_t i = 0;
    const bool negative = n > 0 && token[0] == '-';
    if (n > 0 && (token[0] == '+' || token[0] == '-'))
        ++i;
    std::size_t integerDigits = 0;
    std::size_t fractionDigits = 0;
    // The digits read so far cost their text, also when the number turns out malformed.
    auto done = [&] (ScalarKind kind) {
        add (counts.bytes, stringHeap (integerDigits + fractionDigits));
        return kind;
    };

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
    if (! scanRun (integerDigits, n) || (integerDigits > 1 && token[integerBegin] == '0'))
        return fail (badNumber, start), done (ScalarKind::Integer);
    const bool isDecimal = i < n && token[i] == '.';
    if (isDecimal)
    {
        ++i;
        if (! scanRun (fractionDigits, maxFractionDigits))
            return fail (badNumber, start), done (ScalarKind::Decimal);
    }
    if (i != n)
        return fail (badNumber, start), done (ScalarKind::Integer);

    const std::uint64_t limit = isDecimal ? maxMantissa : (negative ? 9223372036854775808ull : 9223372036854775807ull);
    std::uint64_t magnitude = 0;
    for (std::size_t k = integerBegin; k < n; ++k)
    {
        if (! isDigit (token[k]))
            continue;
        const auto digit = static_cast<std::uint64_t> (token[k] - '0');
        if (magnitude > (limit - digit) / 10)
            return fail (isDecimal ? decimalOutOfRange : integerOutOfRange, start), done (ScalarKind::Integer);
        magnitude = magnitude * 10 + digit;
    }
    return done (isDecimal ? ScalarKind::Decimal : ScalarKind::Integer);
}

void TomlScanner::scanString (bool keyMode, TomlKeyLength& out) noexcept
{
    const std::uint64_t limit = keyMode ? maxKeyBytes : maxStringBytes;
    const std::int32_t limitCode = keyMode ? keyTooLong : stringTooLong;
    const bool multiLine = ! keyMode && end - pos >= 3 && text.substr (pos, 3) == "\"\"\"";
    auto within = [&] (std::size_t at) -> bool {
        if (out.bytes <= limit)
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
            return fail (stringNotClosed, pos);
        const char c = text[pos];
        if (c == '\n' || c == '\r')
        {
            if (! multiLine)
                return fail (stringNotClosed, pos);
            const std::size_t at = pos;
            pos += (c == '\r' && pos + 1 < end && text[pos + 1] == '\n') ? 2 : 1;
            out.add ('\n');
            if (! within (at))
                return;
        }
        else if (c == '"')
        {
            if (! multiLine)
            {
                ++pos;
                return;
            }
            std::size_t run = 0;
            while (run < 5 && pos + run < end && text[pos + run] == '"')
                ++run;
            if (run < 3)
            {
                out.add ('"');
                if (! within (pos))
                    return;
                ++pos;
                continue;
            }
            for (std::size_t k = 0; k + 3 < run; ++k)
            {
                out.add ('"');
                if (! within (pos + k))
                    return;
            }
            pos += run;
            return;
        }
        else if (c == '\\')
        {
            if (! scanEscape (out, multiLine, limit, limitCode))
                return;
        }
        else
        {
            const int length = utf8SequenceLength (readable, pos);
            if (length == 0)
                return fail (badUtf8, pos);
            for (int k = 0; k < length; ++k)
                out.add (static_cast<unsigned char> (text[pos + static_cast<std::size_t> (k)]));
            if (! within (pos))
                return;
            pos += static_cast<std::size_t> (length);
        }
    }
}

bool TomlScanner::scanEscape (TomlKeyLength& out, bool multiLine, std::uint64_t limit, std::int32_t limitCode) noexcept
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
        out.add (static_cast<unsigned char> (simple));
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
        addUtf8 (out, cp);
        pos += 2 + digits;
    }
    else if (multiLine && (e == ' ' || e == '\t' || e == '\n' || e == '\r'))
    {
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
    if (out.bytes > limit)
        return fail (limitCode, backslash), false;
    return true;
}
} // namespace vantrel::session::config
