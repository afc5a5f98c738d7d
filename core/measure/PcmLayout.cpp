#include "core/measure/PcmLayout.h"

#include "core/measure/MeterLimits.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace tamblet
{
namespace
{
bool readAt (juce::InputStream& in, std::int64_t position, unsigned char* out, int bytes)
{
    return in.setPosition (position) && in.read (out, bytes) == bytes;
}

std::uint64_t little (const unsigned char* b, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes; --i >= 0;)
        v = (v << 8) | b[i];
    return v;
}

std::uint64_t big (const unsigned char* b, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b[i];
    return v;
}

bool is (const unsigned char* b, const char* id)
{
    return std::memcmp (b, id, 4) == 0;
}

// The offset of the first of `ids` at or after `from`: how the chunks after one whose size runs
// past the end of the file are found again. -1 when none is there.
std::int64_t findChunk (juce::InputStream& in, std::int64_t from, std::int64_t fileSize, std::initializer_list<const char*> ids)
{
    constexpr int block = 1 << 16;
    std::vector<unsigned char> buffer (block + 3);
    for (std::int64_t at = from; at + 4 <= fileSize; at += block)
    {
        const int n = static_cast<int> (std::min<std::int64_t> (block + 3, fileSize - at));
        if (! readAt (in, at, buffer.data(), n))
            return -1;
        for (int i = 0; i + 4 <= n; ++i)
            for (const char* id : ids)
                if (is (buffer.data() + i, id))
                    return at + i;
    }
    return -1;
}

// Whole frames of `frameBytes` in the sample data: the header's length, or less when the file
// ends first. A length that no header could mean (all ones) reads to the end of the file.
std::int64_t wholeFrames (std::uint64_t declaredBytes, std::int64_t dataStart, std::int64_t fileSize, std::int64_t frameBytes)
{
    if (frameBytes <= 0 || dataStart >= fileSize)
        return 0;
    const auto present = static_cast<std::uint64_t> (fileSize - dataStart);
    return static_cast<std::int64_t> (std::min (declaredBytes, present) / static_cast<std::uint64_t> (frameBytes));
}

constexpr std::uint64_t unknownLength = ~std::uint64_t { 0 };

// Whole frames of `frameBytes` that `declaredBytes` of sample data mean; -1 for an open length.
std::int64_t declaredWholeFrames (std::uint64_t declaredBytes, std::int64_t frameBytes)
{
    if (declaredBytes == unknownLength || frameBytes <= 0)
        return -1;
    return static_cast<std::int64_t> (std::min<std::uint64_t> (declaredBytes / static_cast<std::uint64_t> (frameBytes), INT64_MAX));
}
// A walk of many thousand chunks means a damaged file rather than a real one.
constexpr int chunkLimit = 100000;

struct WaveFormat
{
    unsigned tag = 0;
    unsigned bits = 0;
    unsigned blockAlign = 0;
    unsigned validBits = 0;
    bool extensible = false;
};

// Which samples a "fmt " chunk describes. Samples narrower than their word keep their bits at the
// top of it, the word being what the block alignment gives each channel (or the bits rounded up
// to whole bytes, for a header whose block alignment is no whole word per channel). A word too
// narrow for the bits contradicts the header itself: nothing says which of the two is true.
void decideWaveSamples (PcmLayout& layout, const WaveFormat& f)
{
    layout.wordBytes = 0;
    if (layout.channels <= 0)
        return;
    const unsigned declaredWord = f.blockAlign % static_cast<unsigned> (layout.channels) == 0
                                      ? f.blockAlign / static_cast<unsigned> (layout.channels) : 0;
    if (f.tag == 3)
    {
        const unsigned word = declaredWord != 0 ? declaredWord : (f.bits + 7) / 8;
        if (word == 4 || word == 8)
        {
            layout.floating = true;
            layout.wordBytes = static_cast<int> (word);
            layout.validBits = static_cast<int> (8 * word);
        }
        return;
    }
    if (f.tag != 1)
        return;
    const unsigned valid = f.extensible && f.validBits != 0 ? f.validBits : f.bits;
    const unsigned needed = (valid + 7) / 8;
    const unsigned word = declaredWord != 0 ? declaredWord : needed;
    if (valid < 1 || word > 8 || valid > 8 * word)
        return;
    layout.wordBytes = static_cast<int> (word);
    layout.validBits = static_cast<int> (valid);
    layout.offsetBinary = word == 1;
}

// The fields of a "fmt " chunk body of `bytes` bytes (16 at least); false when too short.
bool readWaveFormat (const unsigned char* b, std::int64_t bytes, PcmLayout& layout, WaveFormat& f)
{
    if (bytes < 16)
        return false;
    f.tag = static_cast<unsigned> (little (b, 2));
    layout.channels = static_cast<int> (little (b + 2, 2));
    layout.sampleRate = static_cast<double> (little (b + 4, 4));
    f.blockAlign = static_cast<unsigned> (little (b + 12, 2));
    f.bits = static_cast<unsigned> (little (b + 14, 2));
    if (f.tag != 0xfffe)
        return true;
    // WAVE_FORMAT_EXTENSIBLE: the sample format is the first word of the sub-format GUID, whose
    // tail is the one of Microsoft's media subtypes or of the ambisonic B-format ones.
    f.tag = 0;
    if (bytes < 40)
        return true;
    static const unsigned char mediaTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    static const unsigned char ambisonicTail[12] = { 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };
    f.extensible = true;
    f.validBits = static_cast<unsigned> (little (b + 18, 2));
    layout.channelMask = static_cast<std::uint32_t> (little (b + 20, 4));
    layout.hasChannelMask = true;
    if (std::memcmp (b + 28, mediaTail, 12) == 0 || std::memcmp (b + 28, ambisonicTail, 12) == 0)
        f.tag = static_cast<unsigned> (little (b + 24, 4));
    return true;
}

// An AIFF 80-bit extended float; 0 for infinities and not-a-numbers.
double extendedRate (const unsigned char* b)
{
    const int exponent = ((b[0] & 0x7f) << 8) | b[1];
    if (exponent == 0x7fff)
        return 0.0;
    const double magnitude = std::ldexp (static_cast<double> (big (b + 2, 8)), exponent - 16383 - 63);
    return (b[0] & 0x80) != 0 ? -magnitude : magnitude;
}
} // namespace

bool PcmLayout::readable() const noexcept
{
    return isPositiveFinite (sampleRate) && channels > 0 && wordBytes > 0;
}

PcmLayout PcmLayout::ofWave (juce::InputStream& in)
{
    PcmLayout layout;
    const std::int64_t fileSize = in.getTotalLength();
    unsigned char head[12];
    if (fileSize < 12 || ! readAt (in, 0, head, 12) || ! is (head + 8, "WAVE"))
        return layout;
    const bool rf64 = is (head, "RF64") || is (head, "BW64");
    if (! rf64 && ! is (head, "RIFF"))
        return layout;

    WaveFormat format;
    bool haveFormat = false, haveData = false;
    std::uint64_t ds64DataBytes = unknownLength, dataBytes = 0;
    std::int64_t at = 12;
    for (int chunks = 0; chunks < chunkLimit && at + 8 <= fileSize && ! (haveFormat && haveData); ++chunks)
    {
        unsigned char h[8];
        if (! readAt (in, at, h, 8))
            break;
        const std::int64_t body = at + 8;
        const auto size = static_cast<std::uint32_t> (little (h + 4, 4));
        std::int64_t least = 0; // what a broken chunk of this kind holds at the least
        if (is (h, "fmt "))
        {
            unsigned char b[40] = {};
            const auto n = std::min<std::int64_t> ({ size, 40, fileSize - body });
            haveFormat = readAt (in, body, b, static_cast<int> (n)) && readWaveFormat (b, n, layout, format);
            least = format.extensible ? 40 : 16;
        }
        else if (is (h, "ds64") && size >= 24)
        {
            unsigned char b[24];
            if (readAt (in, body, b, 24))
                ds64DataBytes = little (b + 8, 8);
        }
        else if (is (h, "data"))
        {
            haveData = true;
            layout.dataStart = body;
            // RF64 keeps the real size in ds64; a plain RIFF size of all ones means "unknown".
            dataBytes = size != 0xffffffffu ? size : (rf64 ? ds64DataBytes : unknownLength);
            if (body + size > fileSize)
                break; // the samples run to the end of the file: nothing after them to look for
        }
        at = body + size + (size & 1);
        if (body + size > fileSize)
        {
            at = haveFormat ? findChunk (in, body + least, fileSize, { "data" })
                            : findChunk (in, body + least, fileSize, { "fmt ", "data" });
            if (at < 0)
                break;
        }
    }
    if (! haveFormat || ! haveData)
        return {};
    decideWaveSamples (layout, format);
    layout.frames = wholeFrames (dataBytes, layout.dataStart, fileSize, layout.frameBytes());
    layout.declaredFrames = declaredWholeFrames (dataBytes, layout.frameBytes());
    return layout;
}

PcmLayout PcmLayout::ofAiff (juce::InputStream& in)
{
    PcmLayout layout;
    const std::int64_t fileSize = in.getTotalLength();
    unsigned char head[12];
    if (fileSize < 12 || ! readAt (in, 0, head, 12) || ! is (head, "FORM"))
        return layout;
    const bool aifc = is (head + 8, "AIFC");
    if (! aifc && ! is (head + 8, "AIFF"))
        return layout;

    bool haveCommon = false, haveData = false;
    std::uint64_t declaredFrames = 0, dataBytes = 0;
    int bits = 0;
    unsigned char compression[4] = { 'N', 'O', 'N', 'E' };
    std::int64_t at = 12;
    for (int chunks = 0; chunks < chunkLimit && at + 8 <= fileSize && ! (haveCommon && haveData); ++chunks)
    {
        unsigned char h[8];
        if (! readAt (in, at, h, 8))
            break;
        const std::int64_t body = at + 8;
        const auto size = static_cast<std::uint32_t> (big (h + 4, 4));
        std::int64_t least = 0;
        if (is (h, "COMM") && size >= 18)
        {
            unsigned char b[22];
            const int n = aifc && size >= 22 ? 22 : 18;
            if (readAt (in, body, b, n))
            {
                haveCommon = true;
                layout.channels = static_cast<int> (big (b, 2));
                declaredFrames = big (b + 2, 4);
                bits = static_cast<int> (big (b + 6, 2));
                layout.sampleRate = extendedRate (b + 8);
                if (n == 22)
                    std::memcpy (compression, b + 18, 4);
            }
            least = n;
        }
        else if (is (h, "SSND") && size >= 8)
        {
            unsigned char b[4];
            if (! readAt (in, body, b, 4))
                break;
            const std::uint64_t offset = big (b, 4);
            haveData = true;
            layout.dataStart = body + 8 + static_cast<std::int64_t> (offset);
            dataBytes = size >= 8 + offset ? size - 8 - offset : unknownLength;
            if (body + size > fileSize)
                break; // the samples run to the end of the file: nothing after them to look for
        }
        at = body + size + (size & 1);
        if (body + size > fileSize)
        {
            at = haveCommon ? findChunk (in, body + least, fileSize, { "SSND" })
                            : findChunk (in, body + least, fileSize, { "COMM", "SSND" });
            if (at < 0)
                break;
        }
    }
    if (! haveCommon || ! haveData)
        return {};

    if (is (compression, "NONE") || is (compression, "twos") || is (compression, "sowt"))
    {
        if (bits >= 1 && bits <= 32)
        {
            layout.wordBytes = (bits + 7) / 8;
            layout.validBits = bits;
            layout.bigEndian = ! is (compression, "sowt");
        }
    }
    else if (is (compression, "fl32") || is (compression, "FL32") || is (compression, "fl64") || is (compression, "FL64"))
    {
        layout.floating = true;
        layout.bigEndian = true;
        layout.wordBytes = compression[2] == '3' ? 4 : 8;
        layout.validBits = 8 * layout.wordBytes;
    }
    layout.frames = std::min<std::int64_t> (static_cast<std::int64_t> (declaredFrames),
                                            wholeFrames (dataBytes, layout.dataStart, fileSize, layout.frameBytes()));
    // The common chunk's count is the promise; a sound chunk shorter than it holds all it says.
    const std::int64_t soundFrames = declaredWholeFrames (dataBytes, layout.frameBytes());
    layout.declaredFrames = soundFrames < 0 ? static_cast<std::int64_t> (declaredFrames)
                                            : std::min (static_cast<std::int64_t> (declaredFrames), soundFrames);
    return layout;
}
} // namespace tamblet
