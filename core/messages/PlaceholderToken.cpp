/*
 * Cuts a message text into tokens one call at a time; each is a view into the caller's text, which
 * must outlive it.
 */
#include "core/messages/PlaceholderToken.h"

namespace vantrel::session
{
namespace
{
bool isAsciiLetter (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}
} // namespace

PlaceholderToken nextPlaceholderToken (std::string_view text, std::size_t position) noexcept
{
    using Kind = PlaceholderToken::Kind;
    if (position >= text.size())
        return { Kind::literal, text.substr (text.size()), text.size() };

    const std::string_view from = text.substr (position);
    if (from[0] == '}')
        return { Kind::rest, from, position };

    if (from[0] == '{')
    {
        // end stops at the closing brace: in "{a1}" that is index 3, so the name is the 2 bytes
        // from index 1.
        std::size_t end = 1;
        if (end < from.size() && isAsciiLetter (from[end]))
        {
            ++end;
            while (end < from.size() && (isAsciiLetter (from[end]) || isAsciiDigit (from[end])))
                ++end;
            if (end < from.size() && from[end] == '}')
                return { Kind::placeholder, from.substr (1, end - 1), position };
        }
        return { Kind::rest, from, position };
    }

    // No brace stands at from[0] here, so this literal holds at least one byte.
    return { Kind::literal, from.substr (0, from.find_first_of ("{}")), position };
}
} // namespace vantrel::session
