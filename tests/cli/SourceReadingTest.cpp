/*
 * Reads small audio files from a temporary folder and checks what readSource returns: the samples,
 * rate, bit depth and name, or null with an error text. The files are made on the spot, some then
 * cut short or given a false header. The errors tell a file that can't be read from one that opens
 * but can't be decoded. A file with part of its audio missing still gives a source, marked as
 * damaged, and sourceDamageText words the loss.
 */
#include "cli/CheckReport.h"
#include "cli/SourceReading.h"

#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using tamblet::cli::readSource;
using testsignals::TempFolder;

namespace
{
/** Runs in a folder and goes back to the one before. */
struct InFolder
{
    // The initialiser runs before the constructor's body, so it holds the old folder. Declare an
    // InFolder after its TempFolder: destruction runs in reverse, and the process leaves the
    // folder before the TempFolder goes.
    std::filesystem::path before = std::filesystem::current_path();
    explicit InFolder (const std::filesystem::path& folder) { std::filesystem::current_path (folder); }
    ~InFolder() { std::filesystem::current_path (before); }
};
} // namespace

TEST (SourceReading, ReadsAFileWholeWithItsRateDepthAndName)
{
    TempFolder folder;
    const auto channels = testsignals::sine (44100.0, 2, 1.5, 440.0, -6.0);
    testsignals::writePcmWav (folder.file ("mix.wav"), 44100, channels);
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (testsignals::writeWithJuce (flac, folder.file ("mix24.flac"), 96000.0, channels, 24));

    const InFolder in (folder.path);
    std::string error;
    // Read by a bare name relative to the working folder, while the FLAC below is read by its full
    // path. Both must give just the file's name.
    const auto wav = readSource ("mix.wav", error);
    ASSERT_NE (wav, nullptr) << error;
    EXPECT_EQ (wav->name, "mix.wav");
    EXPECT_EQ (wav->sampleRate, 44100.0);
    EXPECT_EQ (wav->bits, 16);
    ASSERT_EQ (wav->channels.size(), 2u);
    EXPECT_EQ (wav->channels[0].size(), channels[0].size());

    const auto flacSource = readSource (folder.file ("mix24.flac"), error);
    ASSERT_NE (flacSource, nullptr) << error;
    EXPECT_EQ (flacSource->name, "mix24.flac");
    EXPECT_EQ (flacSource->sampleRate, 96000.0);
    EXPECT_EQ (flacSource->bits, 24);
}

TEST (SourceReading, WhatIsNoAudioFileCannotBeReadWithThePathAsPassed)
{
    TempFolder folder;
    std::ofstream (folder.file ("notes.txt")) << "not audio";
    // A folder with an audio file's extension: the name alone must not pass for a file.
    std::filesystem::create_directory (folder.path / "songs.wav");
    const InFolder in (folder.path);
    for (const std::string path : { "songs.wav", "missing.wav", "notes.txt", "./notes.txt" })
    {
        std::string error;
        EXPECT_EQ (readSource (path, error), nullptr) << path;
        // The message repeats the path as it was passed, so the leading dot and slash of the last
        // case stay.
        EXPECT_EQ (error, "cannot read " + path);
    }
}

TEST (SourceReading, CompressedSourcesHaveNoBitDepth)
{
    TempFolder folder;
    const auto channels = testsignals::sine (44100.0, 2, 1.0, 440.0, -6.0);
    juce::OggVorbisAudioFormat vorbis;
    // JUCE's Vorbis writer takes a depth, which the file does not keep.
    ASSERT_TRUE (testsignals::writeWithJuce (vorbis, folder.file ("mix.ogg"), 44100.0, channels, 16, {}, 5));
    std::vector<std::string> paths { folder.file ("mix.ogg") };
    if (testsignals::programInstalled ("lame"))
    {
        testsignals::writePcmWav (folder.file ("mix.wav"), 44100, channels);
        paths.push_back (folder.file ("mix.mp3"));
        // The last path is the MP3 just added, so the list names it before the encoder has made
        // it. The assertion stops the test if the encoder fails.
        ASSERT_EQ (std::system (("lame --quiet '" + folder.file ("mix.wav") + "' '" + paths.back() + "'").c_str()), 0);
    }
    for (const std::string& path : paths)
    {
        std::string error;
        const auto source = readSource (path, error);
        ASSERT_NE (source, nullptr) << error;
        // Zero stands for no stored depth, even though the Vorbis writer was given 16.
        EXPECT_EQ (source->bits, 0) << path;
        EXPECT_FALSE (source->channels.empty());
    }
    // The skip comes last, so the Ogg Vorbis checks have already run, and a failure among them
    // still counts.
    if (paths.size() < 2)
        GTEST_SKIP() << "lame is not installed: only the Ogg Vorbis source was read";
}

TEST (SourceReading, AFlacClaimingFourBillionFramesCannotBeDecoded)
{
    TempFolder folder;
    const std::string path = folder.file ("claim.flac");
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (testsignals::writeWithJuce (flac, path, 44100.0, testsignals::sine (44100.0, 1, 1.0, 440.0, -6.0), 16));
    std::vector<char> bytes;
    {
        // The braces close the input before the same path is opened again for writing.
        std::ifstream file (path, std::ios::binary);
        bytes.assign (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
    }
    // STREAMINFO's 36-bit total: 2^32, one bit in the nibble that ends byte 21.
    bytes[21] = static_cast<char> ((bytes[21] & 0xf0) | 0x01);
    std::fill_n (bytes.begin() + 22, 4, 0);
    std::ofstream (path, std::ios::binary).write (bytes.data(), static_cast<std::streamsize> (bytes.size()));

    std::string error;
    EXPECT_EQ (readSource (path, error), nullptr);
    // The header is still a valid one, so the refusal is about decoding and not about reading.
    EXPECT_EQ (error, "cannot decode " + path);
}

TEST (SourceReading, ADamagedSourceSaysWhatWasReadOfWhatItsHeaderPromises)
{
    TempFolder folder;
    const auto channels = testsignals::sine (48000.0, 2, 4.0, 440.0, -12.0);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const std::string whole = folder.file ("whole.wav");
    const std::string cutWav = folder.file ("cut.wav");
    const std::string cutAiff = folder.file ("cut.aiff");
    const std::string cutFlac = folder.file ("cut.flac");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, whole, 48000.0, channels, 16));
    ASSERT_TRUE (testsignals::writeWithJuce (wav, cutWav, 48000.0, channels, 16));
    ASSERT_TRUE (testsignals::writeWithJuce (aiff, cutAiff, 48000.0, channels, 16));
    ASSERT_TRUE (testsignals::writeWithJuce (flac, cutFlac, 48000.0, channels, 16));
    // The PCM files lose the second half of their samples, the last chunk of each; the FLAC
    // keeps a fifth of its bytes, its frames after that cut away.
    for (const auto& path : { cutWav, cutAiff })
        std::filesystem::resize_file (path, std::filesystem::file_size (path) - 2 * 48000 * 4);
    // Compressed frames vary in size, so this cut gives no exact sample count, unlike the PCM
    // cuts.
    std::filesystem::resize_file (cutFlac, std::filesystem::file_size (cutFlac) / 5);

    std::string error;
    const auto wholeSource = readSource (whole, error);
    ASSERT_NE (wholeSource, nullptr) << error;
    EXPECT_FALSE (wholeSource->damaged);
    // An undamaged source gives an empty text.
    EXPECT_EQ (tamblet::cli::sourceDamageText (*wholeSource), "");

    for (const auto& path : { cutWav, cutAiff })
    {
        const auto source = readSource (path, error);
        ASSERT_NE (source, nullptr) << path << ": " << error;
        EXPECT_TRUE (source->damaged) << path;
        // The header still states 4 s x 48000 = 192000 frames. The cut took 2 x 48000 x 4 bytes,
        // at four bytes for a 16-bit stereo frame, which leaves 96000 frames, or 2.0 s.
        EXPECT_EQ (source->promisedFrames, 192000) << path;
        EXPECT_EQ (source->channels[0].size(), 96000u) << path;
        EXPECT_EQ (tamblet::cli::sourceDamageText (*source), "the source is damaged: 2.0 s read of the 4.0 s its header promises")
            << path;
    }

    const auto flacSource = readSource (cutFlac, error);
    ASSERT_NE (flacSource, nullptr) << error;
    EXPECT_TRUE (flacSource->damaged);
    EXPECT_EQ (flacSource->promisedFrames, 192000);
    const std::string text = tamblet::cli::sourceDamageText (*flacSource);
    // The expected text is built from the frames that were in fact decoded. A fifth of 4 s is
    // about 0.8 s, hence the bound of one second.
    const double read = static_cast<double> (flacSource->channels[0].size()) / 48000.0;
    EXPECT_LT (read, 1.0);
    EXPECT_EQ (text, "the source is damaged: " + tamblet::cli::check::fixedText (read, 1) + " s read of the 4.0 s its header promises");
}
