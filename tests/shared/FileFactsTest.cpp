/*
 * Writes small audio files in several formats and checks what files::probe reports about them:
 * rate, channels, bit depth and whether samples are floating point. Lossless files give all four,
 * lossy ones give a depth of 0, and whatever cannot be read gives zeros throughout. JUCE writers,
 * hand-written headers and external encoders produce the files, and the encoder checks are left
 * out where a program is not installed.
 */
#include "brimvale/shared/FileFacts.h"

#include "TestSignals.h"
#include "core/numeric/WavHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace tamblet::brimvale;
using testsignals::Channels;
using testsignals::TempFolder;

namespace
{
void expectFacts (const files::Facts& facts, double rate, int channels, int bits, bool isFloat)
{
    EXPECT_EQ (facts.sampleRate, rate);
    EXPECT_EQ (facts.channels, channels);
    EXPECT_EQ (facts.bits, bits);
    EXPECT_EQ (facts.isFloat, isFloat);
}

/** A plain WAV header of any rate, format and depth over 4,800 frames of zeros. */
void writeZerosWav (const std::string& path, std::uint32_t rate, std::uint16_t channels, std::uint16_t format,
                    std::uint16_t bits)
{
    std::ofstream out (path, std::ios::binary);
    // The data size has to agree with the header: 2 channels of 32 bits make 4800 * 2 * 4 = 38400
    // bytes. Zeros are valid samples in integer and floating-point formats alike, so one buffer
    // serves both.
    const std::uint32_t bytes = 4800u * channels * (bits / 8u);
    testsignals::writeWavHeader (out, rate, channels, format, bits, bytes);
    const std::vector<char> zeros (bytes, 0);
    out.write (zeros.data(), static_cast<std::streamsize> (zeros.size()));
}
} // namespace

// FLAC belongs here although it is packed, because it is lossless and its stream states a sample
// depth.
TEST (FileFacts, UncompressedFilesTellTheirDepthAndSampleKind)
{
    TempFolder folder;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;  // null: written by hand
        double rate;
        int channels;
        int bits;
        bool isFloat;
    };
    // Depth alone does not settle the sample kind: float.wav and int32.wav both have 32 bits. The
    // JUCE writer makes its 32-bit WAV floating point, so the 32-bit integer and 64-bit files are
    // written by hand.
    const Case cases[] = {
        { "16.wav", &wav, 44100.0, 2, 16, false },
        { "24.wav", &wav, 48000.0, 1, 24, false },
        { "float.wav", &wav, 96000.0, 2, 32, true },
        { "16.aiff", &aiff, 44100.0, 2, 16, false },
        { "24.aiff", &aiff, 88200.0, 1, 24, false },
        { "16.flac", &flac, 48000.0, 2, 16, false },
        { "24.flac", &flac, 44100.0, 6, 24, false },
        { "int32.wav", nullptr, 32000.0, 2, 32, false },
        { "double.wav", nullptr, 22050.0, 1, 64, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::string path = folder.file (c.name);
        if (c.format != nullptr)
            ASSERT_TRUE (testsignals::writeWithJuce (*c.format, path, c.rate, testsignals::sine (c.rate, c.channels, 0.5, 440.0, -6.0),
                                                     c.bits));
        else
            writeZerosWav (path, static_cast<std::uint32_t> (c.rate), static_cast<std::uint16_t> (c.channels),
                           c.isFloat ? vantrel::session::wavFormat::ieeeFloat : vantrel::session::wavFormat::pcm,
                           static_cast<std::uint16_t> (c.bits));
        expectFacts (files::probe (juce::File (path)), c.rate, c.channels, c.bits, c.isFloat);
    }
}

TEST (FileFacts, CompressedFilesTellRateAndChannelsOnly)
{
    TempFolder folder;
    const std::string wav = folder.file ("tone.wav");
    testsignals::writePcmWav (wav, 44100, testsignals::sine (44100.0, 2, 2.0, 440.0, -6.0));

    juce::OggVorbisAudioFormat vorbis;
    const std::string ogg = folder.file ("tone.ogg");
    // The 16 is the depth given to the writer. A lossy stream does not keep it, so the probe is
    // expected to report 0.
    ASSERT_TRUE (testsignals::writeWithJuce (vorbis, ogg, 44100.0, testsignals::sine (44100.0, 2, 2.0, 440.0, -6.0), 16, {}, 5));
    expectFacts (files::probe (juce::File (ogg)), 44100.0, 2, 0, false);

    // Remembered instead of skipping at once, because GTEST_SKIP leaves the test: without lame,
    // the Opus check would be lost too.
    bool skipped = false;
    if (testsignals::programInstalled ("lame"))
    {
        const std::string mp3 = folder.file ("tone.mp3");
        // The single quotes keep a path with spaces in one piece for the shell.
        ASSERT_EQ (std::system (("lame --quiet '" + wav + "' '" + mp3 + "'").c_str()), 0);
        expectFacts (files::probe (juce::File (mp3)), 44100.0, 2, 0, false);
    }
    else
        skipped = true;
    if (testsignals::programInstalled ("opusenc"))
    {
        // Opus always decodes at 48 kHz, whatever rate went in.
        const std::string opus = folder.file ("tone.opus");
        ASSERT_TRUE (testsignals::encodeOpus (wav, opus));
        expectFacts (files::probe (juce::File (opus)), 48000.0, 2, 0, false);
    }
    else
        skipped = true;
    if (skipped)
        GTEST_SKIP() << "lame or opusenc is not installed: MP3 or Opus was not probed";
}

TEST (FileFacts, WhatCannotBeReadGivesZeros)
{
    TempFolder folder;
    const std::string text = folder.file ("notes.wav");
    std::ofstream (text) << "not audio at all";
    const std::string empty = folder.file ("empty.wav");
    // Braces make this a temporary that creates the empty file and closes it. With parentheses the
    // line would declare a stream named empty and create nothing.
    std::ofstream { empty };
    // A header that names no rate: a reader taking it at its word would report two channels of nothing.
    const std::string noRate = folder.file ("no-rate.wav");
    writeZerosWav (noRate, 0, 2, vantrel::session::wavFormat::pcm, 16);
    // A named pipe would hold a reader waiting for ever.
    const std::string pipe = folder.file ("pipe.wav");
    // Opening a pipe for reading blocks until someone opens it for writing, so the probe has to
    // turn it down before it opens it; otherwise this test hangs instead of failing.
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);

    // Besides the bad files, the list holds a missing file, the folder itself and an empty path,
    // which becomes a default juce::File below.
    for (const std::string& path : { text, empty, noRate, pipe, folder.file ("missing.wav"), folder.path.string(), std::string() })
    {
        SCOPED_TRACE (path);
        expectFacts (files::probe (path.empty() ? juce::File() : juce::File (path)), 0.0, 0, 0, false);
    }
}
