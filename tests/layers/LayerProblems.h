#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brimvale::layers
{
/** The folders of root/cmake/layers.txt, bottom first, without comments and blank lines; empty
    when the file cannot be read. */
std::vector<std::string> listedFolders (const std::filesystem::path& root);

/** Everything in the tree at root that breaks the declared order of cmake/layers.txt, one line
    each, naming the file and line where there is one: sources (headers, sources and the pieces
    they include by other names, such as .inc and .ipp) in folders that are not listed, quoted
    includes not named from the root, includes that climb out of the include path (".." or an
    absolute path), generated headers ("generated/...") that no listed folder's build (beside
    links) writes, includes that reach a folder not below the file's own, core files that include
    from outside core/, and links (the file CMake writes, one "folder: dep-folder ..." line per
    folder that builds a target) that go upward or round in a cycle. Empty when the tree keeps
    its order. */
std::vector<std::string> layerProblems (const std::filesystem::path& root, const std::filesystem::path& links);
} // namespace brimvale::layers
