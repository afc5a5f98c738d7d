#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamblet
{
class SourceFactory;
}

namespace tamblet::brimvale
{
/** An audio file read whole into memory through the project's source factory, so that it reads
    every format and takes every safeguard that measuring does. */
struct WholeSource
{
    enum Status
    {
        read = 0,          ///< the file was read
        cannotOpen = 1,    ///< no such regular file, unreadable, or not audio this build reads
        cannotDecode = 2,  ///< a reader, but its audio could not be had whole
    };

    Status status = cannotOpen;
    /** One vector per channel, every frame the reader delivered; empty unless read. */
    std::vector<std::vector<float>> channels;
    /** Hz. */
    double sampleRate = 0.0;
    /** The bits per sample the reader reports. */
    unsigned int bits = 0;
    /** True when the reader's format is WAV, AIFF or FLAC, whose bits per sample are the file's. */
    bool pcmDepth = false;
    /** True when the file holds less audio than its header promised, or audio that did not decode. */
    bool damaged = false;
    /** The frames the header promised; -1 when it left the length open. */
    long long promisedFrames = -1;
};

/** The largest number of frames a whole source may hold: a source's frame count is a signed
    32-bit number. */
inline constexpr long long maxWholeFrames = 2147483647;

/** The source factory that whole reads and probes open files through, with every format and
    safeguard that measuring has; its operations never change it, so it serves every thread. */
SourceFactory& wholeSourceFactory();

/** True for the name of a format whose bits per sample are the file's own: one that holds
    "wav", "aiff" or "flac", in any case. */
bool keepsPcmDepth (std::string_view formatName);

/** Reads a UTF-8 path (a relative one from the working folder) whole. A declared length above
    `maxWholeFrames`, a failed allocation or a failed read gives `cannotDecode` and no channels;
    a stream that ends before its declared length gives the frames it delivered and is damaged. */
WholeSource readWholeSource (const std::string& path);
} // namespace tamblet::brimvale
