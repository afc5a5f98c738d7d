/*
 * Turns a form into escape rules and appends to the caller's string through the shared escaper,
 * keeping no state between calls.
 */
#include "core/tuning/TomlEscape.h"

namespace vantrel::session::config
{
void appendTomlEscape (std::string& text, unsigned char byte, TomlEscapeForm form)
{
    appendEscapedByte (text, byte, tomlEscapeRules (form));
}

void appendTomlString (std::string& text, std::string_view s, TomlEscapeForm form)
{
    appendQuoted (text, s, tomlEscapeRules (form));
}
} // namespace vantrel::session::config
