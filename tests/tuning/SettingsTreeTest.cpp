/*
 * Checks the measuring of a tree's canonical TOML form, its length and entry count, without
 * writing it out. parseSettingsTree reads a text and then applies that measure, so a text can pass
 * the reader and still be refused for the size of its canonical form. Trees come either from short
 * texts or from the helpers below, which build by hand what a text could not easily provide. The
 * limits are tested on both sides, with the largest accepted case next to the smallest refused
 * one.
 */
#include "core/tuning/Binder.h"
#include "core/tuning/SettingsTree.h"
#include "core/tuning/TomlKeyLength.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;

namespace
{
// The measure of a text that the reader accepts.
TomlMeasure measureOf (std::string_view text)
{
    TomlMeasure m;
    const TomlResult r = TomlReader::readDocument (text, 0);
    EXPECT_TRUE (r.ok()) << text.substr (0, 80) << " refused with code " << r.error.code;
    // A refused text has no tree to dereference; the failure is already recorded and an untouched
    // measure goes back.
    if (r.ok())
        measureTable (m, *r.tree, 0, 0);
    return m;
}

// Takes a tree as it stands, with no reader in between, so that values with no valid text form can
// be measured too.
TomlMeasure measureOf (const Tree& tree)
{
    TomlMeasure m;
    measureTable (m, tree, 0, 0);
    return m;
}

Tree tableWith (std::string key, Value value)
{
    Tree t;
    t.insert ({ std::move (key), std::move (value), {} });
    return t;
}

Value integer (std::int64_t v)
{
    return Value::ofInteger (v, {});
}

// Tables nested `levels` deep under the key "k", the innermost holding k = 1: levels + 1 key
// levels in all.
Tree nested (int levels, bool inlineTables)
{
    Tree inner = tableWith ("k", integer (1));
    for (int i = 0; i < levels; ++i)
    {
        // The flag is set just before the table is wrapped, so the nested tables carry it and the
        // outermost one returned does not.
        inner.inlineTable = inlineTables;
        inner = tableWith ("k", Value::ofTable (std::move (inner)));
    }
    return inner;
}

// Lines key="..." without blanks around '=': the canonical form adds two bytes per line.
std::string stringLines (std::size_t lines, std::size_t bytes, std::size_t lastBytes)
{
    std::string text;
    for (std::size_t i = 0; i < lines; ++i)
    {
        // Keys run from 'a' upwards, so at most 26 lines get distinct bare keys.
        text += static_cast<char> ('a' + i);
        text += "=\"";
        // The last line has a length of its own, which lets a caller set the total to the byte.
        text.append (i + 1 == lines ? lastBytes : bytes, 'x');
        text += "\"\n";
    }
    return text;
}
} // namespace

TEST (SettingsTree, EscapedLengthsAreThoseTheBinderWrites)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b)
    {
        std::string written;
        appendTomlEscape (written, static_cast<unsigned char> (b));
        EXPECT_EQ (tomlEscapedLength (static_cast<unsigned char> (b)), written.size()) << b;
    }
    for (const std::string_view key : { "a", "Bare_key-9", "", "a b", "t\"q", "é" })
    {
        std::string written;
        // Quoting adds at least two bytes, so an unchanged length means the key is written bare:
        // "a b" has three bytes and takes five. The empty key needs its quotes and so has to go to
        // the other branch, where it takes two.
        if (TomlKeyLength::of (key) == key.size() && ! key.empty())
            written = key;
        else
            appendTomlString (written, key);
        EXPECT_EQ (TomlKeyLength::of (key), written.size()) << key;
    }
}

TEST (SettingsTree, MeasuresTheCanonicalForm)
{
    struct Case
    {
        std::string_view text;
        std::uint64_t length;
    };
    // Lengths count the newline after the last line and, before any header but the first, an empty
    // line. Thus [a.b] with x = 1 gives 4 for [a], 1 for the empty line, 6 for [a.b] and 6 for the
    // entry: 17. Braces get blanks inside, so {b = 1} takes nine bytes. Decimals keep their
    // digits: -0.50 stays five bytes long.
    const Case cases[] = {
        { "", 0 },
        { "a = 1", 6 },
        { "[t]\nx = 1", 10 },
        { "[a.b]\nx = 1", 17 },
        { "a = [1, 2]", 11 },
        { "a = {}", 7 },
        { "a = {b = 1}", 14 },
        { "a = [{b = 1}, {c = 2}]", 38 },
        { "[[t]]\nx = 1\n[[t]]\ny = 2", 25 },
        { "s = \"\"\"x\ny\"\"\"", 15 },
        { "s = [\"x\\ny\"]", 13 },
        { "s = \"\"\"\n\"x\n\"\"\"", 15 },    // a quote before another byte stands as it is
        { "s = \"\"\"x\n\"\"\"\"", 16 },      // a final quote is escaped
        { "s = \"a\\u0001\"", 14 },
        { "\"a b\" = -0.50", 14 },
        { "n = -9223372036854775808", 25 },
        { "b = false", 10 },
        { "a.b = 1", 10 },                    // a dotted key's table takes a header of its own
        { "x = { y.z = 1 }", 22 },
        { "x = 1\n[t]\ny = 2", 6 + 1 + 4 + 6 },
    };
    for (const Case& c : cases)
    {
        const TomlMeasure m = measureOf (c.text);
        EXPECT_FALSE (m.failed) << c.text;
        EXPECT_EQ (m.length, c.length) << c.text;
    }
}

TEST (SettingsTree, CountsEntriesAndTableElements)
{
    // Five is the key t, its two table elements, and x and y inside them. The inline spelling on
    // the next line counts the same way.
    EXPECT_EQ (measureOf ("[[t]]\nx = 1\n[[t]]\ny = 2").count, 5u);
    EXPECT_EQ (measureOf ("a = [{b = 1}, {c = 2}]").count, 5u);

    // 65,536 entries are the most a tree may have. Adding one more to the same tree shows that the
    // count alone makes it fail.
    Tree wide;
    for (int i = 0; i < 65536; ++i)
        wide.insert ({ std::string ("k").append (std::to_string (i)), integer (i), {} });
    EXPECT_FALSE (measureOf (wide).failed);
    wide.insert ({ "one-more", integer (0), {} });
    EXPECT_TRUE (measureOf (wide).failed);
}

TEST (SettingsTree, AllowsSixteenKeyLevels)
{
    for (const bool inlineTables : { false, true })
    {
        // 15 wrappings around the innermost k make 16 key levels, the most allowed; 16 wrappings
        // make 17. Both table styles are tried because the limit must not depend on how a table is
        // written.
        EXPECT_FALSE (measureOf (nested (15, inlineTables)).failed) << inlineTables;
        EXPECT_TRUE (measureOf (nested (16, inlineTables)).failed) << inlineTables;
    }
    // The deepest header the reader takes passes too.
    EXPECT_TRUE (parseSettingsTree ("[a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p]").ok());
}

TEST (SettingsTree, RefusesWhatNoCanonicalFormHolds)
{
    std::vector<Tree> refused;
    // Keys may have 256 bytes and strings 65,536, counted in bytes; the last two checks of this
    // test accept exactly those sizes.
    refused.push_back (tableWith (std::string (257, 'k'), integer (1)));
    refused.push_back (tableWith ("\xFF", integer (1)));
    refused.push_back (tableWith ("s", Value::ofString (std::string (65537, 'x'), {})));
    // C0 80 is an overlong encoding of the zero character, which UTF-8 forbids although the bytes
    // look like a two-byte sequence.
    refused.push_back (tableWith ("s", Value::ofString ("\xC0\x80", {})));
    // These three break the decimal rules in turn: a scale of 0, a mantissa above 2^53, and a
    // negative-zero mark on a mantissa of 5.
    refused.push_back (tableWith ("d", Value::ofDecimal ({ 5, 0, false }, {})));
    refused.push_back (tableWith ("d", Value::ofDecimal ({ 9007199254740993, 3, false }, {})));
    refused.push_back (tableWith ("d", Value::ofDecimal ({ 5, 1, true }, {})));
    // An array of tables is written as one header per element, so an empty one would leave nothing
    // in the text to show that the key exists.
    refused.push_back (tableWith ("t", Value::ofTables ({}, {})));
    {
        std::vector<Value> mixed;
        mixed.push_back (integer (1));
        mixed.push_back (Value::ofBoolean (true, {}));
        refused.push_back (tableWith ("a", Value::ofArray (std::move (mixed), {})));
    }
    {
        std::vector<Value> holdsTable;
        // Tables are refused as elements of a plain array, even an empty table; they belong in a
        // value made with ofTables.
        holdsTable.push_back (Value::ofTable (Tree {}));
        refused.push_back (tableWith ("a", Value::ofArray (std::move (holdsTable), {})));
    }
    for (std::size_t i = 0; i < refused.size(); ++i)
        EXPECT_TRUE (measureOf (refused[i]).failed) << "case " << i;

    EXPECT_FALSE (measureOf (tableWith (std::string (256, 'k'), integer (1))).failed);
    EXPECT_FALSE (measureOf (tableWith ("s", Value::ofString (std::string (65536, 'x'), {}))).failed);
}

TEST (SettingsTree, AcceptsACanonicalFormOfExactly1MiB)
{
    // Sixteen lines of n + 7 canonical bytes each.
    const std::string exact = stringLines (16, 65536, 65536 - 112);
    EXPECT_EQ (measureOf (exact).length, 1048576u);
    EXPECT_TRUE (parseSettingsTree (exact).ok());

    // One byte longer, the canonical form has 1,048,577 bytes. The text itself is 32 bytes
    // shorter, two per line, and so stays under the limit: the refusal must come from the measure
    // and not from the text's own length.
    const std::string over = stringLines (16, 65536, 65536 - 111);
    ASSERT_LT (over.size(), 1048576u);
    const TomlResult r = parseSettingsTree (over);
    ASSERT_FALSE (r.ok());
    EXPECT_EQ (r.error, (TomlError { 1, 17, 1 }));
}

TEST (SettingsTree, RefusesAShortTextWhoseCanonicalFormPasses1MiB)
{
    // Seven arrays of 65,536 ones written without blanks take 917 kB here and 1.38 MB canonically.
    std::string text;
    // A line takes 4 + 131,071 + 2 bytes here, but 6 + 196,606 + 2 canonically, since a blank
    // follows each comma and stands on both sides of '='.
    for (int line = 0; line < 7; ++line)
    {
        text.append ("k").append (std::to_string (line)).append ("=[1");
        for (int i = 1; i < 65536; ++i)
            text += ",1";
        text += "]\n";
    }
    // The last line has no newline, so the text ends in the middle of a line, after a character of
    // two bytes. A column counted in bytes would come out as 7.
    text += "e=\"\xC3\xA9\"";
    // Shows that the reader alone accepts the text.
    ASSERT_TRUE (TomlReader::readDocument (text, 0).ok());
    const TomlResult r = parseSettingsTree (text);
    ASSERT_FALSE (r.ok());
    // Just past the last byte: line 8, after five characters (the two bytes of é are one).
    EXPECT_EQ (r.error, (TomlError { 1, 8, 6 }));
}

TEST (SettingsTree, PassesTheReadersVerdictThrough)
{
    EXPECT_EQ (parseSettingsTree ("a = ").error, TomlReader::readDocument ("a = ", 0).error);
    // A repeated key is reported with the reader's own code, at the second key and not at the
    // first.
    EXPECT_EQ (parseSettingsTree ("a = 1\na = 2").error, (TomlError { 26, 2, 1 }));

    const TomlResult empty = parseSettingsTree ("");
    ASSERT_TRUE (empty.ok());
    EXPECT_TRUE (empty.tree->entries.empty());

    const TomlResult r = parseSettingsTree ("a = 1", 5);
    ASSERT_TRUE (r.ok());
    // The two fives are unrelated: the value stands in column 5, and the document id passed above
    // is also 5.
    EXPECT_EQ (r.tree->entry ("a")->value.position, (Position { 1, 5, 5 }));
}
