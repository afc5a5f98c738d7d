#include "mcpclients/FileClient.h"

#include "mcpclients/SafeRewrite.h"

#include <sys/stat.h>

namespace tamblet::mcpclients
{
namespace
{
bool somethingAt (const std::filesystem::path& path)
{
    struct stat info {};
    return ! path.empty() && ::stat (path.c_str(), &info) == 0;
}

bool folderAt (const std::filesystem::path& path)
{
    struct stat info {};
    return ! path.empty() && ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

// A relative command would be looked up in whatever folder this program runs in, which says
// nothing of the folder the client starts it from: only an absolute one is looked at.
bool regularFileAt (const std::filesystem::path& path)
{
    struct stat info {};
    return path.is_absolute() && ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

FileClient::FileClient (ClientId client, std::filesystem::path configFile, std::filesystem::path marker,
                        std::unique_ptr<ConfigFormat> configFormat, std::string folderProblem)
    : id (client),
      config (std::move (configFile)),
      installMarker (std::move (marker)),
      format (std::move (configFormat)),
      unknownFolder (std::move (folderProblem))
{
    // A relative path would be taken in whatever folder the program runs in.
    if (unknownFolder.empty() && (! config.is_absolute() || ! installMarker.is_absolute()))
        unknownFolder = (config.is_absolute() ? installMarker : config).string() + " is not an absolute path";
    if (! unknownFolder.empty())
    {
        config.clear();
        installMarker.clear();
    }
}

Status FileClient::status() const
{
    Status status;
    status.client = id;
    status.configFile = config;
    if (! unknownFolder.empty())
    {
        status.problem = unknownFolder;
        return status;
    }
    status.installed = somethingAt (installMarker);

    const auto file = readWholeFile (config);
    const auto lookup = file.problem.empty() ? format->find (file.text) : EntryLookup { file.problem, false, {} };
    if (! lookup.problem.empty())
    {
        status.problem = config.string() + ": " + lookup.problem;
        return status;
    }
    status.registered = lookup.found;
    status.registeredCommand = std::filesystem::path (lookup.command);
    status.commandExists = lookup.found && ! lookup.command.empty() && regularFileAt (status.registeredCommand);
    return status;
}

bool FileClient::entryHoldsMore() const
{
    if (! unknownFolder.empty())
        return false;
    const auto file = readWholeFile (config);
    if (! file.problem.empty())
        return false;
    const auto lookup = format->find (file.text);
    return lookup.problem.empty() && lookup.found && lookup.holdsMore;
}

std::string FileClient::add (const std::filesystem::path& command) const
{
    if (! unknownFolder.empty())
        return unknownFolder;
    if (! somethingAt (installMarker))
        return installMarker.string() + " is not there: the client is not installed";

    if (! folderAt (config.parent_path()))
        return config.parent_path().string() + " is not there";

    // Held from the read to the rename, so no other run's edit falls between them and is lost.
    const ConfigLock lock (config);
    if (! lock.problem().empty())
        return lock.problem();
    const auto file = readWholeFile (config);
    if (! file.problem.empty())
        return config.string() + ": " + file.problem;
    if (const auto lookup = format->find (file.text); ! lookup.problem.empty())
        return config.string() + ": " + lookup.problem;

    const auto edited = format->with (file.text, command.string());
    if (file.exists && edited == file.text)
        return {};
    return writeConfigSafely (lock, config, file.text, edited);
}

std::string FileClient::remove() const
{
    if (! unknownFolder.empty())
        return unknownFolder;
    // Without its folder the file is not there either, and there is nothing to lock.
    if (! folderAt (config.parent_path()))
        return {};
    const ConfigLock lock (config);
    if (! lock.problem().empty())
        return lock.problem();
    const auto file = readWholeFile (config);
    if (! file.problem.empty())
        return config.string() + ": " + file.problem;
    if (! file.exists)
        return {};

    // A member named twice hides the first behind the last; each pass takes out the one that
    // find sees, until none is left.
    std::string text = file.text;
    for (;;)
    {
        const auto lookup = format->find (text);
        if (! lookup.problem.empty())
            return config.string() + ": " + lookup.problem;
        if (! lookup.found)
            break;
        auto shorter = format->without (text);
        if (shorter.size() >= text.size())
            return config.string() + ": the entry cannot be taken out";
        text = std::move (shorter);
    }
    if (text == file.text)
        return {};
    return writeConfigSafely (lock, config, file.text, text);
}
} // namespace tamblet::mcpclients
