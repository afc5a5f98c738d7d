#include "brimvale/store/ProjectFolders.h"

#include "brimvale/shared/ChangeHook.h"
#include "brimvale/store/IoJobs.h"
#include "brimvale/store/ProjectStore.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

namespace tamblet::brimvale
{
namespace
{
std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

/** The file's last-write time at the file system's own precision (JUCE's is whole seconds here). */
std::optional<std::filesystem::file_time_type> lastWriteTime (const juce::File& file)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time (pathOf (file), error);
    if (error)
        return std::nullopt;
    return time;
}

/** The master number a file's name gives after its "#": leading digits, a minus sign allowed;
    0 for none. Read wider than a master's number so a huge one cannot wrap onto another's. */
std::int32_t masterNumberOf (const juce::String& text)
{
    const juce::String trimmed = text.trimStart();
    if (trimmed.startsWithChar ('-'))
        return 0;
    const juce::String digits = trimmed.initialSectionContainingOnly ("0123456789");
    if (digits.isEmpty() || digits.length() > 10)
        return 0;
    const std::int64_t value = digits.getLargeIntValue();
    return value <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t> (value) : 0;
}
} // namespace

const juce::File& projectsRoot()
{
    static const juce::File root =
        juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Pellory").getChildFile ("Brimvale");
    return root;
}

juce::String pathHashDigits (const juce::String& fullPath)
{
    const auto hash = static_cast<std::uint64_t> (fullPath.hashCode64());
    // Padded to all 16 digits first, so the six kept are always the top 24 bits.
    char digits[17];
    std::snprintf (digits, sizeof digits, "%016" PRIx64, hash);
    return juce::String (digits, 6);
}

juce::String projectFolderName (const juce::String& fileName, const juce::String& fullPath)
{
    // The stem ends at the last dot, unless that dot begins the name (".wav" is all stem).
    const int lastDot = fileName.lastIndexOfChar ('.');
    const juce::String stem = lastDot > 0 ? fileName.substring (0, lastDot) : fileName;
    return juce::File::createLegalFileName (stem) + " " + pathHashDigits (fullPath);
}

juce::File projectFolderForSource (const juce::File& source)
{
    const juce::File parent = source.getParentDirectory();
    if (isProjectFolder (parent))
        return parent;
    return projectsRoot().getChildFile (projectFolderName (source.getFileName(), source.getFullPathName()));
}

juce::File projectFolderFor (const juce::File& source)
{
    const juce::File folder = projectFolderForSource (source);
    // A failure shows when the database is opened in the folder.
    (void) folder.createDirectory();
    return folder;
}

bool isProjectFolder (const juce::File& folder)
{
    return folder.isAChildOf (projectsRoot()) && folder.getChildFile ("project.db").existsAsFile();
}

bool copyIntoProject (const juce::File& folder, const juce::File& source)
{
    const juce::File target = folder.getChildFile (source.getFileName());
    if (target == source)
        return true;

    // Read before copying, the exact time first: a source that changes meanwhile leaves a copy
    // with an older time, which the next call sees as stale.
    const auto sourceTime = lastWriteTime (source);
    const FileStamp sourceStamp = fileStamp (source);
    if (! sourceTime || sourceStamp.size < 0)
        return false;
    // A re-exported mix often keeps its size: its time tells the copy is old.
    if (fileStamp (target) == sourceStamp)
        return true;

    const juce::File part = folder.getChildFile ("." + source.getFileName() + ".part");
    std::error_code error;
    if (source.copyFileTo (part))
    {
        std::filesystem::last_write_time (pathOf (part), *sourceTime, error);
        if (! error && files::move (part, target))
            return true;
    }
    (void) part.deleteFile();
    return false;
}

juce::File masterFileName (const juce::File& folder, std::int32_t number, const juce::String& name)
{
    return folder.getChildFile ("#" + juce::String (number) + " " + juce::File::createLegalFileName (name) + ".wav");
}

juce::File masterPartFile (const juce::File& masterFile)
{
    return masterFile.getSiblingFile (masterFile.getFileName() + ".part");
}

int removeLeftoverParts (const juce::File& folder)
{
    constexpr const char* pattern = "#* *.wav.part";
    int removed = 0;
    const auto found = folder.findChildFiles (juce::File::findFiles, false, pattern, juce::File::FollowSymlinks::no);
    for (const juce::File& part : found)
    {
        const juce::String name = part.getFileName();
        if (! name.matchesWildcard (pattern, ! juce::File::areFileNamesCaseSensitive()))
            continue;
        // Only a name a master's own could have had: the user's other files are never touched.
        if (masterNumberOf (name.fromFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf (" ", false, false)) <= 0)
            continue;
        if (removeUnclaimedPart (part))
            ++removed;
    }
    return removed;
}

std::vector<MasterFileEntry> listMasterFiles (const juce::File& folder)
{
    constexpr const char* pattern = "#* *.wav";
    std::vector<MasterFileEntry> entries;
    for (const juce::File& file : folder.findChildFiles (juce::File::findFiles, false, pattern, juce::File::FollowSymlinks::yes))
    {
        // JUCE matches without regard to case on every platform; names here follow the platform's
        // rule, as masterFileName writes them.
        if (! file.getFileName().matchesWildcard (pattern, ! juce::File::areFileNamesCaseSensitive()))
            continue;
        const juce::String stem = file.getFileNameWithoutExtension();
        const std::int32_t number = masterNumberOf (stem.fromFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf (" ", false, false));
        if (number <= 0)
            continue;
        entries.push_back ({ number, stem.fromFirstOccurrenceOf (" ", false, false), file });
    }
    std::stable_sort (entries.begin(), entries.end(), [] (const MasterFileEntry& a, const MasterFileEntry& b) { return a.number < b.number; });
    return entries;
}

bool belongsToProject (const juce::File& folder, const juce::File& file)
{
    if (folder == juce::File() || ! isProjectFolder (folder))
        return false;
    if (file != folder && ! file.isAChildOf (folder))
        return true;
    if (file.getParentDirectory() != folder)
        return false;
    // The project's own copy of the original is named as the folder is, before its hash digits.
    const juce::String folderName = folder.getFileName();
    const int lastBlank = folderName.lastIndexOfChar (' ');
    const juce::String folderStem = lastBlank >= 0 ? folderName.substring (0, lastBlank) : folderName;
    return juce::File::createLegalFileName (file.getFileNameWithoutExtension()) == folderStem;
}
} // namespace tamblet::brimvale
