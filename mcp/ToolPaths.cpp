/*
 * Turns a tool's path argument into an absolute path by text alone. toolPath supplies the home
 * folder and picks the forms without Windows paths; absolutePath expands "~" first, then accepts
 * or refuses what is left.
 */
#include "mcp/ToolPaths.h"

#include <juce_core/juce_core.h>

namespace tamblet::mcp
{
namespace
{
bool isSeparator (char c, bool windowsForms)
{
    return c == '/' || (windowsForms && c == '\\');
}

bool isLetter (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
} // namespace

std::optional<std::string> absolutePath (std::string_view text, std::string_view home, bool windowsForms)
{
    if (text == "~")
        return std::string (home);
    // substr (1) keeps the separator, so "~/a.wav" with home "/home/u" gives "/home/u/a.wav";
    // "~u/a.wav" does not match here and is refused below.
    if (text.size() >= 2 && text[0] == '~' && isSeparator (text[1], windowsForms))
        return std::string (home) + std::string (text.substr (1));

    if (! windowsForms)
    {
        if (text.empty() || text[0] != '/')
            return std::nullopt;
        return std::string (text);
    }

    if (text.size() < 3)
        return std::nullopt;
    // The separator at text[2] is required because "C:a.wav" is relative to the drive's current
    // folder.
    const bool drive = isLetter (text[0]) && text[1] == ':' && isSeparator (text[2], true);
    const bool network = isSeparator (text[0], true) && isSeparator (text[1], true);
    if (drive || network)
        return std::string (text);
    return std::nullopt;
}

std::optional<std::string> toolPath (std::string_view text)
{
    // A function-local static is initialised once even when two threads ask first together.
    static const std::string home =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
    return absolutePath (text, home, false);
}
} // namespace tamblet::mcp
