#pragma once

#include "core/numeric/TextEscape.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::mcpclients
{
/** True when the text starts with a UTF-8 byte-order mark (EF BB BF). */
bool hasByteOrderMark (std::string_view text) noexcept;

/** The offset just after a leading byte-order mark, else 0. */
std::size_t afterByteOrderMark (std::string_view text) noexcept;

/** "\r\n" when the text holds the pair CR LF anywhere, else "\n": the line end new lines copy. */
std::string_view newlineOf (std::string_view text) noexcept;

/** The reader's fault as its callers report it: the reason, then " (line N)", N being 1 plus the
    number of LF bytes before `at` (clamped to the text). */
std::string faultAt (std::string_view text, std::size_t at, std::string_view reason);

/** The text with the bytes from `from` up to `to` replaced by `insert`. */
std::string spliceText (std::string_view text, std::size_t from, std::size_t to, std::string_view insert);

/** Bytes of a text from `from` up to `to` to be replaced by `insert` (an insertion when equal). */
struct TextEdit
{
    std::size_t from = 0;
    std::size_t to = 0;
    std::string insert;
};

/** The text with every edit made; the edits are offsets into the text as given and must not
    overlap. */
std::string spliceTexts (std::string_view text, std::vector<TextEdit> edits);

/** How a format writes a quoted string: the case of its \u escapes' digits and whether DEL is
    escaped too. */
struct QuoteStyle
{
    bool upperCaseHex = false;
    bool escapeDelete = false;
};

/** The rules of a configuration file's quoted string in `style`: quote, backslash, LF and TAB by
    their short escapes, other control bytes (and DEL when the style says) as \u00XX, valid UTF-8
    as it is, and a byte of no valid sequence as the escape of U+FFFD, so the file stays readable
    to strict readers. */
constexpr vantrel::session::EscapeRules configTextRules (QuoteStyle style) noexcept
{
    namespace letter = vantrel::session::escapeLetter;
    return { .letters = static_cast<std::uint8_t> (letter::tab | letter::lineFeed),
             .tabAsIs = false,
             .escapeQuote = true,
             .escapeDelete = style.escapeDelete,
             .upperCaseHex = style.upperCaseHex,
             .illFormed = vantrel::session::IllFormedUtf8::escaped };
}

/** The text as a double-quoted string by `configTextRules (style)`. */
std::string quoteConfigText (std::string_view text, QuoteStyle style);
} // namespace tamblet::mcpclients
