#include "LayerProblems.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace brimvale::layers
{
namespace
{
namespace fs = std::filesystem;

const std::string layersName = "cmake/layers.txt";

std::string trimmed (std::string_view s)
{
    const auto notSpace = [] (unsigned char c) { return ! std::isspace (c); };
    const auto first = std::find_if (s.begin(), s.end(), notSpace);
    const auto last = std::find_if (s.rbegin(), s.rend(), notSpace).base();
    return first < last ? std::string (first, last) : std::string();
}

bool startsWith (std::string_view s, std::string_view prefix)
{
    return s.substr (0, prefix.size()) == prefix;
}

struct Listed
{
    std::string folder;
    int line = 0;
};

bool readListed (const fs::path& root, std::vector<Listed>& listed)
{
    std::ifstream in (root / layersName);
    if (! in)
        return false;
    std::string text;
    for (int line = 1; std::getline (in, text); ++line)
    {
        auto folder = trimmed (std::string_view (text).substr (0, text.find ('#')));
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (! folder.empty())
            listed.push_back ({ folder, line });
    }
    return true;
}

// Folder -> position in the order, bottom first; a folder listed twice keeps its first place.
using Order = std::map<std::string, std::size_t>;

// The deepest listed folder holding a root-relative path, so that core/measure/steps/X.cpp is
// measured against core/measure/steps and never against core/measure; empty when none holds it.
std::string folderOf (const fs::path& relative, const Order& order)
{
    for (auto p = relative.parent_path(); ! p.empty(); p = p.parent_path())
        if (order.contains (p.generic_string()))
            return p.generic_string();
    return {};
}

bool isBelowOrSame (const std::string& other, const std::string& own, const Order& order)
{
    if (other == own)
        return true;
    const auto o = order.find (other);
    return o != order.end() && o->second < order.at (own);
}

// Tests carry deliberately odd trees, and the build and the package folders are not ours.
bool isSkipped (const fs::path& relative)
{
    const auto first = relative.begin()->string();
    if (first == "tests" || first == "build")
        return true;
    return std::any_of (relative.begin(), relative.end(), [] (const fs::path& part)
                        { return part == ".git" || part == "node_modules"; });
}

// Every file a compiler reads as C or C++: headers and sources, and the pieces they include by
// other names (an .inc table, an .ipp body), whose includes reach as far as their includer's.
bool isSource (const fs::path& relative)
{
    static const std::set<std::string> extensions { ".h", ".hh", ".hpp", ".hxx", ".inc", ".inl", ".ipp", ".tpp",
                                                    ".c", ".cc", ".cpp", ".cxx", ".ixx", ".cppm" };
    return extensions.contains (relative.extension().string());
}

std::vector<fs::path> sourcesOf (const fs::path& root)
{
    std::vector<fs::path> sources;
    std::error_code ec;
    fs::recursive_directory_iterator it (root, fs::directory_options::skip_permission_denied, ec), end;
    for (; ! ec && it != end; it.increment (ec))
    {
        const auto relative = it->path().lexically_relative (root);
        if (it->is_directory (ec))
        {
            // A build tree of any name (a second build for the sanitizers, say) is not ours either.
            if (isSkipped (relative) || fs::exists (it->path() / "CMakeCache.txt", ec))
                it.disable_recursion_pending();
            continue;
        }
        if (isSource (relative) && ! isSkipped (relative) && it->is_regular_file (ec))
            sources.push_back (relative);
    }
    std::sort (sources.begin(), sources.end());
    return sources;
}

// An include line's form and the path it names: "#include", "#  include", "  # include", with
// the path quoted or in angle brackets; `macro` for an include whose path a macro gives, which
// no reading of the text can check; `none` for any other line.
struct IncludeLine
{
    enum Form { none, quoted, angled, macro } form = none;
    std::string path;
};

IncludeLine includeLine (std::string_view line)
{
    auto at = line.find_first_not_of (" \t");
    if (at == std::string_view::npos || line[at] != '#')
        return {};
    at = line.find_first_not_of (" \t", at + 1);
    if (at == std::string_view::npos || line.substr (at, 7) != "include")
        return {};
    const auto name = line.find_first_not_of (" \t", at + 7);
    if (name == std::string_view::npos || (name == at + 7 && line[name] != '"' && line[name] != '<'))
        return {}; // "#include_next" and the like, or nothing named
    if (line[name] != '"' && line[name] != '<')
        return { IncludeLine::macro, std::string (line.substr (name)) };
    const auto close = line.find (line[name] == '"' ? '"' : '>', name + 1);
    if (close == std::string_view::npos)
        return {};
    return { line[name] == '"' ? IncludeLine::quoted : IncludeLine::angled, std::string (line.substr (name + 1, close - name - 1)) };
}

// A path that climbs ("..") or starts at the file system's root reaches past every include path
// the build gives a target, to any file of the tree, so neither reading can place it.
bool climbsOut (const std::string& path)
{
    const fs::path named (path);
    return named.has_root_path() || std::any_of (named.begin(), named.end(), [] (const fs::path& part) { return part == ".."; });
}

// The folder whose build writes a header the sources include as "generated/...": the build folder
// of that folder holds it (build/core/jobs/generated/BuildStamp.h is core/jobs's). Empty when no
// listed folder's build writes it.
std::string writerOf (const fs::path& named, const fs::path& build, const Order& order)
{
    std::error_code ec;
    for (const auto& [folder, place] : order)
        if (fs::is_regular_file (build / folder / named, ec))
            return folder;
    return {};
}

void checkIncludes (const fs::path& root, const fs::path& build, const fs::path& source, const Order& order, std::vector<std::string>& problems)
{
    const auto file = source.generic_string();
    const auto own = folderOf (source, order);
    const bool inCore = startsWith (file, "core/");

    std::ifstream in (root / source);
    std::string text;
    for (int line = 1; std::getline (in, text); ++line)
    {
        const auto include = includeLine (text);
        const auto& path = include.path;
        if (include.form == IncludeLine::none)
            continue;
        const auto where = file + ":" + std::to_string (line) + ": ";
        if (include.form == IncludeLine::macro)
        {
            problems.push_back (where + "includes through a macro (" + path + "), which cannot be checked");
            continue;
        }
        if (climbsOut (path))
        {
            problems.push_back (where + "\"" + path + "\" climbs out of the include path, which cannot be checked");
            continue;
        }

        const auto named = fs::path (path).lexically_normal();
        std::error_code ec;
        std::string other;
        if (startsWith (path, "generated/"))
        {
            // A header the build writes belongs to the folder whose build writes it.
            other = writerOf (named, build, order);
            if (other.empty())
            {
                problems.push_back (where + "\"" + path + "\" is written by no listed folder's build");
                continue;
            }
        }
        else
        {
            // An angle-bracket include of a file of the tree is checked as a quoted one: the
            // repository root is on every target's include path, so it would compile. Any other
            // is a system or library header.
            const bool inTree = ! named.empty() && fs::is_regular_file (root / named, ec);
            if (include.form == IncludeLine::angled && ! inTree)
                continue;
            if (! inTree)
            {
                problems.push_back (where + "\"" + path + "\" is not named from the repository root");
                continue;
            }
            other = folderOf (named, order);
            if (other.empty())
                other = named.has_parent_path() ? named.parent_path().generic_string() : ".";
        }

        if (! own.empty() && ! isBelowOrSame (other, own, order))
            problems.push_back (where + own + " includes " + other + " (\"" + path + "\"), which is not below it");

        if (inCore && ! startsWith (other, "core/") && other != "core")
            problems.push_back (where + "the core includes " + path + " from outside core/");
    }
}

void checkLinks (const fs::path& links, const Order& order, std::vector<std::string>& problems)
{
    std::ifstream in (links);
    if (! in)
    {
        problems.push_back (links.generic_string() + ": cannot be read (CMake writes it when it configures the build)");
        return;
    }

    std::vector<std::string> folders;
    std::map<std::string, std::vector<std::string>> graph;
    std::string text;
    for (int line = 1; std::getline (in, text); ++line)
    {
        if (trimmed (text).empty())
            continue;
        const auto colon = text.find (':');
        if (colon == std::string::npos)
        {
            problems.push_back (links.generic_string() + ":" + std::to_string (line) + ": not a \"folder: dep-folder ...\" line");
            continue;
        }
        const auto folder = trimmed (std::string_view (text).substr (0, colon));
        const bool listed = order.contains (folder);
        if (! listed)
            problems.push_back (folder + " builds a target but is not in " + layersName);

        if (! graph.contains (folder))
            folders.push_back (folder);
        auto& deps = graph[folder];
        std::istringstream words (text.substr (colon + 1));
        for (std::string dep; words >> dep;)
        {
            deps.push_back (dep);
            if (listed && (dep == folder || ! isBelowOrSame (dep, folder, order)))
                problems.push_back (folder + " links " + dep + ", which is not below it");
        }
    }

    // Each cycle once, walked from the folder the file names first.
    enum class Mark { unseen, onPath, done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::set<std::string> seen;
    std::function<void (const std::string&)> visit = [&] (const std::string& folder)
    {
        marks[folder] = Mark::onPath;
        path.push_back (folder);
        if (const auto deps = graph.find (folder); deps != graph.end())
            for (const auto& dep : deps->second)
            {
                if (marks[dep] == Mark::onPath)
                {
                    std::string cycle;
                    for (auto at = std::find (path.begin(), path.end(), dep); at != path.end(); ++at)
                        cycle += *at + " -> ";
                    cycle += dep;
                    if (seen.insert (cycle).second)
                        problems.push_back ("the link graph has a cycle: " + cycle);
                }
                else if (marks[dep] == Mark::unseen)
                    visit (dep);
            }
        path.pop_back();
        marks[folder] = Mark::done;
    };
    for (const auto& folder : folders)
        if (marks[folder] == Mark::unseen)
            visit (folder);
}
} // namespace

std::vector<std::string> listedFolders (const fs::path& root)
{
    std::vector<Listed> listed;
    readListed (root, listed);
    std::vector<std::string> folders;
    for (const auto& l : listed)
        folders.push_back (l.folder);
    return folders;
}

std::vector<std::string> layerProblems (const fs::path& root, const fs::path& links)
{
    std::vector<std::string> problems;
    std::vector<Listed> listed;
    if (! readListed (root, listed))
        return { layersName + ": cannot be read" };

    Order order;
    for (const auto& l : listed)
    {
        const auto where = layersName + ":" + std::to_string (l.line) + ": ";
        std::error_code ec;
        if (! order.emplace (l.folder, order.size()).second)
            problems.push_back (where + l.folder + " is listed twice");
        else if (! fs::is_directory (root / l.folder, ec))
            problems.push_back (where + l.folder + " does not exist");
    }

    const auto sources = sourcesOf (root);
    std::set<std::string> unlisted;
    for (const auto& source : sources)
    {
        const auto folder = source.has_parent_path() ? source.parent_path().generic_string() : ".";
        if (! order.contains (folder) && unlisted.insert (folder).second)
            problems.push_back (folder + ": holds sources but is not in " + layersName);
    }

    for (const auto& source : sources)
        checkIncludes (root, links.parent_path(), source, order, problems);

    checkLinks (links, order, problems);
    return problems;
}
} // namespace brimvale::layers
