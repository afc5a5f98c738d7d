#pragma once

#include "core/numeric/TextEscape.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::session::config
{
// How bytes are written into a TOML basic string, by the programs' one escaper. Every writer
// escapes the same bytes, those a basic string may not hold as they are: the quote, the
// backslash, the control bytes other than tab, and DEL. Writers differ only where TOML leaves a
// choice, which a form names; the lengths below follow from the same rules, so a size check and
// the text it measures agree.

/** Where writers may spell a byte either way. The default is the binder's form, the one the
    settings size check measures. */
struct TomlEscapeForm
{
    bool escapeTab = false;   ///< a tab as \t, rather than as it is
    bool lowerCaseHex = false; ///< \u00xx rather than \u00XX
};

/** The rules of a TOML basic string in `form`: the quote, the backslash, \b, \n, \f and \r by
    their letters, the tab as it is or as \t, the other control bytes and DEL as \u00XX, and every
    byte from 0x80 on copied. */
constexpr EscapeRules tomlEscapeRules (TomlEscapeForm form = {}) noexcept
{
    return { .letters = escapeLetter::all,
             .tabAsIs = ! form.escapeTab,
             .escapeQuote = true,
             .escapeDelete = true,
             .upperCaseHex = ! form.lowerCaseHex,
             .illFormed = IllFormedUtf8::copied };
}

/** Bytes that one byte takes inside a TOML basic string as `appendTomlEscape` writes it in
    `form`: 2 for a short escape, 6 for \u00XX, 1 for a byte written as it is. */
constexpr std::uint64_t tomlEscapedLength (unsigned char byte, TomlEscapeForm form = {}) noexcept
{
    return escapedLength (byte, tomlEscapeRules (form));
}

/** Appends one byte, escaped as a TOML basic string needs. A byte from 0x80 on is copied: whether
    the bytes around it make UTF-8 is the caller's to check. */
void appendTomlEscape (std::string& text, unsigned char byte, TomlEscapeForm form = {});

/** Appends s between double quotes, each byte escaped as a TOML basic string needs. */
void appendTomlString (std::string& text, std::string_view s, TomlEscapeForm form = {});
} // namespace vantrel::session::config
