/*
 * Walks a TOML text with the lexer's steps and sums what its tree and binding would take, building
 * neither. scan hands headers and key-value lines to callbacks that descend through key paths and
 * values to scalars, adding to one shared counts record; estimateOf turns that record into two
 * sums. Faults are recorded in the lexer, so a step is followed by a test of failed(), and what
 * was counted before the fault stays in the result. The counters grow through plus and times,
 * which saturate instead of wrapping.
 */
#include "core/tuning/TomlScanner.h"

#include <limits>

namespace vantrel::session::config
{
namespace
{
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();
// The reader's entry limit, as far as a scan can see the entries: those of tables in arrays.
constexpr std::uint64_t maxTablesInArrays = 65536;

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

// Subtracting from the top value cannot wrap, so the overflow is found before the addition is
// made.
std::uint64_t plus (std::uint64_t a, std::uint64_t b) noexcept
{
    return a > saturated - b ? saturated : a + b;
}

std::uint64_t times (std::uint64_t a, std::uint64_t b) noexcept
{
    return b != 0 && a > saturated / b ? saturated : a * b;
}

// Takes a string's bytes as the reader would, only to count them.
struct CountingSink
{
    TomlKeyLength& length;

    void append (std::string_view bytes) noexcept
    {
        for (const char c : bytes)
            length.add (static_cast<unsigned char> (c));
    }

    std::uint64_t size() const noexcept { return length.bytes; }
};
} // namespace

// For n = 3000 the text with its terminator is 3001 bytes, doubled to 6002; the quarter rounds up
// to 751 and one growth step (2048, as 3072 is past n) adds 39, giving 6792.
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
        // A saturated step can grow no further, and with n at the top value the loop condition
        // would hold for ever.
        if (next == step)
            break;
        step = next;
    }
    const std::uint64_t quarter = withTerminator / 4 + (withTerminator % 4 != 0 ? 1 : 0);
    return plus (plus (times (2, withTerminator), quarter), times (blockBytes, growthSteps));
}

// For size 304 the doubling stops at 16 objects (4864 bytes), so 15 objects give 0 blocks and 16
// give 1.
std::uint64_t poolBlocks (std::uint64_t n, std::uint64_t size) noexcept
{
    // A zero size would keep the product at 0 and the loop below would not end.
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
    scanner.lexStatements ([&scanner] { scanner.scanHeader(); }, [&scanner] { scanner.scanKeyValue(); });
    return scanner.finish();
}

SettingsCostEstimate TomlScanner::estimate (std::string_view text, std::span<const std::string_view> listedKeys) noexcept
{
    return estimateOf (scan (text), listedKeys);
}

// Listed keys enter the binding sum even when the text lacks them. With all counts zero and one
// listed key of 20 bytes, its heap is 48, so second is 2 * (3 * 48 + 120) = 528 while first stays
// 0.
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
    : TomlLexer (t)
{
}

void TomlScanner::add (std::uint64_t& counter, std::uint64_t amount) noexcept
{
    counter = plus (counter, amount);
}

TomlScanCounts TomlScanner::finish() const noexcept
{
    TomlScanCounts result = counts;
    if (const Fault* fault = reportedFault())
        result.fault = errorOf (*fault);
    return result;
}

TomlError TomlScanner::errorOf (const Fault& fault) const noexcept
{
    detail::TextPlace place;
    place.advance (text, fault.offset);
    return { fault.code, place.line, place.column };
}

void TomlScanner::scanHeader() noexcept
{
    const bool arrayOfTables = openHeader();
    // Set before the path is read, so the header's own path texts already include room for element
    // indexes.
    if (arrayOfTables)
        counts.tableArraysSeen = true;
    counts.pathLength = 0;
    const std::size_t parts = scanKeyPath (0, false, true);
    if (failed())
        return;
    closeHeader (arrayOfTables);
    if (failed())
        return;
    if (arrayOfTables)
    {
        add (counts.bytes, tableElementBytes);
        add (counts.tableElements, 1);
    }
    // Keys that follow start at this depth: after [a.b] it is 2, and pathLength still holds the
    // header's path with a dot after each part.
    currentDepth = parts;
}

void TomlScanner::scanKeyValue() noexcept
{
    // The key's parts extend the path only while its value is read.
    const std::uint64_t savedPath = counts.pathLength;
    const std::size_t parts = scanKeyPath (currentDepth, false, false);
    if (failed() || ! lexEquals (false))
        return;
    scanValue (currentDepth + parts);
    if (failed())
        return;
    finishStatement();
    if (failed())
        return;
    // Drops the key's parts so the next statement starts from the table's path again; after a
    // fault the early returns leave the path as it stood.
    counts.pathLength = savedPath;
}

// Returns the number of parts read whole, which callers add to their depth. The last part of a key
// outside a header is not a path term, since no dot follows it.
std::size_t TomlScanner::scanKeyPath (std::size_t depth, bool insideInlineTable, bool header) noexcept
{
    std::size_t parts = 0;
    while (startKeyPart (depth + parts, insideInlineTable))
    {
        TomlKeyLength part;
        CountingSink sink { part };
        lexKeyPart (sink);
        if (failed())
        {
            // A part cut by a fault still cost its text.
            add (counts.bytes, stringHeap (part.bytes));
            break;
        }
        const bool dotFollows = lexDot();
        countKeyPart (part, parts, depth, header || dotFollows);
        ++parts;
        if (! dotFollows)
            break;
    }
    // A block holds 64 parts of 112 bytes, so a path adds nothing here until its 64th part.
    add (counts.bytes, times (blockBytes, poolBlocks (parts, laterPartBytes)));
    return parts;
}

// Charges the entry and the path text up to this part, then moves the path past the part and a
// dot. With no table arrays seen, a path of 10 and a written length of 6 add stringHeap (16) = 39
// to pathBytes and leave pathLength at 17; a path term adds twice stringHeap (17), 82 more.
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

// The table's own path is charged twice before its entries are read. Each entry goes back to the
// saved path, so siblings do not lengthen one another's.
void TomlScanner::scanInlineTable (std::size_t depth) noexcept
{
    const std::uint64_t path = counts.pathLength;
    const std::uint64_t indexRoom = counts.tableArraysSeen ? times (indexTextBytes, depth) : 0;
    add (counts.pathBytes, times (2, stringHeap (plus (path, indexRoom))));
    lexInlineTable ([&] {
        const std::size_t parts = scanKeyPath (depth, true, false);
        if (failed() || ! lexEquals (true))
            return;
        scanValue (depth + parts);
        if (! failed())
            counts.pathLength = path;
    });
}

// An element is scanned in full before its kind is compared, so a fault inside it is reported
// rather than the mix. In [1, true] the first element sets firstKind to Integer and the second is
// refused at its own offset.
void TomlScanner::scanArray (std::size_t depth) noexcept
{
    bool holdsValues = false;
    bool holdsTables = false;
    ScalarKind firstKind = ScalarKind::String;
    lexArray ([&] (std::size_t element) {
        if (pos < end && text[pos] == '{')
        {
            // Set before the table is scanned, so that its own paths make room for the index.
            counts.tableArraysSeen = true;
            scanInlineTable (depth);
            if (failed())
                return;
            if (holdsValues)
                return fail (arrayMixesKinds, element);
            // Tested before counting, so 65536 tables pass and the next one is refused.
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
    });
}

TomlScanner::ScalarKind TomlScanner::scanScalar() noexcept
{
    const Scalar scalar = lexScalar();
    if (scalar.kind == Scalar::Kind::String)
    {
        TomlKeyLength s;
        CountingSink sink { s };
        lexString (false, sink);
        // A string cut by a fault still cost what was read of it.
        add (counts.bytes, stringHeap (s.bytes));
        add (counts.stringBytes, stringHeap (s.bytes));
        return ScalarKind::String;
    }
    if (scalar.kind == Scalar::Kind::Boolean)
        return ScalarKind::Boolean;
    // The kind is only a placeholder here: scanArray tests failed() before using it, and scanValue
    // ignores it.
    if (scalar.kind == Scalar::Kind::Fault)
        return ScalarKind::String;

    const Number number = lexNumber (scalar.token, scalar.start);
    // The digits read so far cost their text, also when the number turns out malformed.
    add (counts.bytes, stringHeap (number.integerDigits + number.fractionDigits));
    return number.isDecimal ? ScalarKind::Decimal : ScalarKind::Integer;
}
} // namespace vantrel::session::config
