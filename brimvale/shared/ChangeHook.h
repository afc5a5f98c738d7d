#pragma once

#include <juce_core/juce_core.h>

namespace tamblet::brimvale::files
{
/** An observer of the files that the `files` functions write and remove. Its operations are called
    on the thread that made the change. */
class ChangeHook
{
public:
    virtual ~ChangeHook() = default;

    /** The file was written or moved into place. */
    virtual void written (const juce::File& file) = 0;

    /** The file was removed or moved to the trash. */
    virtual void removed (const juce::File& file) = 0;
};

/** Installs the process-wide hook (null for none, the start); the caller keeps it alive while it
    is installed. Changes made meanwhile on other threads may go to the old or the new hook. */
void setChangeHook (ChangeHook* hook) noexcept;

/** The installed hook, or null. */
ChangeHook* changeHook() noexcept;

/** Moves (renames) a file; true on success, when the hook is told the destination was written. */
bool move (const juce::File& source, const juce::File& destination);

/** Deletes a file; true on success, when the hook is told. False, and nothing told, when there
    was no file or it could not be deleted. */
bool remove (const juce::File& file);

/** Moves a file or folder to the user's trash (`putInTrash`, Trash.h); true on success, when the
    hook is told it was removed. */
bool trash (const juce::File& file);

/** Tells the hook that the file was written by someone else (the project store's database). */
void touched (const juce::File& file);
} // namespace tamblet::brimvale::files
