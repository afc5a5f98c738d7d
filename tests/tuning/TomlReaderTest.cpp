/*
 * Feeds short TOML texts to TomlReader::readDocument and checks what comes back: a tree, or one
 * error made of a code, a line and a column. Refusals go through errorOf and expectErrors, which
 * compare all three numbers, while accepted texts are checked by walking the tree with valueAt and
 * entryAt. Lines and columns count from 1, and the expected columns are worked out by hand from
 * the literal, so a changed text needs its place counted again. The limit tests build their texts
 * at run time to land exactly on a bound and then one past it. The last tests call the helpers
 * utf8SequenceLength, isUtf8Within and skipBlankLines directly.
 */
#include "core/tuning/TomlReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

using namespace vantrel::session;
using namespace vantrel::session::config;

namespace
{
// Not zero, so a position whose document number was left at 0 fails the stamp checks below.
constexpr std::int32_t documentId = 7;

TomlResult read (std::string_view text)
{
    return TomlReader::readDocument (text, documentId);
}

// The error of a text that must be refused; a tree instead is a test failure with code -1.
TomlError errorOf (std::string_view text)
{
    TomlResult r = read (text);
    // EXPECT is needed here because a fatal gtest assertion can stand only in a function that
    // returns void. The text is cut to 80 bytes since some inputs run to a megabyte.
    EXPECT_FALSE (r.ok()) << "accepted: " << text.substr (0, 80);
    return r.ok() ? TomlError { -1, 0, 0 } : r.error;
}

// The value at a dotted path of plain keys through tables; null where the path breaks.
const Value* valueAt (const Tree& tree, std::string_view path)
{
    const Tree* table = &tree;
    for (;;)
    {
        // Without a further dot, find gives npos and substr (0, npos) takes the whole rest, so the
        // last part goes through the same lookup as the others. For "limiter.band.low" the loop
        // looks up limiter, then band, then low, and returns at low.
        const auto dot = path.find ('.');
        const Entry* e = table->entry (path.substr (0, dot));
        if (e == nullptr || dot == std::string_view::npos)
            return e == nullptr ? nullptr : &e->value;
        // A table array stops the walk too, so elements of [[t]] are reached through tables[i] and
        // searched from there.
        if (e->value.kind != ValueKind::Table)
            return nullptr;
        table = e->value.table.get();
        path.remove_prefix (dot + 1);
    }
}

// Gives the entry rather than its value, so that the key's own position can be checked. It splits
// at the last dot: "a.b.x.y" finds the table a.b.x through valueAt and then looks up y in it. A
// path without a dot is looked up in the given tree.
const Entry* entryAt (const Tree& tree, std::string_view path)
{
    const auto dot = path.rfind ('.');
    if (dot == std::string_view::npos)
        return tree.entry (path);
    const Value* parent = valueAt (tree, path.substr (0, dot));
    return parent != nullptr && parent->kind == ValueKind::Table ? parent->table->entry (path.substr (dot + 1)) : nullptr;
}

Position at (std::int32_t line, std::int32_t column)
{
    return { line, column, documentId };
}

std::string repeated (std::string_view piece, std::size_t times)
{
    std::string s;
    s.reserve (piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// The text is an owned string because many cases are put together at run time from repeated
// pieces.
struct ErrorCase
{
    std::string text;
    TomlError error;
};

// A mismatch does not end the loop, so one run lists every failing case. Code, line and column
// must all agree.
void expectErrors (const std::vector<ErrorCase>& cases)
{
    for (const ErrorCase& c : cases)
        EXPECT_EQ (errorOf (c.text), c.error) << "text: " << c.text.substr (0, 80);
}

void expectAccepted (const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
    {
        const TomlResult r = read (text);
        EXPECT_TRUE (r.ok()) << "text: " << text << " refused with " << r.error.code << " at " << r.error.line << ":"
                             << r.error.column;
    }
}

// Declared ahead because the two checks call each other: a value may hold trees, and a tree holds
// values.
void expectStampedEverywhere (const Tree& tree);

void expectStamped (const Value& v)
{
    EXPECT_EQ (v.position.document, documentId);
    EXPECT_GE (v.position.line, 1);
    EXPECT_GE (v.position.column, 1);
    // The loops over array and tables run whatever the kind is and do nothing when the list is
    // empty. The table pointer is followed only for kind Table.
    for (const Value& element : v.array)
        expectStamped (element);
    if (v.kind == ValueKind::Table)
        expectStampedEverywhere (*v.table);
    for (const Tree& t : v.tables)
        expectStampedEverywhere (t);
}

// Walks the whole tree below the given one, so a single unstamped key, value or nested table fails
// the test. For keys and trees only the document number is compared; line and column are checked
// to be at least 1 on values.
void expectStampedEverywhere (const Tree& tree)
{
    EXPECT_EQ (tree.position.document, documentId);
    for (const Entry& e : tree.entries)
    {
        EXPECT_EQ (e.keyPosition.document, documentId) << e.key;
        expectStamped (e.value);
    }
}
} // namespace

TEST (TomlReader, EmptyOrBlankTextGivesAnEmptyRoot)
{
    for (std::string_view text : { "", "# only a comment", "\n\n  \t\r\n# one\n\t# two\r\n" })
    {
        const TomlResult r = read (text);
        ASSERT_TRUE (r.ok()) << text;
        EXPECT_TRUE (r.tree->entries.empty());
        EXPECT_EQ (r.tree->position, at (1, 1));
        EXPECT_FALSE (r.tree->inlineTable);
        EXPECT_EQ (r.tree->definitionState, TableDefinition::implicit);
    }
}

TEST (TomlReader, ReportsEachFaultWithItsCodeAndPlace)
{
    expectErrors ({
        { "\xEF\xBB\xBF" "a = 1", { 2, 1, 1 } },
        { "a = \"\xC3\x28\"", { 3, 1, 6 } },
        { "\xEF\xBB", { 3, 1, 1 } },
        { "a = 1\nb = 2\x7F", { 4, 2, 6 } },
        { "a = 1\rb = 2", { 5, 1, 6 } },
        { "a = 1\r", { 5, 1, 6 } },
        { "= 1", { 6, 1, 1 } },
        { "a. = 1", { 6, 1, 4 } },
        { "a = { b = 1, }", { 6, 1, 14 } },
        { "a b = 1", { 9, 1, 3 } },
        { "a", { 9, 1, 2 } },
        { "a = { b }", { 9, 1, 9 } },
        { "a =\nb = 1", { 10, 1, 4 } },
        { "a = [,]", { 10, 1, 6 } },
        { "a = 'x'", { 11, 1, 5 } },
        { "a = [[1]]", { 11, 1, 6 } },
        { "a = inf", { 11, 1, 5 } },
        { "a = \"abc\nb = 1", { 12, 1, 9 } },
        { "a = \"abc", { 12, 1, 9 } },
        { "a = \"\"\"abc\n", { 12, 2, 1 } },
        { "a = \"ab\\", { 12, 1, 9 } },
        { "a = \"\\q\"", { 14, 1, 7 } },
        { "a = \"\\ \"", { 14, 1, 7 } },
        { "a = \"\"\"x\\  y\"\"\"", { 14, 1, 10 } },
        { "a = \"\\u12G4\"", { 15, 1, 10 } },
        { "a = \"\\U0011FFFF\"", { 15, 1, 6 } },
        { "\"\\uD800\" = 1", { 15, 1, 2 } },
        { "a = 1.5e3", { 16, 1, 5 } },
        { "a = 9223372036854775808", { 17, 1, 5 } },
        { "a = 1.1234567890", { 18, 1, 16 } },
        { "a = 900719925474099.3", { 19, 1, 5 } },
        { "a = [1 2]", { 20, 1, 8 } },
        { "a = [1,\n", { 21, 2, 1 } },
        { "a = [1\n# c\n", { 21, 3, 1 } },
        { "a = [1, 2.5]", { 22, 1, 9 } },
        { "a = [1, {y = 1}]", { 22, 1, 9 } },
        { "a = [{y = 1}, 1]", { 22, 1, 15 } },
        { "[a", { 24, 1, 3 } },
        { "[[a]", { 24, 1, 5 } },
        { "[[a] ]", { 24, 1, 5 } },
        { "[a b]", { 24, 1, 4 } },
        { "a = 1 b", { 25, 1, 7 } },
        { "[a] x", { 25, 1, 5 } },
        { "a = \"x\"\"", { 25, 1, 8 } },
        { "a = 1\na = 2", { 26, 2, 1 } },
        { "a.b = 1\n[a]", { 27, 2, 2 } },
        { "a = 1\na.b = 2", { 28, 2, 1 } },
        { "a = { b = 1", { 30, 1, 12 } },
        { "a = { b = 1\n}", { 30, 1, 12 } },
        { "a = { b = 1 # c }", { 30, 1, 13 } },
        { "a = { b =", { 30, 1, 10 } },
        { "a = {\n}", { 30, 1, 6 } },
        { "a = { b = 1 c = 2 }", { 31, 1, 13 } },
    });
}

TEST (TomlReader, CountsColumnsInCharactersAndLinesByLineFeeds)
{
    expectErrors ({
        { "\"\xC3\xA9\" = 1 x", { 25, 1, 9 } },
        { "a = \"\xE2\x82\xAC\xF0\x9F\x98\x80\" ?", { 25, 1, 10 } },
        { "# \xC3\xA9\r\n\r\nkey = ?", { 11, 3, 7 } },
    });
}

TEST (TomlReader, AcceptsTheLargestTextAndRefusesOneByteMore)
{
    // Lines of 64 bytes, comments only, so the size is the only limit in play.
    const std::string line = "#" + std::string (62, 'x') + "\n";
    const std::string largest = repeated (line, 1048576 / 64);
    ASSERT_EQ (largest.size(), 1048576u);
    EXPECT_TRUE (read (largest).ok());
    EXPECT_EQ (errorOf (largest + "#"), (TomlError { 0, 16385, 1 }));
    // Refused before the encoding check: the fault past the limit does not matter.
    EXPECT_EQ (errorOf (largest + "\x01"), (TomlError { 0, 16385, 1 }));
}

// Between an encoding fault and a syntax fault the one nearer the start is reported, and at the
// same offset the encoding fault is. In a = 'x followed by a control byte, the quote at column 5
// comes before the byte at column 7 and wins. Code that checks the whole encoding first must still
// let such earlier syntax faults through.
TEST (TomlReader, EncodingFaultWinsOnlyWhenNotPrecededBySyntaxFault)
{
    expectErrors ({
        // The mark cuts the text at offset 0, so the bad line never counts.
        { "\xEF\xBB\xBF" "a = = 1", { 2, 1, 1 } },
        // A syntax fault on line 3 lies before the stray control character on line 9.
        { "a = 1\nb = 2\nc = = 3\n\n\n\n\n\nd = \x01", { 11, 3, 5 } },
        // The string's not-closed fault lies at the same offset as the control character.
        { "a = 1\nb = \"x\x01\"", { 4, 2, 7 } },
        // A number cut by the fault is not reported as a malformed number.
        { "a = 1.5e\x01", { 4, 1, 9 } },
        { "a = tr\x80", { 3, 1, 7 } },
        { "a = 'x\x01", { 11, 1, 5 } },
        { "a = [1,\n\x1F]", { 4, 2, 1 } },
        { "a = { b = 1\x0B }", { 4, 1, 12 } },
    });
}

// A decimal is kept as a whole mantissa and a count of decimal digits, so 2.50 is 250 with scale
// 2: the trailing zero is not dropped. Underscores vanish, and 1_0.0_5 becomes 1005 with scale 2.
TEST (TomlReader, ReadsScalarsExactly)
{
    struct NumberCase
    {
        const char* text;
        ValueKind kind;
        std::int64_t value;  // the integer, or the decimal's mantissa
        int scale;
        // A mantissa of 0 cannot carry a sign, so -0.0 needs this flag. The integer -0 is plain 0,
        // and the flag is not compared for integers.
        bool negativeZero;
    };
    // The longest decimals here have the mantissa 9007199254740992, which is 2 to the power 53.
    // One more in the last digit, 900719925474099.3, is refused in the next test with code 19.
    const NumberCase cases[] = {
        { "0", ValueKind::Integer, 0, 0, false },
        { "-0", ValueKind::Integer, 0, 0, false },
        { "+7", ValueKind::Integer, 7, 0, false },
        { "1_000", ValueKind::Integer, 1000, 0, false },
        { "9223372036854775807", ValueKind::Integer, INT64_MAX, 0, false },
        { "-9223372036854775808", ValueKind::Integer, INT64_MIN, 0, false },
        { "0.5", ValueKind::Decimal, 5, 1, false },
        { "2.50", ValueKind::Decimal, 250, 2, false },
        { "-0.0", ValueKind::Decimal, 0, 1, true },
        { "+0.00", ValueKind::Decimal, 0, 2, false },
        { "-1.25", ValueKind::Decimal, -125, 2, false },
        { "1_0.0_5", ValueKind::Decimal, 1005, 2, false },
        { "1.123456789", ValueKind::Decimal, 1123456789, 9, false },
        { "900719925474099.2", ValueKind::Decimal, 9007199254740992, 1, false },
        { "-900719925474099.2", ValueKind::Decimal, -9007199254740992, 1, false },
    };
    for (const NumberCase& c : cases)
    {
        const TomlResult r = read (std::string ("v = ") + c.text);
        ASSERT_TRUE (r.ok()) << c.text;
        const Value& v = r.tree->entries.at (0).value;
        ASSERT_EQ (v.kind, c.kind) << c.text;
        // Integers and decimals live in different members, so only the one that belongs to the
        // kind is compared.
        if (c.kind == ValueKind::Integer)
        {
            EXPECT_EQ (v.integer, c.value) << c.text;
        }
        else
        {
            EXPECT_EQ (v.decimal.mantissa, c.value) << c.text;
            EXPECT_EQ (v.decimal.scale, c.scale) << c.text;
            EXPECT_EQ (v.decimal.negativeZero, c.negativeZero) << c.text;
            EXPECT_TRUE (v.decimal.isExact()) << c.text;
        }
    }

    const TomlResult r = read ("t = true\nf = false");
    ASSERT_TRUE (r.ok());
    EXPECT_EQ (r.tree->entries[0].value.kind, ValueKind::Boolean);
    EXPECT_TRUE (r.tree->entries[0].value.boolean);
    EXPECT_FALSE (r.tree->entries[1].value.boolean);
}

// Among these texts, those that start with a digit, a sign or the letter t and go wrong get code
// 16, while _1, .5 and nan do not start a value at all and get 11. Underscores take up columns but
// are not counted as digits: in 1.123_456_789_0 the tenth decimal digit stands at column 19.
TEST (TomlReader, RefusesNumbersOutsideTheSubset)
{
    expectErrors ({
        { "a = 01", { 16, 1, 5 } },
        { "a = 00.5", { 16, 1, 5 } },
        { "a = 1__0", { 16, 1, 5 } },
        { "a = 1_", { 16, 1, 5 } },
        { "a = 1_.5", { 16, 1, 5 } },
        { "a = 1._5", { 16, 1, 5 } },
        { "a = +", { 16, 1, 5 } },
        { "a = -_1", { 16, 1, 5 } },
        { "a = 1.", { 16, 1, 5 } },
        { "a = 0x10", { 16, 1, 5 } },
        { "a = 1979-05-27", { 16, 1, 5 } },
        { "a = tru", { 16, 1, 5 } },
        { "a = truex", { 16, 1, 5 } },
        { "a = 1.5.", { 16, 1, 5 } },
        { "a = _1", { 11, 1, 5 } },
        { "a = .5", { 11, 1, 5 } },
        { "a = nan", { 11, 1, 5 } },
        { "a = 1.123_456_789_0", { 18, 1, 19 } },
        { "a = -9223372036854775809", { 17, 1, 5 } },
        { "a = 99999999999999999999", { 17, 1, 5 } },
        { "a = -900719925474099.3", { 19, 1, 5 } },
        { "a = 9007199254740993.0", { 19, 1, 5 } },
    });
}

TEST (TomlReader, DecodesStringsAndTheirEscapes)
{
    // Here value is the string as written in the document, quotes included, and text is the
    // content it must decode to.
    struct StringCase
    {
        const char* value;
        std::string_view text;
    };
    const StringCase cases[] = {
        { "\"\"", "" },
        { "\"a\\tb\"", "a\tb" },
        { "\"\\b\\f\\n\\r\\\"\\\\\"", "\b\f\n\r\"\\" },
        { "\"\\u00e9\"", "\xC3\xA9" },
        { "\"\\u00E9\\U0001F600\"", "\xC3\xA9\xF0\x9F\x98\x80" },
        { "\"\\u00411\"", "A1" },
        { "\"h\xC3\xA9\tx\"", "h\xC3\xA9\tx" },
        { "\"\"\"\"\"\"", "" },
        { "\"\"\"\nline1\r\nline2\"\"\"", "line1\nline2" },
        { "\"\"\"\r\n\nx\"\"\"", "\nx" },
        { "\"\"\"a\"\"b\"\"\"", "a\"\"b" },
        { "\"\"\"a\"\"\"\"", "a\"" },
        { "\"\"\"a\"\"\"\"\"", "a\"\"" },
        { "\"\"\"a \\  \n \t\n  b\"\"\"", "a b" },
        { "\"\"\"a\\\r\nb\\\n\"\"\"", "ab" },
    };
    for (const StringCase& c : cases)
    {
        const TomlResult r = read (std::string ("s = ") + c.value);
        ASSERT_TRUE (r.ok()) << c.value << " refused with " << r.error.code;
        ASSERT_EQ (r.tree->entries.at (0).value.kind, ValueKind::String);
        EXPECT_EQ (r.tree->entries[0].value.text, c.text) << c.value;
    }

    // An empty quoted key is valid, and a dot inside quotes does not split the key. That is why
    // entry is called here: valueAt would cut a.b into two parts.
    const TomlResult quoted = read ("\"\" = 1\n\"a.b\" = 2\n\"\\u00e9\" = 3");
    ASSERT_TRUE (quoted.ok());
    EXPECT_NE (quoted.tree->entry (""), nullptr);
    EXPECT_NE (quoted.tree->entry ("a.b"), nullptr);
    EXPECT_NE (quoted.tree->entry ("\xC3\xA9"), nullptr);
    // In a key three quotes are an empty key followed by a stray quote.
    EXPECT_EQ (errorOf ("\"\"\"a\"\"\" = 1"), (TomlError { 9, 1, 3 }));
}

// The limits are 256 bytes for a key and 65536 bytes for a string's decoded content. Content of a
// = "..." starts at column 6, so byte 65537 stands at 6 + 65536 = 65542. For a quoted key the
// opening quote moves the fault from column 257 to 258. The escape in the last case decodes to two
// bytes: 65535 + 2 is one too many.
TEST (TomlReader, EnforcesTheSizeLimitsAtTheirBoundary)
{
    const std::string key256 (256, 'k');
    expectAccepted ({ key256 + " = 1", "\"" + key256 + "\" = 1", "a = \"" + std::string (65536, 'x') + "\"" });
    expectErrors ({
        { key256 + "k = 1", { 7, 1, 257 } },
        { "\"" + key256 + "k\" = 1", { 7, 1, 258 } },
        { "a = \"" + std::string (65537, 'x') + "\"", { 13, 1, 65542 } },
        // An escape that passes the limit is reported at its backslash.
        { "a = \"" + std::string (65535, 'x') + "\\u00e9\"", { 13, 1, 65541 } },
    });
}

TEST (TomlReader, CountsEntriesAndArrayElements)
{
    std::string entries;
    for (int i = 0; i < 65536; ++i)
    {
        entries += 'k';
        entries += std::to_string (i);
        entries += " = 1\n";
    }
    ASSERT_TRUE (read (entries).ok());
    // The last line, k65535 = 1 with its line feed, is 11 characters long. Cutting it leaves 65535
    // entries, so the table x takes the last place and y, at column 3, is refused.
    EXPECT_EQ (errorOf (entries + "last = 1"), (TomlError { 29, 65537, 1 }));
    // A table made on the way by a dotted key is an entry too.
    EXPECT_EQ (errorOf (entries.substr (0, entries.size() - 11) + "x.y = 1"), (TomlError { 29, 65536, 3 }));

    // A trailing comma is allowed in an array, so closing the bracket here gives exactly 65536
    // elements. With one more element the fault stands at 6 + 2 * 65536 = 131078.
    const std::string elements = "a = [" + repeated ("1,", 65536);
    const TomlResult r = read (elements + "]");
    ASSERT_TRUE (r.ok());
    EXPECT_EQ (r.tree->entries[0].value.array.size(), 65536u);
    EXPECT_EQ (errorOf (elements + "1]"), (TomlError { 23, 1, 131078 }));
    // Inline tables in an array count as entries: the 65,536th leaves no room for the key.
    EXPECT_EQ (errorOf ("a = [" + repeated ("{},", 65536) + "]"), (TomlError { 29, 1, 1 }));
    // With one table more, the array's own limit is reported at the extra element instead of the
    // entry limit at the key.
    EXPECT_EQ (errorOf ("a = [" + repeated ("{},", 65537) + "]"), (TomlError { 23, 1, 6 + 3 * 65536 }));
    EXPECT_EQ (errorOf (repeated ("[[t]]\n", 65536)), (TomlError { 29, 65536, 1 }));
}

TEST (TomlReader, LimitsKeyPathsToSixteenParts)
{
    // Fifteen times "k." and a last k make 16 parts, which a header may have. A key below it would
    // be the 17th, so the table can be opened but not filled. The parts of header and key are
    // added up: after [a], the 16th part of a dotted key is refused, at column 2 * 15 + 1 = 31.
    const std::string header16 = "[" + repeated ("k.", 15) + "k]\n";
    const TomlResult r = read (header16);
    ASSERT_TRUE (r.ok());
    EXPECT_EQ (errorOf (header16 + "x = 1"), (TomlError { 8, 2, 1 }));
    EXPECT_EQ (errorOf ("[" + repeated ("k.", 16) + "k]"), (TomlError { 8, 1, 34 }));
    EXPECT_EQ (errorOf ("[a]\n" + repeated ("k.", 15) + "k = 1"), (TomlError { 8, 2, 31 }));

    // Inline tables count their keys on top of the enclosing path.
    auto nested = [] (int levels) { return "k = " + repeated ("{ k = ", levels) + "1" + repeated (" }", levels); };
    // The outer k and 15 nested ones make 16. The brackets in the second text add nothing, so
    // arrays do not count towards the depth.
    expectAccepted ({ nested (15), "k = " + repeated ("[{ k = ", 15) + "1" + repeated (" }]", 15) });
    // The first brace is at column 5 and each level is 6 characters wide. The 16th brace is
    // therefore at 5 + 6 * 15 = 95 and its key, the 17th part, two columns later at 97.
    EXPECT_EQ (errorOf (nested (16)), (TomlError { 8, 1, 5 + 6 * 15 + 2 }));
}

// A hundred thousand levels must end in an ordinary error after a few of them. The parser stops at
// once where a brace or bracket cannot stand, or at the 17th key part where the nesting is valid.
// If the depth check came after going down a level without bound, the stack could run out here.
TEST (TomlReader, SurvivesHostileNesting)
{
    const std::string braces (100000, '{');
    const std::string brackets (100000, '[');
    expectErrors ({
        { braces, { 6, 1, 1 } },
        { "a = " + braces, { 6, 1, 6 } },
        { "a = " + brackets, { 11, 1, 6 } },
        { brackets, { 6, 1, 3 } },
        { "a = " + repeated ("{ a = ", 100000), { 8, 1, 5 + 6 * 15 + 2 } },
        { "a = " + repeated ("[{ a = ", 100000), { 8, 1, 5 + 7 * 15 + 3 } },
    });
}

// Code 26 appears where a plain key is given twice in one table, 27 where a header or dotted key
// reopens a table that is already settled, and 28 where the name is taken by something that cannot
// be extended that way. The column is that of the clashing part, not of the line: for [t.x] it is
// the x, column 4.
TEST (TomlReader, RefusesConflictingDefinitions)
{
    expectErrors ({
        { "[a]\n[a]", { 27, 2, 2 } },
        { "[x]\n[x.y]\n[x]", { 27, 3, 2 } },
        { "[t]\nx.y = 1\n[t.x]", { 27, 3, 4 } },
        { "[a.b]\nc = 1\n[a]\nb.d = 1", { 27, 4, 1 } },
        { "a = {}\n[a]", { 28, 2, 2 } },
        { "a = {}\na.b = 1", { 28, 2, 1 } },
        { "a = { b = 1 }\n[a.c]", { 28, 2, 2 } },
        { "a = [{x = 1}]\n[[a]]", { 28, 2, 3 } },
        { "a = []\n[[a]]", { 28, 2, 3 } },
        { "[[a]]\n[a]", { 28, 2, 2 } },
        { "[a]\n[[a]]", { 28, 2, 3 } },
        { "[a]\nb = 1\n[a.b]", { 28, 3, 4 } },
        { "[a]\nb = 1\nb.c = 1", { 28, 3, 1 } },
        { "[[a]]\nb = 1\n[a]\n", { 28, 3, 2 } },
        { "a = { a = 1, a.b = 2 }", { 28, 1, 14 } },
        { "x = { y = { z = 1 }, y.w = 2 }", { 28, 1, 22 } },
        { "[a.b]\n[a]\nb = 1", { 28, 3, 1 } },
        { "a = { b = 1 }\na = 2", { 26, 2, 1 } },
        { "a = { b = 1, b = 2 }", { 26, 1, 14 } },
        { "\"a\" = 1\na = 2", { 26, 2, 1 } },
    });
    // These come close to the refused texts and must stay valid. A table that [a.b] merely passed
    // through may still get one header of its own, and a header may pass through a table made by a
    // dotted key to add a new child, although [a] itself is refused there. Dotted keys may add to
    // a table made by dotted keys of the same enclosing table.
    expectAccepted ({
        "[a.b]\n[a]",
        "a = { a.b = 1, a.c = 2 }",
        "[[t]]\n[t.u]",
        "a.b = 1\n[a.c]",
        "[a]\nb.c = 1\nb.d = 2",
        "[a]\n[b]\n[a.c]",
    });
}

TEST (TomlReader, BuildsTheTreeWithKindsStatesAndFlags)
{
    // Everything after [marks.extra] goes into the table extra of the third marks element,
    // including edges, empty and inner. The root therefore ends up with just four entries, in the
    // order in which they were first written.
    const TomlResult r = read (
        "title = \"Brimvale\"  # the name\n"
        "gain = -0.0\n"
        "[limiter]\n"
        "band.low = 1\n"
        "band.high = 2.5\n"
        "[[marks]]\n"
        "at = 1\n"
        "[[marks]]\n"
        "[[marks]]\n"
        "[marks.extra]\n"
        "points = [\n  1, # one\n  2,\n]\n"
        "edges = [{ a = 1 }, { a.b = \"c\" }]\n"
        "empty = []\n"
        "inner = { x = { y = true } }\n");
    ASSERT_TRUE (r.ok()) << r.error.code << " at " << r.error.line << ":" << r.error.column;
    const Tree& root = *r.tree;
    ASSERT_EQ (root.entries.size(), 4u);
    EXPECT_EQ (root.entries[0].key, "title");
    EXPECT_EQ (root.entries[1].key, "gain");
    EXPECT_EQ (root.entries[2].key, "limiter");
    EXPECT_EQ (root.entries[3].key, "marks");
    EXPECT_EQ (valueAt (root, "title")->text, "Brimvale");

    const Value& limiter = *valueAt (root, "limiter");
    EXPECT_EQ (limiter.table->definitionState, TableDefinition::header);
    EXPECT_FALSE (limiter.table->inlineTable);
    EXPECT_EQ (valueAt (root, "limiter.band")->table->definitionState, TableDefinition::dottedKey);
    EXPECT_EQ (valueAt (root, "limiter.band.low")->integer, 1);
    // 2.5 is held as mantissa 25 with one decimal digit.
    EXPECT_EQ (valueAt (root, "limiter.band.high")->decimal.mantissa, 25);

    const Value& marks = *valueAt (root, "marks");
    ASSERT_EQ (marks.kind, ValueKind::TableArray);
    ASSERT_EQ (marks.tables.size(), 3u);
    EXPECT_EQ (marks.tables[0].entry ("at")->value.integer, 1);
    EXPECT_TRUE (marks.tables[1].entries.empty());
    for (const Tree& t : marks.tables)
    {
        EXPECT_EQ (t.definitionState, TableDefinition::header);
        EXPECT_FALSE (t.inlineTable);
    }

    // The sub-table of the last [[marks]] element holds the rest of the document.
    const Tree& last = marks.tables[2];
    ASSERT_EQ (last.entries.size(), 1u);
    const Tree& extra = *last.entry ("extra")->value.table;
    EXPECT_EQ (extra.definitionState, TableDefinition::header);

    const Value& points = *valueAt (extra, "points");
    ASSERT_EQ (points.kind, ValueKind::Array);
    ASSERT_EQ (points.array.size(), 2u);
    EXPECT_EQ (points.array[1].integer, 2);

    // Inline tables in an array give the same kind as [[marks]]. What tells the two apart is the
    // state and the flag of the element trees.
    const Value& edges = *valueAt (extra, "edges");
    ASSERT_EQ (edges.kind, ValueKind::TableArray);
    ASSERT_EQ (edges.tables.size(), 2u);
    for (const Tree& t : edges.tables)
    {
        EXPECT_TRUE (t.inlineTable);
        EXPECT_EQ (t.definitionState, TableDefinition::inlineTable);
    }
    // A dotted key inside an inline table makes a dotted table, not an inline one.
    const Value& b = *valueAt (edges.tables[1], "a");
    EXPECT_EQ (b.table->definitionState, TableDefinition::dottedKey);
    EXPECT_FALSE (b.table->inlineTable);
    EXPECT_EQ (valueAt (edges.tables[1], "a.b")->text, "c");

    // With no element to decide it, an empty array has the kind Array and not TableArray.
    const Value& empty = *valueAt (extra, "empty");
    EXPECT_EQ (empty.kind, ValueKind::Array);
    EXPECT_TRUE (empty.array.empty());

    const Value& inner = *valueAt (extra, "inner");
    EXPECT_TRUE (inner.table->inlineTable);
    EXPECT_EQ (inner.table->definitionState, TableDefinition::inlineTable);
    EXPECT_TRUE (valueAt (extra, "inner.x")->table->inlineTable);
    EXPECT_TRUE (valueAt (extra, "inner.x.y")->boolean);

    expectStampedEverywhere (root);
}

// A key keeps the place where its name was first written, whereas its table's position moves to
// the header that defines it. For a these are 1:2, inside [a.b], and 3:1, the bracket of the later
// [a].
TEST (TomlReader, PlacesKeysAndValuesWhereTheyAreWritten)
{
    const TomlResult r = read (
        "[a.b]\n"
        "x.y = \"\xC3\xA9\"\n"
        "[a]\n"
        "\"\xC3\xA9\" = { p = 1 }\n"
        "[[t]]\n"
        "k = [1,  2]\n"
        "  [ t . u ]\n");
    ASSERT_TRUE (r.ok()) << r.error.code << " at " << r.error.line << ":" << r.error.column;
    const Tree& root = *r.tree;

    struct PlaceCase
    {
        const char* path;
        Position key;
        Position value;
    };
    const PlaceCase cases[] = {
        // A header-defined table takes its '['; a table passed through keeps the key part's place.
        { "a", at (1, 2), at (3, 1) },
        { "a.b", at (1, 4), at (1, 1) },
        { "a.b.x", at (2, 1), at (2, 1) },
        { "a.b.x.y", at (2, 3), at (2, 7) },
        { "a.\xC3\xA9", at (4, 1), at (4, 7) },
        { "a.\xC3\xA9.p", at (4, 9), at (4, 13) },
        { "t", at (5, 3), at (5, 1) },
    };
    for (const PlaceCase& c : cases)
    {
        const Entry* e = entryAt (root, c.path);
        ASSERT_NE (e, nullptr) << c.path;
        EXPECT_EQ (e->keyPosition, c.key) << c.path;
        EXPECT_EQ (e->value.position, c.value) << c.path;
        // A table records its position twice, in the value and in the tree it owns, and both must
        // agree.
        if (e->value.kind == ValueKind::Table)
        {
            EXPECT_EQ (e->value.table->position, c.value) << c.path;
        }
    }
    EXPECT_EQ (valueAt (root, "a")->table->definitionState, TableDefinition::header);

    // Paths cannot lead through a table array, so the keys of its one element are checked one by
    // one.
    const Value& t = *valueAt (root, "t");
    ASSERT_EQ (t.tables.size(), 1u);
    EXPECT_EQ (t.tables[0].position, at (5, 1));
    const Entry& k = *t.tables[0].entry ("k");
    EXPECT_EQ (k.keyPosition, at (6, 1));
    EXPECT_EQ (k.value.position, at (6, 5));
    EXPECT_EQ (k.value.array[0].position, at (6, 6));
    EXPECT_EQ (k.value.array[1].position, at (6, 10));
    // The header is indented and has blanks around its parts: the bracket is at column 3 and u at
    // column 9.
    const Entry& u = *t.tables[0].entry ("u");
    EXPECT_EQ (u.keyPosition, at (7, 9));
    EXPECT_EQ (u.value.position, at (7, 3));
}

// A length of 0 means that no valid sequence starts at the index. The refused cases include
// overlong forms (E0 9F BF), surrogates (ED A0 80), code points above 10FFFF (F4 90 80 80) and
// sequences cut short. 7F counts as a valid sequence here although the reader refuses that
// character in a document.
TEST (TomlReader, Utf8SequencesFollowTheStrictRules)
{
    struct SequenceCase
    {
        std::string_view bytes;
        int length;
    };
    const SequenceCase cases[] = {
        { "A", 1 },
        { "\x7F", 1 },
        { "\xC2\x80", 2 },
        { "\xC3\xA9", 2 },
        { "\xE0\xA0\x80", 3 },
        { "\xE2\x82\xAC", 3 },
        { "\xEF\xBF\xBF", 3 },
        { "\xF0\x90\x80\x80", 4 },
        { "\xF4\x8F\xBF\xBF", 4 },
        { "\x80", 0 },
        { "\xC0\x80", 0 },
        { "\xC1\xBF", 0 },
        { "\xE0\x9F\xBF", 0 },
        { "\xED\xA0\x80", 0 },
        { "\xED\xBF\xBF", 0 },
        { "\xF0\x8F\xBF\xBF", 0 },
        { "\xF4\x90\x80\x80", 0 },
        { "\xF5\x80\x80\x80", 0 },
        { "\xFF", 0 },
        { "\xC3", 0 },
        { "\xE2\x82", 0 },
        { "\xE2\x28\xAC", 0 },
    };
    for (const SequenceCase& c : cases)
        EXPECT_EQ (utf8SequenceLength (c.bytes, 0), c.length) << testing::PrintToString (std::string (c.bytes));
    EXPECT_EQ (utf8SequenceLength ("ab", 1), 1);
    // An index at the end of the text gives 0 and must not read past it.
    EXPECT_EQ (utf8SequenceLength ("ab", 2), 0);

    EXPECT_TRUE (isUtf8Within ("", 0));
    // The second argument is a limit in bytes: the word has five characters but six bytes, so 6
    // passes and 5 fails. The last text is short enough but holds a surrogate.
    EXPECT_TRUE (isUtf8Within ("h\xC3\xA9llo", 6));
    EXPECT_FALSE (isUtf8Within ("h\xC3\xA9llo", 5));
    EXPECT_FALSE (isUtf8Within ("ok\xED\xA0\x80", 100));
}

TEST (TomlReader, SkipBlankLinesStopsAtTheFirstOtherCharacter)
{
    // The comment line ends at offset 10 and the line with the tab at 12. The two blanks before x
    // are skipped as well, which gives 14.
    EXPECT_EQ (skipBlankLines (0, "  # note\r\n\t\n  x = 1"), 14u);
    EXPECT_EQ (skipBlankLines (2, "x #"), 3u);
    // A carriage return without a line feed is not blank, so the skip stops on it, also when it
    // follows a comment. A start past the end comes back unchanged.
    EXPECT_EQ (skipBlankLines (0, "\r x"), 0u);
    EXPECT_EQ (skipBlankLines (0, "# a\r"), 3u);
    EXPECT_EQ (skipBlankLines (5, "abc"), 5u);
}
