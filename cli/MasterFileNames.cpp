/*
 * Works out the folder and stem of a master's file and readies the folder before a run.
 * masterFolderProblem makes the missing folders and hands back the outermost one; that path, given
 * to removeUnusedMasterFolder with the same out, lets a run that wrote nothing undo them. Both
 * resolve out against the working folder, which must not change in between.
 */
#include "cli/MasterFileNames.h"

#include "brimvale/shared/MasterFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tamblet::cli
{
std::string masterFileStem (const std::string& sourcePath, const std::string& targetName, bool precise)
{
    const juce::File source = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (sourcePath.c_str()));
    std::string name = targetName;
    // A slash left in the name would split it into a folder and a file.
    std::replace (name.begin(), name.end(), '/', '-');
    std::string stem = source.getFileNameWithoutExtension().toStdString();
    stem.append (" (").append (name).append (precise ? ", precise)" : ")");
    return stem;
}

juce::File mastersFolder (const std::string& out)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (out.c_str()));
}

juce::File masterFolderFor (const std::string& out, const std::string& sourcePath)
{
    return out.empty() ? juce::File (juce::String::fromUTF8 (sourcePath.c_str())).getParentDirectory() : mastersFolder (out);
}

std::string masterFolderProblem (const std::string& out, std::filesystem::path* made)
{
    if (made != nullptr)
        made->clear();
    if (out.empty())
        return {};
    const juce::File place = mastersFolder (out);
    const std::string folder = place.getFullPathName().toStdString();
    // The outermost missing folder is the one making the path creates.
    std::filesystem::path missing;
    std::error_code unseen;
    // Climbs until a folder exists: for /a/b/c with only /a present, missing is /a/b/c, then /a/b.
    // When the whole path exists it stays empty.
    for (std::filesystem::path p (folder); ! p.empty() && ! std::filesystem::exists (p, unseen); p = p.parent_path())
    {
        missing = p;
        // A root is its own parent, so a root that does not exist would otherwise loop for ever.
        if (p == p.parent_path())
            break;
    }
    std::error_code failed;
    std::filesystem::create_directories (std::filesystem::path (folder), failed);
    if (failed)
        return "cannot make the folder " + folder + ": " + failed.message();
    // Set before the write test, so that a new folder which refuses files can still be removed.
    if (made != nullptr)
        *made = missing;
    if (const std::string refusal = brimvale::files::folderRefusal (place); ! refusal.empty())
        return "cannot write in the folder " + folder + ": " + refusal;
    return {};
}
void removeUnusedMasterFolder (const std::string& out, const std::filesystem::path& made)
{
    if (out.empty() || made.empty())
        return;
    std::error_code ignored;
    for (std::filesystem::path p (mastersFolder (out).getFullPathName().toStdString());; p = p.parent_path())
    {
        // remove takes only an empty folder: one that holds anything stays, and so do those above.
        if (! std::filesystem::remove (p, ignored) || p == made || p == p.parent_path())
            return;
    }
}
} // namespace tamblet::cli
