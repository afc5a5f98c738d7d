/*
 * Checks how findClientPaths() works out client folders from the environment, how samePath()
 * compares paths and which names clientName() gives. The folder test runs a table: each case puts
 * four environment variables into a known state through TempHome, calls findClientPaths() and
 * compares the path and problem text of every folder. The variables have to be in place before
 * that call, since it reads them.
 */
#include "TempHome.h"
#include "mcpclients/ClientId.h"
#include "mcpclients/ClientPaths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tamblet::mcpclients;
using tamblet::mcpclients::testing::TempHome;

namespace
{
// A folder as expected: its path, or, when unknown, its problem.
struct Expected
{
    std::string path;
    std::string problem = {};
};

struct PathCase
{
    std::string name;
    // An empty optional leaves the variable unset, while an empty string sets it to an empty
    // value. The table keeps both apart because they are different states that must give the same
    // folders.
    std::optional<std::string> home, configHome, claude, codex;
    Expected expectHome, expectConfig, expectClaude, expectCodex;
};

const std::string noHome = "no home folder: HOME is not an absolute path";

void expectFolder (const ClientFolder& folder, const Expected& expected, const char* what)
{
    EXPECT_EQ (folder.path.string(), expected.path) << what;
    EXPECT_EQ (folder.problem, expected.problem) << what;
}
} // namespace

TEST (ClientPaths, FoldersComeFromTheEnvironment)
{
    // Only folders that fall back on HOME share its problem: with HOME unset but /x, /c and /d
    // given, just the home folder reports noHome. A relative XDG_CONFIG_HOME falls back to
    // /h/.config, whereas a relative CLAUDE_CONFIG_DIR or CODEX_HOME gives a problem of its own
    // and no path.
    const std::vector<PathCase> cases = {
        { "home only", "/h", {}, {}, {}, { "/h" }, { "/h/.config" }, { "/h" }, { "/h/.codex" } },
        { "empty values count as unset", "/h", "", "", "", { "/h" }, { "/h/.config" }, { "/h" }, { "/h/.codex" } },
        { "own folders", "/h", "/x", "/c", "/d", { "/h" }, { "/x" }, { "/c" }, { "/d" } },
        { "a relative XDG_CONFIG_HOME is ignored", "/h", "x", {}, {}, { "/h" }, { "/h/.config" }, { "/h" }, { "/h/.codex" } },
        { "HOME unset", {}, {}, {}, {}, { "", noHome }, { "", noHome }, { "", noHome }, { "", noHome } },
        { "HOME relative", "home", {}, {}, {}, { "", noHome }, { "", noHome }, { "", noHome }, { "", noHome } },
        { "HOME unset, own folders given", {}, "/x", "/c", "/d", { "", noHome }, { "/x" }, { "/c" }, { "/d" } },
        { "relative own folders", "/h", {}, "c", "./d", { "/h" }, { "/h/.config" },
          { "", "no Claude Code folder: CLAUDE_CONFIG_DIR is not an absolute path" },
          { "", "no Codex folder: CODEX_HOME is not an absolute path" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome user;
        const auto apply = [&user] (const char* name, const std::optional<std::string>& value)
        {
            if (value)
                user.set (name, *value);
            else
                user.unset (name);
        };
        // Each case sets or unsets all four, so a value from the surrounding environment can't
        // decide a result.
        apply ("HOME", c.home);
        apply ("XDG_CONFIG_HOME", c.configHome);
        apply ("CLAUDE_CONFIG_DIR", c.claude);
        apply ("CODEX_HOME", c.codex);

        const auto paths = findClientPaths();
        expectFolder (paths.home, c.expectHome, "home");
        expectFolder (paths.configHome, c.expectConfig, "config home");
        expectFolder (paths.claudeFolder, c.expectClaude, "Claude Code");
        expectFolder (paths.codexFolder, c.expectCodex, "Codex");
        // An unknown folder joins to nothing, never to a path relative to the working folder.
        EXPECT_EQ ((paths.home / ".cursor/mcp.json").empty(), paths.home.path.empty());
    }
}

TEST (ClientPaths, PathsCompareByElements)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    // Repeated and trailing slashes make no difference, so /opt/b/ equals /opt/b. Letter case
    // does, and a backslash is not taken for a slash.
    const std::vector<Case> cases = {
        { "/opt/b/brimvale-cli", "/opt/b/brimvale-cli", true },
        { "/opt//b///brimvale-cli", "/opt/b/brimvale-cli", true },
        { "/opt/b/", "/opt/b", true },
        { "/opt/B/brimvale-cli", "/opt/b/brimvale-cli", false },
        { "opt/b", "/opt/b", false },
        { "C:\\b\\x", "C:/b/x", false },
        { "/opt/b/x", "/opt/b", false },
        { "", "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (samePath (c.a, c.b), c.same) << c.a << " | " << c.b;
}

TEST (ClientPaths, ClientNames)
{
    EXPECT_EQ (clientName (ClientId::ClaudeCode), "Claude Code");
    EXPECT_EQ (clientName (ClientId::ClaudeDesktop), "Claude Desktop");
    EXPECT_EQ (clientName (ClientId::Codex), "Codex");
    EXPECT_EQ (clientName (ClientId::Cursor), "Cursor");
    // Numbers outside the four clients give an empty name.
    EXPECT_EQ (clientName (static_cast<ClientId> (4)), "");
    EXPECT_EQ (clientName (static_cast<ClientId> (-1)), "");
}
