#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tamblet::cli
{
/** A stream into a new file that says, once finished, whether every byte reached the file. */
class FileSink : public juce::OutputStream
{
public:
    /** Flushes what is held all the way to the disk and says why not every byte got there:
        nothing when all did, else the system's reason (empty when it gave none). */
    virtual std::optional<std::string> finish() = 0;
};

/** Opens a sink into a new file; a sink that could not be opened says so when finished. */
using FileSinkOpener = std::function<std::unique_ptr<FileSink> (const juce::File&)>;

/** A sink into a file that does not exist yet, written with the system's calls and synced to the
    disk when finished; a file already at that path is refused, not written. */
std::unique_ptr<FileSink> openFileSink (const juce::File& file);

/** Puts new contents in the place of `target` as a whole or not at all. `write` writes them to a
    hidden file beside the target ("." + its name + a random part + ".part"), opened by `open`;
    only when `write` returned true and the sink was finished with every byte on the disk is that
    file renamed over the target. Otherwise the target stays as it was and the hidden file is
    removed. A link is followed to the file it names, and a device or a pipe is written into
    directly, since a rename would put a plain file in its place. Returns nothing when the target
    was replaced, else the system's reason (empty when there is none, as when `write` itself gave
    up). */
std::optional<std::string> replaceFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                                        const FileSinkOpener& open = openFileSink);
} // namespace tamblet::cli
