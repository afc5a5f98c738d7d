#include "core/tuning/TomlEscape.h"

namespace vantrel::session::config
{
void appendTomlEscape (std::string& text, unsigned char byte, TomlEscapeForm form)
{
    if (const char letter = tomlShortEscape (byte, form); letter != 0)
    {
        text += '\\';
        text += letter;
    }
    else if (tomlHexEscaped (byte, form))
    {
        const char* hex = form.lowerCaseHex ? "0123456789abcdef" : "0123456789ABCDEF";
        text += "\\u00";
        text += hex[byte >> 4];
        text += hex[byte & 0x0F];
    }
    else
    {
        text += static_cast<char> (byte);
    }
}

void appendTomlString (std::string& text, std::string_view s, TomlEscapeForm form)
{
    text += '"';
    for (const char c : s)
        appendTomlEscape (text, static_cast<unsigned char> (c), form);
    text += '"';
}
} // namespace vantrel::session::config
