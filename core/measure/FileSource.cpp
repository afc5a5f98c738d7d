/*
 * Delivers a file's audio in order, block by block, from a JUCE reader, and keeps the read
 * position itself. A read is cut to the frames left, then cut again if the reader shortened its
 * length meanwhile. Questions about damage and sample kind go to optional interfaces looked up
 * once, at construction.
 */
#include "core/measure/FileSource.h"

#include "core/measure/ReaderChannelRoles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <climits>

namespace tamblet
{
// The casts use the member, which is set first because it is declared first; the parameter is
// empty after the move.
FileSource::FileSource (std::unique_ptr<juce::AudioFormatReader> r)
    : reader (std::move (r)),
      damage (dynamic_cast<const DamageReporting*> (reader.get())),
      kind (dynamic_cast<const SampleKindReporting*> (reader.get()))
{
}

// Defined here because deleting the reader needs its full type, which the header only
// forward-declares.
FileSource::~FileSource() = default;

SourceFormat FileSource::format() const
{
    // A reader's channel count is unsigned; one past INT_MAX would turn negative in a report.
    const auto channels = static_cast<int> (std::min<unsigned int> (reader->numChannels, INT_MAX));
    return { reader->sampleRate, channels, reader->lengthInSamples, readerChannelRoles (*reader) };
}

int FileSource::read (float* const* channels, int maxFrames)
{
    const std::int64_t remaining = reader->lengthInSamples - position;
    // With 100 frames left and 512 wanted, n is 100; the cast fits because remaining is then at
    // most maxFrames.
    int n = maxFrames < remaining ? maxFrames : (remaining < 0 ? 0 : static_cast<int> (remaining));
    if (n <= 0)
        return 0;
    if (! reader->read (channels, static_cast<int> (reader->numChannels), position, n))
        return -1;
    // A reader whose stream ended early has cut its length to the frames it delivered.
    n = static_cast<int> (std::clamp<std::int64_t> (reader->lengthInSamples - position, 0, n));
    position += n;
    return n;
}

bool FileSource::damaged() const
{
    return damage != nullptr && damage->damaged();
}

std::int64_t FileSource::promisedFrames() const noexcept
{
    return damage != nullptr ? damage->promisedFrames() : -1;
}

unsigned int FileSource::bitsPerSample() const noexcept
{
    return reader->bitsPerSample;
}

bool FileSource::floatingPoint() const noexcept
{
    return kind != nullptr && kind->floatingSamples();
}

std::string FileSource::formatName() const
{
    return reader->getFormatName().toStdString();
}
} // namespace tamblet
