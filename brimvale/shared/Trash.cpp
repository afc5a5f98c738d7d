#include "brimvale/shared/Trash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tamblet::brimvale::files
{
namespace
{
juce::File fromUtf8 (const char* path)
{
    return juce::File (juce::String::fromUTF8 (path));
}

/** The user's home folder: HOME when it is absolute, else the account's. */
juce::File homeFolder()
{
    if (const char* home = std::getenv ("HOME"); home != nullptr && home[0] == '/')
        return fromUtf8 (home);
    if (const passwd* account = ::getpwuid (::getuid()); account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/')
        return fromUtf8 (account->pw_dir);
    return {};
}

/** Makes the folder and those above it that are missing, private to the user as the trash rules
    ask; true when it is a folder at the end. */
bool madeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const juce::File parent = folder.getParentDirectory();
    if (parent != folder && ! madeFolder (parent))
        return false;
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

/** The path as a URL path: every byte other than a letter, a digit, "-", ".", "_", "~" and "/"
    written as "%XX", so any name survives the info file's one line. */
std::string escapedPath (const std::string& path)
{
    std::string escaped;
    for (const char c : path)
    {
        const auto byte = static_cast<unsigned char> (c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
                        || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
        if (plain)
        {
            escaped.push_back (c);
            continue;
        }
        char code[4];
        std::snprintf (code, sizeof (code), "%%%02X", byte);
        escaped.append (code);
    }
    return escaped;
}

/** The info file's text for an item that was at `path`, going now (local time, as the rules ask). */
std::string trashInfo (const std::string& path)
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    char date[32] = "";
    // localtime_r need not look at TZ again by itself.
    ::tzset();
    if (::localtime_r (&now, &local) != nullptr)
        std::strftime (date, sizeof (date), "%Y-%m-%dT%H:%M:%S", &local);
    return std::string ("[Trash Info]\nPath=").append (escapedPath (path)).append ("\nDeletionDate=").append (date).append ("\n");
}

bool writeAll (int descriptor, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t wrote = ::write (descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t> (wrote);
    }
    return true;
}

/** Moves `from` to `to` unless something is there: 0, or the errno of the failure (EEXIST when
    taken, EXDEV across file systems). */
int moveWithoutReplacing (const std::string& from, const std::string& to)
{
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without that rename: the name is ours by its info file, which every program
    // that follows the trash rules claims first, so a plain rename is safe once nothing is there.
    struct stat there {};
    if (::lstat (to.c_str(), &there) == 0)
        return EEXIST;
    return ::rename (from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
} // namespace

juce::File trashFolder()
{
    if (const char* data = std::getenv ("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return fromUtf8 (data).getChildFile ("Trash");
    const juce::File home = homeFolder();
    return home == juce::File() ? juce::File() : home.getChildFile (".local/share/Trash");
}

bool putInTrash (const juce::File& item)
{
    const std::string path = item.getFullPathName().toStdString();
    const juce::String name = item.getFileName();
    struct stat info {};
    if (path.empty() || name.isEmpty() || ::lstat (path.c_str(), &info) != 0)
        return false;
    const juce::File trash = trashFolder();
    const juce::File files = trash.getChildFile ("files"), infos = trash.getChildFile ("info");
    if (trash == juce::File() || ! madeFolder (files) || ! madeFolder (infos))
        return false;

    // "Song.brimvale" goes in as "Song 2.brimvale" when the first name is taken; a name that
    // begins with its only dot has no extension.
    const int dot = name.lastIndexOfChar ('.');
    const juce::String stem = dot > 0 ? name.substring (0, dot) : name;
    const juce::String ext = dot > 0 ? name.substring (dot) : juce::String();
    const std::string text = trashInfo (path);
    for (int number = 1; number < INT_MAX; ++number)
    {
        const juce::String trashName = number == 1 ? name : stem + " " + juce::String (number) + ext;
        // The info file is made first and exclusively: it claims the name against every other
        // program that trashes by the same rules.
        const std::string infoPath = infos.getChildFile (trashName + ".trashinfo").getFullPathName().toStdString();
        const int descriptor = ::open (infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            return false;
        const bool wrote = writeAll (descriptor, text);
        if (::close (descriptor) != 0 || ! wrote)
        {
            ::unlink (infoPath.c_str());
            return false;
        }
        const int moved = moveWithoutReplacing (path, files.getChildFile (trashName).getFullPathName().toStdString());
        if (moved == 0)
            return true;
        ::unlink (infoPath.c_str());
        // A name taken in "files" without its info file (left by a program that failed) is passed over.
        if (moved != EEXIST)
            return false;
    }
    return false;
}
} // namespace tamblet::brimvale::files
