/*
 * Opens a file through one shared factory and decodes it block by block into one float vector per
 * channel. Memory for the declared length is reserved before the first read, and the format
 * details are filled in once the loop ends. Failures are told by the returned status, with no
 * partial audio.
 */
#include "brimvale/shared/WholeSource.h"

#include "core/measure/FileSource.h"
#include "core/measure/JuceSourceFactory.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>

namespace tamblet::brimvale
{
namespace
{
WholeSource undecodable()
{
    WholeSource failed;
    failed.status = WholeSource::cannotDecode;
    return failed;
}
} // namespace

SourceFactory& wholeSourceFactory()
{
    static JuceSourceFactory factory;
    return factory;
}

// Searches within the lowered name, so a longer name such as "AIFF file" matches too. The unsigned
// char parameter keeps tolower defined for bytes above 127.
bool keepsPcmDepth (std::string_view formatName)
{
    std::string name (formatName);
    std::transform (name.begin(), name.end(), name.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return name.find ("wav") != std::string::npos || name.find ("aiff") != std::string::npos
        || name.find ("flac") != std::string::npos;
}

WholeSource readWholeSource (const std::string& path)
{
    OpenedSource opened = wholeSourceFactory().open (path);
    // The cast gives null for an empty source as well as for another source type; both return the
    // default status, cannotOpen.
    const auto* file = dynamic_cast<const FileSource*> (opened.source.get());
    if (file == nullptr)
        return {};

    const SourceFormat format = opened.source->format();
    // A header may declare any length: one past a signed 32-bit count is refused before anything
    // is sized by it.
    if (format.channels < 1 || format.frames > maxWholeFrames)
        return undecodable();
    // A negative length counts as zero: the loop is skipped and the result is read, with empty
    // channels.
    const auto frames = std::max<long long> (format.frames, 0);

    WholeSource whole;
    try
    {
        whole.channels.resize (static_cast<std::size_t> (format.channels));
        for (auto& channel : whole.channels)
            channel.reserve (static_cast<std::size_t> (frames));
    }
    catch (const std::bad_alloc&)
    {
        return undecodable();
    }
    catch (const std::length_error&)
    {
        return undecodable();
    }

    // Each block is read straight into the reserved channels, so the file is held once.
    constexpr long long block = 65536;
    std::vector<float*> pointers (whole.channels.size());
    long long filled = 0;
    while (filled < frames)
    {
        // 150000 frames are asked for as 65536, 65536 and 18928.
        const auto wanted = static_cast<int> (std::min (block, frames - filled));
        for (std::size_t c = 0; c < whole.channels.size(); ++c)
        {
            // Stays within the reserved capacity, so growing neither moves nor copies the samples
            // already read.
            whole.channels[c].resize (static_cast<std::size_t> (filled + wanted));
            pointers[c] = whole.channels[c].data() + filled;
        }
        const int got = opened.source->read (pointers.data(), wanted);
        if (got < 0)
            return undecodable();
        filled += got;
        // Cuts off the zeros that resize added beyond what a short read delivered.
        for (auto& channel : whole.channels)
            channel.resize (static_cast<std::size_t> (filled));
        // A read of nothing ends the stream early; without this the loop would never finish.
        if (got == 0)
            break;
    }

    whole.status = WholeSource::read;
    whole.sampleRate = format.sampleRate;
    whole.bits = file->bitsPerSample();
    whole.pcmDepth = keepsPcmDepth (file->formatName());
    // Asked after the loop, so that it can take in trouble met during the reads.
    whole.damaged = opened.source->damaged();
    whole.promisedFrames = file->promisedFrames();
    return whole;
}
} // namespace tamblet::brimvale
