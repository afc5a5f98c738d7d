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

std::string masterFolderProblem (const std::string& out)
{
    if (out.empty())
        return {};
    const juce::File place = mastersFolder (out);
    const std::string folder = place.getFullPathName().toStdString();
    std::error_code made;
    std::filesystem::create_directories (std::filesystem::path (folder), made);
    if (made)
        return "cannot make the folder " + folder + ": " + made.message();
    if (const std::string refusal = brimvale::files::folderRefusal (place); ! refusal.empty())
        return "cannot write in the folder " + folder + ": " + refusal;
    return {};
}
} // namespace tamblet::cli
