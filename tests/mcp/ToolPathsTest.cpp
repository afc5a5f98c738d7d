#include "mcp/ToolPaths.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace tamblet;
using namespace tamblet::mcp;

TEST (ToolPath, AppliesThePathRule)
{
    struct Case { const char* text; bool windowsForms; std::optional<std::string> expected; };
    const std::string home = "/home/me";
    const Case cases[] = {
        { "~", false, "/home/me" },
        { "~/Music/a.wav", false, "/home/me/Music/a.wav" },
        { "~\\Music\\a.wav", true, "/home/me\\Music\\a.wav" },
        { "/srv/audio/a.wav", false, "/srv/audio/a.wav" },
        { "/srv/../a b.wav", false, "/srv/../a b.wav" },
        { "C:\\Music\\a.wav", true, "C:\\Music\\a.wav" },
        { "C:/Music/a.wav", true, "C:/Music/a.wav" },
        { "\\\\server\\share\\a.wav", true, "\\\\server\\share\\a.wav" },
        { "//server/share/a.wav", true, "//server/share/a.wav" },
        { "a.wav", false, std::nullopt },
        { "./a.wav", false, std::nullopt },
        { "", false, std::nullopt },
        { "~me/a.wav", false, std::nullopt },
        { "~\\a.wav", false, std::nullopt },
        { "/Music/a.wav", true, std::nullopt },
        { "C:a.wav", true, std::nullopt },
        { "C:", true, std::nullopt },
        { "~me\\a.wav", true, std::nullopt },
        { "", true, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ (absolutePath (c.text, home, c.windowsForms), c.expected) << c.text << " windows " << c.windowsForms;
}

TEST (ToolPath, ExpandsTheUsersHomeFolder)
{
    const std::string home =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
    EXPECT_EQ (toolPath ("~"), home);
    EXPECT_EQ (toolPath ("~/Music/a.wav"), home + "/Music/a.wav");
    EXPECT_EQ (toolPath ("song.wav"), std::nullopt);
}
