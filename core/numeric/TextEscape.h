#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::session
{
// The one escaper of the programs' text formats: the JSON literals, the TOML basic strings, the
// lines of the line-based outputs and the AI clients' configuration texts. Every format writes the
// backslash as \\ and a control byte without a letter as \u00XX; what differs between them is what
// the rules record names.

/** The control bytes that may take a one-letter escape, as bits of `EscapeRules::letters`. */
namespace escapeLetter
{
inline constexpr std::uint8_t backspace = 1;      ///< \b
inline constexpr std::uint8_t tab = 2;            ///< \t
inline constexpr std::uint8_t lineFeed = 4;       ///< \n
inline constexpr std::uint8_t formFeed = 8;       ///< \f
inline constexpr std::uint8_t carriageReturn = 16; ///< \r
inline constexpr std::uint8_t all = 31;
} // namespace escapeLetter

/** What becomes of a byte from 0x80 on. */
enum class IllFormedUtf8 : std::uint8_t
{
    copied = 0,   ///< every such byte is copied unchecked: whether they make UTF-8 is the caller's to check
    replaced = 1, ///< well-formed sequences are copied, any other byte becomes the three bytes of U+FFFD
    escaped = 2,  ///< well-formed sequences are copied, any other byte becomes the escape \uFFFD
};

/** Where the formats differ in how they escape a text. */
struct EscapeRules
{
    /** The control bytes written with their letter (escapeLetter bits); the others, and these
        when left out, as \u00XX. */
    std::uint8_t letters = escapeLetter::all;
    /** A tab is copied as it is, whatever `letters` says. */
    bool tabAsIs = false;
    /** The double quote as \", rather than as it is. */
    bool escapeQuote = true;
    /** DEL (0x7F) as \u007F, rather than as it is. */
    bool escapeDelete = true;
    /** The hexadecimal digits of \u escapes in upper case, rather than lower case. */
    bool upperCaseHex = false;
    /** What becomes of a byte from 0x80 on. */
    IllFormedUtf8 illFormed = IllFormedUtf8::copied;
};

/** The letter of the short escape (\\, \", \b, \t, \n, \f, \r) that spells `byte` under `rules`,
    or 0 when it has none there. */
constexpr char escapeLetterOf (unsigned char byte, EscapeRules rules) noexcept
{
    const auto letterIf = [&rules] (std::uint8_t bit, char letter) { return (rules.letters & bit) != 0 ? letter : '\0'; };
    switch (byte)
    {
        case '\\': return '\\';
        case '"': return rules.escapeQuote ? '"' : '\0';
        case '\b': return letterIf (escapeLetter::backspace, 'b');
        case '\t': return rules.tabAsIs ? '\0' : letterIf (escapeLetter::tab, 't');
        case '\n': return letterIf (escapeLetter::lineFeed, 'n');
        case '\f': return letterIf (escapeLetter::formFeed, 'f');
        case '\r': return letterIf (escapeLetter::carriageReturn, 'r');
        default: return '\0';
    }
}

/** Whether `byte` is written as \u00XX under `rules`: a control byte without a letter there (a
    tab copied as it is excepted), or DEL when the rules escape it. */
constexpr bool hexEscaped (unsigned char byte, EscapeRules rules) noexcept
{
    if (escapeLetterOf (byte, rules) != '\0')
        return false;
    if (byte < 0x20)
        return ! (byte == '\t' && rules.tabAsIs);
    return byte == 0x7F && rules.escapeDelete;
}

/** Bytes that one byte below 0x80 (or any byte, when the rules copy those from 0x80 on) takes as
    `appendEscapedByte` writes it: 2 for a short escape, 6 for \u00XX, 1 for a byte copied. */
constexpr std::uint64_t escapedLength (unsigned char byte, EscapeRules rules) noexcept
{
    if (escapeLetterOf (byte, rules) != '\0')
        return 2;
    return hexEscaped (byte, rules) ? 6 : 1;
}

/** Appends one byte as `rules` spell it; a byte from 0x80 on is copied, whatever the rules say of
    ill-formed UTF-8, since one byte alone cannot tell. */
void appendEscapedByte (std::string& out, unsigned char byte, EscapeRules rules);

/** Appends the text, every byte as `rules` spell it. */
void appendEscaped (std::string& out, std::string_view text, EscapeRules rules);

/** Appends the text between double quotes, every byte as `rules` spell it. */
void appendQuoted (std::string& out, std::string_view text, EscapeRules rules);

/** The text, every byte as `rules` spell it. */
std::string escapedText (std::string_view text, EscapeRules rules);
} // namespace vantrel::session
