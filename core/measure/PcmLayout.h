#pragma once

#include <cstdint>

namespace juce
{
class InputStream;
}

namespace tamblet
{
/** Where and how an uncompressed WAV (RIFF, RF64, BW64) or AIFF/AIFC file keeps its samples, as
    found by walking its chunks within the bytes the file really has. Headers lie in damaged
    files: a length the file cannot hold is cut to the whole frames present, and a chunk whose
    size runs past the end of the file is taken as broken, the chunks still needed being searched
    for after it. */
struct PcmLayout
{
    double sampleRate = 0.0;
    int channels = 0;               ///< as the header's unsigned 16-bit field says
    int wordBytes = 0;              ///< bytes of one sample's word; 0 when this build cannot decode them
    int validBits = 0;              ///< the word's top bits that hold the sample
    bool floating = false;          ///< IEEE floats of 4 or 8 bytes
    bool bigEndian = false;
    bool offsetBinary = false;      ///< WAV's 8-bit words: 128 is zero
    std::int64_t dataStart = 0;     ///< file offset of the first frame
    std::int64_t frames = 0;        ///< whole frames present, never more than the header declares
    std::int64_t declaredFrames = -1; ///< whole frames the header declares; -1 when it leaves the length open
    std::uint32_t channelMask = 0;  ///< WAVE_FORMAT_EXTENSIBLE's speaker bits; 0 when none
    bool hasChannelMask = false;    ///< the header is WAVE_FORMAT_EXTENSIBLE and so gives a mask, 0 included

    /** True when the file holds fewer frames than its header declares: it was cut short. */
    bool cutShort() const noexcept { return declaredFrames > frames; }

    /** Bytes of one frame of all channels. */
    std::int64_t frameBytes() const noexcept { return static_cast<std::int64_t> (wordBytes) * channels; }

    /** True when the samples can be decoded: a positive finite rate, at least one channel and
        sample words this build reads. */
    bool readable() const noexcept;

    /** The layout of a WAV, RF64 or BW64 stream read from its start; not readable when the
        stream is none of them or its samples are an encoding this build does not decode. */
    static PcmLayout ofWave (juce::InputStream& in);

    /** The layout of an AIFF or AIFC stream read from its start, likewise. */
    static PcmLayout ofAiff (juce::InputStream& in);
};
} // namespace tamblet
