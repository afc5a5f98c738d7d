#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::session
{
/** The length (1 to 4) of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are
    none: a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, or a
    sequence cut short. Every writer of text that must stay UTF-8 checks its input with it. */
inline std::size_t utf8SequenceAt (std::string_view text, std::size_t i) noexcept
{
    const auto byte = [&text] (std::size_t k) { return static_cast<unsigned char> (text[k]); };
    const unsigned char lead = byte (i);
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong three-byte forms
        if (lead == 0xED)
            high = 0x9F; // no UTF-16 surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;  // no overlong four-byte forms
        if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    }
    else
        return 0;

    if (i + length > text.size())
        return 0;
    if (byte (i + 1) < low || byte (i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte (i + k) & 0xC0u) != 0x80u)
            return 0;
    return length;
}

/** Writes the UTF-8 form of a code point (at most U+10FFFF) into `bytes`; gives its length. */
inline std::size_t encodeUtf8 (std::uint32_t cp, char (&bytes)[4]) noexcept
{
    if (cp < 0x80)
    {
        bytes[0] = static_cast<char> (cp);
        return 1;
    }
    if (cp < 0x800)
    {
        bytes[0] = static_cast<char> (0xC0 | (cp >> 6));
        bytes[1] = static_cast<char> (0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        bytes[0] = static_cast<char> (0xE0 | (cp >> 12));
        bytes[1] = static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<char> (0x80 | (cp & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char> (0xF0 | (cp >> 18));
    bytes[1] = static_cast<char> (0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
    bytes[3] = static_cast<char> (0x80 | (cp & 0x3F));
    return 4;
}

/** Appends one code point (at most U+10FFFF) as UTF-8. */
inline void appendUtf8 (std::string& out, std::uint32_t cp)
{
    char bytes[4];
    out.append (bytes, encodeUtf8 (cp, bytes));
}
} // namespace vantrel::session
