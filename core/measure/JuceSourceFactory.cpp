#include "core/measure/JuceSourceFactory.h"

#include "core/measure/AudioFormats.h"
#include "core/measure/FileSource.h"
#include "core/messages/ReadableFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace tamblet
{
using vantrel::session::findPlatform;
using vantrel::session::formatsByPlatformText;
using vantrel::session::platformRows;

JuceSourceFactory::JuceSourceFactory() : formats (std::make_unique<juce::AudioFormatManager>())
{
    registerAudioFormats (*formats);
}

JuceSourceFactory::~JuceSourceFactory() = default;

OpenedSource JuceSourceFactory::open (const std::string& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    if (! file.existsAsFile())
        return { nullptr, "no such file", OpenedSource::noSuchFile };

    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
    if (reader == nullptr)
        return { nullptr, "not audio this build can read (" + readableFormats() + ")", OpenedSource::notAudio };

    return { std::make_unique<FileSource> (std::move (reader)), {}, OpenedSource::opened };
}

std::string JuceSourceFactory::readableFormatsFor (const std::vector<std::string>& registered)
{
    std::string text;
    auto append = [&text] (std::string_view word) {
        if (! text.empty())
            text += ", ";
        text += word;
    };
    for (const auto& row : platformRows())
        if (std::find (registered.begin(), registered.end(), row.formatName) != registered.end())
            for (auto word : row.words)
                if (! word.empty())
                    append (word);
    for (const auto& name : registered)
        if (findPlatform (name) == nullptr)
            append (name);
    return text;
}

std::string JuceSourceFactory::readableFormats()
{
    std::vector<std::string> names;
    for (int i = 0; i < formats->getNumKnownFormats(); ++i)
        names.push_back (formats->getKnownFormat (i)->getFormatName().toStdString());
    return readableFormatsFor (names);
}

std::string JuceSourceFactory::formatNotes()
{
    return formatsByPlatformText();
}
} // namespace tamblet
