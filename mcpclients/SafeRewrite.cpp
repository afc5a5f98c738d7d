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

/** Writes `bytes` to a new file of a name no one else has, made exclusively beside `besides` as
    "<besides><suffix>XXXXXX"; it gets `mode` (and `owner`'s ids, where allowed) and is on disk
    when this returns its name. Returns an empty path on failure, nothing left behind. */
std::filesystem::path writeUniqueFile (const std::filesystem::path& besides, const char* suffix, std::string_view bytes,
                                       mode_t mode, const struct stat* owner)
{
    std::string name = besides.string() + suffix + "XXXXXX";
    // Made with O_EXCL and mode 0600 under a name never used before, so a link planted at any
    // name cannot redirect the bytes and another run cannot be writing the same file.
    const int fd = ::mkostemp (name.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    bool done = writeAll (fd, bytes);
    if (done && owner != nullptr && (owner->st_uid != ::geteuid() || owner->st_gid != ::getegid()))
    {
        // Only a privileged writer can give the file back to its owner; anyone else keeps it.
        [[maybe_unused]] const int kept = ::fchown (fd, owner->st_uid, owner->st_gid);
    }
    done = done && ::fchmod (fd, mode) == 0 && ::fsync (fd) == 0;
    done = (::close (fd) == 0) && done;
    if (! done)
    {
        ::unlink (name.c_str());
        return {};
    }
    return name;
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
    {
        const int error = errno;
        // A link that leads nowhere is not a missing file: writing one in its place would drop
        // the link the user made.
        struct stat link {};
        if (::lstat (path.c_str(), &link) == 0 && S_ISLNK (link.st_mode))
        {
            file.exists = true;
            if (error == ELOOP)
                file.problem = "it is a link that leads round in a loop; it was left as it is";
            else
            {
                std::error_code ignored;
                file.problem = "it is a link to " + std::filesystem::read_symlink (path, ignored).string()
                             + ", which is not there; the link was left as it is";
            }
        }
        return file;
    }
    file.exists = true;
    if (S_ISDIR (info.st_mode))
    {
        file.problem = "it is a folder, not a file";
        return file;
    }
    if (! S_ISREG (info.st_mode))
    {
        file.problem = S_ISFIFO (info.st_mode) ? "it is a named pipe, not a file" : "it is not a regular file";
        return file;
    }
    if (static_cast<std::size_t> (info.st_size) > readLimit)
    {
        file.problem = "it is larger than 256 MiB, too large for a configuration";
        return file;
    }

    // Not blocking in open: a named pipe put at the path since the look above is not waited on.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        file.problem = "it cannot be read: " + systemText (errno);
        return file;
    }
    bool read = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
    if (! read)
        file.problem = "it is not a regular file";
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
            if (got < 0)
            {
                file.problem = "it cannot be read: " + systemText (errno);
                read = false;
                break;
            }
            if (file.text.size() + static_cast<std::size_t> (got) > readLimit)
            {
                file.problem = "it is larger than 256 MiB, too large for a configuration";
                read = false;
                break;
            }
            file.text.append (buffer, static_cast<std::size_t> (got));
        }
    }
    ::close (fd);
    if (! read)
        file.text.clear();
    return file;
}

std::string writeConfigSafely (const ConfigLock& held, const std::filesystem::path& configFile, std::string_view oldText,
                               std::string_view newText)
{
    if (! held.problem().empty())
        return held.problem();

    // A configuration that is a link is edited where it leads, so the link stays a link; a link
    // that leads nowhere is refused, not replaced by a file.
    std::filesystem::path target = configFile;
    struct stat info {};
    if (::lstat (configFile.c_str(), &info) == 0 && S_ISLNK (info.st_mode))
    {
        char* resolved = ::realpath (configFile.c_str(), nullptr);
        if (resolved == nullptr)
            return utf8 (configFile) + " is a link that leads nowhere; it was left as it is";
        target = resolved;
        std::free (resolved);
    }

    const bool existed = ::stat (target.c_str(), &info) == 0;
    if (existed && ! S_ISREG (info.st_mode))
        return utf8 (target) + " is not a regular file; it was left unchanged";
    // A rename replaces a file whatever its own permissions say, so a configuration the user made
    // read-only is left alone here. Root passes every access check, hence the look at the bits.
    if (existed && ((info.st_mode & 0222) == 0 || ::access (target.c_str(), W_OK) != 0))
        return utf8 (target) + " is read-only; it was left unchanged";

    const auto backup = withSuffix (target, ".brimvale.bak");
    const auto temporaryFor = withSuffix (target, ".brimvale.tmp");

    // The backup keeps the user's own text from before this program first changed the file, so
    // a register then an unregister does not leave it holding only what this program wrote.
    struct stat kept {};
    const bool backupKept = ::lstat (backup.c_str(), &kept) == 0 && S_ISREG (kept.st_mode);
    if (existed && ! backupKept)
    {
        // Whole or not at all: a backup cut short by a kill would be kept for good.
        const auto written = writeUniqueFile (target, ".brimvale.bak.", oldText, 0600, nullptr);
        if (written.empty() || ::rename (written.c_str(), backup.c_str()) != 0)
        {
            if (! written.empty())
                ::unlink (written.c_str());
            return utf8 (backup) + " cannot be written";
        }
    }

    const mode_t mode = existed ? (info.st_mode & 0777) : 0600;
    const auto temporary = writeUniqueFile (target, ".brimvale.tmp.", newText, mode, existed ? &info : nullptr);
    if (temporary.empty())
        return utf8 (temporaryFor) + " cannot be written";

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
