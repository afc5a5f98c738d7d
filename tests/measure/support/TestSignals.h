#pragma once

#include "core/numeric/WavHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

/** A sine of the given peak level in dBFS on the listed channels, silence on the others. */
inline Channels sineIn (double rate, int channels, const std::vector<int>& toned, double seconds, double frequency,
                        double peakDbfs)
{
    Channels out = sine (rate, channels, seconds, frequency, peakDbfs);
    for (int c = 0; c < channels; ++c)
        if (std::find (toned.begin(), toned.end(), c) == toned.end())
            std::fill (out[static_cast<size_t> (c)].begin(), out[static_cast<size_t> (c)].end(), 0.0f);
    return out;
}

/** b appended to a. */
inline Channels join (Channels a, const Channels& b)
{
    for (size_t c = 0; c < a.size(); ++c)
        a[c].insert (a[c].end(), b[c].begin(), b[c].end());
    return a;
}

/** A click track: a click every `60 / bpm` seconds, each a 5 ms burst of a decaying 2 kHz tone,
    the rest silence; the tempo detector's plainest beat. */
inline Channels clicks (double rate, int channels, double seconds, double bpm)
{
    const auto frames = static_cast<std::size_t> (std::llround (rate * seconds));
    std::vector<float> one (frames, 0.0f);
    const double period = 60.0 / bpm * rate;
    const auto burst = static_cast<std::size_t> (0.005 * rate);
    for (double start = 0.0; start < static_cast<double> (frames); start += period)
    {
        const auto first = static_cast<std::size_t> (std::llround (start));
        for (std::size_t i = 0; i < burst && first + i < frames; ++i)
            one[first + i] = static_cast<float> (0.8 * std::exp (-static_cast<double> (i) / (0.001 * rate))
                                                 * std::sin (2.0 * pi * 2000.0 * static_cast<double> (i) / rate));
    }
    return Channels (static_cast<std::size_t> (channels), one);
}

/** A fresh temporary folder, removed with the object. */
struct TempFolder
{
    std::filesystem::path path;

    TempFolder()
    {
        path = std::filesystem::temp_directory_path() / ("brimvale-test-" + std::to_string (::getpid()) + "-" + std::to_string (counter()++));
        // A folder of this name was left by a killed run whose process had this process's id.
        std::filesystem::remove_all (path);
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

/** The names in a folder, sorted, hidden ones too; none for a folder that is not there. */
inline std::vector<std::string> namesIn (const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (std::filesystem::is_directory (folder))
        for (const auto& entry : std::filesystem::directory_iterator (folder))
            names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

/** True when the named program is on the PATH (the encoders that tests use as independent makers
    of compressed files). */
inline bool programInstalled (const std::string& name)
{
    return std::system (("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

/** Encodes a WAV file to Opus with opusenc, at its default bitrate or at `kbps`; false when it failed. */
inline bool encodeOpus (const std::string& wavPath, const std::string& opusPath, int kbps = 0)
{
    const std::string bitrate = kbps > 0 ? "--bitrate " + std::to_string (kbps) + " " : "";
    return std::system (("opusenc --quiet " + bitrate + "'" + wavPath + "' '" + opusPath + "'").c_str()) == 0;
}

/** Writes channels through one of JUCE's writers (e.g. juce::WavAudioFormat, juce::FlacAudioFormat),
    with the writer's metadata and quality option when given. */
inline bool writeWithJuce (juce::AudioFormat& format, const std::string& path, double rate, const Channels& channels, int bits,
                           const juce::StringPairArray& metadata = {}, int quality = 0)
{
    auto stream = std::make_unique<juce::FileOutputStream> (juce::File (path));
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, static_cast<unsigned> (channels.size()), bits, metadata, quality));
    if (writer == nullptr)
        return false;
    stream.release();
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    return writer->writeFromFloatArrays (pointers.data(), static_cast<int> (pointers.size()), static_cast<int> (channels[0].size()));
}

/** Writes the 44-byte header of a plain WAV file: a 16-byte format chunk of `format` (1 PCM,
    3 float) and a data chunk that declares `dataBytes`, whatever follows it. */
inline void writeWavHeader (std::ostream& out, std::uint32_t rate, std::uint16_t channels, std::uint16_t format,
                            std::uint16_t bits, std::uint32_t dataBytes)
{
    const auto header = vantrel::session::plainWavHeader (rate, channels, format, bits, dataBytes);
    out.write (reinterpret_cast<const char*> (header.data()), static_cast<std::streamsize> (header.size()));
}

/** Writes a plain 16-bit PCM WAV file with any header values, so tests can make files that
    JUCE's own writer refuses (odd rates, many channels). */
inline void writeRawWav (const std::string& path, std::uint32_t rate, std::uint16_t channels, std::uint32_t frames)
{
    std::ofstream out (path, std::ios::binary);
    const std::uint32_t dataBytes = frames * channels * 2u;
    writeWavHeader (out, rate, channels, 1, 16, dataBytes);
    const std::vector<char> zeros (dataBytes, 0);
    out.write (zeros.data(), static_cast<std::streamsize> (zeros.size()));
}

/** Writes 32-bit float samples as a plain WAV file (format 3), byte for byte whatever they are,
    so a test can make a file that holds NaN or infinities, which the JUCE writer would clean. */
inline void writeFloatWav (const std::string& path, std::uint32_t rate, const Channels& channels)
{
    std::ofstream out (path, std::ios::binary);
    const auto count = static_cast<std::uint16_t> (channels.size());
    const auto frames = static_cast<std::uint32_t> (channels.empty() ? 0 : channels[0].size());
    const std::uint32_t dataBytes = frames * count * 4u;
    writeWavHeader (out, rate, count, 3, 32, dataBytes);
    std::vector<float> interleaved (static_cast<std::size_t> (frames) * count);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint16_t c = 0; c < count; ++c)
            interleaved[static_cast<std::size_t> (i) * count + c] = channels[c][i];
    out.write (reinterpret_cast<const char*> (interleaved.data()), static_cast<std::streamsize> (dataBytes));
}

/** Writes 16-bit PCM samples as a plain WAV file (format 1) or, given a channel mask, as
    WAVE_FORMAT_EXTENSIBLE with that dwChannelMask, the way surround files declare their speakers. */
inline void writePcmWav (const std::string& path, std::uint32_t rate, const Channels& channels,
                         std::optional<std::uint32_t> channelMask = std::nullopt)
{
    std::ofstream out (path, std::ios::binary);
    const auto count = static_cast<std::uint16_t> (channels.size());
    const auto frames = static_cast<std::uint32_t> (channels[0].size());
    const std::uint32_t dataBytes = frames * count * 2u;
    if (channelMask)
    {
        const auto header = vantrel::session::extensibleWavHeader (rate, count, 16, *channelMask, dataBytes);
        out.write (reinterpret_cast<const char*> (header.data()), static_cast<std::streamsize> (header.size()));
    }
    else
        writeWavHeader (out, rate, count, vantrel::session::wavFormat::pcm, 16, dataBytes);
    std::vector<std::int16_t> interleaved (static_cast<size_t> (frames) * count);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint16_t c = 0; c < count; ++c)
            interleaved[static_cast<size_t> (i) * count + c]
                = static_cast<std::int16_t> (std::lround (std::clamp (channels[c][i] * 32768.0, -32768.0, 32767.0)));
    out.write (reinterpret_cast<const char*> (interleaved.data()), static_cast<std::streamsize> (dataBytes));
}
} // namespace testsignals
