#include "cli/LineEscape.h"

namespace tamblet::cli
{
namespace
{
char shortEscape (unsigned char byte)
{
    switch (byte)
    {
        case '\\': return '\\';
        case '\b': return 'b';
        case '\t': return 't';
        case '\n': return 'n';
        case '\f': return 'f';
        case '\r': return 'r';
        default: return 0;
    }
}
} // namespace

std::string escapeForLine (std::string_view text)
{
    constexpr const char* hexDigits = "0123456789abcdef";
    std::string escaped;
    escaped.reserve (text.size());
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char> (c);
        if (const char letter = shortEscape (byte); letter != 0)
        {
            escaped += '\\';
            escaped += letter;
        }
        else if (byte < 0x20 || byte == 0x7F)
        {
            escaped += "\\u00";
            escaped += hexDigits[byte >> 4];
            escaped += hexDigits[byte & 0x0F];
        }
        else
            escaped += c;
    }
    return escaped;
}
} // namespace tamblet::cli
