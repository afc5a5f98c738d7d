/*
 * Checks the command line's text layout helpers with inputs whose results can be counted by hand.
 * Tables of cases feed the edit distance and the word splitter, and a mismatch prints the case
 * that caused it. The wrapping tests write into a string stream and look at the exact text, since
 * the line breaks and the indent are what matter there.
 */
#include "cli/TextLayout.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tamblet::cli;

namespace
{
// The column is where the first line already stands, so text printed before the words uses up
// room. The indent goes only before the lines that follow.
std::string wrapped (const std::vector<std::string>& words, std::size_t column, std::size_t indent)
{
    std::ostringstream out;
    writeWrapped (out, words, column, indent);
    return out.str();
}
} // namespace

TEST (TextLayout, EditDistanceCountsByteEdits)
{
    const std::vector<std::tuple<std::string, std::string, std::size_t>> cases {
        { "", "", 0 },
        { "", "abc", 3 },
        { "abc", "", 3 },
        { "mesure", "measure", 1 },
        { "Measure", "measure", 1 },
        { "kitten", "sitting", 3 },
        { "flaw", "lawn", 2 },
        { "mcp-uregister", "mcp-register", 1 },
        { "mcp-uregister", "mcp-unregister", 1 },
        { "targets", "targets", 0 },
        // Bytes, not characters: é is two bytes away from e.
        { "\xC3\xA9", "e", 2 },
    };
    for (const auto& [a, b, distance] : cases)
    {
        // Both orders are tried because the distance must not depend on which word is the typed
        // one.
        EXPECT_EQ (editDistance (a, b), distance) << a << " / " << b;
        EXPECT_EQ (editDistance (b, a), distance) << b << " / " << a;
    }
}

TEST (TextLayout, WidthCountsCodePoints)
{
    EXPECT_EQ (textWidth (""), 0u);
    EXPECT_EQ (textWidth ("abc"), 3u);
    EXPECT_EQ (textWidth ("caf\xC3\xA9"), 4u);
    // Three bytes but one code point; the next case has a four-byte sequence and an ASCII
    // character, so 2.
    EXPECT_EQ (textWidth ("\xE2\x80\x94"), 1u);
    EXPECT_EQ (textWidth ("\xF0\x9F\x8E\xB5!"), 2u);
}

TEST (TextLayout, SplitsAtBlanksAndKeepsBracketedGroups)
{
    using Words = std::vector<std::string>;
    // The flag turns on keeping bracketed groups whole. Only the space separates words, so a tab
    // or a line break stays inside its word.
    const std::vector<std::tuple<std::string, bool, Words>> cases {
        { "", false, {} },
        { "   ", false, {} },
        { " a  b ", false, { "a", "b" } },
        { "a\tb\nc d", false, { "a\tb\nc", "d" } },
        { "[--format csv|json] [--step SECONDS] <file>", true, { "[--format csv|json]", "[--step SECONDS]", "<file>" } },
        { "[--format csv|json] <file>", false, { "[--format", "csv|json]", "<file>" } },
        { "[a [b c] d] e", true, { "[a [b c] d]", "e" } },
        // A closing bracket without an opening one does not make the depth negative.
        { "] a [b c", true, { "]", "a", "[b c" } },
    };
    for (const auto& [text, keep, words] : cases)
        EXPECT_EQ (splitWords (text, keep), words) << text;
}

TEST (TextLayout, WrapsBeforeAWordThatWouldPassColumn100)
{
    const std::string a (49, 'a'), b (50, 'b');
    // 49 + 1 + 50 is exactly 100 and still fits. One more letter, or a start at column 1, makes
    // 101 and moves the second word down.
    EXPECT_EQ (wrapped ({ a, b }, 0, 4), a + " " + b + "\n");
    EXPECT_EQ (wrapped ({ a, b + "b" }, 0, 4), a + "\n    " + b + "b\n");
    EXPECT_EQ (wrapped ({ a, b }, 1, 4), a + "\n    " + b + "\n");

    // Widths are code points: fifty two-byte letters are fifty columns.
    std::string accented;
    for (int i = 0; i < 50; ++i)
        accented += "\xC3\xA9";
    EXPECT_EQ (wrapped ({ a, accented }, 0, 2), a + " " + accented + "\n");

    // A word wider than the room stays whole on a line of its own.
    const std::string longWord (120, 'x');
    EXPECT_EQ (wrapped ({ "a", longWord, "b" }, 0, 2), "a\n  " + longWord + "\n  b\n");
    // Without words the line is still ended, and no indent is written.
    EXPECT_EQ (wrapped ({}, 10, 10), "\n");
}

TEST (TextLayout, WrappedLinesStayWithinTheWidth)
{
    std::vector<std::string> words;
    for (int i = 0; i < 200; ++i)
        words.push_back (std::string (1 + i % 9, 'w'));
    std::ostringstream out;
    // The text ends in a blank, which must not show up at the end of the last line.
    writeParagraph (out, [&words] {
        std::string text;
        for (const auto& w : words)
            text += w + " ";
        return text;
    }(), 6);

    std::istringstream lines (out.str());
    std::string line;
    int count = 0;
    while (std::getline (lines, line))
    {
        ++count;
        EXPECT_LE (line.size(), lineWidth);
        EXPECT_EQ (line.substr (0, 6), "      ");
        EXPECT_NE (line[6], ' ');
        EXPECT_NE (line.back(), ' ');
    }
    // Keeps the loop above from passing on empty or hardly wrapped output.
    EXPECT_GT (count, 5);
}
