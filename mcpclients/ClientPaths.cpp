/*
 * Works out the clients' folders from environment variables and compares paths as text. Each
 * folder carries either a path or a problem, and below and operator/ pass an unknown folder on
 * instead of making a relative path from it.
 */
#include "mcpclients/ClientPaths.h"

#include <cstdlib>
#include <vector>

namespace tamblet::mcpclients
{
namespace
{
// A variable that is unset or empty counts as not given; one that is given must be absolute.
ClientFolder folderFrom (const char* variable, const std::string& value, std::string_view what)
{
    ClientFolder folder;
    if (! value.empty() && value.front() == '/')
        folder.path = std::filesystem::path (value);
    else
        folder.problem = "no " + std::string (what) + ": " + variable + " is not an absolute path";
    return folder;
}

ClientFolder below (const ClientFolder& base, const char* relative)
{
    ClientFolder folder = base;
    // An unknown base keeps its empty path and its problem, so a missing HOME also explains the
    // folders derived from it.
    if (! folder.path.empty())
        folder.path /= relative;
    return folder;
}

std::vector<std::string_view> elements (std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < path.size())
    {
        // The last element has no "/" after it; min turns npos into the size, and the next start
        // then ends the loop. "/usr//bin/" gives "usr" and "bin".
        const auto end = std::min (path.find ('/', at), path.size());
        if (end > at)
            parts.push_back (path.substr (at, end - at));
        at = end + 1;
    }
    return parts;
}
} // namespace

std::filesystem::path ClientFolder::operator/ (const std::filesystem::path& relative) const
{
    // Joining onto an empty path would give a relative one. An absolute argument would replace the
    // folder.
    return path.empty() ? std::filesystem::path() : path / relative;
}

std::string environmentValue (const char* name)
{
    const char* value = std::getenv (name);
    // getenv returns null for an unset name, which a std::string cannot be built from.
    return value != nullptr ? std::string (value) : std::string();
}

ClientFolder homeFolder()
{
    return folderFrom ("HOME", environmentValue ("HOME"), "home folder");
}

ClientPaths findClientPaths()
{
    ClientPaths paths;
    // Home comes first because the three folders below fall back on it.
    paths.home = homeFolder();

    const auto configHome = environmentValue ("XDG_CONFIG_HOME");
    if (! configHome.empty() && configHome.front() == '/')
        paths.configHome = folderFrom ("XDG_CONFIG_HOME", configHome, "config folder");
    else
        paths.configHome = below (paths.home, ".config");

    const auto claude = environmentValue ("CLAUDE_CONFIG_DIR");
    // Unlike a relative XDG_CONFIG_HOME, a relative value here is reported as a problem and does
    // not fall back to home.
    paths.claudeFolder = claude.empty() ? paths.home : folderFrom ("CLAUDE_CONFIG_DIR", claude, "Claude Code folder");

    const auto codex = environmentValue ("CODEX_HOME");
    paths.codexFolder = codex.empty() ? below (paths.home, ".codex") : folderFrom ("CODEX_HOME", codex, "Codex folder");
    return paths;
}

bool samePath (std::string_view a, std::string_view b)
{
    // elements drops the leading "/", so without this check "/a/b" would equal "a/b". Dots and
    // links are not resolved: "/a/./b" differs from "/a/b".
    const bool rootA = ! a.empty() && a.front() == '/';
    const bool rootB = ! b.empty() && b.front() == '/';
    return rootA == rootB && elements (a) == elements (b);
}
} // namespace tamblet::mcpclients
