#pragma once

#include "brimvale/desk/runner/FileSamples.h"
#include "brimvale/desk/runner/SourceSamples.h"
#include "tests/support/TempUser.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <utility>
#include <memory>
#include <string>
#include <vector>

namespace samplefiles
{
using Channels = std::vector<std::vector<float>>;

/** A fresh folder of its own under the test run's temporary user folder. */
inline juce::File freshFolder()
{
    static int made = 0;
    const juce::File folder (juce::String ((tempuser::userFolder() / "samples").string()) + "/" + juce::String (++made));
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

/** Writes the channels as a WAV file through JUCE's writer: 32 bits are floats, as the runner
    keeps its masters. */
inline bool writeWav (const juce::File& file, const Channels& channels, int bits = 32, double rate = 48000.0)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream, rate, static_cast<unsigned int> (channels.size()), bits, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return false;
    }
    std::vector<const float*> rows;
    for (const auto& channel : channels)
        rows.push_back (channel.data());
    return writer->writeFromFloatArrays (rows.data(), static_cast<int> (rows.size()), static_cast<int> (channels[0].size()));
}

/** The file's bytes. */
inline std::vector<char> bytesOf (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

/** Replaces the file's bytes. */
inline void writeBytes (const juce::File& file, const std::vector<char>& bytes)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
}

/** A PCM WAV written by the header's own fields: the channel count, bits per sample and block
    align, then `dataBytes` bytes of words (pattern bytes); the data chunk's declared size is
    `declaredBytes` (the data's own when negative). */
inline void writeRawWav (const juce::File& file, std::uint16_t channels, std::uint16_t bits, std::uint16_t blockAlign,
                         std::uint32_t dataBytes, std::int64_t declaredBytes = -1, std::uint32_t rate = 48000)
{
    std::vector<char> out;
    auto le = [&out] (std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back (static_cast<char> (v >> (8 * i)));
    };
    auto id = [&out] (const char* four) { out.insert (out.end(), four, four + 4); };
    id ("RIFF");
    le (4 + 24 + 8 + dataBytes, 4);
    id ("WAVE");
    id ("fmt ");
    le (16, 4);
    le (1, 2);
    le (channels, 2);
    le (rate, 4);
    le (rate * blockAlign, 4);
    le (blockAlign, 2);
    le (bits, 2);
    id ("data");
    le (declaredBytes < 0 ? dataBytes : static_cast<std::uint64_t> (declaredBytes), 4);
    for (std::uint32_t i = 0; i < dataBytes; ++i)
        out.push_back (static_cast<char> ((i * 37u + 11u) & 0xffu));
    writeBytes (file, out);
}

/** The 16-bit code that python's writer below stores for frame i of channel c. */
inline int pythonCode (int i, int c)
{
    return (i * 7919 + c * 104729) % 65536 - 32768;
}

/** Writes `frames` frames of `channels` 16-bit channels with python3's wave module, frame i of
    channel c holding pythonCode (i, c); false when python3 did not write it. */
inline bool writeWithPython (const juce::File& file, int channels, int frames)
{
    const char* script = "import sys, wave, struct\n"
                         "path, channels, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
                         "w = wave.open(path, 'wb')\n"
                         "w.setnchannels(channels); w.setsampwidth(2); w.setframerate(44100)\n"
                         "codes = [(i * 7919 + c * 104729) % 65536 - 32768 for i in range(frames) for c in range(channels)]\n"
                         "w.writeframes(struct.pack('<%dh' % len(codes), *codes))\n"
                         "w.close()\n";
    juce::ChildProcess python;
    if (! python.start (juce::StringArray { "python3", "-c", script, file.getFullPathName(), juce::String (channels),
                                            juce::String (frames) }))
        return false;
    python.readAllProcessOutput();
    return python.waitForProcessToFinish (60000) && python.getExitCode() == 0 && file.existsAsFile();
}

/** A source of the samples: the original's kind over the channels in memory, or a master file's
    over them written as a 32-bit float WAV; null when the file could not be mapped. */
enum class Kind
{
    source,
    file
};

inline const char* nameOf (Kind kind)
{
    return kind == Kind::source ? "SourceSamples" : "FileSamples";
}

inline std::shared_ptr<tamblet::dorvel::SampleSource> makeSamples (Kind kind, const Channels& channels, double rate = 48000.0)
{
    if (kind == Kind::source)
    {
        auto audio = std::make_shared<tamblet::brimvale::SourceAudio>();
        audio->channels = channels;
        audio->sampleRate = rate;
        audio->bits = 32;
        audio->name = "source.wav";
        return std::make_shared<tamblet::brimvale::SourceSamples> (std::move (audio));
    }
    const juce::File file = freshFolder().getChildFile ("#1 master.wav");
    if (! writeWav (file, channels, 32, rate))
        return nullptr;
    return tamblet::brimvale::FileSamples::open (file);
}

/** A signal of `frames` frames, channel c at frame i a fixed irregular value within ±0.9. */
inline Channels signal (int channelCount, int frames)
{
    Channels out (static_cast<std::size_t> (channelCount), std::vector<float> (static_cast<std::size_t> (frames)));
    std::uint32_t state = 12345u;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
        {
            state = state * 1664525u + 1013904223u;
            out[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)] =
                static_cast<float> (static_cast<double> (state >> 8) / 16777216.0 * 1.8 - 0.9);
        }
    return out;
}
/** The lowest and highest of (left + right) × 0.5 over frames [from, to), one frame at a time. */
inline std::pair<float, float> midRange (const Channels& channels, std::size_t from, std::size_t to)
{
    float low = std::numeric_limits<float>::infinity(), high = -std::numeric_limits<float>::infinity();
    for (std::size_t k = from; k < to; ++k)
    {
        const float mid = (channels[0][k] + channels[1][k]) * 0.5f;
        low = std::min (low, mid);
        high = std::max (high, mid);
    }
    return { low, high };
}

/** The mean of the first two channels' lowest values and the mean of their highest over frames
    [from, to), one frame at a time. */
inline std::pair<float, float> meanOfExtremes (const Channels& channels, std::size_t from, std::size_t to)
{
    float low[2], high[2];
    for (std::size_t c = 0; c < 2; ++c)
    {
        low[c] = std::numeric_limits<float>::infinity();
        high[c] = -std::numeric_limits<float>::infinity();
        for (std::size_t k = from; k < to; ++k)
        {
            low[c] = std::min (low[c], channels[c][k]);
            high[c] = std::max (high[c], channels[c][k]);
        }
    }
    return { (low[0] + low[1]) * 0.5f, (high[0] + high[1]) * 0.5f };
}
} // namespace samplefiles
