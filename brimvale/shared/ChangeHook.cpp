/*
 * Wraps file changes so that an installed observer hears of them. Each operation first makes its
 * change and notifies only once that has succeeded, on the calling thread; `touched` changes
 * nothing and just notifies.
 */
#include "brimvale/shared/ChangeHook.h"

#include "brimvale/shared/Trash.h"

#include <atomic>

namespace tamblet::brimvale::files
{
namespace
{
std::atomic<ChangeHook*> installed { nullptr };

void tellWritten (const juce::File& file)
{
    // The pointer is read once, so the check and the call use the same hook even if another thread
    // swaps it in between.
    if (ChangeHook* hook = changeHook())
        hook->written (file);
}

void tellRemoved (const juce::File& file)
{
    if (ChangeHook* hook = changeHook())
        hook->removed (file);
}
} // namespace

void setChangeHook (ChangeHook* hook) noexcept
{
    installed.store (hook);
}

ChangeHook* changeHook() noexcept
{
    return installed.load();
}

bool move (const juce::File& source, const juce::File& destination)
{
    // A folder or a missing source fails the first test and is not moved.
    if (! source.existsAsFile() || ! source.moveFileTo (destination))
        return false;
    tellWritten (destination);
    return true;
}

bool remove (const juce::File& file)
{
    // The framework calls a missing file deleted; here only a file that went away counts.
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;
    tellRemoved (file);
    return true;
}

bool trash (const juce::File& file)
{
    if (! putInTrash (file))
        return false;
    tellRemoved (file);
    return true;
}

void touched (const juce::File& file)
{
    tellWritten (file);
}
} // namespace tamblet::brimvale::files
