#include "cli/MasterFileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tamblet::cli
{
namespace
{
constexpr const char* unfinishedSuffix = ".part";

/** Makes a new file from a mkstemps template (six X, then `suffixLength` bytes) and closes it:
    0 with its path in `made`, or the errno of the failure. */
int madeFromTemplate (const std::string& pattern, int suffixLength, std::string& made)
{
    std::vector<char> name (pattern.begin(), pattern.end());
    name.push_back ('\0');
    const int descriptor = ::mkstemps (name.data(), suffixLength);
    if (descriptor < 0)
        return errno;
    // As an ordinary new file would be, not private to its maker (mkstemps makes it 0600).
    ::fchmod (descriptor, 0644);
    ::close (descriptor);
    made = name.data();
    return 0;
}

/** Moves `from` to `to` unless `to` exists; 0, or the errno of the failure (EEXIST when taken). */
int moveWithoutReplacing (const char* from, const char* to)
{
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without that rename: a second link is made only where no file is.
    if (::link (from, to) == 0)
    {
        ::unlink (from);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor links: the name is claimed by an empty file made exclusively, and the master moves over it.
    const int descriptor = ::open (to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return errno;
    ::close (descriptor);
    if (::rename (from, to) == 0)
        return 0;
    const int failure = errno;
    ::unlink (to);
    return failure;
}
} // namespace

std::string masterFileStem (const std::string& sourcePath, const std::string& targetName, bool precise)
{
    const juce::File source = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (sourcePath.c_str()));
    std::string name = targetName;
    std::replace (name.begin(), name.end(), '/', '-');
    std::string stem = source.getFileNameWithoutExtension().toStdString();
    stem.append (" (").append (name).append (precise ? ", precise)" : ")");
    return stem;
}

juce::File unfinishedMasterFile (const juce::File& folder, const std::string& stem, const std::string& extension,
                                 std::string& error)
{
    const std::string pattern = folder.getFullPathName().toStdString() + "/." + stem + extension + ".XXXXXX" + unfinishedSuffix;
    std::string made;
    if (const int failure = madeFromTemplate (pattern, static_cast<int> (std::strlen (unfinishedSuffix)), made); failure != 0)
    {
        error = std::strerror (failure);
        return folder.getChildFile (juce::String::fromUTF8 (("." + stem + extension + unfinishedSuffix).c_str()));
    }
    return juce::File (juce::String::fromUTF8 (made.c_str()));
}

juce::File publishMasterFile (const juce::File& written, const juce::File& folder, const std::string& stem,
                              const std::string& extension, std::string& error)
{
    for (int number = 1;; ++number)
    {
        std::string name = stem;
        if (number > 1)
            name.append (" ").append (std::to_string (number));
        name.append (extension);
        const juce::File file = folder.getChildFile (juce::String::fromUTF8 (name.c_str()));
        const int failure = moveWithoutReplacing (written.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8());
        if (failure == 0)
            return file;
        if (failure != EEXIST)
        {
            error = std::strerror (failure);
            return written;
        }
    }
}

juce::File mastersFolder (const std::string& out)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (out.c_str()));
}

std::string masterFolderProblem (const std::string& out)
{
    if (out.empty())
        return {};
    const std::string folder = mastersFolder (out).getFullPathName().toStdString();
    std::error_code made;
    std::filesystem::create_directories (std::filesystem::path (folder), made);
    if (made)
        return "cannot make the folder " + folder + ": " + made.message();
    std::string probe;
    if (const int failure = madeFromTemplate (folder + "/.brimvale-probe.XXXXXX", 0, probe); failure != 0)
        return "cannot write in the folder " + folder + ": " + std::strerror (failure);
    ::unlink (probe.c_str());
    return {};
}
} // namespace tamblet::cli
