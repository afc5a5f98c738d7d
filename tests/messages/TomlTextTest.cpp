/*
 * Checks the functions that turn text, numbers and timestamps into pieces of a TOML file. Strings
 * and comments both replace invalid UTF-8, but treat control characters differently: a string
 * escapes them, while a comment keeps the tab and replaces the others tested. The date-time
 * function changes nothing and just accepts or refuses its text.
 */
#include "core/messages/TomlText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace vantrel::session;

namespace
{
const std::string replacement = "\xEF\xBF\xBD";
}

TEST (TomlText, StringEscapesControlsQuotesAndBackslashes)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "\"\"" },
        { "song.wav", "\"song.wav\"" },
        { "a\"b\\c\td", "\"a\\\"b\\\\c\\td\"" },
        { "line\nbreak\rreturn", "\"line\\nbreak\\rreturn\"" },
        { "back\bform\f", "\"back\\bform\\f\"" },
        { std::string ("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\"" },
        { std::string ("nul\0byte", 8), "\"nul\\u0000byte\"" },
        { "caf\xC3\xA9 \xF0\x9F\x8E\xB5", "\"caf\xC3\xA9 \xF0\x9F\x8E\xB5\"" },
    };
    for (const auto& [text, toml] : cases)
        EXPECT_EQ (tomlString (text), toml) << text;
}

TEST (TomlText, StringReplacesEachInvalidUtf8RunWithOneReplacementCharacter)
{
    // A cut but so far valid sequence becomes one character: F0 9F 8E gives one. In E0 80 80 the
    // second byte may not follow the first, so each of the three bytes is replaced by itself. The
    // literal "a\xFF" "b" is in two pieces because the b would otherwise be read as another hex
    // digit.
    const std::pair<std::string, std::string> cases[] = {
        { "a\xFF" "b", "a" + replacement + "b" },                                   // never a UTF-8 byte
        { "a\xC3", "a" + replacement },                                           // cut at the end
        { "\xE2\x82x", replacement + "x" },                                       // cut before an ASCII byte
        { "\xC0\xAF", replacement + replacement },                                // overlong slash
        { "\xE0\x80\x80", replacement + replacement + replacement },              // overlong NUL
        { "\xED\xA0\x80", replacement + replacement + replacement },              // a surrogate
        { "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement }, // above U+10FFFF
        { "\x80\xBF", replacement + replacement },                                // lone continuations
        { "\xF0\x9F\x8E", replacement },                                          // cut four-byte form
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (tomlString (text), "\"" + expected + "\"") << text;
}

TEST (TomlText, NumberKeepsAPointAndAtMostTwoDecimals)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Halves round away from zero, so 0.125 gives 0.13 where rounding to even would give 0.12.
    // Trailing zeros go, but one decimal stays, since TOML reads a bare 3 as an integer. A result
    // of zero loses its sign, as with -0.004. Very large values take the exponent form, where the
    // limit of two decimals does not apply.
    const std::pair<double, std::string> cases[] = {
        { 12.5, "12.5" },    { 3.0, "3.0" },     { -14.004, "-14.0" },  { 0.125, "0.13" },
        { -7.349, "-7.35" }, { 100.0, "100.0" }, { -0.004, "0.0" },     { -0.0, "0.0" },
        { 0.0, "0.0" },      { -23.456, "-23.46" }, { 48000.0, "48000.0" },
        { std::numeric_limits<double>::quiet_NaN(), "nan" }, { inf, "inf" }, { -inf, "-inf" },
        { 1e15, "1e+15" },   { -2.5e300, "-2.5e+300" }, { std::numeric_limits<double>::max(), "1.7976931348623157e+308" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (tomlNumber (value), text) << value;
}

TEST (TomlText, CommentTextCannotEndTheLine)
{
    // A newline let through would end the comment and turn the rest, here file = "x", into a live
    // key.
    const std::pair<std::string, std::string> cases[] = {
        { "Brimvale 1.0.0", "Brimvale 1.0.0" },
        { "tab\tkept", "tab\tkept" },
        { "a\nfile = \"x\"", "a" + replacement + "file = \"x\"" },
        { "a\r\x7f", "a" + replacement + replacement },
        { "\xFF caf\xC3\xA9", replacement + " caf\xC3\xA9" },
    };
    for (const auto& [text, comment] : cases)
        EXPECT_EQ (tomlCommentText (text), comment) << text;
}

TEST (TomlText, OffsetDateTimeIsCheckedAsReadersCheckIt)
{
    // The whole text must match, so a trailing space or a second line fails. The date and time may
    // be joined by T, t or a space, and the offset is Z, z or a signed hh:mm. Days are checked
    // against the calendar: 2000 is a leap year because 400 divides it, 1900 is not.
    const std::pair<const char*, bool> cases[] = {
        { "2024-05-01T12:34:56.789+02:00", true },
        { "2024-05-01T10:34:56Z", true },
        { "2024-05-01t10:34:56z", true },
        { "2024-05-01 10:34:56.5-09:30", true },
        { "2024-02-29T23:59:59.999-03:30", true },
        { "2000-02-29T00:00:00Z", true },
        { "", false },
        { "2024-05-01T12:34:56", false },            // a local time: the offset is missing
        { "2024-05-01", false },
        { "2023-02-29T00:00:00Z", false },           // not a leap year
        { "1900-02-29T00:00:00Z", false },
        { "2024-04-31T00:00:00Z", false },
        { "2024-13-01T00:00:00Z", false },
        { "0000-01-01T00:00:00Z", false },
        { "2024-05-01T24:00:00Z", false },
        { "2024-05-01T12:60:00Z", false },
        { "2024-05-01T12:34:60Z", false },           // a leap second
        { "2024-05-01T12:34:56.Z", false },
        { "2024-05-01T12:34:56+24:00", false },
        { "2024-05-01T12:34:56-03:-30", false },
        { "2024-05-01T12:34:56+0200", false },
        { "2024-05-01T12:34:56Z ", false },
        { "2024-05-01T12:34:56Z\nevil = true", false },
        { "\"2024-05-01T12:34:56Z\"", false },
        { "2O24-05-01T12:34:56Z", false },
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ (isTomlOffsetDateTime (text), valid) << text;
}
