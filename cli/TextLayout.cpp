/*
 * Provides the text measuring, wrapping and padding for terminal output, and an edit distance
 * between two strings. writeParagraph splits its text with splitWords and passes the words to
 * writeWrapped, which keeps track of the column as it writes. Wrapping and padding both measure
 * with textWidth, so accented letters do not shift the layout.
 */
#include "cli/TextLayout.h"

#include <algorithm>
#include <numeric>

namespace tamblet::cli
{
std::size_t textWidth (std::string_view text) noexcept
{
    return static_cast<std::size_t> (std::count_if (text.begin(), text.end(), [] (char c) {
        // Continuation bytes have the top bits 10. "é" is C3 A9: C3 masks to C0 and counts, A9
        // masks to 80 and does not, so its width is 1.
        return (static_cast<unsigned char> (c) & 0xC0u) != 0x80u;
    }));
}

std::vector<std::string> splitWords (std::string_view text, bool keepBrackets)
{
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    for (const char c : text)
    {
        if (keepBrackets)
        {
            if (c == '[')
                ++depth;
            else if (c == ']' && depth > 0)
                --depth;
        }
        if (c == ' ' && depth == 0)
        {
            if (! word.empty())
                words.push_back (std::move (word));
            // A moved-from string has no specified content, so it is emptied before the next word.
            word.clear();
        }
        else
        {
            word += c;
        }
    }
    if (! word.empty())
        words.push_back (std::move (word));
    return words;
}

void writeWrapped (std::ostream& stream, const std::vector<std::string>& words, std::size_t column, std::size_t indent)
{
    for (size_t i = 0; i < words.size(); ++i)
    {
        const auto width = textWidth (words[i]);
        if (i > 0)
        {
            // The 1 is the blank before the word. From column 94 a word of 5 ends at exactly 100
            // and stays; one of 6 goes to the next line.
            if (column + 1 + width > lineWidth)
            {
                stream << '\n' << std::string (indent, ' ');
                column = indent;
            }
            else
            {
                stream << ' ';
                ++column;
            }
        }
        stream << words[i];
        column += width;
    }
    stream << '\n';
}

void writeParagraph (std::ostream& stream, std::string_view text, std::size_t indent)
{
    stream << std::string (indent, ' ');
    writeWrapped (stream, splitWords (text, false), indent, indent);
}

std::size_t editDistance (std::string_view a, std::string_view b)
{
    // One row of the distance table: row[j] is the distance of a's prefix so far to b's first j bytes.
    std::vector<std::size_t> row (b.size() + 1);
    std::iota (row.begin(), row.end(), std::size_t { 0 });
    for (size_t i = 0; i < a.size(); ++i)
    {
        std::size_t diagonal = row[0];
        row[0] = i + 1;
        for (size_t j = 0; j < b.size(); ++j)
        {
            // The old value is saved before it is overwritten, since the next column needs it as
            // its diagonal. For "ab" against "b" the row goes from 0 1 to 1 1 and then 2 1, so the
            // distance is 1.
            const std::size_t above = row[j + 1];
            const std::size_t substitution = diagonal + (a[i] == b[j] ? 0 : 1);
            row[j + 1] = std::min ({ above + 1, row[j] + 1, substitution });
            diagonal = above;
        }
    }
    return row[b.size()];
}
std::string leftAligned (const std::string& text, std::size_t width)
{
    const auto used = textWidth (text);
    // The comparison also guards the subtraction, which is unsigned and would wrap to a huge count
    // for a longer text.
    return used < width ? text + std::string (width - used, ' ') : text;
}

std::string rightAligned (const std::string& text, std::size_t width)
{
    const auto used = textWidth (text);
    return used < width ? std::string (width - used, ' ') + text : text;
}
} // namespace tamblet::cli
