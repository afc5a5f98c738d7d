#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsignals
{
constexpr double pi = 3.141592653589793;

/** Planar channels of float samples. */
using Channels = std::vector<std::vector<float>>;

/** A sine of the given peak level in dBFS on every channel. */
inline Channels sine (double rate, int channels, double seconds, double frequency, double peakDbfs)
{
    const auto frames = static_cast<size_t> (std::llround (rate * seconds));
    const double amplitude = std::pow (10.0, peakDbfs / 20.0);
    std::vector<float> one (frames);
    for (size_t i = 0; i < frames; ++i)
        one[i] = static_cast<float> (amplitude * std::sin (2.0 * pi * frequency * static_cast<double> (i) / rate));
    return Channels (static_cast<size_t> (channels), one);
}

/** b appended to a. */
inline Channels join (Channels a, const Channels& b)
{
    for (size_t c = 0; c < a.size(); ++c)
        a[c].insert (a[c].end(), b[c].begin(), b[c].end());
    return a;
}

/** A fresh temporary folder, removed with the object. */
struct TempFolder
{
    std::filesystem::path path;

    TempFolder()
    {
        path = std::filesystem::temp_directory_path() / ("brimvale-test-" + std::to_string (::getpid()) + "-" + std::to_string (counter()++));
        std::filesystem::create_directories (path);
    }
    ~TempFolder() { std::filesystem::remove_all (path); }

    std::string file (const std::string& name) const { return (path / name).string(); }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};

/** Writes channels through one of JUCE's writers (e.g. juce::WavAudioFormat, juce::FlacAudioFormat). */
inline bool writeWithJuce (juce::AudioFormat& format, const std::string& path, double rate, const Channels& channels, int bits)
{
    auto stream = std::make_unique<juce::FileOutputStream> (juce::File (path));
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, static_cast<unsigned> (channels.size()), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    return writer->writeFromFloatArrays (pointers.data(), static_cast<int> (pointers.size()), static_cast<int> (channels[0].size()));
}

/** Writes a plain 16-bit PCM WAV file with any header values, so tests can make files that
    JUCE's own writer refuses (odd rates, many channels). */
inline void writeRawWav (const std::string& path, std::uint32_t rate, std::uint16_t channels, std::uint32_t frames)
{
    std::ofstream out (path, std::ios::binary);
    auto u32 = [&out] (std::uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [&out] (std::uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    const std::uint32_t dataBytes = frames * channels * 2u;
    out.write ("RIFF", 4);
    u32 (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    u32 (16);
    u16 (1);
    u16 (channels);
    u32 (rate);
    u32 (rate * channels * 2u);
    u16 (static_cast<std::uint16_t> (channels * 2u));
    u16 (16);
    out.write ("data", 4);
    u32 (dataBytes);
    const std::vector<char> zeros (dataBytes, 0);
    out.write (zeros.data(), static_cast<std::streamsize> (zeros.size()));
}
} // namespace testsignals
