#include "dorvel/app/SettingsFile.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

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

/** The values of the whole VALUE elements in the bytes of a settings file that cannot be read as
    one document, each element read on its own as JUCE reads it from a whole file: the text of a
    "val" attribute, or an element held inside as one line of XML. A slice that is not UTF-8 or
    not one whole element, closed where it ends, is passed over. */
std::vector<std::pair<juce::String, juce::String>> wholeValuesIn (std::string_view bytes)
{
    constexpr std::string_view opening ("<VALUE");
    constexpr std::string_view documentEnd ("</PROPERTIES>");
    std::vector<std::pair<juce::String, juce::String>> values;
    for (auto at = bytes.find (opening); at != std::string_view::npos;)
    {
        const auto next = bytes.find (opening, at + opening.size());
        auto slice = bytes.substr (at, next == std::string_view::npos ? std::string_view::npos : next - at);
        // The last element of a whole file is followed by the document's end tag.
        slice = slice.substr (0, slice.find (documentEnd));
        at = next;
        // JUCE's parser takes an element cut short as if it were closed there.
        slice = slice.substr (0, slice.find_last_not_of (" \t\r\n") + 1);
        const bool whole = slice.ends_with ("</VALUE>") || (slice.ends_with ("/>") && slice.find ('<', 1) == std::string_view::npos);
        if (! whole || slice.find ('\0') != std::string_view::npos
            || ! juce::CharPointer_UTF8::isValidString (slice.data(), static_cast<int> (slice.size())))
            continue;
        const auto element = juce::parseXML (juce::String::fromUTF8 (slice.data(), static_cast<int> (slice.size())));
        if (element == nullptr || ! element->hasTagName ("VALUE"))
            continue;
        const auto name = element->getStringAttribute ("name");
        if (name.isNotEmpty())
            values.emplace_back (name, element->getFirstChildElement() != nullptr
                                           ? element->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                           : element->getStringAttribute ("val"));
    }
    return values;
}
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
    auto options = settingsFileOptions (productName, makerName);
    const auto place = settingsFileLocation (options);
    auto settings = std::make_unique<juce::PropertiesFile> (place, options);
    if (settings->isValidFile())
        return settings;

    // JUCE would write its defaults over the file at the first change, and the user's choices
    // in it (no update look-ups, no usage data) would be gone without a trace.
    juce::MemoryBlock bytes;
    place.loadFileAsData (bytes);
    if (! place.copyFileTo (place.getSiblingFile (place.getFileName() + ".bad")))
    {
        options.doNotSave = true;
        settings = std::make_unique<juce::PropertiesFile> (place, options);
    }
    for (const auto& [key, value] : wholeValuesIn (std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize())))
        settings->setValue (key, value);
    settings->saveIfNeeded();
    return settings;
}

bool knowsChoice (const juce::PropertiesFile& settings, const char* key)
{
    return settings.isValidFile() || settings.containsKey (key);
}
} // namespace tamblet::dorvel
