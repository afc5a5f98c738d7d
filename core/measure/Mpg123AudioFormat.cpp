#include "core/measure/Mpg123AudioFormat.h"

#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace tamblet
{
namespace
{
const char* const mp3FormatName = "MP3 file";

// Decoded MPEG audio of a real recording stays within a few dB of full scale, while damaged side
// information decodes to samples as large as 10^9: a sample beyond +12 dBFS is damage, never audio.
constexpr float largestDecodedSample = 4.0f;

/** The part of a JUCE stream that libmpg123 sees: its positions count from `base`. */
struct StreamView
{
    juce::InputStream* stream = nullptr;
    juce::int64 base = 0;
    juce::int64 furthest = 0; ///< the furthest position read, from `base`
};

mpg123_ssize_t readCallback (void* handle, void* buffer, size_t bytes)
{
    auto* view = static_cast<StreamView*> (handle);
    const int got = view->stream->read (buffer, static_cast<int> (std::min<size_t> (bytes, INT_MAX)));
    if (got < 0)
        return -1;
    view->furthest = std::max (view->furthest, view->stream->getPosition() - view->base);
    return got;
}

off_t seekCallback (void* handle, off_t offset, int whence)
{
    auto* view = static_cast<StreamView*> (handle);
    juce::int64 target = offset;
    if (whence == SEEK_SET)
        target += view->base;
    else if (whence == SEEK_CUR)
        target += view->stream->getPosition();
    else if (whence == SEEK_END)
    {
        // libmpg123 takes a stream whose end it cannot find as unseekable, and then cannot scan it.
        const auto total = view->stream->getTotalLength();
        if (total < 0)
            return -1;
        target += total;
    }
    else
        return -1;
    if (target < view->base || ! view->stream->setPosition (target))
        return -1;
    return static_cast<off_t> (target - view->base);
}

struct HandleDeleter
{
    void operator() (mpg123_handle* handle) const noexcept { mpg123_delete (handle); }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

/** A handle with `flags` opened over `view`, or null when libmpg123 refuses any step. With
    `floatsOnly` it decodes to 32-bit floats at the stream's own rate and channel count alone. */
Handle openOver (StreamView& view, long flags, bool floatsOnly)
{
    // Needed by libmpg123 before 1.27 only; it is harmless on later versions and thread-safe here.
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK)
        return {};
    Handle handle (mpg123_new (nullptr, nullptr));
    if (handle == nullptr || mpg123_param (handle.get(), MPG123_FLAGS, flags, 0.0) != MPG123_OK)
        return {};
    if (floatsOnly)
    {
        // Every MPEG rate in either channel count, so libmpg123 never resamples nor mixes down
        // and a change of rate or channels mid-stream shows as a new format.
        if (mpg123_format_none (handle.get()) != MPG123_OK)
            return {};
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates (&rates, &count);
        for (size_t i = 0; i < count; ++i)
            if (mpg123_format (handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) != MPG123_OK)
                return {};
    }
    if (mpg123_replace_reader_handle (handle.get(), readCallback, seekCallback, nullptr) != MPG123_OK
        || mpg123_open_handle (handle.get(), &view) != MPG123_OK)
        return {};
    return handle;
}

/** Whether MPEG frames of this rate and channel count lie in the stream from `from` on. */
bool framesFollow (juce::InputStream& stream, juce::int64 from, long rate, int channels)
{
    StreamView rest { &stream, from, 0 };
    if (! stream.setPosition (from))
        return false;
    // Unlike the reader, the search skips whatever lies before the next frame.
    const Handle probe = openOver (rest, MPG123_QUIET | MPG123_SKIP_ID3V2, false);
    long foundRate = 0;
    int foundChannels = 0;
    int encoding = 0;
    return probe != nullptr && mpg123_getformat (probe.get(), &foundRate, &foundChannels, &encoding) == MPG123_OK
        && foundRate == rate && foundChannels == channels;
}

class Mpg123Reader final : public juce::AudioFormatReader
{
public:
    explicit Mpg123Reader (juce::InputStream* in) : juce::AudioFormatReader (in, mp3FormatName)
    {
        if (! open())
            handle.reset();
    }

    bool isOpen() const noexcept { return handle != nullptr; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;
        if (startSampleInFile != position)
        {
            if (mpg123_seek (handle.get(), static_cast<off_t> (startSampleInFile), SEEK_SET) != startSampleInFile)
                return false;
            position = startSampleInFile;
        }

        const size_t frameBytes = sizeof (float) * numChannels;
        int offset = startOffsetInDestBuffer;
        while (numSamples > 0)
        {
            const int want = std::min (numSamples, bufferFrames);
            size_t bytes = 0;
            const int result = mpg123_read (handle.get(), interleaved.data(), static_cast<size_t> (want) * frameBytes, &bytes);
            const int frames = static_cast<int> (bytes / frameBytes);
            if (bytes % frameBytes != 0 || ! deliver (destChannels, numDestChannels, offset, frames))
                return false;
            offset += frames;
            numSamples -= frames;
            position += frames;

            if (result == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                if (mpg123_getformat (handle.get(), &rate, &channels, &encoding) != MPG123_OK
                    || static_cast<double> (rate) != sampleRate || channels != static_cast<int> (numChannels)
                    || encoding != MPG123_ENC_FLOAT_32)
                    return false;
            }
            // An end before the counted length leaves the rest unread: silence in its place
            // would be made up.
            else if (result == MPG123_DONE)
            {
                if (numSamples > 0)
                    return false;
            }
            // An error, or a call that decoded nothing and would never end the loop.
            else if (result != MPG123_OK || frames == 0)
                return false;
        }
        // The audio stops at a damaged frame with more of the programme after it.
        return ! (damagedAtEnd && position >= lengthInSamples);
    }

private:
    // Four layer III frames of 1152 samples per call.
    static constexpr int bufferFrames = 4608;

    StreamView view;
    Handle handle;
    juce::int64 position = 0;
    bool damagedAtEnd = false;
    std::vector<float> interleaved;

    /** Opens the stream, checks its first frame and counts its length; false when it is not MPEG audio. */
    bool open()
    {
        view.stream = input;
        // Strict parsing: a lost frame sync ends the stream instead of skipping ahead through
        // whatever follows, so bytes that are not MPEG audio never decode as audio.
        handle = openOver (view, MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_RESYNC | MPG123_SKIP_ID3V2, true);
        if (handle == nullptr)
            return false;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat (handle.get(), &rate, &channels, &encoding) != MPG123_OK
            || encoding != MPG123_ENC_FLOAT_32 || rate <= 0 || channels < 1 || channels > 2)
            return false;

        // The scan walks every frame header without decoding; the length it finds is exact,
        // with the encoder's delay and padding taken off, where a LAME/Xing header only claims one.
        view.furthest = 0;
        if (mpg123_scan (handle.get()) != MPG123_OK)
            return false;
        const int scanEnd = mpg123_errcode (handle.get());
        const off_t length = mpg123_length (handle.get());
        const off_t start = mpg123_tell (handle.get());
        if (length < 0 || start < 0)
            return false;

        // A lost sync with frames of the stream after it is damage inside the programme; a lost
        // sync on anything else is a tag or junk after its last frame.
        if (scanEnd == MPG123_OUT_OF_SYNC || scanEnd == MPG123_RESYNC_FAIL)
        {
            const auto resume = input->getPosition();
            damagedAtEnd = framesFollow (*input, view.furthest, rate, channels);
            if (! input->setPosition (resume))
                return false;
        }

        sampleRate = static_cast<double> (rate);
        numChannels = static_cast<unsigned int> (channels);
        lengthInSamples = length;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        position = start;
        interleaved.resize (static_cast<size_t> (bufferFrames) * numChannels);
        return true;
    }

    /** Copies `frames` decoded frames out to the channels; false when any sample is out of range. */
    bool deliver (int* const* destChannels, int numDestChannels, int offset, int frames) const noexcept
    {
        const auto count = static_cast<size_t> (frames) * numChannels;
        for (size_t i = 0; i < count; ++i)
            if (! (std::abs (interleaved[i]) <= largestDecodedSample)) // also false for NaN
                return false;
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;
            float* dest = reinterpret_cast<float*> (destChannels[c]) + offset;
            for (int i = 0; i < frames; ++i)
                dest[i] = interleaved[static_cast<size_t> (i) * numChannels + static_cast<size_t> (c)];
        }
        return true;
    }
};
} // namespace

Mpg123AudioFormat::Mpg123AudioFormat() : ReadingFormat (mp3FormatName, ".mp3", { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 }, { 32 }, true) {}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;
    return openedOrNull (std::make_unique<Mpg123Reader> (sourceStream), deleteStreamIfOpeningFails);
}
} // namespace tamblet
