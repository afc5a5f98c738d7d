#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** One piece of a message text: a run of literal bytes, a "{name}" placeholder, or the rest of
    the text from a brace that opens no well-formed placeholder, which is kept as it stands. */
struct PlaceholderToken
{
    enum class Kind : std::uint8_t
    {
        literal = 0,     ///< bytes written as they are, up to the next brace
        placeholder = 1, ///< "{name}": `bytes` is the name without its braces
        rest = 2         ///< a stray brace and everything after it, written as it stands
    };

    Kind kind = Kind::literal;
    /** The token's bytes inside the text (a placeholder's name only). */
    std::string_view bytes;
    /** Where the token starts in the text. */
    std::size_t start = 0;

    /** The bytes of the text the token covers: a placeholder's name and its two braces. */
    std::size_t length() const noexcept { return kind == Kind::placeholder ? bytes.size() + 2 : bytes.size(); }
};

/** The token that starts at `position` in `text`: a placeholder is "{", an ASCII letter, ASCII
    letters or digits, "}"; any other brace makes the rest of the text one kept token. At or past
    the end, an empty literal. */
PlaceholderToken nextPlaceholderToken (std::string_view text, std::size_t position) noexcept;
} // namespace vantrel::session
