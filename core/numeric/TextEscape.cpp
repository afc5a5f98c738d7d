#include "core/numeric/TextEscape.h"

#include "core/numeric/Utf8.h"

namespace vantrel::session
{
namespace
{
const char* hexDigitsOf (EscapeRules rules) noexcept
{
    return rules.upperCaseHex ? "0123456789ABCDEF" : "0123456789abcdef";
}
} // namespace

void appendEscapedByte (std::string& out, unsigned char byte, EscapeRules rules)
{
    if (const char letter = escapeLetterOf (byte, rules); letter != '\0')
    {
        out += '\\';
        out += letter;
    }
    else if (hexEscaped (byte, rules))
    {
        const char* hex = hexDigitsOf (rules);
        out += "\\u00";
        out += hex[byte >> 4];
        out += hex[byte & 0x0F];
    }
    else
    {
        out += static_cast<char> (byte);
    }
}

void appendEscaped (std::string& out, std::string_view text, EscapeRules rules)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto byte = static_cast<unsigned char> (text[i]);
        if (byte < 0x80 || rules.illFormed == IllFormedUtf8::copied)
        {
            appendEscapedByte (out, byte, rules);
            ++i;
        }
        else if (const std::size_t length = utf8SequenceAt (text, i); length > 0)
        {
            out.append (text.substr (i, length));
            i += length;
        }
        else
        {
            // File names and tags are any bytes; a text that must stay UTF-8 marks each stray one.
            if (rules.illFormed == IllFormedUtf8::replaced)
                out += "\xEF\xBF\xBD";
            else
                out += rules.upperCaseHex ? "\\uFFFD" : "\\ufffd";
            ++i;
        }
    }
}

void appendQuoted (std::string& out, std::string_view text, EscapeRules rules)
{
    out.reserve (out.size() + text.size() + 2);
    out += '"';
    appendEscaped (out, text, rules);
    out += '"';
}

std::string escapedText (std::string_view text, EscapeRules rules)
{
    std::string out;
    out.reserve (text.size());
    appendEscaped (out, text, rules);
    return out;
}
} // namespace vantrel::session
