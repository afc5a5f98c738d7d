#include "dorvel/app/JsonString.h"

#include "core/numeric/Utf8.h"

namespace tamblet::dorvel
{
void appendJsonString (std::string& out, std::string_view text, JsonStringForm form)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.reserve (out.size() + text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char> (text[i]);
        if (c < 0x20 || (c == 0x7F && form.escapeDelete))
        {
            const char letter = c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : '\0';
            if (form.shortEscapes && letter != '\0')
            {
                out += '\\';
                out += letter;
            }
            else
            {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0x0F];
            }
            ++i;
        }
        else if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char> (c);
            ++i;
        }
        else if (const auto length = vantrel::session::utf8SequenceAt (text, i); length > 0)
        {
            out.append (text.substr (i, length));
            i += length;
        }
        else
        {
            // File names and tags are any bytes; JSON text must be UTF-8.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}
} // namespace tamblet::dorvel
