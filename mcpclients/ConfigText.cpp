/*
 * Helpers for editing configuration texts by byte offset: they find where content starts, choose a
 * line end, word a fault, replace ranges and quote strings. The given text is only read, and each
 * edit builds a new string. Offsets therefore belong to the text they were taken from, not to the
 * result.
 */
#include "mcpclients/ConfigText.h"

#include <algorithm>

namespace tamblet::mcpclients
{
bool hasByteOrderMark (std::string_view text) noexcept
{
    return text.size() >= 3 && text.substr (0, 3) == "\xEF\xBB\xBF";
}

std::size_t afterByteOrderMark (std::string_view text) noexcept
{
    return hasByteOrderMark (text) ? 3 : 0;
}

std::string_view newlineOf (std::string_view text) noexcept
{
    // A single CR LF decides for the whole text, even when its other lines end in LF.
    return text.find ("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

std::string faultAt (std::string_view text, std::size_t at, std::string_view reason)
{
    const auto before = text.substr (0, std::min (at, text.size()));
    const auto line = 1 + std::count (before.begin(), before.end(), '\n');
    return std::string (reason) + " (line " + std::to_string (line) + ")";
}

// Needs `from` <= `to` <= the text's size. Replacing bytes 2 to 5 of ten with four bytes gives 10
// - 3 + 4 = 11.
std::string spliceText (std::string_view text, std::size_t from, std::size_t to, std::string_view insert)
{
    std::string out;
    out.reserve (text.size() - (to - from) + insert.size());
    out.append (text.substr (0, from));
    out.append (insert);
    out.append (text.substr (to));
    return out;
}

std::string spliceTexts (std::string_view text, std::vector<TextEdit> edits)
{
    // From the last edit to the first, so the offsets of those still to come stay where they were.
    std::sort (edits.begin(), edits.end(), [] (const TextEdit& a, const TextEdit& b) { return a.from > b.from; });
    // With "abcdef", 4 to 5 removed and 1 to 2 replaced by "XYZ", the later edit gives "abcdf"
    // first, then "aXYZcdf".
    std::string edited (text);
    for (const auto& edit : edits)
        edited = spliceText (edited, edit.from, edit.to, edit.insert);
    return edited;
}

std::string quoteConfigText (std::string_view text, QuoteStyle style)
{
    std::string out;
    vantrel::session::appendQuoted (out, text, configTextRules (style));
    return out;
}
} // namespace tamblet::mcpclients
