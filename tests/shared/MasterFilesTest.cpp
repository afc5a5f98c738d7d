/*
 * Writes audio through files::write and files::writeMaster and checks what lands on disk: samples,
 * header, dither noise and the error text of a failed write. Samples go in as one float vector per
 * channel and come back by two roads, files::read and, where ffmpeg is installed, the readback
 * helpers, whose integers are interleaved and left-justified in 32 bits. Samples on the 16-bit
 * grid must survive unchanged, while others are dithered at 16 bits. Empty text stands for
 * success, and a failed write must leave no new file. Two tests lower the process's file-size
 * limit and must restore it before anything else writes.
 */
#include "brimvale/shared/MasterFiles.h"

#include "ReadBack.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tamblet::brimvale;
using testsignals::Channels;
using testsignals::TempFolder;

namespace
{
/** Two channels of exact 16-bit values that run through the whole range, over more than one
    block of the writer. */
Channels exact16 (std::size_t frames = 70000)
{
    Channels channels (2, std::vector<float> (frames));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < frames; ++i)
        {
            // 7919 is odd, so it shares no factor with 65536, and 65,536 frames in a row hit each
            // 16-bit value once. The second channel runs 13 steps ahead, so swapped channels would
            // show: frame 0 holds -32768 and -32755. The values end at 32767, so +1.0, which 16
            // bits cannot hold, never occurs.
            const long k = static_cast<long> ((i * 7919 + c * 13) % 65536) - 32768;
            channels[c][i] = static_cast<float> (k) / 32768.0f;
        }
    return channels;
}

// Gives what readback::decodeInts should return for such samples: frame by frame, one value per
// channel, with the 16-bit value in the upper half. 0.5 becomes 16384, then 16384 * 65536 =
// 1073741824. The input must stay below +1.0, since 32768 * 65536 does not fit in 32 bits.
std::vector<std::int32_t> leftJustified16 (const Channels& channels)
{
    std::vector<std::int32_t> ints;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            ints.push_back (static_cast<std::int32_t> (std::lround (channel[i] * 32768.0)) * 65536);
    return ints;
}

// One delivery and what the written file must report. fileBits can be lower than the depth asked
// for: AIFF and FLAC at 32 come out as 24.
struct WriteCase
{
    const char* name;
    files::Delivery delivery;
    const char* extension;
    const char* codec;   // ffprobe's codec name
    int fileBits;        // the bits per sample the file holds
};
} // namespace

// Samples on the 16-bit grid fit each of these depths without rounding, so one expected result
// serves all the cases.
TEST (MasterFiles, ExactSixteenBitSamplesComeBackBitIdenticalInEveryFormatAndDepth)
{
    const std::vector<WriteCase> cases = {
        { "WAV 16", { files::wav, 16 }, ".wav", "pcm_s16le", 16 },
        { "WAV 24", { files::wav, 24 }, ".wav", "pcm_s24le", 24 },
        { "WAV 32 is IEEE float", { files::wav, 32 }, ".wav", "pcm_f32le", 32 },
        { "AIFF 16", { files::aiff, 16 }, ".aiff", "pcm_s16be", 16 },
        { "AIFF 24", { files::aiff, 24 }, ".aiff", "pcm_s24be", 24 },
        { "AIFF 32 is 24-bit", { files::aiff, 32 }, ".aiff", "pcm_s24be", 24 },
        { "FLAC 16", { files::flac, 16 }, ".flac", "flac", 16 },
        { "FLAC 24", { files::flac, 24 }, ".flac", "flac", 24 },
        { "FLAC 32 is 24-bit", { files::flac, 32 }, ".flac", "flac", 24 },
    };
    const bool ffmpeg = readback::ffmpegInstalled();
    const Channels channels = exact16();
    const std::vector<std::int32_t> expected = leftJustified16 (channels);
    TempFolder folder;
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases of one format share a file name, so the later depths also write over the file
        // of the earlier one.
        const juce::File file (folder.file (std::string ("master") + c.extension));
        EXPECT_EQ (files::extension (c.delivery), c.extension);
        ASSERT_EQ (files::write (file, channels, 44100.0, c.delivery), "");

        const files::Samples back = files::read (file);
        EXPECT_EQ (back.error, "");
        EXPECT_EQ (back.bits, c.fileBits);
        EXPECT_EQ (back.sampleRate, 44100.0);
        EXPECT_TRUE (back.channels == channels);

        if (! ffmpeg)
            continue;
        const auto facts = readback::probe (file.getFullPathName().toStdString());
        EXPECT_EQ (facts.at ("codec_name"), c.codec);
        EXPECT_EQ (facts.at ("sample_rate"), "44100");
        EXPECT_EQ (facts.at ("channels"), "2");
        // The PCM codec names already carry the width, as in pcm_s24le; flac does not, so its
        // depth is checked separately.
        if (std::string (c.codec) == "flac")
        {
            EXPECT_EQ (facts.at ("bits_per_raw_sample"), std::to_string (c.fileBits));
        }
        // Left-justified values do not depend on the depth: a 24-bit file only adds zeros below
        // the 16 bits that matter.
        EXPECT_TRUE (readback::decodeInts (file.getFullPathName().toStdString()) == expected);
    }
    // The skip comes last, after the checks through files::read have run, so a machine without
    // ffmpeg still tests those.
    if (! ffmpeg)
        GTEST_SKIP() << readback::noFfmpeg;
}

// A 997 Hz sine lies off the integer grids almost everywhere, so rounding or added noise would
// break the exact comparison.
TEST (MasterFiles, FloatWavKeepsEverySampleAsItIsNeverDithered)
{
    TempFolder folder;
    const juce::File file (folder.file ("float.wav"));
    const Channels channels = testsignals::sine (48000.0, 2, 0.5, 997.0, -0.3);
    ASSERT_EQ (files::write (file, channels, 48000.0, { files::wav, 32 }), "");
    EXPECT_TRUE (files::read (file).channels == channels);
    // A depth of 0 asks for floating point too.
    ASSERT_EQ (files::write (file, channels, 48000.0, { files::wav, 0 }), "");
    EXPECT_TRUE (files::read (file).channels == channels);
}

// A float WAV carries what its readers expect of a format other than PCM: an 18-byte format
// chunk whose extension is empty and a fact chunk with the frame count, before the samples.
TEST (MasterFiles, FloatWavHasTheExtendedFormatChunkAndTheFrameCount)
{
    TempFolder folder;
    const juce::File file (folder.file ("float.wav"));
    const Channels channels = testsignals::sine (44100.0, 2, 0.5, 997.0, -6.0);
    ASSERT_EQ (files::write (file, channels, 44100.0, { files::wav, 32 }), "");
    const std::vector<char> bytes = readback::fileBytes (file.getFullPathName().toStdString());
    // Reads a little-endian number from its top byte down, so 12 00 00 00 in hex gives 18. The
    // cast to an unsigned byte matters: a negative char would otherwise spread its sign over the
    // upper bits.
    const auto u32 = [&bytes] (std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<std::uint8_t> (bytes[at + static_cast<std::size_t> (i)]);
        return v;
    };
    const auto id = [&bytes] (std::size_t at) { return std::string (bytes.data() + at, 4); };
    // Guards the reads at fixed offsets that follow; the furthest, u32 (46), ends at byte 50.
    ASSERT_GT (bytes.size(), 64u);
    ASSERT_EQ (id (12), "fmt ");
    EXPECT_EQ (u32 (16), 18u);
    // The format tag is two bytes wide; the mask drops the channel count that follows it.
    EXPECT_EQ (u32 (20) & 0xffffu, 3u);          // IEEE float
    EXPECT_EQ (u32 (36) & 0xffffu, 0u);          // no extension
    // The format chunk starts at 12 and takes 8 + 18 bytes, which puts the next chunk at 38, its
    // size at 42 and its frame count at 46. Half a second at 44,100 Hz is 22,050 frames.
    ASSERT_EQ (id (38), "fact");
    EXPECT_EQ (u32 (46), 22050u);
    // Every chunk up to the samples is whole and the samples are all there.
    std::size_t at = 12;
    // Steps from chunk to chunk by the stored sizes, 8 bytes of id and size plus the body: 12 + 8
    // + 18 = 38. A wrong size would make the walk miss the data chunk.
    while (at + 8 <= bytes.size() && id (at) != "data")
        at += 8 + u32 (at + 4);
    ASSERT_EQ (id (at), "data");
    // Two channels of 4-byte floats make 8 bytes a frame, 176,400 in all.
    EXPECT_EQ (u32 (at + 4), 22050u * 8u);
    // The RIFF size leaves out the first 8 bytes, its own id and the size field.
    EXPECT_EQ (u32 (4), bytes.size() - 8);
    EXPECT_TRUE (files::read (file).channels == channels);
    if (! readback::ffmpegInstalled())
        GTEST_SKIP() << readback::noFfmpeg;
    const auto facts = readback::probe (file.getFullPathName().toStdString());
    EXPECT_EQ (facts.at ("codec_name"), "pcm_f32le");
}

// 16 bits reach from -32768 to 32767, so -1.0 has a step of its own while +1.0 must end one step
// short of 32768. The sample checks all go through decodeInts, so without ffmpeg the whole test is
// skipped.
TEST (MasterFiles, FullScaleEndsAtSixteenBits)
{
    if (! readback::ffmpegInstalled())
        GTEST_SKIP() << readback::noFfmpeg;
    TempFolder folder;
    const std::string exactPath = folder.file ("exact.wav");
    ASSERT_EQ (files::write (juce::File (exactPath), { { 1.0f, -1.0f, 0.5f, -0.5f } }, 44100.0, { files::wav, 16 }), "");
    EXPECT_EQ (readback::decodeInts (exactPath), (std::vector<std::int32_t> { 32767 * 65536, -32768 * 65536, 16384 * 65536, -16384 * 65536 }));

    // 0.3 is off the grid, so this write is dithered: +1.0 still comes out as 32767.
    const std::string ditheredPath = folder.file ("dithered.wav");
    ASSERT_EQ (files::write (juce::File (ditheredPath), { { 1.0f, 0.3f, 1.0f, 1.0f } }, 44100.0, { files::wav, 16 }), "");
    const auto ints = readback::decodeInts (ditheredPath);
    ASSERT_EQ (ints.size(), 4u);
    // Frame 1 is the dithered 0.3, whose result is not pinned here. For the others the noise stays
    // under one step, so 32768 plus noise rounds to 32767 or more and the clamp brings it to
    // 32767.
    for (std::size_t i : { 0u, 2u, 3u })
        EXPECT_EQ (ints[i], 32767 * 65536);
}

// The noise has to start from the same state on each write. A sine at -60 dB lies off the grid, so
// the dither does run; a seed taken from the clock, or a state carried over from the first write,
// would make the files differ.
TEST (MasterFiles, TwoDitheredWritesAreByteIdentical)
{
    TempFolder folder;
    const Channels channels = testsignals::sine (44100.0, 2, 2.0, 1000.0, -60.0);
    const std::string a = folder.file ("a.wav"), b = folder.file ("b.wav");
    ASSERT_EQ (files::write (juce::File (a), channels, 44100.0, { files::wav, 16 }), "");
    ASSERT_EQ (files::write (juce::File (b), channels, 44100.0, { files::wav, 16 }), "");
    const auto bytesA = readback::fileBytes (a);
    // Two seconds of stereo 16-bit audio are 352,800 bytes and the header comes on top, so the
    // file is strictly larger. This also keeps the comparison from passing on two empty files.
    EXPECT_GT (bytesA.size(), 44100u * 2 * 2 * 2);
    EXPECT_TRUE (bytesA == readback::fileBytes (b));
}

TEST (MasterFiles, DitherErrorOfAQuietSineIsTriangularNoiseOverRounding)
{
    // TPDF noise of ±1 LSB has a power of LSB²/6, and the rounding after it LSB²/12: LSB²/4 in
    // all, around a mean of 0. ffmpeg reads the file, independently of our reader.
    if (! readback::ffmpegInstalled())
        GTEST_SKIP() << readback::noFfmpeg;
    TempFolder folder;
    const Channels channels = testsignals::sine (48000.0, 1, 10.0, 1000.0, -60.0);
    const std::string path = folder.file ("quiet.wav");
    ASSERT_EQ (files::write (juce::File (path), channels, 48000.0, { files::wav, 16 }), "");
    const auto ints = readback::decodeInts (path);
    ASSERT_EQ (ints.size(), channels[0].size());
    double sum = 0.0, power = 0.0;
    for (std::size_t i = 0; i < ints.size(); ++i)
    {
        // Both terms are in 16-bit steps: dividing by 65536 undoes the left-justification, and
        // multiplying by 32768 gives the value before dither and rounding.
        const double error = ints[i] / 65536.0 - static_cast<double> (channels[0][i]) * 32768.0;
        sum += error;
        power += error * error;
    }
    const double n = static_cast<double> (ints.size());
    EXPECT_NEAR (sum / n, 0.0, 0.01);
    // Plain rounding would give about 0.083 and evenly spread noise one step wide about 0.167;
    // both fall outside 0.2375 to 0.2625. With 480,000 samples the chance error stays well inside
    // these limits.
    EXPECT_NEAR (power / n, 0.25, 0.25 * 0.05);
}

TEST (MasterFiles, NoChannelsGiveNoSamplesAndNoFile)
{
    TempFolder folder;
    const juce::File file (folder.file ("none.wav"));
    // The refusal is about the input, so its text names no path.
    EXPECT_EQ (files::write (file, {}, 44100.0, { files::wav, 16 }), "no samples");
    EXPECT_FALSE (file.exists());
}

TEST (MasterFiles, AnUnwritablePlaceGivesCannotWriteWithTheFullPath)
{
    TempFolder folder;
    const std::string plain = folder.file ("plain.txt");
    std::ofstream (plain) << "text";
    // Each failure keeps the system's reason.
    std::vector<std::pair<std::string, std::string>> targets = { { plain + "/master.wav", "Not a directory" },
                                                                 { "/proc/brimvale-master.wav", "No such file or directory" } };
    // Root writes into a folder whatever its mode says.
    if (::geteuid() != 0)
    {
        // Mode 0500 lets the owner list and enter the folder but not create anything in it.
        const std::string locked = folder.file ("locked");
        std::filesystem::create_directory (locked);
        ::chmod (locked.c_str(), 0500);
        targets.push_back ({ locked + "/master.wav", "Permission denied" });
    }
    for (const auto& [target, reason] : targets)
    {
        SCOPED_TRACE (target);
        const juce::File file (target);
        EXPECT_EQ (files::write (file, exact16 (100), 44100.0, { files::wav, 16 }), "cannot write " + target + ": " + reason);
        EXPECT_FALSE (file.existsAsFile());
    }
    // A name longer than the system takes.
    const std::string tooLong = folder.file (std::string (300, 'n') + ".wav");
    EXPECT_EQ (files::write (juce::File (tooLong), exact16 (100), 44100.0, { files::wav, 16 }), "cannot write " + tooLong + ": File name too long");
}

TEST (MasterFiles, AWriterRefusedAfterTheFileWasMadeLeavesNoFile)
{
    // The stream opens (so the file exists), then the format refuses the settings.
    TempFolder folder;
    // These refusals come from the format and not from the system, so the text ends at the path
    // with no reason after it.
    const std::vector<std::pair<const char*, files::Delivery>> refused = {
        { "float FLAC", { files::flac, 0 } },
        { "float AIFF", { files::aiff, 0 } },
        { "20-bit WAV", { files::wav, 20 } },
    };
    for (const auto& [name, delivery] : refused)
    {
        SCOPED_TRACE (name);
        const juce::File file (folder.file ("refused" + files::extension (delivery)));
        EXPECT_EQ (files::write (file, exact16 (100), 44100.0, delivery), "cannot write " + file.getFullPathName().toStdString());
        EXPECT_FALSE (file.exists());
    }
    const juce::File file (folder.file ("odd.wav"));
    EXPECT_EQ (files::write (file, exact16 (100), std::nan (""), { files::wav, 16 }), "cannot write " + file.getFullPathName().toStdString());
    EXPECT_FALSE (file.exists());
    // A WAV header stores the channel count in 16 bits, which end at 65535.
    const Channels tooMany (65536, std::vector<float> (1));
    EXPECT_EQ (files::write (file, tooMany, 44100.0, { files::wav, 16 }), "cannot write " + file.getFullPathName().toStdString());
    EXPECT_FALSE (file.exists());
}

TEST (MasterFiles, AWriteThatFailsOnItsSecondBlockLeavesNoFile)
{
    // A file-size limit just above one block (65,536 stereo 16-bit frames) makes the system
    // refuse the second block, as a full disk would.
    TempFolder folder;
    const juce::File file (folder.file ("cut.wav"));
    rlimit before {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &before), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
    // the write fails with an error instead, which the writer can report.
    const auto previous = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // One block of 65,536 frames at 4 bytes is 262,144 bytes; the 20,000 on top leave room for the
    // header but not for a second block. Only the soft limit moves, so it may be raised again
    // afterwards.
    limited.rlim_cur = 65536 * 4 + 20000;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);
    // The text is kept and judged after the limit is restored, because the limit holds for the
    // whole process and would hit whatever the test run writes next.
    const std::string text = files::write (file, exact16 (3 * 65536), 44100.0, { files::wav, 16 });
    ::setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, previous);
    // This text carries the bare file name, where a refusal to open carries the full path.
    EXPECT_EQ (text, "the disk refused cut.wav: File too large");
    EXPECT_FALSE (file.exists());
}

TEST (MasterFiles, AFileAlreadyThereIsReplaced)
{
    TempFolder folder;
    const std::string path = folder.file ("again.wav");
    // One MiB of old content is far longer than the new file, whose 100 frames take 400 bytes plus
    // the header.
    std::ofstream (path) << std::string (1 << 20, 'x');
    ASSERT_EQ (files::write (juce::File (path), exact16 (100), 44100.0, { files::wav, 16 }), "");
    EXPECT_TRUE (files::read (juce::File (path)).channels == exact16 (100));
}

TEST (MasterFiles, ReadingWhatIsNoAudioGivesCannotReadWithTheName)
{
    TempFolder folder;
    const std::string text = folder.file ("notes.txt");
    std::ofstream (text) << "not audio";
    // A text file, a path with nothing there and a folder all give the same text, with the name
    // alone and no reason.
    for (const std::string& path : { text, folder.file ("missing.wav"), folder.path.string() })
    {
        SCOPED_TRACE (path);
        const juce::File file (path);
        const files::Samples samples = files::read (file);
        EXPECT_TRUE (samples.channels.empty());
        EXPECT_EQ (samples.error, "cannot read " + file.getFileName().toStdString());
    }
}

TEST (MasterFiles, AStoredMasterIsWrittenAgainInAnotherFormat)
{
    TempFolder folder;
    const juce::File stored (folder.file ("#1 Dense.wav"));
    ASSERT_EQ (files::write (stored, exact16 (1000), 48000.0, { files::wav, 32 }), "");
    const juce::File download (folder.file ("Dense.flac"));
    // writeMaster takes no sample rate, so the 48000 checked below has to come from the stored
    // file. The samples lie on the 16-bit grid, so going from float to 16 bits loses nothing and
    // the comparison can be exact.
    ASSERT_EQ (files::writeMaster (stored, download, { files::flac, 16 }), "");
    const files::Samples back = files::read (download);
    EXPECT_EQ (back.bits, 16);
    EXPECT_EQ (back.sampleRate, 48000.0);
    EXPECT_TRUE (back.channels == exact16 (1000));
    // The text names the missing source, not the target.
    EXPECT_EQ (files::writeMaster (juce::File (folder.file ("gone.wav")), download, { files::flac, 16 }), "cannot read gone.wav");
}

// The new file is made under a hidden name and takes the target's place only once it is whole. So
// neither a refusal at the start nor one midway may touch the content already there.
TEST (MasterFiles, ADownloadThatFailsKeepsTheFileItWasToReplace)
{
    TempFolder folder;
    const juce::File stored (folder.file ("#1 Dense.wav"));
    ASSERT_EQ (files::write (stored, exact16 (1000), 48000.0, { files::wav, 32 }), "");
    const std::string kept = folder.file ("Dense.aiff");
    std::ofstream (kept) << "the user's own file";

    // The AIFF writer refuses floating point once the hidden file is made; a file-size limit
    // refuses the second block of a long master, as a full disk would.
    const juce::File target (kept);
    EXPECT_EQ (files::writeMaster (stored, target, { files::aiff, 0 }), "cannot write " + kept);

    const juce::File longStored (folder.file ("#2 Dense.wav"));
    // Stored before the limit is lowered: at 8 bytes a frame it takes 1,572,864 bytes and would
    // hit the limit itself.
    ASSERT_EQ (files::write (longStored, exact16 (3 * 65536), 44100.0, { files::wav, 32 }), "");
    rlimit before {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 65536 * 4 + 20000;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);
    const std::string text = files::writeMaster (longStored, target, { files::aiff, 16 });
    ::setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, previous);
    // The name is the target's, not that of the hidden file which ran into the limit.
    EXPECT_EQ (text, "the disk refused Dense.aiff: File too large");

    std::ifstream in (kept);
    EXPECT_EQ (std::string (std::istreambuf_iterator<char> (in), {}), "the user's own file");
    std::vector<std::string> names;
    // The listing includes hidden files, so a remainder of either failed write would show up.
    // Directory order is not fixed, hence the sort before comparing.
    for (const auto& entry : std::filesystem::directory_iterator (folder.path))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, (std::vector<std::string> { "#1 Dense.wav", "#2 Dense.wav", "Dense.aiff" }));
}

TEST (MasterFiles, ADownloadReplacesTheFileOrTheLinkAtItsPlace)
{
    TempFolder folder;
    const juce::File stored (folder.file ("#1 Dense.wav"));
    ASSERT_EQ (files::write (stored, exact16 (1000), 48000.0, { files::wav, 32 }), "");
    const std::string elsewhere = folder.file ("elsewhere.txt");
    std::ofstream (elsewhere) << "not to be touched";
    const std::string link = folder.file ("Dense.wav");
    // The link points at a real file, so a write that followed it would change elsewhere.txt.
    std::filesystem::create_symlink (elsewhere, link);

    ASSERT_EQ (files::writeMaster (stored, juce::File (link), { files::wav, 16 }), "");
    EXPECT_FALSE (std::filesystem::is_symlink (link));
    EXPECT_TRUE (files::read (juce::File (link)).channels == exact16 (1000));
    std::ifstream in (elsewhere);
    EXPECT_EQ (std::string (std::istreambuf_iterator<char> (in), {}), "not to be touched");

    // A folder in the way is not replaced, and the hidden file goes again.
    const std::string inTheWay = folder.file ("Folder.wav");
    std::filesystem::create_directory (inTheWay);
    EXPECT_EQ (files::writeMaster (stored, juce::File (inTheWay), { files::wav, 16 }),
               "cannot write " + inTheWay + ": Is a directory");
    EXPECT_TRUE (std::filesystem::is_empty (inTheWay));
    // The four entries are the stored master, elsewhere.txt, Dense.wav and Folder.wav; a hidden
    // file left behind would make five.
    EXPECT_EQ (std::distance (std::filesystem::directory_iterator (folder.path), {}), 4);
}
