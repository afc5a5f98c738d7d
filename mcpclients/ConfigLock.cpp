#include "mcpclients/ConfigLock.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tamblet::mcpclients
{
namespace
{
// A link is locked where it leads; a link that leads nowhere is locked beside itself, and the
// reading that follows refuses it.
std::filesystem::path lockTarget (const std::filesystem::path& configFile)
{
    struct stat info {};
    if (::lstat (configFile.c_str(), &info) == 0 && S_ISLNK (info.st_mode))
    {
        if (char* resolved = ::realpath (configFile.c_str(), nullptr))
        {
            std::filesystem::path target = resolved;
            std::free (resolved);
            return target;
        }
    }
    return configFile;
}

// The names a run's temporary files get: "<file>.brimvale.tmp" of earlier versions, and
// "<file>.brimvale.tmp." or "<file>.brimvale.bak." followed by the six characters mkostemp adds.
bool temporaryName (std::string_view name, std::string_view file)
{
    if (name.substr (0, file.size()) != file)
        return false;
    name.remove_prefix (file.size());
    if (name == ".brimvale.tmp")
        return true;
    for (std::string_view prefix : { ".brimvale.tmp.", ".brimvale.bak." })
    {
        if (name.size() == prefix.size() + 6 && name.substr (0, prefix.size()) == prefix)
        {
            const auto tail = name.substr (prefix.size());
            bool plain = true;
            for (const char c : tail)
                plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
            if (plain)
                return true;
        }
    }
    return false;
}

/** Removes what runs killed half way left: regular files of this user named as the temporary
    files of `target`. Only the holder of the lock writes such files, so while it holds it none of
    them is another live run's. */
void removeLeftTemporaries (const std::filesystem::path& target)
{
    const auto folder = target.parent_path();
    const auto file = target.filename().string();
    DIR* listing = ::opendir (folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* entry = ::readdir (listing))
    {
        if (! temporaryName (entry->d_name, file))
            continue;
        const auto path = folder / entry->d_name;
        struct stat info {};
        if (::lstat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::geteuid())
            ::unlink (path.c_str());
    }
    ::closedir (listing);
}
} // namespace

ConfigLock::ConfigLock (const std::filesystem::path& configFile, std::chrono::milliseconds wait)
{
    const auto target = lockTarget (configFile);
    lockFile = target;
    lockFile += ".brimvale.lock";
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;)
    {
        fd = ::open (lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            why = lockFile.string() + " cannot be made: " + std::system_category().message (errno)
                + "; the configuration was left unchanged";
            return;
        }
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            // The holder before us removes the file as it lets go: a lock on a file no longer at
            // the name keeps no one out, so it is taken again on the file that is there now.
            struct stat held {}, named {};
            if (::fstat (fd, &held) == 0 && ::lstat (lockFile.c_str(), &named) == 0
                && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            {
                removeLeftTemporaries (target);
                return;
            }
        }
        else if (errno != EWOULDBLOCK && errno != EINTR)
        {
            why = lockFile.string() + " cannot be locked: " + std::system_category().message (errno)
                + "; the configuration was left unchanged";
            ::close (fd);
            fd = -1;
            return;
        }
        ::close (fd);
        fd = -1;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            why = "another run of brimvale is changing " + configFile.string()
                + "; it was left to that run, try again when it has finished";
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

ConfigLock::~ConfigLock()
{
    if (fd >= 0)
    {
        // Removed while still held, so no run can lock the name and find it gone under it.
        ::unlink (lockFile.c_str());
        ::close (fd);
    }
}
} // namespace tamblet::mcpclients
