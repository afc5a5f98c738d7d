#include "mcpclients/SafeRewrite.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tamblet::mcpclients
{
namespace
{
// .claude.json keeps a client's history and grows to megabytes; a file far beyond that is no
// configuration this program should hold in memory.
constexpr std::size_t readLimit = std::size_t (256) << 20;

std::string utf8 (const std::filesystem::path& path)
{
    return path.string();
}

std::string systemText (int error)
{
    return std::system_category().message (error);
}

bool writeAll (int fd, std::string_view bytes)
{
    while (! bytes.empty())
    {
        const auto written = ::write (fd, bytes.data(), bytes.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix (static_cast<std::size_t> (written));
    }
    return true;
}

/** Writes a new file at `path`: whatever had the name before, a link included, is unlinked and
    the file is created exclusively without following links, so the bytes land in a file of our
    own; it gets `mode` (and `owner`'s ids, where allowed) and is on disk when this returns true. */
bool writeNewFile (const std::filesystem::path& path, std::string_view bytes, mode_t mode, const struct stat* owner)
{
    ::unlink (path.c_str());
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool done = writeAll (fd, bytes);
    if (done && owner != nullptr && (owner->st_uid != ::geteuid() || owner->st_gid != ::getegid()))
    {
        // Only a privileged writer can give the file back to its owner; anyone else keeps it.
        [[maybe_unused]] const int kept = ::fchown (fd, owner->st_uid, owner->st_gid);
    }
    done = done && ::fchmod (fd, mode) == 0 && ::fsync (fd) == 0;
    done = (::close (fd) == 0) && done;
    return done;
}

void syncFolder (const std::filesystem::path& folder)
{
    const int fd = ::open (folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

std::filesystem::path withSuffix (const std::filesystem::path& path, const char* suffix)
{
    auto result = path;
    result += suffix;
    return result;
}
} // namespace

FileText readWholeFile (const std::filesystem::path& path)
{
    FileText file;
    struct stat info {};
    if (::stat (path.c_str(), &info) != 0)
        return file;
    file.exists = true;

    // Not blocking in open: a named pipe planted at the path would otherwise wait for a writer.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    bool read = fd >= 0 && ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode)
             && static_cast<std::size_t> (info.st_size) <= readLimit;
    if (read)
    {
        file.text.reserve (static_cast<std::size_t> (info.st_size));
        char buffer[65536];
        for (;;)
        {
            const auto got = ::read (fd, buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 || file.text.size() + static_cast<std::size_t> (got) > readLimit)
            {
                read = false;
                break;
            }
            file.text.append (buffer, static_cast<std::size_t> (got));
        }
    }
    if (fd >= 0)
        ::close (fd);
    if (! read)
    {
        file.text.clear();
        file.problem = "it cannot be read";
    }
    return file;
}

std::string writeConfigSafely (const std::filesystem::path& configFile, std::string_view oldText, std::string_view newText)
{
    // A configuration that is a link is edited where it leads, so the link stays a link.
    std::filesystem::path target = configFile;
    struct stat info {};
    if (::lstat (configFile.c_str(), &info) == 0 && S_ISLNK (info.st_mode))
    {
        if (char* resolved = ::realpath (configFile.c_str(), nullptr))
        {
            target = resolved;
            std::free (resolved);
        }
    }

    const bool existed = ::stat (target.c_str(), &info) == 0;
    if (existed && ! S_ISREG (info.st_mode))
        return utf8 (target) + " is not a regular file; it was left unchanged";
    // A rename replaces a file whatever its own permissions say, so a configuration the user made
    // read-only is left alone here. Root passes every access check, hence the look at the bits.
    if (existed && ((info.st_mode & 0222) == 0 || ::access (target.c_str(), W_OK) != 0))
        return utf8 (target) + " is read-only; it was left unchanged";

    const auto backup = withSuffix (target, ".brimvale.bak");
    const auto temporary = withSuffix (target, ".brimvale.tmp");

    if (existed && ! writeNewFile (backup, oldText, 0600, nullptr))
        return utf8 (backup) + " cannot be written";

    const mode_t mode = existed ? (info.st_mode & 0777) : 0600;
    if (! writeNewFile (temporary, newText, mode, existed ? &info : nullptr))
    {
        ::unlink (temporary.c_str());
        return utf8 (temporary) + " cannot be written";
    }

    if (::rename (temporary.c_str(), target.c_str()) != 0)
    {
        const int error = errno;
        ::unlink (temporary.c_str());
        return utf8 (target) + " cannot be replaced: " + systemText (error);
    }
    // The rename itself lives in the folder: flushed, it survives a crash too.
    syncFolder (target.parent_path());
    return {};
}
} // namespace tamblet::mcpclients
