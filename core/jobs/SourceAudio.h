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
};
} // namespace tamblet::brimvale
