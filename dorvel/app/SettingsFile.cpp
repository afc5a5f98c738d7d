#include "dorvel/app/SettingsFile.h"

#include <cstdlib>

namespace tamblet::dorvel
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
/** The user's configuration folder as the XDG base directories define it. JUCE's own choice on
    Linux is a folder of the maker's name straight in the home folder. */
juce::File userConfigFolder()
{
    const char* configHome = std::getenv ("XDG_CONFIG_HOME");
    if (configHome != nullptr)
    {
        const juce::String path = juce::String::fromUTF8 (configHome);
        // The XDG rules ignore a value that is not absolute. JUCE would take "~/x" as absolute
        // (it expands the tilde) where no shell has, so only a leading slash counts.
        if (path.startsWithChar ('/'))
            return juce::File (path);
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}
#endif
} // namespace

juce::PropertiesFile::Options settingsFileOptions (const juce::String& productName, const juce::String& makerName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.folderName = makerName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

juce::File settingsFileLocation (const juce::PropertiesFile::Options& options)
{
#if JUCE_LINUX || JUCE_BSD
    return userConfigFolder()
        .getChildFile (options.folderName.isNotEmpty() ? options.folderName : options.applicationName)
        .getChildFile (options.filenameSuffix.startsWithChar ('.') ? options.applicationName + options.filenameSuffix
                                                                   : options.applicationName + "." + options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& productName, const juce::String& makerName)
{
    const auto options = settingsFileOptions (productName, makerName);
    return std::make_unique<juce::PropertiesFile> (settingsFileLocation (options), options);
}
} // namespace tamblet::dorvel
