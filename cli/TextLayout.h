#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::cli
{
// The layout of the usage page and the help pages: words wrapped at a fixed width, widths
// counted in UTF-8 code points.

/** The column that a wrapped line does not pass, unless a single word is longer. */
inline constexpr std::size_t lineWidth = 100;

/** The width of a UTF-8 text: every byte that is not a continuation byte counts one. */
std::size_t textWidth (std::string_view text) noexcept;

/** The runs of characters between blanks (U+0020 only), empty runs dropped. With keepBrackets a
    blank inside [...] belongs to the word, so "[--format csv|json]" stays one word. */
std::vector<std::string> splitWords (std::string_view text, bool keepBrackets);

/** Writes the words from `column` on, breaking before a word that would end past `lineWidth`
    and going on at `indent`; ends with a newline (even when there are no words). */
void writeWrapped (std::ostream& stream, const std::vector<std::string>& words, std::size_t column, std::size_t indent);

/** `indent` blanks and the text's words wrapped with every line at `indent`. */
void writeParagraph (std::ostream& stream, std::string_view text, std::size_t indent);

/** The Levenshtein distance over bytes: insertion, deletion and substitution cost 1 each, and
    case counts. */
std::size_t editDistance (std::string_view a, std::string_view b);

/** The text padded with blanks to `width` columns, on the right or on the left; a longer text
    widens its field rather than being cut. */
std::string leftAligned (const std::string& text, std::size_t width);
std::string rightAligned (const std::string& text, std::size_t width);
} // namespace tamblet::cli
