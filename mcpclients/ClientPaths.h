#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tamblet::mcpclients
{
/** A folder the clients are found from, or why it is unknown. */
struct ClientFolder
{
    /** An absolute path; empty when the folder is unknown. */
    std::filesystem::path path;
    /** Why the folder is unknown, UTF-8; empty when it is known. */
    std::string problem;

    /** The folder joined with `relative`; empty when the folder is unknown. The relative path
        goes in whole ("Claude/x.json"): an empty result joined further would be relative. */
    std::filesystem::path operator/ (const std::filesystem::path& relative) const;
};

/** The folders the AI clients are found from, taken from the environment. A folder that would
    come out relative is unknown: a relative path would name files in whatever folder the program
    happens to run in. */
struct ClientPaths
{
    /** HOME. */
    ClientFolder home;
    /** XDG_CONFIG_HOME when it is absolute (a relative one is ignored, as the XDG rules say), else
        home/.config: Claude Desktop's folder is the "Claude" folder in it. */
    ClientFolder configHome;
    /** CLAUDE_CONFIG_DIR, else home: the folder of Claude Code's ".claude.json". */
    ClientFolder claudeFolder;
    /** CODEX_HOME, else home/.codex: the folder of Codex's "config.toml". */
    ClientFolder codexFolder;
};

/** The client folders of the current user, from the process environment as it is now. Nothing
    is asked of the file system. */
ClientPaths findClientPaths();

/** The value of an environment variable; empty when it is unset. */
std::string environmentValue (const char* name);

/** HOME as an absolute folder, or the problem "no home folder: HOME is not an absolute path". */
ClientFolder homeFolder();

/** Whether two paths name the same elements: "/" is the one separator, a run of them counts as
    one and a trailing one as none, letters are compared exactly. */
bool samePath (std::string_view a, std::string_view b);
} // namespace tamblet::mcpclients
