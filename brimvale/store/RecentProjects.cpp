/*
 * Builds the list of recent projects from the folders on disk, orders it for display, and keeps
 * the chosen order in the settings. listProjects does the reading and cuts the list to the newest
 * opened; sortRecentProjects then only rearranges what it is given, so sorting by name never
 * brings in a project the limit left out. The stored order is a column word with an optional
 * suffix, written by putRecentSort and parsed by recentSort from the same constants.
 */
#include "brimvale/store/RecentProjects.h"

#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"

#include <algorithm>
#include <array>
#include <string>

namespace tamblet::brimvale
{
namespace
{
// The columns recentSort can recognise: a column missing here would be written but read back as
// the default.
constexpr std::array<RecentSort::Column, 3> columns { RecentSort::Column::name, RecentSort::Column::masters, RecentSort::Column::opened };
constexpr const char* reversedWord = " reversed";

// These words are what the settings hold, so changing one makes orders already stored under it
// fall back to the default.
const char* columnWord (RecentSort::Column column)
{
    switch (column)
    {
        case RecentSort::Column::name: return "name";
        case RecentSort::Column::masters: return "masters";
        case RecentSort::Column::opened: break;
    }
    return "opened";
}

// Comparing paths as plain bytes also separates two that differ only in letter case.
std::string bytesOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// Counts files such as "#3.wav", without going into subfolders; the extension matches in either
// case.
std::int32_t masterFilesIn (const juce::File& folder)
{
    std::int32_t count = 0;
    for (const juce::File& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes))
        if (file.getFileName().startsWithChar ('#') && file.hasFileExtension ("wav"))
            ++count;
    return count;
}

/** Negative when a runs before b in the column's unreversed direction, 0 when they are equal. */
int compareColumn (RecentSort::Column column, const RecentProject& a, const RecentProject& b)
{
    // The sign already holds the column's natural direction: with 5 masters in a and 2 in b the
    // result is -1, so the fuller project comes first.
    switch (column)
    {
        case RecentSort::Column::name: return a.file.getFileName().compareNatural (b.file.getFileName(), false);
        case RecentSort::Column::masters: return b.masters < a.masters ? -1 : (b.masters > a.masters ? 1 : 0);
        case RecentSort::Column::opened: break;
    }
    return a.opened > b.opened ? -1 : (a.opened < b.opened ? 1 : 0);
}
} // namespace

// With masters active and unreversed, a click on masters gives reversed, the next click gives
// unreversed again, and a click on name gives name unreversed.
RecentSort RecentSort::headerState (Column column) const
{
    return { column, column == by && ! reversed };
}

// Names ascend when unreversed while the other two columns descend, so the flag means opposite
// things: name reversed is true, masters reversed is false.
bool RecentSort::descending() const
{
    return (by != Column::name) != reversed;
}

std::vector<RecentProject> listProjects (std::int32_t limit)
{
    std::vector<RecentProject> projects;
    if (limit <= 0)
        return projects;

    for (const juce::File& folder : projectsRoot().findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes))
    {
        if (! isProjectFolder (folder))
            continue;
        const auto header = readProjectHeader (folder);
        // A stored path that is not absolute names no file this program could open.
        if (! header || ! juce::File::isAbsolutePath (header->source))
            continue;
        RecentProject project;
        project.folder = folder;
        project.source = juce::File (header->source);
        // The copy is looked for under the original's own file name and preferred, so a project
        // stays listed after its original has moved away.
        const juce::File copy = folder.getChildFile (project.source.getFileName());
        project.file = copy.existsAsFile() ? copy : project.source;
        if (! project.file.existsAsFile())
            continue;
        project.masters = masterFilesIn (folder);
        project.created = header->created;
        project.opened = header->opened;
        projects.push_back (project);
    }

    // The folder path settles equal times, so the order, and with it which projects survive the
    // limit, does not depend on how the folders were enumerated.
    std::sort (projects.begin(), projects.end(), [] (const RecentProject& a, const RecentProject& b) {
        if (a.opened != b.opened)
            return a.opened > b.opened;
        if (a.created != b.created)
            return a.created > b.created;
        return bytesOf (a.folder) < bytesOf (b.folder);
    });
    // The cut comes after sorting, since the opening times are known only once the folders are
    // read. The early return for 0 and below keeps this cast from turning a negative limit into a
    // huge size.
    if (projects.size() > static_cast<std::size_t> (limit))
        projects.resize (static_cast<std::size_t> (limit));
    return projects;
}

void sortRecentProjects (const RecentSort& sort, std::vector<RecentProject>& projects)
{
    // Stable sorting stays within the list even should the natural name comparison not order
    // some odd names consistently.
    std::stable_sort (projects.begin(), projects.end(), [&sort] (const RecentProject& a, const RecentProject& b) {
        // Reversing flips only the column's own result; the tie-breaks below keep their direction.
        if (const int c = compareColumn (sort.by, a, b); c != 0)
            return sort.reversed ? c > 0 : c < 0;
        if (a.opened != b.opened)
            return a.opened > b.opened;
        return bytesOf (a.folder) < bytesOf (b.folder);
    });
}

RecentSort recentSort (const juce::PropertiesFile& settings)
{
    juce::String text = settings.getValue ("recentSort");
    // "masters reversed" splits into "masters" and true. The suffix begins with a space, which is
    // removed with it, so the remainder can equal a column word exactly.
    const bool reversed = text.endsWith (reversedWord);
    if (reversed)
        text = text.dropLastCharacters (juce::String (reversedWord).length());
    for (const RecentSort::Column column : columns)
        if (text == columnWord (column))
            return { column, reversed };
    return {};
}

void putRecentSort (const RecentSort& sort, juce::PropertiesFile& settings)
{
    juce::String text (columnWord (sort.by));
    if (sort.reversed)
        text += reversedWord;
    settings.setValue ("recentSort", text);
}
} // namespace tamblet::brimvale
