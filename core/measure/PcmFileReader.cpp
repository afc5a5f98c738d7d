#include "core/measure/PcmFileReader.h"

#include <algorithm>
#include <cstring>

namespace tamblet
{
namespace
{
// A read of about 64 KiB, and never less than one frame.
constexpr std::int64_t readBytes = 1 << 16;
} // namespace

PcmFileReader::PcmFileReader (juce::InputStream* in, const juce::String& formatName, const PcmLayout& l, bool isWave)
    : juce::AudioFormatReader (in, formatName),
      layout (l),
      wave (isWave),
      keptBits (l.validBits >= 64 ? ~std::uint64_t { 0 } : ~(~std::uint64_t { 0 } >> l.validBits)),
      buffer (static_cast<std::size_t> (std::max (l.frameBytes(), readBytes - readBytes % std::max<std::int64_t> (1, l.frameBytes()))))
{
    sampleRate = layout.sampleRate;
    numChannels = static_cast<unsigned int> (layout.channels);
    bitsPerSample = static_cast<unsigned int> (layout.validBits);
    lengthInSamples = layout.frames;
    // Every word is turned into a float here, so the caller's buffers hold floats.
    usesFloatingPointData = true;
}

bool PcmFileReader::readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int numSamples)
{
    clearSamplesBeyondAvailableLength (dest, numDest, offset, start, numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    const std::int64_t frameBytes = layout.frameBytes();
    const int framesPerRead = static_cast<int> (static_cast<std::int64_t> (buffer.size()) / frameBytes);
    bool positioned = input->setPosition (layout.dataStart + start * frameBytes);
    while (numSamples > 0)
    {
        const int want = std::min (numSamples, framesPerRead);
        const int got = positioned ? input->read (buffer.data(), static_cast<int> (want * frameBytes)) : 0;
        const int frames = got > 0 ? static_cast<int> (got / frameBytes) : 0;
        decode (dest, numDest, offset, frames);
        offset += frames;
        numSamples -= frames;
        start += frames;
        if (frames < want)
        {
            // The file ended before the frames it had when it was opened: deliver no more.
            cutShort = true;
            lengthInSamples = start;
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                    std::fill_n (reinterpret_cast<float*> (dest[c]) + offset, numSamples, 0.0f);
            return true;
        }
        positioned = true;
    }
    return true;
}

namespace
{
// The usual words, decoded without the general loop's per-byte steps; each gives the general
// loop's exact value (a 16- or 24-bit code times 2^-15 or 2^-23 is exact in a float).
void decodeLittle16 (const unsigned char* word, std::size_t frameBytes, float* out, int frames) noexcept
{
    for (int i = 0; i < frames; ++i, word += frameBytes)
    {
        const auto code = static_cast<std::int16_t> (static_cast<std::uint16_t> (word[0] | (word[1] << 8)));
        out[i] = static_cast<float> (code) * 0x1p-15f;
    }
}

void decodeLittle24 (const unsigned char* word, std::size_t frameBytes, float* out, int frames) noexcept
{
    for (int i = 0; i < frames; ++i, word += frameBytes)
    {
        const auto top = static_cast<std::uint32_t> (word[0] << 8 | word[1] << 16 | static_cast<std::uint32_t> (word[2]) << 24);
        out[i] = static_cast<float> (static_cast<std::int32_t> (top) >> 8) * 0x1p-23f;
    }
}

void decodeLittleFloat (const unsigned char* word, std::size_t frameBytes, float* out, int frames) noexcept
{
    for (int i = 0; i < frames; ++i, word += frameBytes)
    {
        const std::uint32_t bits = word[0] | word[1] << 8 | word[2] << 16 | static_cast<std::uint32_t> (word[3]) << 24;
        std::memcpy (out + i, &bits, 4);
    }
}
} // namespace

void PcmFileReader::decode (int* const* dest, int numDest, int offset, int frames) const noexcept
{
    const int bytes = layout.wordBytes;
    const auto frameBytes = static_cast<std::size_t> (layout.frameBytes());
    const bool little = ! layout.bigEndian && ! layout.offsetBinary;
    const bool wholeWords = layout.validBits == 8 * bytes;
    for (int c = 0; c < std::min (numDest, layout.channels); ++c)
    {
        if (dest[c] == nullptr)
            continue;
        float* out = reinterpret_cast<float*> (dest[c]) + offset;
        const unsigned char* word = buffer.data() + static_cast<std::size_t> (c * bytes);
        if (little && layout.floating && bytes == 4)
        {
            decodeLittleFloat (word, frameBytes, out, frames);
            continue;
        }
        if (little && ! layout.floating && wholeWords && bytes == 2)
        {
            decodeLittle16 (word, frameBytes, out, frames);
            continue;
        }
        if (little && ! layout.floating && wholeWords && bytes == 3)
        {
            decodeLittle24 (word, frameBytes, out, frames);
            continue;
        }
        for (int i = 0; i < frames; ++i, word += frameBytes)
        {
            std::uint64_t v = 0;
            if (layout.bigEndian)
                for (int b = 0; b < bytes; ++b)
                    v = (v << 8) | word[b];
            else
                for (int b = bytes; --b >= 0;)
                    v = (v << 8) | word[b];

            if (layout.floating && bytes == 4)
            {
                const auto u = static_cast<std::uint32_t> (v);
                std::memcpy (out + i, &u, 4);
            }
            else if (layout.floating)
            {
                double d;
                std::memcpy (&d, &v, 8);
                out[i] = static_cast<float> (d);
            }
            else
            {
                // The sample's bits go to the top of a 64-bit word, full scale being 2^63.
                v <<= 64 - 8 * bytes;
                if (layout.offsetBinary)
                    v ^= std::uint64_t { 1 } << 63;
                out[i] = static_cast<float> (static_cast<double> (static_cast<std::int64_t> (v & keptBits)) * 0x1p-63);
            }
        }
    }
}

juce::AudioChannelSet PcmFileReader::getChannelLayout()
{
    // As JUCE's own WAV reader lays a file out: a mask's speakers in bit order, filled up with
    // discrete channels when it names too few (a mask of 0 on more than two channels says that
    // none has a speaker); without a mask the usual layout of the count.
    if (wave && layout.hasChannelMask)
    {
        if (layout.channelMask == 0 && layout.channels <= 2)
            return juce::AudioChannelSet::canonicalChannelSet (layout.channels);
        juce::AudioChannelSet speakers;
        for (int bit = 0; bit < 32; ++bit)
            if ((layout.channelMask >> bit) & 1u)
                speakers.addChannel (static_cast<juce::AudioChannelSet::ChannelType> (bit + 1));
        auto discrete = static_cast<int> (juce::AudioChannelSet::discreteChannel0);
        while (speakers.size() < layout.channels)
            speakers.addChannel (static_cast<juce::AudioChannelSet::ChannelType> (discrete++));
        return speakers;
    }
    if (wave && layout.channels == 7)
        return juce::AudioChannelSet::create7point0SDDS();
    if (wave && layout.channels == 8)
        return juce::AudioChannelSet::create7point1SDDS();
    return juce::AudioChannelSet::canonicalChannelSet (layout.channels);
}

bool PcmFileReader::damaged() const noexcept
{
    return cutShort || layout.cutShort();
}

std::int64_t PcmFileReader::promisedFrames() const noexcept
{
    return layout.declaredFrames;
}

bool PcmFileReader::floatingSamples() const noexcept
{
    return layout.floating;
}
} // namespace tamblet
