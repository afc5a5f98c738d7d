/*
 * Reads complete audio files through readWholeSource and checks the status, format facts and
 * samples it returns. The inputs are made on the spot: a PCM WAV, things that are not audio, FLAC
 * files with a falsified length, and compressed files from whichever encoders are installed. Each
 * failure must come with its own status and with no channels.
 */
#include "brimvale/shared/WholeSource.h"

#include "ReadBack.h"
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace tamblet::brimvale;
using testsignals::Channels;
using testsignals::TempFolder;

namespace
{
// The length is passed explicitly because audio data contains zero bytes.
void writeBytes (const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream (path, std::ios::binary).write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
}

/** A FLAC file whose STREAMINFO declares `frames` frames (a 36-bit count) over a second of audio. */
std::string flacDeclaring (const TempFolder& folder, const std::string& name, std::uint64_t frames)
{
    const std::string path = folder.file (name);
    juce::FlacAudioFormat flac;
    EXPECT_TRUE (testsignals::writeWithJuce (flac, path, 44100.0, testsignals::sine (44100.0, 2, 1.0, 440.0, -6.0), 16));
    // A valid file is written first and then altered in place, so the declared length is the one
    // thing that is wrong with it.
    std::vector<char> bytes = readback::fileBytes (path);
    // "fLaC", the block header, then STREAMINFO: the total's top 4 bits end byte 21.
    bytes[21] = static_cast<char> ((bytes[21] & 0xf0) | static_cast<int> ((frames >> 32) & 0x0f));
    // The lower 32 bits follow, highest byte first. For 2^32 frames byte 21 ends in 1 and these
    // four are 0; for 2^31 byte 22 is 0x80 and the rest are 0.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t> (22 + i)] = static_cast<char> ((frames >> (24 - 8 * i)) & 0xff);
    writeBytes (path, bytes);
    return path;
}
} // namespace

TEST (WholeSource, ReadsAWavWholeWithItsDepth)
{
    TempFolder folder;
    const Channels channels = testsignals::sine (48000.0, 2, 3.0, 1000.0, -12.0);
    const std::string path = folder.file ("tone.wav");
    testsignals::writePcmWav (path, 48000, channels);
    const WholeSource whole = readWholeSource (path);
    ASSERT_EQ (whole.status, WholeSource::read);
    EXPECT_EQ (whole.sampleRate, 48000.0);
    EXPECT_EQ (whole.bits, 16u);
    EXPECT_TRUE (whole.pcmDepth);
    ASSERT_EQ (whole.channels.size(), 2u);
    ASSERT_EQ (whole.channels[0].size(), channels[0].size());
    // Three seconds at 48000 Hz are 144000 frames, so a stride of 997 compares 145 of them across
    // the whole length. The tolerance is one 16-bit step.
    for (std::size_t i = 0; i < channels[0].size(); i += 997)
        EXPECT_NEAR (whole.channels[1][i], channels[1][i], 1.0 / 32768.0);
}

TEST (WholeSource, WhatIsNoAudioFileCannotBeOpened)
{
    TempFolder folder;
    const std::string text = folder.file ("notes.txt");
    std::ofstream (text) << "not audio at all";
    // Three kinds of failure share one status: a folder, a path with no file, and a file that
    // holds text.
    for (const std::string& path : { folder.path.string(), folder.file ("missing.wav"), text })
    {
        const WholeSource whole = readWholeSource (path);
        EXPECT_EQ (whole.status, WholeSource::cannotOpen) << path;
        EXPECT_TRUE (whole.channels.empty());
    }
}

TEST (WholeSource, AnEnormousDeclaredLengthCannotBeDecodedAndSizesNothing)
{
    TempFolder folder;
    // 2^32 has nothing but zeros in its lower 32 bits, 2^31 is one more than a signed 32-bit
    // integer holds, and 2^36 - 1 is the largest count the field can declare.
    for (const std::uint64_t frames : { std::uint64_t (1) << 32, std::uint64_t (1) << 31, (std::uint64_t (1) << 36) - 1 })
    {
        const WholeSource whole = readWholeSource (flacDeclaring (folder, "claim.flac", frames));
        EXPECT_EQ (whole.status, WholeSource::cannotDecode) << frames;
        EXPECT_TRUE (whole.channels.empty());
    }
}

TEST (WholeSource, CompressedFormatsReadWithoutAFileDepth)
{
    TempFolder folder;
    const Channels channels = testsignals::sine (44100.0, 2, 2.0, 440.0, -6.0);
    const std::string wav = folder.file ("tone.wav");
    testsignals::writePcmWav (wav, 44100, channels);

    std::vector<std::string> paths;
    juce::OggVorbisAudioFormat vorbis;
    paths.push_back (folder.file ("tone.ogg"));
    ASSERT_TRUE (testsignals::writeWithJuce (vorbis, paths.back(), 44100.0, channels, 16, {}, 5));
    // The external encoders are optional, while Ogg Vorbis comes from JUCE and is always tried.
    if (testsignals::programInstalled ("lame"))
    {
        paths.push_back (folder.file ("tone.mp3"));
        ASSERT_EQ (std::system (("lame --quiet '" + wav + "' '" + paths.back() + "'").c_str()), 0);
    }
    if (testsignals::programInstalled ("opusenc"))
    {
        paths.push_back (folder.file ("tone.opus"));
        ASSERT_TRUE (testsignals::encodeOpus (wav, paths.back()));
    }
    for (const std::string& path : paths)
    {
        SCOPED_TRACE (path);
        const WholeSource whole = readWholeSource (path);
        ASSERT_EQ (whole.status, WholeSource::read);
        EXPECT_FALSE (whole.pcmDepth);
        ASSERT_EQ (whole.channels.size(), 2u);
        // Two seconds at 44100 Hz are 88200 frames; the lower bound allows for codecs that do not
        // keep the exact length.
        EXPECT_GT (whole.channels[0].size(), 80000u);
    }
    // Fewer than three paths means an encoder was missing. The skip comes last, so the formats
    // that were made have already been checked.
    if (paths.size() < 3)
        GTEST_SKIP() << "lame or opusenc is not installed: only Ogg Vorbis was read";
}
