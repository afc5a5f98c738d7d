// Writes the audio file fuzzer's seed corpus: short tones in every format the readers take, each
// file prefixed with the byte that makes the fuzz target give it its extension again.
//
//   audio_fuzz_seeds <corpus folder> [--lame <program>] [--opusenc <program>]
//
// The folder is emptied first. MP3 and Opus seeds are encoded from a written WAV by the given
// programs and left out when a program is not given or not there.

#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The fuzz target's extension order: the first byte of an input, modulo six, indexes it.
enum Extension : unsigned char { wav = 0, aiff = 1, flac = 2, mp3 = 3, ogg = 4, opus = 5 };

struct Tone
{
    const char* name;
    double rate;
    double seconds;
    std::vector<double> frequencies;  // one per channel
    std::vector<double> amplitudes;   // one per channel; above 1 is hard-clipped at full scale
};

using testsignals::Channels;

Channels render (const Tone& tone)
{
    const auto frames = static_cast<size_t> (std::lround (tone.rate * tone.seconds));
    Channels channels (tone.frequencies.size(), std::vector<float> (frames));
    for (size_t c = 0; c < channels.size(); ++c)
        for (size_t i = 0; i < frames; ++i)
        {
            const double x = tone.amplitudes[c] * std::sin (2.0 * 3.141592653589793 * tone.frequencies[c] * static_cast<double> (i) / tone.rate);
            channels[c][i] = static_cast<float> (std::fmax (-1.0, std::fmin (1.0, x)));
        }
    return channels;
}

bool write (juce::AudioFormat& format, const fs::path& path, const Tone& tone, const Channels& channels, int bits,
            const juce::StringPairArray& metadata = {}, int quality = 0)
{
    return testsignals::writeWithJuce (format, path.string(), tone.rate, channels, bits, metadata, quality);
}

bool encode (const std::string& program, const juce::StringArray& arguments)
{
    juce::StringArray command (program.c_str());
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command))
        return false;
    const auto output = child.readAllProcessOutput();
    if (child.getExitCode() != 0)
    {
        std::fprintf (stderr, "%s failed: %s\n", program.c_str(), output.toRawUTF8());
        return false;
    }
    return true;
}

bool addSeed (const fs::path& file, Extension extension, const fs::path& corpus)
{
    std::ifstream in (file, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    std::ofstream out (corpus / file.filename(), std::ios::binary);
    out.put (static_cast<char> (extension));
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    return static_cast<bool> (out);
}

bool runnable (const std::string& program)
{
    std::error_code ec;
    return ! program.empty() && fs::is_regular_file (program, ec);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder> [--lame <program>] [--opusenc <program>]\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1];
    std::string lame, opusenc;
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--lame")
            lame = argv[i + 1];
        else if (option == "--opusenc")
            opusenc = argv[i + 1];
    }

    // Small, since every byte is one the fuzzer may spend its mutations on, yet long enough for
    // the momentary loudness (400 ms) in the stereo tone, at the lowest rate the meters take (and
    // MPEG 2.5 in the MP3). The mono tone is clipped, for clip runs and true peaks above its
    // samples.
    const Tone tones[] = {
        { "stereo", 8000.0, 0.45, { 440.0, 660.0 }, { 0.5, 0.25 } },
        { "mono", 44100.0, 0.2, { 1000.0 }, { 1.25 } },
    };

    const fs::path scratch = corpus.string() + "-scratch";
    fs::remove_all (corpus);
    fs::remove_all (scratch);
    fs::create_directories (corpus);
    fs::create_directories (scratch);

    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;

    // A broadcast-wave description puts a "bext" chunk before the samples of one file.
    juce::StringPairArray bext;
    bext.set (juce::WavAudioFormat::bwavDescription, "tone");
    bext.set (juce::WavAudioFormat::bwavOriginator, "brimvale");

    int failures = 0;
    auto seed = [&] (bool written, const fs::path& file, Extension extension) {
        if (! written || ! addSeed (file, extension, corpus))
        {
            std::fprintf (stderr, "could not write the seed %s\n", file.filename().string().c_str());
            ++failures;
        }
    };

    for (const auto& tone : tones)
    {
        const auto channels = render (tone);
        const std::string name = tone.name;
        const auto pcm16 = scratch / (name + "-pcm16.wav");
        seed (write (wavFormat, pcm16, tone, channels, 16), pcm16, wav);
        const auto pcm24 = scratch / (name + "-pcm24.wav");
        seed (write (wavFormat, pcm24, tone, channels, 24, bext), pcm24, wav);
        const auto float32 = scratch / (name + "-float32.wav");
        seed (write (wavFormat, float32, tone, channels, 32), float32, wav);
        const auto aiff16 = scratch / (name + "-pcm16.aiff");
        seed (write (aiffFormat, aiff16, tone, channels, 16), aiff16, aiff);
        const auto flac16 = scratch / (name + "-pcm16.flac");
        seed (write (flacFormat, flac16, tone, channels, 16), flac16, flac);
        const auto vorbis = scratch / (name + ".ogg");
        seed (write (oggFormat, vorbis, tone, channels, 16), vorbis, ogg);

        if (runnable (lame))
        {
            // The mono file also carries an ID3v2 tag, which the MP3 reader skips.
            const auto out = scratch / (name + ".mp3");
            juce::StringArray arguments { "--quiet", "-b", "64" };
            if (channels.size() == 1)
                arguments.addArray (juce::StringArray { "--add-id3v2", "--tt", "Tone" });
            arguments.addArray (juce::StringArray { pcm16.string().c_str(), out.string().c_str() });
            seed (encode (lame, arguments), out, mp3);
        }
        if (runnable (opusenc))
        {
            const auto out = scratch / (name + ".opus");
            seed (encode (opusenc, { "--quiet", "--bitrate", "48", pcm16.string().c_str(), out.string().c_str() }), out, opus);
        }
    }

    fs::remove_all (scratch);
    return failures == 0 ? 0 : 1;
}
