#include "core/measure/JuceSourceFactory.h"

#include "core/measure/AudioFormats.h"
#include "core/measure/FileSource.h"
#include "core/measure/OpusAudioFormat.h"
#include "core/messages/ReadableFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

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

namespace
{
OpenedSource failedOpen (int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return { nullptr, "no such file", OpenedSource::Kind::noSuchFile };
    return { nullptr, JuceSourceFactory::cannotReadText (error), OpenedSource::Kind::unreadable };
}

const char* kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a directory";
    if (S_ISFIFO (mode))
        return "a named pipe";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a file";
}
} // namespace

OpenedSource JuceSourceFactory::open (const std::string& path)
{
    // The system reads a path up to its first NUL byte: what it would open is another, shorter name.
    if (path.find ('\0') != std::string::npos)
        return { nullptr, "no such file (the path holds a NUL byte)", OpenedSource::Kind::noSuchFile };

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    const std::string full = file.getFullPathName().toStdString();
    // Only a regular file has an end: a reader opening a named pipe or a device would wait on it
    // for ever. The kind is asked before anything is opened, and asked again of what was opened,
    // without waiting, in case the name was given to a pipe in between.
    struct stat info {};
    if (::stat (full.c_str(), &info) != 0)
        return failedOpen (errno);
    if (! S_ISREG (info.st_mode))
        return { nullptr, std::string ("not a regular file (") + kindOf (info.st_mode) + ")", OpenedSource::Kind::noSuchFile };
    const int fd = ::open (full.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failedOpen (errno);
    const bool regular = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
    ::close (fd);
    if (! regular)
        return { nullptr, std::string ("not a regular file (") + kindOf (info.st_mode) + ")", OpenedSource::Kind::noSuchFile };

    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
    if (reader == nullptr)
    {
        // An Opus file whose channels libopusfile does not map is Opus all the same: saying that
        // Opus is readable would leave the user guessing.
        juce::FileInputStream in (file);
        if (const auto family = in.openedOk() ? unreadOpusMappingFamily (in) : std::nullopt)
            return { nullptr, "an Opus file of channel mapping family " + std::to_string (*family) + ", which this build does not read",
                     OpenedSource::Kind::notAudio };
        return { nullptr, "not audio this build can read (" + readableFormats() + ")", OpenedSource::Kind::notAudio };
    }
    return { std::make_unique<FileSource> (std::move (reader)), {}, OpenedSource::Kind::opened };
}

std::string JuceSourceFactory::cannotReadText (int error)
{
    std::string reason = std::generic_category().message (error);
    for (auto& c : reason)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    return "cannot read it: " + reason;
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
