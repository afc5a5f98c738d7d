#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamblet::brimvale
{
/** One decoded source track, handed to the master pool and shared by every job of its file as a
    pointer to const; the pool tells sources apart by identity, not by content. */
struct SourceAudio
{
    /** Planar samples at full scale ±1, one vector per channel, all of the same length. */
    std::vector<std::vector<float>> channels;
    /** Hz. */
    double sampleRate = 0.0;
    /** The file's bits per sample; 0 when its format gives none. */
    std::uint8_t bits = 0;
    /** The source's name as the session shows it: the file's name. */
    std::string name;
    /** The file held less audio than its header promised, or audio that did not decode: the
        channels hold what could be read. */
    bool damaged = false;
    /** The frames the file's header promised; -1 when it left the length open. */
    std::int64_t promisedFrames = -1;
};
} // namespace tamblet::brimvale
