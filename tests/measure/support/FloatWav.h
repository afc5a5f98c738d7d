#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testsignals
{
/** Writes 32-bit float samples as a plain WAV file (format 3), byte for byte whatever they are,
    so a test can make a file that holds NaN or infinities, which the JUCE writer would clean. */
inline void writeFloatWav (const std::string& path, std::uint32_t rate, const std::vector<std::vector<float>>& channels)
{
    std::ofstream out (path, std::ios::binary);
    auto u32 = [&out] (std::uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [&out] (std::uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    const auto count = static_cast<std::uint16_t> (channels.size());
    const auto frames = static_cast<std::uint32_t> (channels.empty() ? 0 : channels[0].size());
    const std::uint32_t dataBytes = frames * count * 4u;
    out.write ("RIFF", 4);
    u32 (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    u32 (16);
    u16 (3);
    u16 (count);
    u32 (rate);
    u32 (rate * count * 4u);
    u16 (static_cast<std::uint16_t> (count * 4u));
    u16 (32);
    out.write ("data", 4);
    u32 (dataBytes);
    std::vector<float> interleaved (static_cast<std::size_t> (frames) * count);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint16_t c = 0; c < count; ++c)
            interleaved[static_cast<std::size_t> (i) * count + c] = channels[c][i];
    out.write (reinterpret_cast<const char*> (interleaved.data()), static_cast<std::streamsize> (dataBytes));
}
} // namespace testsignals
