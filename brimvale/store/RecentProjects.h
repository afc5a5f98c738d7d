#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

namespace tamblet::brimvale
{
/** The order of the recent-projects panel, kept in the settings under "recentSort". */
struct RecentSort
{
    /** The column sorted by; unreversed, names run from A to Z, masters from the most down and
        openings from the newest. */
    enum class Column
    {
        name = 0,
        masters = 1,
        opened = 2
    };

    Column by = Column::opened;
    bool reversed = false;

    /** The order a click on `column`'s header selects: the active column turns its direction
        round, another column starts unreversed. */
    RecentSort headerState (Column column) const;

    /** True when the list runs from the largest value down. */
    bool descending() const;

    bool operator== (const RecentSort&) const = default;
};

/** One project of the recent-projects list. */
struct RecentProject
{
    /** What the project opens with: the folder's copy of the original when it is there, else the
        original. */
    juce::File file;
    juce::File folder;
    /** The original, at the path the project's database keeps. */
    juce::File source;
    /** The master files directly in the folder. */
    std::int32_t masters = 0;
    juce::Time created;
    juce::Time opened;
};

/** The projects under the projects root, newest opened first (then newest created, then by
    folder path), at most `limit` of them (none for a negative limit). A folder that is not a
    project, whose database tells no source, or whose original and copy are both gone is left
    out. Every folder is read afresh. */
std::vector<RecentProject> listProjects (std::int32_t limit);

/** Orders the list as the panel shows it; rows equal in the sorted column run newest opened
    first, whichever the direction. */
void sortRecentProjects (const RecentSort& sort, std::vector<RecentProject>& projects);

/** The stored order; the default (newest opened first) when the value is missing or unknown. */
RecentSort recentSort (const juce::PropertiesFile& settings);

/** Stores the order in the settings; saving them is the caller's. */
void putRecentSort (const RecentSort& sort, juce::PropertiesFile& settings);
} // namespace tamblet::brimvale
