#include "cli/MasterFileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

juce::File claimMasterFile (const juce::File& folder, const std::string& stem, const std::string& extension, std::string& error)
{
    for (int number = 1;; ++number)
    {
        std::string name = stem;
        if (number > 1)
            name.append (" ").append (std::to_string (number));
        name.append (extension);
        const juce::File file = folder.getChildFile (juce::String::fromUTF8 (name.c_str()));
        // Made exclusively, the name is ours even when another run looks for a free one too.
        const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor >= 0)
        {
            ::close (descriptor);
            return file;
        }
        if (errno != EEXIST)
        {
            error = std::strerror (errno);
            return file;
        }
    }
}
} // namespace tamblet::cli
