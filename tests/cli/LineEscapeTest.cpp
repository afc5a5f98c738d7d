/*
 * Checks escapeForLine both ways: against the exact escaped text, and by decoding that text back
 * to the original bytes.
 */
#include "cli/LineEscape.h"

#include <gtest/gtest.h>

#include <string>

using tamblet::cli::escapeForLine;

namespace
{
/** Undoes the escapes, as a script reading the lines would. */
std::string unescaped (const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            plain += text[i];
            continue;
        }
        // Steps onto the character after the backslash; at() throws on a lone backslash at the
        // end.
        const char letter = text.at (++i);
        if (letter == 'u')
        {
            plain += static_cast<char> (std::stoi (text.substr (i + 1, 4), nullptr, 16));
            // Moves to the last of the four hex digits; the loop's own step passes it.
            i += 4;
            continue;
        }
        // The strings pair up by position: 'n' is at index 3, as is the newline. An unknown letter
        // gives npos, and at() throws.
        const std::string letters = "\\btnfr";
        const std::string bytes = "\\\b\t\n\f\r";
        plain += bytes.at (letters.find (letter));
    }
    return plain;
}
} // namespace

TEST (LineEscape, ControlBytesAndTheBackslashAreEscapedAndComeBack)
{
    // The nul case passes its length, 7, since a plain literal would end at the nul.
    const struct { std::string text, escaped; } cases[] = {
        { "song.wav", "song.wav" },
        { "", "" },
        { "a\nfile=x.wav", "a\\nfile=x.wav" },
        { "C:\\music\\b.wav", "C:\\\\music\\\\b.wav" },
        { "\\n", "\\\\n" },
        { "tab\there\r\n", "tab\\there\\r\\n" },
        { std::string ("nul\0end", 7), "nul\\u0000end" },
        { "\b\f\x01\x1f\x7f", "\\b\\f\\u0001\\u001f\\u007f" },
        { "caf\xc3\xa9 \"quoted\" =", "caf\xc3\xa9 \"quoted\" =" },
        { "stray \xff byte", "stray \xff byte" },
    };
    for (const auto& c : cases)
    {
        const auto escaped = escapeForLine (c.text);
        EXPECT_EQ (escaped, c.escaped);
        EXPECT_EQ (escaped.find_first_of ("\n\r"), std::string::npos) << c.escaped;
        EXPECT_EQ (unescaped (escaped), c.text) << c.escaped;
    }
}
