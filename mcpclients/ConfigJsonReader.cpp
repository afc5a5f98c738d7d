/*
 * Checks one JSON text by recursive descent, with a single cursor that the reading methods advance
 * as they accept bytes. Objects and arrays hand each value to readValue, which picks a reader by
 * the first byte and may come back to them one level deeper. The first fault stores its text and
 * returns false, and each caller passes that on at once, leaving the cursor where reading stopped.
 * Nested objects are checked but not recorded; readObjectAt reads one again from an offset found
 * earlier.
 */
#include "mcpclients/ConfigJsonReader.h"

#include "core/numeric/HexValue.h"
#include "core/numeric/Utf8.h"
#include "mcpclients/ConfigText.h"

#include <cstdint>

namespace tamblet::mcpclients
{
namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}
} // namespace

bool ConfigJsonReader::fail (std::string_view reason)
{
    error = faultAt (text, position, reason);
    return false;
}

void ConfigJsonReader::skipBlanks() noexcept
{
    while (! atEnd() && (text[position] == ' ' || text[position] == '\t' || text[position] == '\n' || text[position] == '\r'))
        ++position;
}

bool ConfigJsonReader::readDocument (JsonObjectSpan& span)
{
    // Offsets still count the mark's three bytes: when '{' directly follows a mark, openAt is 3.
    position = afterByteOrderMark (text);
    skipBlanks();
    if (atEnd() || text[position] != '{')
        return fail ("it is not a JSON object");
    if (! readObject (&span, 0))
        return false;
    skipBlanks();
    if (! atEnd())
        return fail ("text follows the JSON object");
    return true;
}

bool ConfigJsonReader::readObject (JsonObjectSpan* span, int depth)
{
    // Nesting in the text becomes recursion here, so this limit also bounds the stack that a
    // deeply nested file can use. Depth 256 passes and 257 fails.
    if (depth > maxDepth)
        return fail ("it nests too deep");
    if (span != nullptr)
        span->openAt = position;
    ++position;
    skipBlanks();
    // The empty object is settled before the loop, because the loop insists on a key. A '}' after
    // a comma therefore fails as "a key is not a string", which rules out trailing commas.
    if (! atEnd() && text[position] == '}')
    {
        if (span != nullptr)
            span->closeAt = position;
        ++position;
        return true;
    }
    for (;;)
    {
        if (atEnd() || text[position] != '"')
            return fail ("a key is not a string");
        JsonMember member;
        member.keyAt = position;
        if (! readString (span != nullptr ? &member.key : nullptr))
            return false;
        skipBlanks();
        if (atEnd() || text[position] != ':')
            return fail ("a ':' is missing");
        ++position;
        skipBlanks();
        // Taken after the blanks, while valueEnd is taken before the next ones are skipped, so the
        // range covers the value alone. In {"a" : 12 } keyAt is 1, valueAt 7, valueEnd 9 and
        // closeAt 10.
        member.valueAt = position;
        if (! readValue (depth + 1))
            return false;
        member.valueEnd = position;
        if (span != nullptr)
            span->members.push_back (std::move (member));
        skipBlanks();
        if (! atEnd() && text[position] == ',')
        {
            ++position;
            skipBlanks();
            continue;
        }
        if (! atEnd() && text[position] == '}')
        {
            if (span != nullptr)
                span->closeAt = position;
            ++position;
            return true;
        }
        return fail ("a ',' or '}' is missing");
    }
}

bool ConfigJsonReader::readArray (int depth)
{
    if (depth > maxDepth)
        return fail ("it nests too deep");
    ++position;
    skipBlanks();
    if (! atEnd() && text[position] == ']')
    {
        ++position;
        return true;
    }
    // A ']' after a comma reaches readValue, whose default case refuses it, so [1,] fails although
    // [] passes.
    for (;;)
    {
        if (! readValue (depth + 1))
            return false;
        skipBlanks();
        if (! atEnd() && text[position] == ',')
        {
            ++position;
            skipBlanks();
            continue;
        }
        if (! atEnd() && text[position] == ']')
        {
            ++position;
            return true;
        }
        return fail ("a ',' or ']' is missing");
    }
}

bool ConfigJsonReader::readValue (int depth)
{
    if (atEnd())
        return fail ("a value is missing");
    switch (text[position])
    {
        case '"': return readString (nullptr);
        case '[': return readArray (depth);
        case '{': return readObject (nullptr, depth);
        case 't': return readWord ("true");
        case 'f': return readWord ("false");
        case 'n': return readWord ("null");
        default: return readNumber();
    }
}

// Does not look at the byte after the word: "truex" passes here, and the container then fails on
// the 'x' where it wants a comma or its closing bracket.
bool ConfigJsonReader::readWord (std::string_view word)
{
    for (const char c : word)
    {
        if (atEnd() || text[position] != c)
            return fail ("an unknown word");
        ++position;
    }
    return true;
}

// Looks at the first byte without an end check, so one must be there; readValue makes sure of
// that.
bool ConfigJsonReader::readNumber()
{
    if (text[position] == '-')
        ++position;
    // A leading zero stands alone. Of 012 only the 0 is taken, and the container then refuses the
    // 1 that follows.
    if (! atEnd() && text[position] == '0')
        ++position;
    else if (! atEnd() && isDigit (text[position]))
        while (! atEnd() && isDigit (text[position]))
            ++position;
    else
        return fail ("a value is not JSON");

    // Demands at least one digit after a point or an exponent, so "1." and "1e+" both fail.
    const auto digits = [this]
    {
        if (atEnd() || ! isDigit (text[position]))
            return fail ("a number is cut short");
        while (! atEnd() && isDigit (text[position]))
            ++position;
        return true;
    };
    if (! atEnd() && text[position] == '.')
    {
        ++position;
        if (! digits())
            return false;
    }
    if (! atEnd() && (text[position] == 'e' || text[position] == 'E'))
    {
        ++position;
        if (! atEnd() && (text[position] == '+' || text[position] == '-'))
            ++position;
        if (! digits())
            return false;
    }
    return true;
}

bool ConfigJsonReader::readHexDigits (std::uint32_t& value)
{
    // The position never passes the end of the text, so this unsigned subtraction cannot wrap.
    if (text.size() - position < 4)
        return fail ("a \\u escape is cut short");
    value = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int digit = vantrel::session::hexValue (text[position++]);
        if (digit < 0)
            return fail ("a \\u escape is cut short");
        // The first digit weighs most: 00e9 gives 0, 0, 14 and then 14 * 16 + 9 = 233.
        value = value * 16 + static_cast<std::uint32_t> (digit);
    }
    return true;
}

bool ConfigJsonReader::readString (std::string* out)
{
    // Steps over the opening quote unchecked; callers come here only after seeing it.
    ++position;
    for (;;)
    {
        if (atEnd())
            return fail ("a string is not closed");
        const char c = text[position++];
        if (c == '"')
            return true;
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would be refused as control characters.
        if (static_cast<unsigned char> (c) < 0x20)
            return fail ("a string holds a control character");
        if (c != '\\')
        {
            if (out != nullptr)
                *out += c;
            continue;
        }
        if (atEnd())
            return fail ("a string is not closed");
        const char escape = text[position++];
        char plain = 0;
        switch (escape)
        {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u':
            {
                std::uint32_t code = 0;
                if (! readHexDigits (code))
                    return false;
                // A high surrogate pairs only with a low one written directly after it; any other
                // surrogate stands for its own value, so that no escape is lost.
                if (code >= 0xD800 && code <= 0xDBFF && text.size() - position >= 2 && text[position] == '\\'
                    && text[position + 1] == 'u')
                {
                    const auto second = position;
                    position += 2;
                    std::uint32_t low = 0;
                    if (! readHexDigits (low))
                        return false;
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        code = 0x10000 + (code - 0xD800) * 0x400 + (low - 0xDC00);
                    else
                        position = second;
                }
                if (out != nullptr)
                    vantrel::session::appendUtf8 (*out, code);
                continue;
            }
            default: return fail ("a string holds an unknown escape");
        }
        if (out != nullptr)
            *out += plain;
    }
}

bool readObjectAt (std::string_view text, std::size_t at, int depth, JsonObjectSpan& span)
{
    // Cleared first, so members of an earlier read never remain when no object starts at the
    // offset.
    span = {};
    if (at >= text.size() || text[at] != '{')
        return false;
    ConfigJsonReader reader (text);
    // The reader gets the whole text and only starts further in, so the recorded offsets fit the
    // same text as those of readDocument. The depth limit counts on from the `depth` given.
    reader.position = at;
    return reader.readObject (&span, depth);
}
} // namespace tamblet::mcpclients
