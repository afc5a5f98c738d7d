#pragma once

#include <string>
#include <string_view>

namespace tamblet::cli
{
/** The text as it may stand on one line of a line-based output: the backslash as \\, backspace,
    tab, line feed, form feed and carriage return as \b, \t, \n, \f and \r, every other control
    byte and DEL as \u00xx (lower-case hex), as the TOML and JSON reports spell them. Every other
    byte is copied, so a name can neither end its line nor begin another, and the escaping can
    be undone. */
std::string escapeForLine (std::string_view text);
} // namespace tamblet::cli
