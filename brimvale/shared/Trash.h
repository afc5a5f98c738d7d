#pragma once

#include <juce_core/juce_core.h>

namespace tamblet::brimvale::files
{
// The user's trash as the freedesktop.org trash rules lay it out, which file managers list and
// restore from: the item under "files", and beside it under "info" a "<name>.trashinfo" that
// names where it was and when it went.

/** "$XDG_DATA_HOME/Trash" when the variable holds an absolute path, else
    "~/.local/share/Trash"; asked afresh at every call. */
juce::File trashFolder();

/** Moves a file or folder (a link itself, not what it points at) into the trash under the first
    free name of its own, its name with " 2", " 3" and so on before the extension, making the
    trash's folders when they are missing. True once it lies there with its info file; false,
    with nothing left behind in the trash, when there is nothing at the path or it cannot be
    moved there (such as from another file system). Tells no change hook. */
bool putInTrash (const juce::File& item);
} // namespace tamblet::brimvale::files
