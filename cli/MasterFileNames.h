#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <string>

namespace tamblet::cli
{
// Where a master file goes and what it is called: beside its source or in the chosen folder,
// named for its target (the file itself is written by `files::writeNew`, which never replaces a
// file and never shows a part of one under a master's name).

/** The stem of a master's file: the source's file name without its extension, " (", the target's
    name with every "/" made "-", ", precise" for the precise master, ")": "song (Club - DJ)". */
std::string masterFileStem (const std::string& sourcePath, const std::string& targetName, bool precise);

/** The folder that `out` names, taken from the working folder (an absolute one as it is). */
juce::File mastersFolder (const std::string& out);

/** The folder a master of the source at `sourcePath` goes into: `out`'s (`mastersFolder`), or the
    source's own folder when `out` is empty. */
juce::File masterFolderFor (const std::string& out, const std::string& sourcePath);

/** Makes the folder `out` names when it is missing and tries a file in it: why no master can be
    written there ("cannot make the folder ...: ..." or "cannot write in the folder ...: ..."),
    or empty when one can. An empty `out` (each master beside its source) is not looked at.
    `made`, when given, is set to the outermost folder this call made (empty when it made none),
    so that a run refused before it writes anything can take it away again. */
std::string masterFolderProblem (const std::string& out, std::filesystem::path* made = nullptr);

/** Removes the folders `masterFolderProblem` made for `out`, from the innermost out to `made`,
    as long as each is still empty. */
void removeUnusedMasterFolder (const std::string& out, const std::filesystem::path& made);
} // namespace tamblet::cli
