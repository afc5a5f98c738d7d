/*
 * Turns one line of text into a Json tree by recursive descent. parseJsonLine makes a Parser for a
 * single pass, and parseWhole asks for exactly one value with nothing but blanks around it. The
 * steps share one cursor, `pos`: parseValue picks a reader by the next character, and the array
 * and object readers call it back for what they hold. A value or string step that returns false
 * ends the whole parse, and what was half built is dropped.
 */
#include "mcp/JsonLine.h"

#include "core/numeric/Utf8.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace tamblet::mcp
{
namespace
{
bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}


/** Recursive descent over one line; every step returns false on the first fault, and the depth
    count bounds the recursion whatever the line holds. */
class Parser
{
public:
    explicit Parser (std::string_view t) : text (t) {}

    // Trailing text is caught here: the value readers stop at the first character they cannot use,
    // so `1 2` and `truex` both yield a value first and then fail the end check.
    std::optional<Json> parseWhole()
    {
        Json result;
        skipBlanks();
        if (! parseValue (result, 0))
            return std::nullopt;
        skipBlanks();
        if (pos != text.size())
            return std::nullopt;
        return result;
    }

private:
    std::string_view text;
    // Never passes text.size(). `literal`, `hex4` and `copyUtf8` rely on that: substr throws for a
    // start past the end, and the unsigned `text.size() - pos` would wrap to a huge count.
    std::size_t pos = 0;

    bool atEnd() const noexcept { return pos >= text.size(); }
    // Gives NUL at the end, which no grammar step accepts, so callers can compare without a bounds
    // check. A real NUL byte in the text fails the same way.
    char peek() const noexcept { return atEnd() ? '\0' : text[pos]; }

    void skipBlanks() noexcept
    {
        while (! atEnd() && isBlank (text[pos]))
            ++pos;
    }

    bool literal (std::string_view word) noexcept
    {
        if (text.substr (pos, word.size()) != word)
            return false;
        pos += word.size();
        return true;
    }

    // `depth` is the number of arrays and objects already open. The outermost value gets 0 and a
    // container there 1, so 256 nested brackets pass and the 257th is refused.
    bool parseValue (Json& out, int depth)
    {
        switch (peek())
        {
            case '{': return parseObject (out, depth + 1);
            case '[': return parseArray (out, depth + 1);
            case '"':
            {
                std::string s;
                if (! parseString (s))
                    return false;
                out = Json (std::move (s));
                return true;
            }
            case 't': out = Json (true); return literal ("true");
            case 'f': out = Json (false); return literal ("false");
            case 'n': out = Json (nullptr); return literal ("null");
            default: return parseNumber (out);
        }
    }

    // Expects `pos` on the opening brace. A comma leads back to the demand for a quote, so
    // `{"a":1,}` is refused. Names are not compared: a repeated one goes to Json::object twice, in
    // text order.
    bool parseObject (Json& out, int depth)
    {
        if (depth > maxJsonDepth)
            return false;
        ++pos;
        JsonMembers members;
        skipBlanks();
        if (peek() == '}')
        {
            ++pos;
            out = Json::object();
            return true;
        }
        for (;;)
        {
            skipBlanks();
            if (peek() != '"')
                return false;
            std::string name;
            if (! parseString (name))
                return false;
            skipBlanks();
            if (peek() != ':')
                return false;
            ++pos;
            skipBlanks();
            Json member;
            if (! parseValue (member, depth))
                return false;
            members.emplace_back (std::move (name), std::move (member));
            skipBlanks();
            if (peek() == ',')
            {
                ++pos;
                continue;
            }
            if (peek() != '}')
                return false;
            ++pos;
            out = Json::object (std::move (members));
            return true;
        }
    }

    // Expects `pos` on the opening bracket. An item must follow a comma: in `[1,]` parseValue
    // meets the closing bracket and fails, which is why the empty array is handled before the
    // loop.
    bool parseArray (Json& out, int depth)
    {
        if (depth > maxJsonDepth)
            return false;
        ++pos;
        std::vector<Json> items;
        skipBlanks();
        if (peek() == ']')
        {
            ++pos;
            out = Json::array();
            return true;
        }
        for (;;)
        {
            skipBlanks();
            Json item;
            if (! parseValue (item, depth))
                return false;
            items.push_back (std::move (item));
            skipBlanks();
            if (peek() == ',')
            {
                ++pos;
                continue;
            }
            if (peek() != ']')
                return false;
            ++pos;
            out = Json::array (std::move (items));
            return true;
        }
    }

    // Reads exactly four hex digits, most significant first: `00e9` gives 0xE9. After a bad digit
    // `pos` has already moved, so a caller that wants to go on must restore it.
    bool hex4 (std::uint32_t& v) noexcept
    {
        if (text.size() - pos < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = text[pos++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t> (c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t> (c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t> (c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    bool parseEscape (std::string& out)
    {
        if (atEnd())
            return false;
        const char c = text[pos++];
        switch (c)
        {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t cp = 0;
        if (! hex4 (cp))
            return false;
        if (cp >= 0xD800 && cp <= 0xDBFF && text.substr (pos, 2) == "\\u")
        {
            const auto save = pos;
            pos += 2;
            std::uint32_t low = 0;
            if (hex4 (low) && low >= 0xDC00 && low <= 0xDFFF)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
                pos = save;
        }
        // A lone surrogate has no UTF-8 form; it stands in as the replacement character.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        vantrel::session::appendUtf8 (out, cp);
        return true;
    }

    /** Copies one UTF-8 sequence, refusing overlong forms, surrogates and values past U+10FFFF. */
    bool copyUtf8 (std::string& out) noexcept
    {
        const auto lead = static_cast<unsigned char> (text[pos]);
        int extra = 0;
        std::uint32_t cp = 0;
        if (lead < 0x80)
        {
            out += text[pos++];
            return true;
        }
        // Leads C0 and C1 could only start overlong forms, and F5 upward only values past
        // U+10FFFF, so no branch takes them; a stray continuation byte fails here too.
        if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; cp = lead & 0x1Fu; }
        else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0Fu; }
        else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07u; }
        else
            return false;
        if (text.size() - pos <= static_cast<std::size_t> (extra))
            return false;
        for (int i = 1; i <= extra; ++i)
        {
            const auto c = static_cast<unsigned char> (text[pos + static_cast<std::size_t> (i)]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Two-byte forms need no overlong check, since a lead of C2 already gives at least 0x80.
        // E0 80 80 would decode to 0 and is refused.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.append (text.substr (pos, static_cast<std::size_t> (extra) + 1));
        pos += static_cast<std::size_t> (extra) + 1;
        return true;
    }

    bool parseString (std::string& out)
    {
        ++pos;
        for (;;)
        {
            if (atEnd())
                return false;
            const char c = text[pos];
            if (c == '"')
            {
                ++pos;
                return true;
            }
            // Control characters must come escaped. The cast matters where char is signed: bytes
            // from 0x80 up would be negative and be refused as well.
            if (static_cast<unsigned char> (c) < 0x20)
                return false;
            if (c == '\\')
            {
                ++pos;
                if (! parseEscape (out))
                    return false;
            }
            else if (! copyUtf8 (out))
                return false;
        }
    }

    bool digits() noexcept
    {
        const auto start = pos;
        while (! atEnd() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        return pos > start;
    }

    bool parseNumber (Json& out)
    {
        const auto start = pos;
        if (peek() == '-')
            ++pos;
        // A leading zero stands alone: for `012` the number read is 0, and the leftover `12` makes
        // the caller fail.
        if (peek() == '0')
            ++pos;
        else if (! digits())
            return false;
        bool integral = true;
        if (peek() == '.')
        {
            ++pos;
            if (! digits())
                return false;
            integral = false;
        }
        if (peek() == 'e' || peek() == 'E')
        {
            ++pos;
            if (peek() == '+' || peek() == '-')
                ++pos;
            if (! digits())
                return false;
            integral = false;
        }
        const std::string_view number = text.substr (start, pos - start);
        // A fraction or exponent makes a floating number even when the value is whole, as in
        // `1e2`. An integer past 64 bits fails from_chars and falls through to strtod:
        // 9223372036854775808 becomes the double 2^63.
        if (integral)
        {
            std::int64_t i = 0;
            const auto [end, ec] = std::from_chars (number.data(), number.data() + number.size(), i);
            if (ec == std::errc() && end == number.data() + number.size())
            {
                out = Json (i);
                return true;
            }
        }
        // strtod needs a terminated text; the grammar above has already fixed what it reads.
        const std::string copy (number);
        out = Json (std::strtod (copy.c_str(), nullptr));
        return true;
    }
};
} // namespace

std::optional<Json> parseJsonLine (std::string_view line)
{
    return Parser (line).parseWhole();
}
} // namespace tamblet::mcp
