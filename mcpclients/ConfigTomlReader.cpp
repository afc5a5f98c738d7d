#include "mcpclients/ConfigTomlReader.h"

#include "core/numeric/HexValue.h"
#include "core/numeric/Utf8.h"
#include "mcpclients/ConfigText.h"

namespace tamblet::mcpclients
{
namespace
{
bool isBareKeyByte (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
} // namespace

bool ConfigTomlReader::fail (std::string_view reason)
{
    error = faultAt (text, position, reason);
    return false;
}

void ConfigTomlReader::skipSpaces() noexcept
{
    while (peek (' ') || peek ('\t'))
        ++position;
}

void ConfigTomlReader::skipGaps() noexcept
{
    while (! atEnd())
    {
        const char c = text[position];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            ++position;
        else if (c == '#')
            while (! atEnd() && text[position] != '\n' && text[position] != '\r')
                ++position;
        else
            return;
    }
}

bool ConfigTomlReader::readStatements (std::vector<TomlStatement>& statements)
{
    position = afterByteOrderMark (text);
    std::vector<std::string> tablePath;
    while (! atEnd())
    {
        TomlStatement statement;
        statement.start = position;
        skipSpaces();
        if (atEnd() || peek ('\n') || (peek ('\r') && position + 1 < text.size() && text[position + 1] == '\n'))
            statement.kind = TomlStatementKind::blank;
        else if (peek ('#'))
            statement.kind = TomlStatementKind::comment;
        else if (peek ('['))
        {
            statement.kind = TomlStatementKind::table;
            ++position;
            if (peek ('['))
            {
                statement.arrayTable = true;
                ++position;
            }
            if (! readKeyPath (statement.path))
                return false;
            if (! peek (']'))
                return fail ("a table's header is not closed");
            ++position;
            if (statement.arrayTable)
            {
                if (! peek (']'))
                    return fail ("a table's header is not closed");
                ++position;
            }
            tablePath = statement.path;
        }
        else
        {
            statement.kind = TomlStatementKind::keyValue;
            std::vector<std::string> keys;
            if (! readKeyPath (keys))
                return false;
            if (! peek ('='))
                return fail ("a '=' is missing");
            ++position;
            skipSpaces();
            statement.valueAt = position;
            if (! readValue (0))
                return false;
            statement.valueEnd = position;
            statement.path = tablePath;
            statement.path.insert (statement.path.end(), keys.begin(), keys.end());
        }
        if (! readLineEnd())
            return false;
        statement.end = position;
        statements.push_back (std::move (statement));
    }
    return true;
}

bool ConfigTomlReader::readLineEnd()
{
    skipSpaces();
    if (peek ('#'))
        while (! atEnd() && text[position] != '\n' && text[position] != '\r')
            ++position;
    if (atEnd())
        return true;
    if (peek ('\n'))
    {
        ++position;
        return true;
    }
    if (peek ('\r') && position + 1 < text.size() && text[position + 1] == '\n')
    {
        position += 2;
        return true;
    }
    return fail ("a line goes on after its statement");
}

bool ConfigTomlReader::readKeyPath (std::vector<std::string>& keys)
{
    for (;;)
    {
        skipSpaces();
        std::string key;
        if (peek ('"') || peek ('\''))
        {
            if (! readString (&key))
                return false;
        }
        else
        {
            const auto first = position;
            while (! atEnd() && isBareKeyByte (text[position]))
                ++position;
            if (position == first)
                return fail ("a key is missing");
            key = std::string (text.substr (first, position - first));
        }
        keys.push_back (std::move (key));
        skipSpaces();
        if (! peek ('.'))
            return true;
        ++position;
    }
}

bool ConfigTomlReader::readValue (int depth)
{
    if (depth > maxDepth)
        return fail ("it nests too deep");
    if (atEnd())
        return fail ("a value is missing");
    const auto rest = text.substr (position);
    if (rest.starts_with ("\"\"\"") || rest.starts_with ("'''"))
        return skipMultilineString (rest.substr (0, 3));
    switch (text[position])
    {
        case '"':
        case '\'': return readString (nullptr);
        case '[': return readArray (depth);
        case '{': return readInlineTable (depth);
        default: return readBareValue();
    }
}

bool ConfigTomlReader::readArray (int depth)
{
    ++position;
    for (;;)
    {
        skipGaps();
        if (peek (']'))
        {
            ++position;
            return true;
        }
        if (atEnd())
            return fail ("an array is not closed");
        if (! readValue (depth + 1))
            return false;
        skipGaps();
        if (peek (','))
        {
            ++position;
            continue;
        }
        if (peek (']'))
        {
            ++position;
            return true;
        }
        return fail ("an array is not closed");
    }
}

bool ConfigTomlReader::readInlineTable (int depth)
{
    ++position;
    for (;;)
    {
        skipGaps();
        if (peek ('}'))
        {
            ++position;
            return true;
        }
        if (atEnd())
            return fail ("an inline table is not closed");
        std::vector<std::string> keys;
        if (! readKeyPath (keys))
            return false;
        if (! peek ('='))
            return fail ("a '=' is missing");
        ++position;
        skipSpaces();
        if (! readValue (depth + 1))
            return false;
        skipGaps();
        if (peek (','))
            ++position;
        else if (! peek ('}'))
            return fail ("an inline table is not closed");
    }
}

bool ConfigTomlReader::readBareValue()
{
    const auto first = position;
    while (! atEnd())
    {
        const char c = text[position];
        if (c == ' ' && position - first == 10 && position + 1 < text.size() && text[position + 1] >= '0'
            && text[position + 1] <= '9')
        {
            // A date and a time may be parted by one space (1979-05-27 07:32:00).
            ++position;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ']' || c == '}' || c == '#')
            break;
        if (c == '"' || c == '\'' || c == '=' || c == '[' || c == '{')
            return fail ("a value is not TOML");
        ++position;
    }
    if (position == first)
        return fail ("a value is missing");
    return true;
}

bool ConfigTomlReader::skipMultilineString (std::string_view delimiter)
{
    const char quote = delimiter[0];
    position += 3;
    while (! atEnd())
    {
        if (quote == '"' && text[position] == '\\')
        {
            position += 2;
            continue;
        }
        if (text.substr (position, 3) == delimiter)
        {
            position += 3;
            // Up to two quotes right after the delimiter still belong to the string.
            for (int i = 0; i < 2 && peek (quote); ++i)
                ++position;
            return true;
        }
        ++position;
    }
    position = text.size();
    return fail ("a multi-line string is not closed");
}

bool ConfigTomlReader::readEscapedCode (int digits, std::string_view reason, std::string* out)
{
    if (text.size() - position < static_cast<std::size_t> (digits))
        return fail (reason);
    std::uint64_t code = 0;
    for (int i = 0; i < digits; ++i)
    {
        const int digit = vantrel::session::hexValue (text[position++]);
        if (digit < 0)
            return fail (reason);
        code = code * 16 + static_cast<std::uint64_t> (digit);
    }
    // No caller needs a code point past Unicode's last; it stands as U+FFFD rather than as bytes
    // that no UTF-8 reader takes.
    if (out != nullptr)
        vantrel::session::appendUtf8 (*out, code <= 0x10FFFF ? static_cast<std::uint32_t> (code) : 0xFFFDu);
    return true;
}

bool ConfigTomlReader::readString (std::string* out)
{
    const char quote = text[position++];
    const bool literal = quote == '\'';
    for (;;)
    {
        if (atEnd() || peek ('\n') || peek ('\r'))
            return fail ("a string is not closed on its line");
        const char c = text[position++];
        if (c == quote)
            return true;
        if (literal || c != '\\')
        {
            if (out != nullptr)
                *out += c;
            continue;
        }
        if (atEnd() || peek ('\n') || peek ('\r'))
            return fail ("a string is not closed on its line");
        const char escape = text[position++];
        char plain = 0;
        switch (escape)
        {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case 'b': plain = '\b'; break;
            case 'e': plain = '\x1B'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u':
                if (! readEscapedCode (4, "a \\u escape is cut short", out))
                    return false;
                continue;
            case 'U':
                if (! readEscapedCode (8, "a \\U escape is cut short", out))
                    return false;
                continue;
            case 'x':
                if (! readEscapedCode (2, "a \\x escape is cut short", out))
                    return false;
                continue;
            default: return fail ("a string holds an unknown escape");
        }
        if (out != nullptr)
            *out += plain;
    }
}
} // namespace tamblet::mcpclients
