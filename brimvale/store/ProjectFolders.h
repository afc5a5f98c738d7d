#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace tamblet::brimvale
{
/** One master file found in a project folder. */
struct MasterFileEntry
{
    /** Always greater than 0. */
    std::int32_t number = 0;
    /** The file's name without its extension from the first blank on, the blank left out. */
    juce::String name;
    juce::File file;
};

/** Where every project folder lies: "Pellory/Brimvale" in the user's Music folder, worked out on
    first use and kept for the life of the process. Finding it creates nothing on disk. */
const juce::File& projectsRoot();

/** The six lower-case hexadecimal digits that tell apart the projects of sources with the same
    name: the top 24 bits of the 64-bit hash of the source's full path text. */
juce::String pathHashDigits (const juce::String& fullPath);

/** The name of the project folder made for the source whose file name and full path are given:
    the file's legal stem, a blank and the path's hash digits. */
juce::String projectFolderName (const juce::String& fileName, const juce::String& fullPath);

/** The source's project folder, made on disk with any missing parents (returned even when that
    fails: the failure shows when the project's database is opened). A source that lies directly
    in a project folder has that folder. */
juce::File projectFolderFor (const juce::File& source);

/** The same folder as `projectFolderFor`, nothing created. */
juce::File projectFolderForSource (const juce::File& source);

/** True for a folder inside the projects root (not the root itself) that holds a file named
    project.db. */
bool isProjectFolder (const juce::File& folder);

/** Makes the folder's copy of the source, under the source's own file name. A copy of the same
    size and last-write time (to the millisecond) is taken as current and left alone; any other is
    replaced through a part file in the folder, so a half-made copy never takes the copy's name.
    The copy gets the source's last-write time. True when the copy was made or was not needed. */
bool copyIntoProject (const juce::File& folder, const juce::File& source);

/** Where master `number` named `name` lies in the folder: "#", the number, a blank, the legal
    form of the name and ".wav". Nothing is touched. */
juce::File masterFileName (const juce::File& folder, std::int32_t number, const juce::String& name);

/** The file master file `masterFile` is written to before it takes its name, so that a
    half-written file never looks like a master: its name and ".part" ("#3 Spotify.wav.part"). */
juce::File masterPartFile (const juce::File& masterFile);

/** Removes the part files of masters (`masterPartFile`) directly in the folder that no running
    file job claims (`PartFileClaim`): what a write cut off for good, by a kill or a crash, left.
    The number removed. */
int removeLeftoverParts (const juce::File& folder);

/** The master files directly in the folder, by number, smallest first; empty when the folder
    cannot be listed. A file whose number is not a master's (0, negative, none, or too large) is
    left out. */
std::vector<MasterFileEntry> listMasterFiles (const juce::File& folder);

/** Asked before the project folder is deleted, with the file the open project was opened from:
    true when that file lies outside the folder, or is the project's own copy of the original;
    false when the folder is not a project folder, or the file is the folder itself, lies deeper
    in it or lies in it under another name. */
bool belongsToProject (const juce::File& folder, const juce::File& file);
} // namespace tamblet::brimvale
