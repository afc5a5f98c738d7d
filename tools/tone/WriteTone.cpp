// Writes the test tone of EBU Tech 3341's first case: a 1 kHz sine at -23 dBFS on both channels
// of a 48 kHz 16-bit WAV file, 5 seconds long, which measures -23.0 LUFS.
#include "core/numeric/WavHeader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace
{
constexpr std::uint32_t sampleRate = 48000;
constexpr std::uint16_t channels = 2;
constexpr std::uint32_t frames = 5 * sampleRate;
constexpr double frequency = 1000.0;
constexpr double peakDbfs = -23.0;
constexpr double pi = 3.141592653589793;

// WAV samples are little-endian whatever the machine.
void put16 (std::vector<unsigned char>& bytes, std::uint16_t v)
{
    bytes.push_back (static_cast<unsigned char> (v & 0xFF));
    bytes.push_back (static_cast<unsigned char> (v >> 8));
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: brimvale-tone <file.wav>\n");
        return 2;
    }

    constexpr std::uint32_t dataBytes = frames * channels * 2u;
    const auto header = vantrel::session::plainWavHeader (sampleRate, channels, vantrel::session::wavFormat::pcm, 16, dataBytes);
    std::vector<unsigned char> bytes;
    bytes.reserve (header.size() + dataBytes);
    bytes.insert (bytes.end(), header.begin(), header.end());

    const double amplitude = 32767.0 * std::pow (10.0, peakDbfs / 20.0);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const double phase = 2.0 * pi * frequency * static_cast<double> (i) / sampleRate;
        const auto sample = static_cast<std::int16_t> (std::lround (amplitude * std::sin (phase)));
        for (std::uint16_t c = 0; c < channels; ++c)
            put16 (bytes, static_cast<std::uint16_t> (sample));
    }

    std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    out.close();
    if (! out)
    {
        std::fprintf (stderr, "brimvale-tone: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
