#include "core/measure/DeclaredLength.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace tamblet
{
namespace
{
bool readAt (juce::FileInputStream& in, std::int64_t position, void* out, int bytes)
{
    return in.setPosition (position) && in.read (out, bytes) == bytes;
}

std::uint32_t word (const unsigned char* b, bool bigEndian)
{
    return bigEndian ? (std::uint32_t { b[0] } << 24) | (std::uint32_t { b[1] } << 16) | (std::uint32_t { b[2] } << 8) | b[3]
                     : (std::uint32_t { b[3] } << 24) | (std::uint32_t { b[2] } << 16) | (std::uint32_t { b[1] } << 8) | b[0];
}

// The file offset of the first sample: the body of the RIFF "data" chunk, or of the AIFF "SSND"
// chunk after its offset and block-size words and the offset they give. -1 when not found.
std::int64_t sampleDataStart (juce::FileInputStream& in, std::int64_t fileSize, bool aiff)
{
    unsigned char header[12];
    if (! readAt (in, 0, header, 12))
        return -1;
    const bool riff = std::memcmp (header, "RIFF", 4) == 0 || std::memcmp (header, "RF64", 4) == 0
                      || std::memcmp (header, "BW64", 4) == 0;
    const bool form = std::memcmp (header, "FORM", 4) == 0;
    if (aiff ? ! form : ! riff)
        return -1;

    // Chunks follow one another, each padded to an even length; a walk of many thousand chunks
    // means a damaged file rather than a real one.
    std::int64_t at = 12;
    for (int chunks = 0; chunks < 100000 && at + 8 <= fileSize; ++chunks)
    {
        unsigned char chunk[8];
        if (! readAt (in, at, chunk, 8))
            return -1;
        const std::int64_t size = word (chunk + 4, aiff);
        if (! aiff && std::memcmp (chunk, "data", 4) == 0)
            return at + 8;
        if (aiff && std::memcmp (chunk, "SSND", 4) == 0)
        {
            unsigned char offset[4];
            if (! readAt (in, at + 8, offset, 4))
                return -1;
            return at + 16 + word (offset, true);
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}
} // namespace

std::int64_t framesInFile (const juce::File& file, std::string_view formatName, std::int64_t bytesPerFrame)
{
    const bool aiff = formatName == "AIFF file";
    if ((! aiff && formatName != "WAV file") || bytesPerFrame <= 0)
        return -1;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return -1;
    const std::int64_t fileSize = in.getTotalLength();
    const std::int64_t start = sampleDataStart (in, fileSize, aiff);
    if (start < 0)
        return -1;
    return start >= fileSize ? 0 : (fileSize - start) / bytesPerFrame;
}
} // namespace tamblet
