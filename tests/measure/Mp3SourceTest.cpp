/*
 * Checks MP3 reading by encoding known signals with the separate lame program and comparing what
 * comes back with the originals. The first tests look at the reader itself: its length, sample
 * positions and seeking. The later ones damage, join, extend or cut the encoded bytes, write them
 * to a new file and measure that, to see whether the outcome is a reading or the right kind of
 * failure. Tests that need an encoder are skipped where lame is not installed; the name check and
 * the noise test run without it.
 */
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/Measurer.h"
#include "core/measure/Mpg123AudioFormat.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>

using namespace tamblet;
using namespace testsignals;

namespace
{
// Written out by hand, so adding or removing a readable format means changing this text too.
const char* const notAudioText = "not audio this build can read (WAV, AIFF, FLAC, MP3, Ogg Vorbis, Opus (.opus))";

bool haveLame()
{
    return programInstalled ("lame");
}

/** Writes the channels as a 16-bit WAV and encodes it with lame, an encoder independent of the
    reader; the MP3's path, or empty when either step failed. */
std::string encodeMp3 (const TempFolder& folder, const std::string& name, double rate, const Channels& channels,
                       const std::string& lameOptions)
{
    const auto wavPath = folder.file (name + ".wav");
    const auto mp3Path = folder.file (name + ".mp3");
    juce::WavAudioFormat wav;
    if (! writeWithJuce (wav, wavPath, rate, channels, 16))
        return {};
    // The quotes keep a path with spaces in one argument; the options are left unquoted so that
    // the shell splits them into several.
    const auto command = "lame --quiet " + lameOptions + " '" + wavPath + "' '" + mp3Path + "'";
    // A zero status means that lame succeeded. The callers check for an empty path or for empty
    // bytes.
    return std::system (command.c_str()) == 0 ? mp3Path : std::string();
}

// Returns an empty vector when the file cannot be opened, so a failed encode shows up as no bytes.
std::vector<unsigned char> bytesOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

void writeBytes (const std::string& path, const std::vector<unsigned char>& bytes)
{
    // Truncates, because several loops write one file name again and again with contents of
    // different length.
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

/** A sum of sines at `peakDbfs` each, on one channel: its waveform repeats too seldom for a
    shifted copy to pass for it. */
std::vector<float> chord (double rate, double seconds, std::initializer_list<double> frequencies, double peakDbfs)
{
    std::vector<float> sum;
    for (const double frequency : frequencies)
    {
        const auto one = sine (rate, 1, seconds, frequency, peakDbfs)[0];
        // The first pass fills the sum with zeros; the later tones have the same length, so it
        // then changes nothing.
        sum.resize (one.size());
        for (size_t i = 0; i < one.size(); ++i)
            sum[i] += one[i];
    }
    return sum;
}

/** Different chords left and right, so a swapped or shifted channel shows. */
Channels twoChords (double rate, double seconds)
{
    return { chord (rate, seconds, { 220.0, 997.0, 2333.0 }, -29.0), chord (rate, seconds, { 311.0, 1511.0 }, -26.0) };
}

/** The RMS of a − b over b's RMS, both taken away from the ends where the codec's filters settle. */
double relativeError (const std::vector<float>& a, const std::vector<float>& b)
{
    double difference = 0.0, power = 0.0;
    // Leaves out the first and the last tenth of b.
    for (size_t i = b.size() / 10; i < b.size() - b.size() / 10; ++i)
    {
        difference += (double (a[i]) - b[i]) * (double (a[i]) - b[i]);
        power += double (b[i]) * b[i];
    }
    return std::sqrt (difference / power);
}

struct Fixture
{
    JuceSourceFactory factory;
    std::vector<StreamingService> services = streamingServices();
    Measurer measurer { factory, services };
    TempFolder folder;
};

// MPEG-1 layer III at 48 kHz and 320 kbit/s: every frame is 144 × 320000 / 48000 = 960 bytes,
// never padded, and holds 1152 samples.
constexpr int cbrFrameBytes = 960;
// At 48 kHz one frame lasts 24 ms.
constexpr int layer3Samples = 1152;
} // namespace

TEST (Mpg123AudioFormat, TakesTheNameAndExtensionOfJucesMp3Reader)
{
    Mpg123AudioFormat format;
    EXPECT_EQ (format.getFormatName(), "MP3 file");
    EXPECT_EQ (format.getFileExtensions(), juce::StringArray (".mp3"));
    // The format only reads: asking it for a writer gives null.
    EXPECT_EQ (format.createWriterFor (nullptr, 44100.0, 2, 16, {}, 0), nullptr);
}

TEST (Mpg123AudioFormat, ServesExactlyTheEncodedFramesInPlace)
{
    if (! haveLame())
        GTEST_SKIP() << "lame is not installed";
    TempFolder folder;
    const struct
    {
        double rate;
        int channels;
        double seconds;
        const char* options;
    } cases[] = {
        { 44100.0, 2, 3.0, "-b 320" },                                   // constant rate, frames padded now and then
        { 48000.0, 1, 2.5, "-V 2 --add-id3v2 --tt Tone --ta Brimvale" }, // variable rate, ID3 tags at both ends
        { 22050.0, 2, 1.7, "-b 96" },                                    // MPEG-2: 576 samples a frame
        { 32000.0, 2, 1.2345, "--abr 160" },                             // average rate
    };
    JuceSourceFactory factory;
    for (const auto& c : cases)
    {
        const auto signal = c.channels == 2 ? twoChords (c.rate, c.seconds) : Channels { chord (c.rate, c.seconds, { 220.0, 997.0 }, -26.0) };
        // The rate is part of the file name, and the four rates differ, so no case overwrites
        // another.
        const auto path = encodeMp3 (folder, "case" + std::to_string (static_cast<int> (c.rate)), c.rate, signal, c.options);
        ASSERT_FALSE (path.empty()) << c.options;
        auto opened = factory.open (path);
        ASSERT_NE (opened.source, nullptr) << opened.error;
        const auto format = opened.source->format();
        const auto frames = static_cast<std::int64_t> (signal[0].size());
        EXPECT_EQ (format.sampleRate, c.rate);
        EXPECT_EQ (format.channels, c.channels);
        // An MP3 holds whole frames only: 3 s at 44.1 kHz are 132300 samples, or 114.8 frames of
        // 1152. The exact length can come out only if the reader trims what the encoder added at
        // both ends.
        EXPECT_EQ (format.frames, frames) << c.options << ": the encoder's delay and padding stay out";

        // The spare 5000 frames leave room for the last read, which asks for 4000 more once
        // everything has been delivered.
        Channels decoded (static_cast<size_t> (c.channels), std::vector<float> (static_cast<size_t> (frames) + 5000));
        std::vector<float*> out;
        for (auto& d : decoded)
            out.push_back (d.data());
        std::int64_t got = 0;
        // Ends on 0 as well as on a negative result; a failed read then shows as too few frames in
        // the check below.
        for (int n; (n = opened.source->read (out.data(), 4000)) > 0; got += n)
            for (auto& p : out)
                p += n;
        EXPECT_EQ (got, frames) << c.options;

        // In place: each channel follows its own original sample by sample.
        for (size_t ch = 0; ch < decoded.size(); ++ch)
        {
            // Cuts off the spare room so that both vectors have the same length.
            decoded[ch].resize (signal[ch].size());
            EXPECT_LT (relativeError (decoded[ch], signal[ch]), 0.1) << c.options << " channel " << ch;
        }
    }
}

TEST (Mpg123AudioFormat, ReadsFromAnyStartAsFromTheFront)
{
    if (! haveLame())
        GTEST_SKIP() << "lame is not installed";
    TempFolder folder;
    const auto path = encodeMp3 (folder, "seek", 44100.0, twoChords (44100.0, 4.0), "-b 192");
    ASSERT_FALSE (path.empty());
    Mpg123AudioFormat format;
    // The reader takes over the stream; the flag has the stream deleted as well when no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
    ASSERT_NE (reader, nullptr);
    const int total = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> whole (2, total);
    // One pass from front to end serves as the reference for the reads below.
    ASSERT_TRUE (reader->read (&whole, 0, total, 0, true, true));

    // The order jumps back and forth on purpose: deep into the file, nearly to its start, into the
    // middle of a frame (17 samples past frame 40), to the last 500 samples and to the very front.
    // An MP3 frame can depend on the frames before it, so decoding from the target frame alone
    // would give other samples.
    for (const int start : { 100000, 3, 1152 * 40 + 17, 4 * 44100 - 500, 0 })
    {
        juce::AudioBuffer<float> part (2, 500);
        ASSERT_TRUE (reader->read (&part, 0, 500, start, true, true)) << start;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 500; ++i)
                ASSERT_NEAR (part.getSample (ch, i), whole.getSample (ch, start + i), 1e-6) << start << " + " << i;
    }
}

TEST (Mpg123AudioFormat, ATech3341ToneMeasuresMinus23Lufs)
{
    if (! haveLame())
        GTEST_SKIP() << "lame is not installed";
    Fixture f;
    // EBU Tech 3341 case 1: 1 kHz at -23 dBFS on both channels reads -23.0 LUFS.
    const auto path = encodeMp3 (f.folder, "tech3341", 48000.0, sine (48000.0, 2, 20.0, 1000.0, -23.0), "-b 320");
    ASSERT_FALSE (path.empty());
    const auto outcome = f.measurer.measure (path, nullptr);
    ASSERT_TRUE (outcome.measured) << outcome.error;
    ASSERT_TRUE (outcome.measured->report.integratedLufs);
    EXPECT_NEAR (*outcome.measured->report.integratedLufs, -23.0, 0.1);
    ASSERT_TRUE (outcome.measured->report.truePeakDbtp);
    // At 48 samples a period the tone is sampled on its crests, so true peak and level agree; the
    // 0.3 dB leave room for what the encoder changes.
    EXPECT_NEAR (*outcome.measured->report.truePeakDbtp, -23.0, 0.3);
    EXPECT_EQ (outcome.format.frames, 960000);
    EXPECT_DOUBLE_EQ (outcome.measured->report.seconds, 20.0);
}

TEST (Mpg123AudioFormat, DamagedBytesFailAReadOrStayWithinRange)
{
    if (! haveLame())
        GTEST_SKIP() << "lame is not installed";
    Fixture f;
    const auto path = encodeMp3 (f.folder, "clean", 48000.0, sine (48000.0, 2, 10.0, 1000.0, -23.0), "-b 320");
    ASSERT_FALSE (path.empty());
    const auto clean = bytesOf (path);

    // Each pattern overwrites `runs` stretches of `length` bytes in the frames, with `value` or
    // random bytes when it is negative, at random places or, from `inFrame` on, inside random
    // frames (4 is where a frame's side information starts); `header` also breaks the first
    // frame's header.
    const struct
    {
        int runs;
        int length;
        int value;
        bool header;
        int inFrame;
    } patterns[] = {
        { 0, 0, 0, true, -1 },   { 20, 8, -1, false, -1 },  { 1, 200, -1, true, -1 }, { 10, 16, 0xff, false, -1 },
        { 40, 2, 0x00, false, -1 }, { 5, 64, -1, false, -1 }, { 30, 1, 0xff, true, -1 }, { 10, 16, 0xff, true, -1 },
        { 3, 32, 0xff, false, 4 }, { 2, 16, -1, false, 4 },  { 1, 4, 0x00, false, 0 },  { 4, 2, 0xff, false, 2 },
    };
    // The fixed seed gives the same damage on each run, so a failing file can be produced again.
    std::mt19937 random (20240611);
    int failedReads = 0;
    for (size_t p = 0; p < std::size (patterns); ++p)
        for (int variant = 0; variant < 3; ++variant)
        {
            const auto& pattern = patterns[p];
            auto bytes = clean;
            if (pattern.header)
                for (size_t i = 0; i < 4; ++i)
                    bytes[i] ^= static_cast<unsigned char> (random() | 1);
            const size_t frames = bytes.size() / cbrFrameBytes;
            for (int r = 0; r < pattern.runs; ++r)
            {
                // Random places run from the second frame to a frame's length before the end, so
                // even a stretch of 200 bytes fits. With inFrame set, a frame from 1 to frames - 2
                // is picked and the offset added. Either way the first frame stays whole unless
                // the pattern breaks its header.
                const auto at = pattern.inFrame < 0 ? cbrFrameBytes + random() % (bytes.size() - 2 * cbrFrameBytes)
                                                    : (1 + random() % (frames - 2)) * cbrFrameBytes + size_t (pattern.inFrame);
                for (int i = 0; i < pattern.length; ++i)
                    bytes[at + size_t (i)] = static_cast<unsigned char> (pattern.value < 0 ? random() : unsigned (pattern.value));
            }
            const auto damaged = f.folder.file ("damaged" + std::to_string (p) + "-" + std::to_string (variant) + ".mp3");
            writeBytes (damaged, bytes);

            const auto outcome = f.measurer.measure (damaged, nullptr);
            // Both outcomes are allowed, but a failure has to be a read error: the file must still
            // open as audio, even with its first header broken.
            if (! outcome.measured)
            {
                EXPECT_EQ (outcome.failure, MeasureFailure::readError) << damaged << ": " << outcome.error;
                ++failedReads;
                continue;
            }
            ASSERT_TRUE (outcome.measured->report.truePeakDbtp) << damaged;
            // 20 dB over full scale is ten times the largest normal sample, while the clean tone
            // peaks at -23. Decoded rubbish beyond that bound would show here.
            EXPECT_LT (*outcome.measured->report.truePeakDbtp, 20.0) << damaged;
            EXPECT_FALSE (outcome.measured->report.damaged) << damaged;
        }
    // Counted over 36 files, 12 patterns with 3 variants each. Without this check, a reader that
    // played through any damage would pass.
    EXPECT_GT (failedReads, 0) << "some of the damage must be found";
}

TEST (Mpg123AudioFormat, ALostSyncInsideTheProgrammeIsAReadErrorButJunkAfterItIsNot)
{
    if (! haveLame())
        GTEST_SKIP() << "lame is not installed";
    Fixture f;
    const auto path = encodeMp3 (f.folder, "sync", 48000.0, sine (48000.0, 2, 10.0, 1000.0, -23.0), "-b 320");
    ASSERT_FALSE (path.empty());
    const auto clean = bytesOf (path);

    // The 200th frame's header zeroed: the frames after it are there but cannot be reached in order.
    auto broken = clean;
    // Frames count from 0, so this is byte 192000, and four bytes are one frame header.
    std::fill_n (broken.begin() + 200 * cbrFrameBytes, 4, 0);
    const auto brokenPath = f.folder.file ("broken.mp3");
    writeBytes (brokenPath, broken);
    const auto outcome = f.measurer.measure (brokenPath, nullptr);
    EXPECT_FALSE (outcome.measured);
    EXPECT_EQ (outcome.failure, MeasureFailure::readError) << outcome.error;
    // The 200 frames before the break include the encoder's first one, which holds no audio. That
    // leaves 199, or at most 229248 samples.
    EXPECT_LE (outcome.framesRead, 199 * layer3Samples);

    // Zeros, an APE-style tag and text after the last frame are no part of the audio.
    const std::string tails[] = { std::string (3000, '\0'), "APETAGEX" + std::string (24, '\0') + "APETAGEX" + std::string (24, '\0'),
                                  "LYRICSBEGIN some words LYRICS200" };
    for (const auto& tail : tails)
    {
        auto bytes = clean;
        bytes.insert (bytes.end(), tail.begin(), tail.end());
        const auto tailed = f.folder.file ("tailed.mp3");
        writeBytes (tailed, bytes);
        const auto measured = f.measurer.measure (tailed, nullptr);
        ASSERT_TRUE (measured.measured) << measured.error;
        // 10 s at 48 kHz: the tail must neither lengthen the programme nor turn into a failure.
        EXPECT_EQ (measured.format.frames, 480000);
        EXPECT_NEAR (*measured.measured->report.integratedLufs, -23.0, 0.1);
    }
}

TEST (Mpg123AudioFormat, AChangeOfRateOrChannelsMidStreamIsAReadError)
{
    if (! haveLame())
        GTEST_SKIP() << "lame is not installed";
    Fixture f;
    // The option -t makes lame leave out its Info frame, so the front of the joined file does not
    // state a length that would end before the second stream.
    const auto first = bytesOf (encodeMp3 (f.folder, "first", 44100.0, sine (44100.0, 2, 3.0, 1000.0, -23.0), "-b 192 -t"));
    const struct
    {
        double rate;
        // Each second stream differs from the first in one respect only, the rate or the channel
        // count.
        int channels;
    } seconds[] = { { 48000.0, 2 }, { 44100.0, 1 } };
    for (const auto& second : seconds)
    {
        auto bytes = first;
        const auto more = bytesOf (encodeMp3 (f.folder, "second" + std::to_string (second.channels), second.rate, sine (second.rate, second.channels, 3.0, 1000.0, -23.0), "-b 192 -t"));
        // Also catches a failed encode, since reading an empty path gives no bytes.
        ASSERT_FALSE (first.empty() || more.empty());
        bytes.insert (bytes.end(), more.begin(), more.end());
        const auto joined = f.folder.file ("joined.mp3");
        writeBytes (joined, bytes);
        const auto outcome = f.measurer.measure (joined, nullptr);
        EXPECT_FALSE (outcome.measured) << second.rate << " Hz, " << second.channels;
        EXPECT_EQ (outcome.failure, MeasureFailure::readError) << outcome.error;
        // At most one frame beyond the 3 s of the first stream, 133452 samples: nothing from the
        // second stream may be counted at the wrong rate or layout.
        EXPECT_LE (outcome.framesRead, 3 * 44100 + layer3Samples);
    }
}

TEST (Mpg123AudioFormat, RandomBytesAreNotAudio)
{
    Fixture f;
    std::mt19937 random (7);
    // From an empty file and one shorter than a 4-byte header up to 300000 bytes. In that much
    // noise the 11 set bits that open an MPEG frame turn up by chance about 150 times, so a reader
    // that accepted the first match would take noise for audio.
    for (const size_t size : { 0u, 3u, 417u, 4096u, 70000u, 300000u })
    {
        std::vector<unsigned char> bytes (size);
        for (auto& b : bytes)
            b = static_cast<unsigned char> (random());
        const auto path = f.folder.file ("noise" + std::to_string (size) + ".mp3");
        writeBytes (path, bytes);
        const auto opened = f.factory.open (path);
        EXPECT_EQ (opened.source, nullptr) << size;
        EXPECT_EQ (opened.kind, OpenedSource::Kind::notAudio) << size;
        EXPECT_EQ (opened.error, notAudioText) << size;
    }
    // A WAV file named .mp3 is not MPEG audio either.
    const auto wavNamed = f.folder.file ("wave.mp3");
    writeRawWav (wavNamed, 48000, 2, 4800);
    EXPECT_EQ (f.factory.open (wavNamed).error, notAudioText);
}

TEST (Mpg123AudioFormat, ATruncatedFileMeasuresOnlyTheFramesItHolds)
{
    if (! haveLame())
        GTEST_SKIP() << "lame is not installed";
    Fixture f;
    const auto path = encodeMp3 (f.folder, "whole", 48000.0, sine (48000.0, 2, 10.0, 1000.0, -23.0), "-b 320");
    ASSERT_FALSE (path.empty());
    const auto whole = bytesOf (path);
    // A cut at half the file, one 500 bytes later, and one that keeps 30 whole frames and 3 stray
    // bytes.
    for (const size_t keep : { whole.size() / 2, whole.size() / 2 + 500, size_t (cbrFrameBytes) * 30 + 3 })
    {
        auto bytes = whole;
        bytes.resize (keep);
        const auto cut = f.folder.file ("cut.mp3");
        writeBytes (cut, bytes);
        // The first frame is the encoder's Info frame, which holds no audio.
        const auto audioFrames = static_cast<std::int64_t> (keep / cbrFrameBytes) - 1;
        const auto outcome = f.measurer.measure (cut, nullptr);
        ASSERT_TRUE (outcome.measured) << keep << ": " << outcome.error;
        // The Info frame at the front still states the uncut length, so the reader has to count
        // what is there. For the shortest cut that is 30 - 1 = 29 frames, at most 33408 samples;
        // up to two frames fewer are accepted.
        EXPECT_LE (outcome.format.frames, audioFrames * layer3Samples) << keep;
        EXPECT_GE (outcome.format.frames, (audioFrames - 2) * layer3Samples) << keep;
        EXPECT_DOUBLE_EQ (outcome.measured->report.seconds, static_cast<double> (outcome.format.frames) / 48000.0);
        // Even the shortest cut keeps about 0.65 s, more than the 400 ms block that integrated
        // loudness needs, so there is a value to read.
        EXPECT_NEAR (*outcome.measured->report.integratedLufs, -23.0, 0.2) << keep;
    }
}
