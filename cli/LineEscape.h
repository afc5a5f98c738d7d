#pragma once

#include "core/numeric/TextEscape.h"

#include <string>
#include <string_view>

namespace tamblet::cli
{
/** The rules of a line-based output: the backslash as \\, backspace, tab, line feed, form feed
    and carriage return by their letters, every other control byte and DEL as \u00xx (lower-case
    hex), as the TOML and JSON reports spell them; the quote and every byte from 0x80 on copied. */
inline constexpr vantrel::session::EscapeRules lineEscapeRules {
    .letters = vantrel::session::escapeLetter::all,
    .tabAsIs = false,
    .escapeQuote = false,
    .escapeDelete = true,
    .upperCaseHex = false,
    .illFormed = vantrel::session::IllFormedUtf8::copied,
};

/** The text as it may stand on one line of a line-based output, escaped by `lineEscapeRules`, so
    a name can neither end its line nor begin another, and the escaping can be undone. */
std::string escapeForLine (std::string_view text);
} // namespace tamblet::cli
