#pragma once

#include "core/numeric/HexValue.h"
#include "core/numeric/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::session::config
{
/** The offset of the first byte at or after `offset` that is not a space, a tab, a line break
    (LF, or CR LF) or part of a comment; the text's length when only those follow. */
inline std::size_t skipBlankLines (std::size_t offset, std::string_view text) noexcept
{
    while (offset < text.size())
    {
        const char c = text[offset];
        if (c == ' ' || c == '\t' || c == '\n')
        {
            ++offset;
        }
        else if (c == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n')
        {
            offset += 2;
        }
        else if (c == '#')
        {
            while (offset < text.size() && text[offset] != '\n' && text[offset] != '\r')
                ++offset;
        }
        else
        {
            break;
        }
    }
    return offset;
}

/** Length (1 to 4) of the well-formed UTF-8 sequence at `offset`, or 0 for a bad lead byte, a
    sequence cut by the end of the text, a bad continuation byte, an overlong form, a surrogate or
    a value above 0x10FFFF (also 0 when `offset` is at or past the end). The reader checks UTF-8
    as every other writer and reader of text does, so a text it takes is one they take. */
inline int utf8SequenceLength (std::string_view text, std::size_t offset) noexcept
{
    return offset < text.size() ? static_cast<int> (utf8SequenceAt (text, offset)) : 0;
}

namespace detail
{
constexpr bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

constexpr bool isBareKeyCharacter (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit (c) || c == '-' || c == '_';
}

constexpr bool endsToken (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ',' || c == ']' || c == '}';
}

/** A byte offset of a text with its 1-based line and column, the column counted in UTF-8
    characters. */
struct TextPlace
{
    std::size_t offset = 0;
    std::int32_t line = 1;
    std::int32_t column = 1;

    /** Moves forward to the offset `to`, or to the text's end if that comes first. */
    void advance (std::string_view text, std::size_t to) noexcept
    {
        for (; offset < to && offset < text.size(); ++offset)
        {
            const auto b = static_cast<unsigned char> (text[offset]);
            if (b == '\n')
            {
                ++line;
                column = 1;
            }
            else if (b < 0x80 || b > 0xBF)
            {
                ++column;
            }
        }
    }
};

/** The lexing that `TomlReader` and `TomlScanner` share, so that the scanner stops exactly where
    the reader would: the cursor, the first fault, and every step of the grammar short of what
    each of them makes of it. Strings are decoded into a sink with `append (std::string_view)`
    and `size()`: the reader's is the string itself, the scanner's only counts. Steps that hold
    what the caller builds (statements, inline tables, arrays) take it as a callable. */
class TomlLexer
{
protected:
    /** Fault codes, as callers see them in `TomlError::code`. */
    enum : std::int32_t
    {
        textTooLong = 0,
        byteOrderMark = 2,
        badUtf8 = 3,
        controlCharacter = 4,
        loneCarriageReturn = 5,
        keyMissing = 6,
        keyTooLong = 7,
        keyTooDeep = 8,
        equalsMissing = 9,
        valueMissing = 10,
        valueUnsupported = 11,
        stringNotClosed = 12,
        stringTooLong = 13,
        badEscape = 14,
        badUnicodeEscape = 15,
        badNumber = 16,
        integerOutOfRange = 17,
        tooManyFractionDigits = 18,
        decimalOutOfRange = 19,
        arraySeparatorMissing = 20,
        arrayNotClosed = 21,
        arrayMixesKinds = 22,
        tooManyElements = 23,
        headerNotClosed = 24,
        statementGoesOn = 25,
        duplicateKey = 26,
        tableDefinedTwice = 27,
        kindConflict = 28,
        tooManyEntries = 29,
        inlineTableCut = 30,
        inlineTableSeparatorMissing = 31,
    };

    static constexpr std::size_t maxTextBytes = 1048576;
    static constexpr std::size_t maxElements = 65536;
    static constexpr std::size_t maxKeyParts = 16;
    static constexpr std::size_t maxKeyBytes = 256;
    static constexpr std::size_t maxStringBytes = 65536;
    static constexpr std::size_t maxFractionDigits = 9;
    static constexpr std::uint64_t maxMantissa = 9007199254740992; // 2^53: every such decimal is exact in a double

    struct Fault
    {
        std::int32_t code = 0;
        std::size_t offset = 0;
        bool set = false;
    };

    /** A scalar as its first bytes place it; `token` is set for booleans and numbers. */
    struct Scalar
    {
        enum class Kind : std::uint8_t { Fault, String, Boolean, Number };

        Kind kind = Kind::Fault;
        std::size_t start = 0;
        std::string_view token;
    };

    /** A number token checked digit by digit; the digit counts are those read when it stopped. */
    struct Number
    {
        bool valid = false;
        bool negative = false;
        bool isDecimal = false;
        std::uint64_t magnitude = 0;
        std::size_t integerDigits = 0;
        std::size_t fractionDigits = 0;
    };

    explicit TomlLexer (std::string_view t) noexcept : text (t), end (t.size()) {}

    /** Keeps the first fault only: what follows a fault is read wrongly anyway. */
    void fail (std::int32_t code, std::size_t offset) noexcept
    {
        if (! error.set)
            error = { code, offset, true };
    }

    bool failed() const noexcept { return error.set; }

    /** The fault that refuses the text, or nullptr. A cut text makes every statement around the
        cut look wrong, so the encoding fault is the one to report unless the text was already
        wrong before it. */
    const Fault* reportedFault() const noexcept
    {
        if (error.set && (! encodingError.set || error.offset < encodingError.offset))
            return &error;
        if (encodingError.set)
            return &encodingError;
        return nullptr;
    }

    /** Finds the first byte-order mark, control character, lone CR or bad UTF-8, and ends the
        readable text there. */
    void checkEncoding() noexcept
    {
        auto record = [this] (std::int32_t code, std::size_t offset) {
            encodingError = { code, offset, true };
            end = offset;
        };
        if (text.size() >= 3 && text.substr (0, 3) == "\xEF\xBB\xBF")
            return record (byteOrderMark, 0);
        for (std::size_t i = 0; i < text.size();)
        {
            const auto b = static_cast<unsigned char> (text[i]);
            if (b <= 0x08 || (b >= 0x0B && b <= 0x1F && b != 0x0D) || b == 0x7F)
                return record (controlCharacter, i);
            if (b == 0x0D && (i + 1 >= text.size() || text[i + 1] != '\n'))
                return record (loneCarriageReturn, i);
            const int n = utf8SequenceLength (text, i);
            if (n == 0)
                return record (badUtf8, i);
            i += static_cast<std::size_t> (n);
        }
    }

    void skipSpaces() noexcept
    {
        while (pos < end && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
    }

    bool atInlineBreak() const noexcept
    {
        return pos >= end || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '#';
    }

    void skipToLineEnd() noexcept
    {
        while (pos < end && text[pos] != '\n' && text[pos] != '\r')
            ++pos;
    }

    /** Walks the statements of the text, calling `header` at each '[' and `keyValue` at each
        other statement, until the text or a fault ends them. */
    template <typename Header, typename KeyValue>
    void lexStatements (Header&& header, KeyValue&& keyValue)
    {
        while (pos < end && ! failed())
        {
            skipSpaces();
            if (pos >= end)
                break;
            const char c = text[pos];
            if (c == '#')
                skipToLineEnd();
            else if (c == '\n')
                ++pos;
            else if (c == '\r' && pos + 1 < end && text[pos + 1] == '\n')
                pos += 2;
            else if (c == '[')
                header();
            else
                keyValue();
        }
    }

    /** After a statement only blanks and a comment may stand on its line. */
    void finishStatement() noexcept
    {
        skipSpaces();
        if (pos < end && text[pos] == '#')
            skipToLineEnd();
        if (pos < end && text[pos] != '\n' && text[pos] != '\r')
            fail (statementGoesOn, pos);
    }

    /** Steps over the '[' or '[[' of a header; true for '[['. */
    bool openHeader() noexcept
    {
        ++pos;
        const bool arrayOfTables = pos < end && text[pos] == '[';
        if (arrayOfTables)
            ++pos;
        return arrayOfTables;
    }

    /** Reads the ']' or ']]' of a header and the rest of its line. */
    void closeHeader (bool arrayOfTables) noexcept
    {
        for (int bracket = arrayOfTables ? 2 : 1; bracket > 0; --bracket)
        {
            if (pos >= end || text[pos] != ']')
                return fail (headerNotClosed, pos);
            ++pos;
        }
        finishStatement();
    }

    /** Reads the '=' after a key and the blanks after it; false at a fault. Inside an inline
        table the line must go on on both sides. */
    bool lexEquals (bool insideInlineTable) noexcept
    {
        if (insideInlineTable && atInlineBreak())
            return fail (inlineTableCut, pos), false;
        if (pos >= end || text[pos] != '=')
            return fail (equalsMissing, pos), false;
        ++pos;
        skipSpaces();
        if (insideInlineTable && atInlineBreak())
            return fail (inlineTableCut, pos), false;
        return true;
    }

    /** Skips the blanks before a key part and checks that one may start here, `partsAbove` parts
        deep; false at a fault. */
    bool startKeyPart (std::size_t partsAbove, bool insideInlineTable) noexcept
    {
        skipSpaces();
        if (insideInlineTable && atInlineBreak())
            return fail (inlineTableCut, pos), false;
        // The parts of the current header count too, so no value lies deeper than 16 keys; this
        // is also what bounds the nesting of inline tables, and with it the reader's recursion.
        if (partsAbove >= maxKeyParts)
            return fail (keyTooDeep, pos), false;
        return true;
    }

    /** Reads one key part, quoted or bare, into `out`; at a fault `out` holds what was read. */
    template <typename Sink>
    void lexKeyPart (Sink& out)
    {
        if (pos < end && text[pos] == '"')
            lexString (true, out);
        else
            out.append (lexBareKey());
    }

    /** Skips the blanks after a key part, and the '.' that continues the key if there is one. */
    bool lexDot() noexcept
    {
        skipSpaces();
        if (pos >= end || text[pos] != '.')
            return false;
        ++pos;
        return true;
    }

    /** Reads an inline table, calling `readEntry` at each of its keys to read the key, the '='
        and the value. */
    template <typename Entry>
    void lexInlineTable (Entry&& readEntry)
    {
        ++pos;
        skipSpaces();
        if (pos < end && text[pos] == '}')
        {
            ++pos;
            return;
        }
        for (;;)
        {
            readEntry();
            if (failed())
                return;
            skipSpaces();
            if (pos < end && text[pos] == ',')
            {
                ++pos;
                skipSpaces();
                continue;
            }
            if (pos < end && text[pos] == '}')
            {
                ++pos;
                return;
            }
            return fail (atInlineBreak() ? inlineTableCut : inlineTableSeparatorMissing, pos);
        }
    }

    /** Reads an array, calling `readElement` with the offset of each element to read it. */
    template <typename Element>
    void lexArray (Element&& readElement)
    {
        const std::string_view readable = text.substr (0, end);
        // Blank lines may stand after an element and after its comma alike; only a ']' ends them.
        auto closesHere = [&] {
            pos = skipBlankLines (pos, readable);
            if (pos >= end)
                fail (arrayNotClosed, pos);
            return failed() || text[pos] == ']';
        };
        ++pos;
        pos = skipBlankLines (pos, readable);
        std::size_t elements = 0;
        while (pos >= end || text[pos] != ']')
        {
            readElement (pos);
            if (failed())
                return;
            ++elements;
            if (closesHere())
                break;
            if (text[pos] != ',')
                return fail (arraySeparatorMissing, pos);
            ++pos;
            if (closesHere())
                break;
            if (elements >= maxElements)
                return fail (tooManyElements, pos);
        }
        if (! failed())
            ++pos;
    }

    /** Places the scalar at the cursor: a string is left for `lexString`, a boolean's or a
        number's token is stepped over. */
    Scalar lexScalar() noexcept
    {
        if (pos >= end)
            return fail (valueMissing, pos), Scalar {};
        const char c = text[pos];
        if (c == '\n' || c == '\r' || c == '#' || c == ',' || c == ']' || c == '}')
            return fail (valueMissing, pos), Scalar {};
        const std::size_t start = pos;
        if (c == '"')
            return { Scalar::Kind::String, start, {} };
        if (! (c == '+' || c == '-' || isDigit (c) || c == 'f' || c == 't'))
            return fail (valueUnsupported, pos), Scalar {};

        std::size_t tokenEnd = pos;
        while (tokenEnd < end && ! endsToken (text[tokenEnd]))
            ++tokenEnd;
        // A token that runs into an encoding fault was cut by it, so its own fault would mislead.
        if (tokenEnd == end && encodingError.set && encodingError.offset == end)
            return fail (encodingError.code, encodingError.offset), Scalar {};
        const std::string_view token = text.substr (start, tokenEnd - start);
        pos = tokenEnd;
        const bool boolean = token == "true" || token == "false";
        return { boolean ? Scalar::Kind::Boolean : Scalar::Kind::Number, start, token };
    }

    /** Checks a number token that starts at offset `start`, and takes its magnitude. */
    Number lexNumber (std::string_view token, std::size_t start) noexcept
    {
        Number number;
        const std::size_t n = token.size();
        std::size_t i = 0;
        number.negative = n > 0 && token[0] == '-';
        if (n > 0 && (token[0] == '+' || token[0] == '-'))
            ++i;

        // One run of digits, '_' allowed only between two of them; the count caps fraction digits.
        auto scanRun = [&] (std::size_t& digits, std::size_t maxDigits) -> bool {
            if (i >= n || ! isDigit (token[i]))
                return false;
            while (i < n)
            {
                if (isDigit (token[i]))
                {
                    if (++digits > maxDigits)
                    {
                        fail (tooManyFractionDigits, start + i);
                        return false;
                    }
                    ++i;
                }
                else if (token[i] == '_' && i + 1 < n && isDigit (token[i + 1]))
                {
                    ++i;
                }
                else if (token[i] == '_')
                {
                    return false;
                }
                else
                {
                    break;
                }
            }
            return true;
        };

        const std::size_t integerBegin = i;
        if (! scanRun (number.integerDigits, n) || (number.integerDigits > 1 && token[integerBegin] == '0'))
            return fail (badNumber, start), number;
        number.isDecimal = i < n && token[i] == '.';
        if (number.isDecimal)
        {
            ++i;
            if (! scanRun (number.fractionDigits, maxFractionDigits))
                return fail (badNumber, start), number;
        }
        if (i != n)
            return fail (badNumber, start), number;

        // The sign applies last, so the magnitude of -2^63 must still fit the accumulator.
        const std::uint64_t limit = number.isDecimal ? maxMantissa
                                                     : (number.negative ? 9223372036854775808ull : 9223372036854775807ull);
        for (std::size_t k = integerBegin; k < n; ++k)
        {
            if (! isDigit (token[k]))
                continue;
            const auto digit = static_cast<std::uint64_t> (token[k] - '0');
            if (number.magnitude > (limit - digit) / 10)
                return fail (number.isDecimal ? decimalOutOfRange : integerOutOfRange, start), number;
            number.magnitude = number.magnitude * 10 + digit;
        }
        number.valid = true;
        return number;
    }

    /** Decodes the basic string at the cursor, a key's (at most 256 bytes) or a value's (at most
        64 KiB, and maybe multi-line), into `out`; at a fault `out` holds what was decoded. */
    template <typename Sink>
    void lexString (bool keyMode, Sink& out)
    {
        const std::size_t limit = keyMode ? maxKeyBytes : maxStringBytes;
        const std::int32_t limitCode = keyMode ? keyTooLong : stringTooLong;
        const bool multiLine = ! keyMode && end - pos >= 3 && text.substr (pos, 3) == "\"\"\"";
        auto append = [&] (std::string_view piece, std::size_t at) -> bool {
            out.append (piece);
            if (out.size() <= limit)
                return true;
            fail (limitCode, at);
            return false;
        };

        if (multiLine)
        {
            pos += 3;
            if (pos < end && text[pos] == '\n')
                pos += 1;
            else if (end - pos >= 2 && text[pos] == '\r' && text[pos + 1] == '\n')
                pos += 2;
        }
        else
        {
            ++pos;
        }
        const std::string_view readable = text.substr (0, end);
        for (;;)
        {
            if (pos >= end)
                return fail (stringNotClosed, pos);
            const char c = text[pos];
            if (c == '\n' || c == '\r')
            {
                if (! multiLine)
                    return fail (stringNotClosed, pos);
                const std::size_t at = pos;
                pos += (c == '\r' && pos + 1 < end && text[pos + 1] == '\n') ? 2 : 1;
                if (! append ("\n", at))
                    return;
            }
            else if (c == '"')
            {
                if (! multiLine)
                {
                    ++pos;
                    return;
                }
                std::size_t run = 0;
                while (run < 5 && pos + run < end && text[pos + run] == '"')
                    ++run;
                if (run < 3)
                {
                    if (! append ("\"", pos))
                        return;
                    ++pos;
                    continue;
                }
                // Quotes beyond the closing three belong to the text: """a"""" ends in a quote.
                for (std::size_t k = 0; k + 3 < run; ++k)
                    if (! append ("\"", pos + k))
                        return;
                pos += run;
                return;
            }
            else if (c == '\\')
            {
                if (! lexEscape (out, multiLine, limit, limitCode))
                    return;
            }
            else
            {
                const int length = utf8SequenceLength (readable, pos);
                if (length == 0)
                    return fail (badUtf8, pos);
                if (! append (text.substr (pos, static_cast<std::size_t> (length)), pos))
                    return;
                pos += static_cast<std::size_t> (length);
            }
        }
    }

    std::string_view text;
    std::size_t pos = 0;
    std::size_t end = 0;   ///< the end of the readable text: the encoding fault, if any, cuts it
    Fault error;
    Fault encodingError;

private:
    /** Reads a bare key; gives the bytes read, up to the fault if there is one. */
    std::string_view lexBareKey() noexcept
    {
        std::size_t q = pos;
        while (q < end && isBareKeyCharacter (text[q]))
        {
            if (q - pos == maxKeyBytes)
            {
                fail (keyTooLong, q);
                return text.substr (pos, q - pos);
            }
            ++q;
        }
        const std::string_view key = text.substr (pos, q - pos);
        if (q == pos)
            fail (keyMissing, pos);
        pos = q;
        return key;
    }

    template <typename Sink>
    bool lexEscape (Sink& out, bool multiLine, std::size_t limit, std::int32_t limitCode)
    {
        const std::size_t backslash = pos;
        if (pos + 1 >= end)
            return fail (stringNotClosed, end), false;
        const char e = text[pos + 1];
        char simple = 0;
        switch (e)
        {
            case 'b': simple = '\b'; break;
            case 't': simple = '\t'; break;
            case 'n': simple = '\n'; break;
            case 'f': simple = '\f'; break;
            case 'r': simple = '\r'; break;
            case '"': simple = '"'; break;
            case '\\': simple = '\\'; break;
            default: break;
        }
        if (simple != 0)
        {
            out.append (std::string_view (&simple, 1));
            pos += 2;
        }
        else if (e == 'u' || e == 'U')
        {
            const std::size_t digits = e == 'u' ? 4 : 8;
            std::uint32_t cp = 0;
            for (std::size_t k = 0; k < digits; ++k)
            {
                const std::size_t at = pos + 2 + k;
                const int h = at < end ? hexValue (text[at]) : -1;
                if (h < 0)
                    return fail (badUnicodeEscape, at), false;
                cp = (cp << 4) | static_cast<std::uint32_t> (h);
            }
            if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                return fail (badUnicodeEscape, backslash), false;
            char bytes[4];
            out.append (std::string_view (bytes, encodeUtf8 (cp, bytes)));
            pos += 2 + digits;
        }
        else if (multiLine && (e == ' ' || e == '\t' || e == '\n' || e == '\r'))
        {
            // A line-ending backslash: the break and the blanks around it vanish from the text.
            std::size_t q = pos + 1;
            while (q < end && (text[q] == ' ' || text[q] == '\t'))
                ++q;
            const bool lineBreak = q < end && (text[q] == '\n' || (text[q] == '\r' && q + 1 < end && text[q + 1] == '\n'));
            if (! lineBreak)
                return fail (badEscape, pos + 1), false;
            while (q < end && (text[q] == ' ' || text[q] == '\t' || text[q] == '\n'
                               || (text[q] == '\r' && q + 1 < end && text[q + 1] == '\n')))
                q += text[q] == '\r' ? 2 : 1;
            pos = q;
            return true;
        }
        else
        {
            return fail (badEscape, pos + 1), false;
        }
        if (out.size() > limit)
            return fail (limitCode, backslash), false;
        return true;
    }
};
} // namespace detail
} // namespace vantrel::session::config
