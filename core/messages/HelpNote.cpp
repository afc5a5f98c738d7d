/*
 * Assembles a help note from a reading index, its value and its lines: makeHelpNote looks up the
 * label and has joinLines make one detail text, empty for no lines.
 */
#include "core/messages/HelpNote.h"

#include "core/messages/ReadingLabels.h"

#include <utility>

namespace vantrel::session
{
HelpNote makeHelpNote (std::int32_t kind, std::string value, const std::vector<std::string>& lines)
{
    return { std::string (readingLabel (kind)), std::move (value), joinLines (lines), kind };
}

std::string joinLines (std::span<const std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
    {
        if (! text.empty())
            text += '\n';
        text += line;
    }
    return text;
}
} // namespace vantrel::session
