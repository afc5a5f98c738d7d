#include "core/measure/FileSource.h"

#include "core/measure/ReaderChannelRoles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tamblet
{
FileSource::FileSource (std::unique_ptr<juce::AudioFormatReader> r) : reader (std::move (r)) {}

FileSource::~FileSource() = default;

SourceFormat FileSource::format() const
{
    return { reader->sampleRate, static_cast<int> (reader->numChannels), reader->lengthInSamples, readerChannelRoles (*reader) };
}

int FileSource::read (float* const* channels, int maxFrames)
{
    const std::int64_t remaining = reader->lengthInSamples - position;
    const int n = maxFrames < remaining ? maxFrames : (remaining < 0 ? 0 : static_cast<int> (remaining));
    if (n <= 0)
        return 0;
    if (! reader->read (channels, static_cast<int> (reader->numChannels), position, n))
        return -1;
    position += n;
    return n;
}
} // namespace tamblet
