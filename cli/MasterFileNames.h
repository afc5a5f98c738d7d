#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace tamblet::cli
{
// Where a master file goes and what it is called: beside its source or in the chosen folder,
// named for its target, never in the place of a file that exists.

/** The stem of a master's file: the source's file name without its extension, " (", the target's
    name with every "/" made "-", ", precise" for the precise master, ")": "song (Club - DJ)". */
std::string masterFileStem (const std::string& sourcePath, const std::string& targetName, bool precise);

/** Claims the first free name in `folder` of stem + extension, stem + " 2" + extension, stem +
    " 3" + extension and so on, by making it as an empty file that did not exist (so a second run
    at the same time cannot take the same name), and returns it; `error` gets the system's words
    when no file can be made there, and the returned file is then the one that was tried. */
juce::File claimMasterFile (const juce::File& folder, const std::string& stem, const std::string& extension, std::string& error);
} // namespace tamblet::cli
