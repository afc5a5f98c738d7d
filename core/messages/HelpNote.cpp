#include "core/messages/HelpNote.h"

namespace vantrel::session
{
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
