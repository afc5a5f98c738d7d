#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::session::config
{
// The one way bytes are written into a TOML basic string. Every writer escapes the same bytes,
// those a basic string may not hold as they are: the quote, the backslash, the control bytes
// other than tab, and DEL. Writers differ only where TOML leaves a choice, which a form names;
// the lengths below follow from the same rules, so a size check and the text it measures agree.

/** Where writers may spell a byte either way. The default is the binder's form, the one the
    settings size check measures. */
struct TomlEscapeForm
{
    bool escapeTab = false;   ///< a tab as \t, rather than as it is
    bool lowerCaseHex = false; ///< \u00xx rather than \u00XX
};

/** The letter of the short escape (\b, \t, \n, \f, \r, \", \\) that spells `byte` in `form`, or 0
    when it has none there. */
constexpr char tomlShortEscape (unsigned char byte, TomlEscapeForm form = {}) noexcept
{
    switch (byte)
    {
        case '\b': return 'b';
        case '\t': return form.escapeTab ? 't' : 0;
        case '\n': return 'n';
        case '\f': return 'f';
        case '\r': return 'r';
        case '"': return '"';
        case '\\': return '\\';
        default: return 0;
    }
}

/** Whether `byte` is written as \u00XX: a control byte other than tab, or DEL, that has no short
    escape. */
constexpr bool tomlHexEscaped (unsigned char byte, TomlEscapeForm form = {}) noexcept
{
    return tomlShortEscape (byte, form) == 0 && ((byte < 0x20 && byte != '\t') || byte == 0x7F);
}

/** Bytes that one byte takes inside a TOML basic string as `appendTomlEscape` writes it in
    `form`: 2 for a short escape, 6 for \u00XX, 1 for a byte written as it is. */
constexpr std::uint64_t tomlEscapedLength (unsigned char byte, TomlEscapeForm form = {}) noexcept
{
    if (tomlShortEscape (byte, form) != 0)
        return 2;
    return tomlHexEscaped (byte, form) ? 6 : 1;
}

/** Appends one byte, escaped as a TOML basic string needs. A byte from 0x80 on is copied: whether
    the bytes around it make UTF-8 is the caller's to check. */
void appendTomlEscape (std::string& text, unsigned char byte, TomlEscapeForm form = {});

/** Appends s between double quotes, each byte escaped as a TOML basic string needs. */
void appendTomlString (std::string& text, std::string_view s, TomlEscapeForm form = {});
} // namespace vantrel::session::config
