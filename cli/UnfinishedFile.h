#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace tamblet::cli
{
/** A file being written under a name of its own, before it is moved to the name it is meant for.
    While it lives the file is listed where a signal handler can find it, so that a program ended
    by a signal removes it (`removeAll`) rather than leave a partial file behind; when it ends
    without `keep`, the file is removed. */
class UnfinishedFile
{
public:
    /** Lists `file` (a path longer than the list holds, or a full list, is not listed, and only a
        signal could then leave it behind). */
    explicit UnfinishedFile (const juce::File& file);

    /** Unlists the file and removes it unless it was kept. */
    ~UnfinishedFile();

    UnfinishedFile (const UnfinishedFile&) = delete;
    UnfinishedFile& operator= (const UnfinishedFile&) = delete;

    /** The file is finished (moved to its own name): it is unlisted now and never removed. */
    void keep() noexcept;

    /** Removes every listed file. Safe in a signal handler: it only reads atomics and unlinks. */
    static void removeAll() noexcept;

private:
    void unlist() noexcept;

    juce::File file;
    std::size_t slot;
    bool kept = false;
};
} // namespace tamblet::cli
