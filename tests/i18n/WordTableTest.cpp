/*
 * Pins the table format by comparing what parseWordTable returns with nested maps from language to
 * key to text. The cases run twice, with line feeds and again with the carriage returns added by
 * withCrlf, and must give the same result. Malformed lines are dropped without an error, so the
 * expected maps show what survives.
 */
#include "dorvel/i18n/WordTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tamblet::i18n::parseWordTable;
using tamblet::i18n::WordTable;

namespace
{
// One input and the complete result expected from it; the name appears in the trace when a case
// fails.
struct TableCase
{
    const char* name;
    std::string text;
    WordTable expected;
};

// Puts a carriage return before each line feed. Text without a line feed comes back unchanged.
std::string withCrlf (const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string ("\r\n") : std::string (1, c);
    return out;
}
} // namespace

TEST (WordTable, ReadsTheTableFormat)
{
    // A block opens at an unindented name ending in a colon. An unindented line with a value, such
    // as "note: something", closes the block, so the entries after it are lost; a line with no
    // colon does not close it. A backslash before "n" gives a line feed and before any other
    // character shown here just disappears, so \x\# reads as "x#". In \"one\" with its last quote
    // escaped the text never closes: the entry is dropped, yet its block remains, empty.
    const std::vector<TableCase> cases {
        { "blocks and entries",
          "# header\n\nen:\n  # a group\n  a: \"one\"\n  b: \"two\"\nde:\n  a: \"eins\"\n",
          { { "en", { { "a", "one" }, { "b", "two" } } }, { "de", { { "a", "eins" } } } } },
        { "a comment after the quoted text keeps it",
          "en:\n  a: \"one\" # note\n  b: \"two\"# note\n  c: \"three\"\t \n",
          { { "en", { { "a", "one" }, { "b", "two" }, { "c", "three" } } } } },
        { "other words after the text, or no quoted text, drop the line",
          "en:\n  a: \"one\" two\n  b: one\n  c: \"one\n  d: \"\n  e:\n  f: 'one'\n  g: \"kept\"\n",
          { { "en", { { "g", "kept" } } } } },
        { "a first-column line with a value ends the block and opens none",
          "en:\n  a: \"one\"\nnote: something\n  b: \"two\"\nde:\n  c: \"drei\"\n",
          { { "en", { { "a", "one" } } }, { "de", { { "c", "drei" } } } } },
        { "a line without a colon or with an empty key is skipped, the block goes on",
          "en:\n  a: \"one\"\nno colon here\n  : \"none\"\n: \"none\"\n  b: \"two\"\n",
          { { "en", { { "a", "one" }, { "b", "two" } } } } },
        { "a blank before the colon stays in the key",
          "en:\n  a : \"spaced\"\n  a: \"plain\"\nde :\n  a: \"eins\"\n",
          { { "en", { { "a ", "spaced" }, { "a", "plain" } } }, { "de ", { { "a", "eins" } } } } },
        { "the last duplicate wins and a block given twice goes on",
          "en:\n  a: \"first\"\n  a: \"second\"\nde:\n  a: \"eins\"\nen:\n  b: \"more\"\n  a: \"third\"\n",
          { { "en", { { "a", "third" }, { "b", "more" } } }, { "de", { { "a", "eins" } } } } },
        { "escapes",
          "en:\n  a: \"one\\ntwo\"\n  b: \"say \\\"hi\\\"\"\n  c: \"back\\\\slash\"\n  d: \"\\x\\#\"\n  e: \"a\\\\\"\n",
          { { "en", { { "a", "one\ntwo" }, { "b", "say \"hi\"" }, { "c", "back\\slash" }, { "d", "x#" }, { "e", "a\\" } } } } },
        { "a backslash before the end leaves the text unclosed",
          "en:\n  a: \"one\\\"\n",
          { { "en", {} } } },
        { "the text is taken as it stands: colons, blanks, comment signs and UTF-8 inside",
          "en:\n  a: \"b: c\"\n  b: \"  x  \"\n  c: \"# not a note\"\n  d: \"Measuring {0}\xE2\x80\xA6\"\n  e: \"\"\n",
          { { "en", { { "a", "b: c" }, { "b", "  x  " }, { "c", "# not a note" }, { "d", "Measuring {0}\xE2\x80\xA6" }, { "e", "" } } } } },
        { "entries may be indented by tabs or deeper; entries before any block are ignored",
          "  early: \"lost\"\nen:\n\ta: \"tab\"\n        b: \"deep\"\n",
          { { "en", { { "a", "tab" }, { "b", "deep" } } } } },
        { "a last line without a line feed counts",
          "en:\n  a: \"one\"",
          { { "en", { { "a", "one" } } } } },
        { "nothing", "", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (parseWordTable (c.text), c.expected);
        // Carriage-return line endings change nothing.
        EXPECT_EQ (parseWordTable (withCrlf (c.text)), c.expected);
    }
}

TEST (WordTable, CarriageReturnsInsideALineStayInTheText)
{
    // Just the carriage return that ends the line belongs to the line ending. The one between
    // "one" and "two" is text and must not split or shorten the entry.
    const auto table = parseWordTable ("en:\r\n  a: \"one\rtwo\"\r\n");
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // between its arguments.
    EXPECT_EQ (table, (WordTable { { "en", { { "a", "one\rtwo" } } } }));
}
