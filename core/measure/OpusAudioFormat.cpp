#include "core/measure/OpusAudioFormat.h"

#include "core/measure/DamageReporting.h"

#include <opusfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tamblet
{
namespace
{
const char* const opusFormatName = "Opus file";

int readCallback (void* stream, unsigned char* data, int bytes)
{
    return static_cast<juce::InputStream*> (stream)->read (data, bytes);
}

int seekCallback (void* stream, opus_int64 offset, int whence)
{
    auto* in = static_cast<juce::InputStream*> (stream);
    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += in->getPosition();
    else if (whence == SEEK_END)
    {
        const auto total = in->getTotalLength();
        if (total < 0)
            return -1;
        target += total;
    }
    return target >= 0 && in->setPosition (target) ? 0 : -1;
}

opus_int64 tellCallback (void* stream)
{
    return static_cast<juce::InputStream*> (stream)->getPosition();
}

class OpusReader final : public juce::AudioFormatReader, public DamageReporting
{
public:
    explicit OpusReader (juce::InputStream* in) : juce::AudioFormatReader (in, opusFormatName)
    {
        const OpusFileCallbacks callbacks { readCallback, seekCallback, tellCallback, nullptr };
        int error = 0;
        file = op_open_callbacks (in, &callbacks, nullptr, 0, &error);
        if (file == nullptr)
            return;
        sampleRate = 48000.0; // Opus always decodes at 48 kHz
        numChannels = static_cast<unsigned int> (std::max (0, op_channel_count (file, -1)));
        lengthInSamples = std::max<juce::int64> (0, op_pcm_total (file, -1));
        promised = lengthInSamples > 0 ? lengthInSamples : -1;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        interleaved.resize (static_cast<size_t> (bufferFrames) * std::max (1u, numChannels));
    }

    ~OpusReader() override
    {
        if (file != nullptr)
            op_free (file);
    }

    bool isOpen() const noexcept { return file != nullptr && numChannels > 0; }

    bool damaged() const noexcept override { return broken; }

    std::int64_t promisedFrames() const noexcept override { return promised; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;
        if (startSampleInFile != position)
        {
            if (op_pcm_seek (file, startSampleInFile) != 0)
                return false;
            position = startSampleInFile;
        }

        int offset = startOffsetInDestBuffer;
        while (numSamples > 0)
        {
            const int want = std::min (numSamples, bufferFrames);
            int link = -1;
            const int got = op_read_float (file, interleaved.data(), want * static_cast<int> (numChannels), &link);
            if (got == OP_HOLE)
                continue; // a gap in the stream: libopusfile resynchronises on the next call
            if (got < 0)
                return false;
            if (got == 0)
            {
                // The stream ended before its declared length: the rest is not audio, so the
                // length is cut to what was delivered and the file counts as damaged.
                broken = true;
                lengthInSamples = position;
                for (int c = 0; c < numDestChannels; ++c)
                    if (destChannels[c] != nullptr)
                        std::fill_n (reinterpret_cast<float*> (destChannels[c]) + offset, numSamples, 0.0f);
                return true;
            }
            // Chained streams may change their channel count from link to link.
            const int linkChannels = std::max (1, op_channel_count (file, link));
            const int frames = std::min (got, numSamples);
            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destChannels[c] == nullptr)
                    continue;
                float* dest = reinterpret_cast<float*> (destChannels[c]) + offset;
                if (c < linkChannels)
                    for (int i = 0; i < frames; ++i)
                        dest[i] = interleaved[static_cast<size_t> (i * linkChannels + c)];
                else
                    std::fill_n (dest, frames, 0.0f);
            }
            offset += frames;
            numSamples -= frames;
            position += got;
        }
        return true;
    }

private:
    // 120 ms at 48 kHz, the longest Opus packet, so every call can take a whole packet.
    static constexpr int bufferFrames = 5760;
    OggOpusFile* file = nullptr;
    juce::int64 position = 0;
    bool broken = false;
    juce::int64 promised = -1; // the stream's length as its pages give it; -1 when none
    std::vector<float> interleaved;
};
} // namespace

std::optional<int> unreadOpusMappingFamily (juce::InputStream& in)
{
    // The first Ogg page: "OggS", 22 bytes of header, its segment count at 26 and that many
    // lacing values; then the identification packet, "OpusHead" with the family at byte 18.
    unsigned char page[27 + 255 + 19] {};
    const int got = in.read (page, static_cast<int> (sizeof (page)));
    if (got < 27 || std::memcmp (page, "OggS", 4) != 0)
        return std::nullopt;
    const int packet = 27 + page[26];
    if (got < packet + 19 || std::memcmp (page + packet, "OpusHead", 8) != 0)
        return std::nullopt;
    const int family = page[packet + 18];
    if (family == 0 || family == 1)
        return std::nullopt;
    return family;
}

OpusAudioFormat::OpusAudioFormat() : ReadingFormat (opusFormatName, ".opus", { 48000 }, { 32 }, true) {}

juce::AudioFormatReader* OpusAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return openedOrNull (std::make_unique<OpusReader> (sourceStream), deleteStreamIfOpeningFails);
}
} // namespace tamblet
