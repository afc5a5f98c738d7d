#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace tamblet::cli
{
// Where a master file goes and what it is called: beside its source or in the chosen folder,
// named for its target, never in the place of a file that exists, and never seen under that name
// before it is whole.

/** The stem of a master's file: the source's file name without its extension, " (", the target's
    name with every "/" made "-", ", precise" for the precise master, ")": "song (Club - DJ)". */
std::string masterFileStem (const std::string& sourcePath, const std::string& targetName, bool precise);

/** Makes a new empty file in `folder` for a master to be written to before it takes its name:
    hidden and named for the master (".song (Dense).wav.x3J9qZ.part"), so that one left behind by
    a crash says what it was. `error` gets the system's words when none can be made there. */
juce::File unfinishedMasterFile (const juce::File& folder, const std::string& stem, const std::string& extension,
                                 std::string& error);

/** Gives the written file `written` (in `folder`) the first free name of stem + extension, stem +
    " 2" + extension, stem + " 3" + extension and so on, in one step that never replaces a file,
    also when another run takes names in the same folder at the same time, and returns it. `error`
    gets the system's words when the file cannot be moved; it then keeps its own name. */
juce::File publishMasterFile (const juce::File& written, const juce::File& folder, const std::string& stem,
                              const std::string& extension, std::string& error);

/** The folder that `out` names, taken from the working folder (an absolute one as it is). */
juce::File mastersFolder (const std::string& out);

/** Makes the folder `out` names when it is missing and tries a file in it: why no master can be
    written there ("cannot make the folder ...: ..." or "cannot write in the folder ...: ..."),
    or empty when one can. An empty `out` (each master beside its source) is not looked at. */
std::string masterFolderProblem (const std::string& out);
} // namespace tamblet::cli
