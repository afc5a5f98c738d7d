#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tamblet::mcpclients
{
/** Keeps other runs of this program from changing one configuration file while this one reads,
    edits and replaces it: an advisory lock on "<target>.brimvale.lock" beside the file a link at
    the path leads to (so every path to one file shares one lock). The system drops the lock of a
    run that dies; the lock file is removed when the lock is let go, and whoever takes the lock
    removes the temporary files that killed runs left. Programs that do not take it,
    the AI clients among them, are not held back. */
class ConfigLock
{
public:
    /** How long a run waits for another to finish before it gives up. */
    static constexpr std::chrono::milliseconds usualWait { 10000 };

    /** Takes the lock for `configFile`, waiting at most `wait` for a run that holds it. */
    explicit ConfigLock (const std::filesystem::path& configFile, std::chrono::milliseconds wait = usualWait);
    /** Lets the lock go. */
    ~ConfigLock();

    ConfigLock (const ConfigLock&) = delete;
    ConfigLock& operator= (const ConfigLock&) = delete;

    /** Empty when the lock is held, else why it is not (another run held it all the wait, or
        the lock file cannot be made). */
    const std::string& problem() const noexcept { return why; }

private:
    std::filesystem::path lockFile;
    int fd = -1;
    std::string why;
};
} // namespace tamblet::mcpclients
