#include "cli/MasterFileNames.h"

#include "brimvale/shared/Files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tamblet::cli
{
std::string masterFileStem (const std::string& sourcePath, const std::string& targetName, bool precise)
{
    const juce::File source = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (sourcePath.c_str()));
    std::string name = targetName;
    std::replace (name.begin(), name.end(), '/', '-');
    std::string stem = source.getFileNameWithoutExtension().toStdString();
    stem.append (" (").append (name).append (precise ? ", precise)" : ")");
    return stem;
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
    if (const std::string refusal = brimvale::files::folderRefusal (mastersFolder (out)); ! refusal.empty())
        return "cannot write in the folder " + folder + ": " + refusal;
    return {};
}
} // namespace tamblet::cli
