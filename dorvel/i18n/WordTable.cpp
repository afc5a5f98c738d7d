/*
 * Turns a word table's text into nested maps in one pass over its lines. The state carried from
 * line to line is the open block: an unindented line with a key sets or clears it, and an indented
 * one writes into it. quotedText judges an entry's value, so a malformed value drops that line
 * alone.
 */
#include "dorvel/i18n/WordTable.h"

#include <algorithm>
#include <optional>

namespace tamblet::i18n
{
namespace
{
bool isIndent (char c) noexcept
{
    return c == ' ' || c == '\t';
}

bool isTrailing (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmedStart (std::string_view text) noexcept
{
    std::size_t start = 0;
    while (start < text.size() && isIndent (text[start]))
        ++start;
    return text.substr (start);
}

std::string_view trimmedEnd (std::string_view text) noexcept
{
    std::size_t end = text.size();
    while (end > 0 && isTrailing (text[end - 1]))
        --end;
    return text.substr (0, end);
}

/** The text of a double-quoted value, or none when the value is not exactly one quoted text
    with at most a comment after it. */
std::optional<std::string> quotedText (std::string_view value)
{
    if (value.empty() || value.front() != '"')
        return std::nullopt;
    std::string text;
    std::size_t at = 1;
    for (;; ++at)
    {
        if (at >= value.size())
            return std::nullopt;
        const char c = value[at];
        if (c == '"')
            break;
        if (c == '\\')
        {
            // Steps onto the escaped character, so an escaped quote never reaches the closing test
            // above. A backslash at the very end leaves the text unclosed.
            if (++at >= value.size())
                return std::nullopt;
            text += value[at] == 'n' ? '\n' : value[at];
        }
        else
        {
            text += c;
        }
    }
    std::size_t rest = at + 1;
    while (rest < value.size() && isTrailing (value[rest]))
        ++rest;
    if (rest < value.size() && value[rest] != '#')
        return std::nullopt;
    return text;
}
} // namespace

WordTable parseWordTable (std::string_view text)
{
    WordTable table;
    std::map<std::string, std::string, std::less<>>* block = nullptr;
    for (std::size_t start = 0; start < text.size();)
    {
        // After the last line feed find gives npos, and the text's size stands in, so an
        // unterminated last line is still read.
        const std::size_t end = std::min (text.find ('\n', start), text.size());
        const std::string_view line = trimmedEnd (text.substr (start, end - start));
        start = end + 1;

        const std::string_view visible = trimmedStart (line);
        if (visible.empty() || visible.front() == '#')
            continue;
        const std::size_t colon = visible.find (':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        const std::string_view key = visible.substr (0, colon);
        const std::string_view value = trimmedStart (visible.substr (colon + 1));

        // Tests line, since visible has lost its indent; line cannot be empty once visible is not.
        if (! isIndent (line.front()))
        {
            // Map nodes stay in place when others are inserted, so this pointer holds while blocks
            // are added. A comment after the colon counts as a value and opens none.
            block = value.empty() ? &table[std::string (key)] : nullptr;
            continue;
        }
        if (block == nullptr)
            continue;
        if (auto words = quotedText (value))
            (*block)[std::string (key)] = std::move (*words);
    }
    return table;
}
} // namespace tamblet::i18n
