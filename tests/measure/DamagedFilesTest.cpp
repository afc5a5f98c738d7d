/*
 * Writes intact, odd and damaged audio files into a temporary folder and checks what Measurer
 * reports for them: a duration, levels and a damaged flag, or a failure with its exact text. WAV
 * files are assembled field by field, with Bytes collecting the fields, interleave the samples,
 * and chunk and riff the container; others are written by JUCE and then patched at known offsets.
 * The first test gathers its files into a table of Expected rows and runs one Measurer over them.
 * The signals are sines of known level, so a misread sample format shows up as a wrong peak or
 * loudness.
 */
#include "core/measure/CoreTargets.h"
#include "core/measure/FileSource.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/Measurer.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace tamblet;
using namespace testsignals;

namespace
{
// A 1 kHz sine at -6 dBFS on both channels: BS.1770 reads it as -6 LUFS with a -6 dBTP peak.
constexpr double level = -6.0;

std::vector<unsigned char> bytesOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    // The braces pick the iterator-pair constructor, because a stream iterator does not convert to
    // a byte; the empty braces are the end-of-stream iterator.
    return { std::istreambuf_iterator<char> (in), {} };
}

void writeBytes (const std::string& path, const std::vector<unsigned char>& bytes)
{
    // The old content goes first, so writing back a shortened vector really leaves a shorter file.
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

/** Bytes of a file built field by field. */
struct Bytes
{
    std::vector<unsigned char> b;

    Bytes& id (const char* four)
    {
        // Takes exactly four characters, so the terminator of the literal is not written.
        b.insert (b.end(), four, four + 4);
        return *this;
    }
    Bytes& le (std::uint64_t v, int n)
    {
        // Lowest byte first, and bits above n bytes are dropped: le (48000, 4) gives 80 bb 00 00.
        // n may be at most 8, since the shift has to stay below 64.
        for (int i = 0; i < n; ++i)
            b.push_back (static_cast<unsigned char> (v >> (8 * i)));
        return *this;
    }
    Bytes& be (std::uint64_t v, int n)
    {
        // Highest of the n bytes first: be (48000, 4) gives 00 00 bb 80.
        for (int i = n - 1; i >= 0; --i)
            b.push_back (static_cast<unsigned char> (v >> (8 * i)));
        return *this;
    }
    Bytes& add (const std::vector<unsigned char>& more)
    {
        b.insert (b.end(), more.begin(), more.end());
        return *this;
    }
};

/** Interleaved samples, each quantised to `validBits` and stored in the top bits of a container
    word of `bytes` bytes; 8-bit WAV words are unsigned. Floats are stored as 4- or 8-byte IEEE. */
std::vector<unsigned char> interleave (const Channels& channels, int validBits, int bytes, bool floating,
                                       bool bigEndian, bool unsignedBytes)
{
    // The first channel sets the frame count, so the others must be at least as long.
    Bytes out;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
        {
            const double x = channel[i];
            std::uint64_t word = 0;
            if (floating && bytes == 4)
            {
                const float f = static_cast<float> (x);
                // The bit pattern is copied as it is and then written in the requested byte order
                // like an integer word.
                std::uint32_t u;
                std::memcpy (&u, &f, 4);
                word = u;
            }
            else if (floating)
                std::memcpy (&word, &x, 8);
            else
            {
                // For 12 valid bits, 0.5 becomes 0.5 * 2^11 = 1024. A sample of 1.0 would become
                // 2048, one more than 12 signed bits hold, so the signals here have to stay below
                // full scale.
                const auto q = static_cast<std::int64_t> (std::llround (std::ldexp (x, validBits - 1)));
                // Moves the value to the top of its container: 1024 in a 2-byte word is shifted by
                // 4 to 0x4000, again half of full scale. validBits must lie between 1 and 8 *
                // bytes, or one of the shifts is out of range. Sign bits above the container are
                // dropped when the word is written.
                word = static_cast<std::uint64_t> (q) << (8 * bytes - validBits);
                if (unsignedBytes)
                    word += 0x80;
            }
            if (bigEndian)
                out.be (word, bytes);
            else
                out.le (word, bytes);
        }
    return out.b;
}

/** The fields of a WAV "fmt " chunk; an extensible one when validBits is set. */
struct WaveFormat
{
    // The defaults describe 16-bit stereo PCM, where a frame is 2 channels * 2 bytes = 4 bytes.
    // Tests name only the fields that differ, and nothing makes the fields agree with each other.
    std::uint16_t tag = 1;
    std::uint16_t channels = 2;
    std::uint16_t bits = 16;
    std::uint16_t blockAlign = 4;
    // Zero selects the plain 16-byte chunk; another value selects the 40-byte extensible one, in
    // which tag is ignored and subFormat takes its place.
    std::uint16_t validBits = 0;
    std::uint32_t subFormat = 1;
};

std::vector<unsigned char> fmtBody (const WaveFormat& f)
{
    Bytes body;
    // The sample rate is fixed at 48 kHz, so the signals given to these files must be made at that
    // rate to last as long as the tests expect.
    body.le (f.validBits > 0 ? 0xfffe : f.tag, 2).le (f.channels, 2).le (48000, 4).le (48000u * f.blockAlign, 4);
    body.le (f.blockAlign, 2).le (f.bits, 2);
    if (f.validBits > 0)
    {
        // The extension is 22 bytes after its own size field: 2 for the valid bits, 4 for the
        // speaker mask and 16 for the sub-format GUID, which starts with subFormat and ends with
        // the eight bytes added next.
        body.le (22, 2).le (f.validBits, 2).le (3, 4).le (f.subFormat, 4).le (0, 2).le (0x0010, 2);
        body.add ({ 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 });
    }
    return body.b;
}

/** A RIFF chunk; a declared size of 0 means the body's own. */
Bytes& chunk (Bytes& out, const char* id, const std::vector<unsigned char>& body, std::uint32_t declared = 0)
{
    // A false declared size changes the header alone: the body is still written whole and the next
    // chunk follows directly after it.
    out.id (id).le (declared != 0 ? declared : body.size(), 4).add (body);
    // RIFF chunks start at even offsets; the padding byte is not counted in the chunk's size.
    if (body.size() % 2 != 0)
        out.b.push_back (0);
    return out;
}

std::vector<unsigned char> riff (const std::vector<unsigned char>& chunks)
{
    Bytes out;
    // The size covers the "WAVE" id and the chunks as they really are, so in these files the false
    // lengths sit in inner chunks and not in the outer one.
    out.id ("RIFF").le (4 + chunks.size(), 4).id ("WAVE").add (chunks);
    return out.b;
}

/** Five seconds of the sine written through one of JUCE's writers, at 48 kHz. */
std::string written (const TempFolder& folder, const std::string& name, juce::AudioFormat& format, double seconds = 5.0,
                     double rate = 48000.0)
{
    const auto path = folder.file (name);
    EXPECT_TRUE (writeWithJuce (format, path, rate, sine (rate, 2, seconds, 1000.0, level), 16)) << name;
    return path;
}

std::size_t chunkAt (const std::vector<unsigned char>& bytes, const char* id)
{
    // Starts behind the 12-byte container header and returns the position of the id itself. If the
    // chunk is absent the result is bytes.size(), so callers may patch at it only in files known
    // to hold the chunk.
    return static_cast<std::size_t> (std::search (bytes.begin() + 12, bytes.end(), id, id + 4) - bytes.begin());
}

/** What measuring one file should give: a measurement of `seconds` (within `slack`), or a failure. */
struct Expected
{
    std::string name;
    std::string path;
    MeasureFailure failure = MeasureFailure::none;
    std::string error;
    // The lower bound of the reported duration; slack is added for the upper one. With a slack of
    // 0 the duration must match exactly.
    double seconds = 5.0;
    double slack = 0.0;
    bool damaged = false;
};

Expected measured (std::string name, std::string path, double seconds = 5.0, double slack = 0.0, bool damaged = false)
{
    return { std::move (name), std::move (path), MeasureFailure::none, {}, seconds, slack, damaged };
}

Expected failed (std::string name, std::string path, MeasureFailure failure, std::string error)
{
    // The zeros are not compared: a row that expects a failure is done before the duration checks.
    return { std::move (name), std::move (path), failure, std::move (error), 0.0, 0.0, false };
}
} // namespace

TEST (DamagedFiles, MeasureWhatTheyHoldOrFailWithAClearReason)
{
    TempFolder folder;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    JuceSourceFactory factory;
    // The list of formats comes from the factory, so the expected text fits whichever decoders
    // this build contains.
    const auto readable = "not audio this build can read (" + factory.readableFormats() + ")";
    const auto five = sine (48000.0, 2, 5.0, 1000.0, level);
    auto file = [&folder] (const std::string& name, const std::vector<unsigned char>& bytes) {
        writeBytes (folder.file (name), bytes);
        return folder.file (name);
    };
    auto wave = [&] (const std::string& name, WaveFormat f, const Channels& signal, bool floating = false) {
        // The container size follows from the frame size, not from the declared bits: 6 bytes for
        // 2 channels makes 3-byte words for 20-bit samples.
        const int bytes = f.blockAlign / f.channels;
        // Keeps interleave's shifts in range for headers with impossible depths: 0 bits are
        // written as 1 and 33 bits in a 4-byte word as 32. The header still carries the impossible
        // number, because fmtBody reads it from f.
        const int valid = std::clamp (floating ? 8 * bytes : (f.validBits > 0 ? f.validBits : f.bits), 1, 8 * bytes);
        Bytes chunks;
        chunk (chunks, "fmt ", fmtBody (f));
        chunk (chunks, "data", interleave (signal, valid, bytes, floating, false, bytes == 1));
        return file (name, riff (chunks.b));
    };

    const auto intactWav = written (folder, "intact.wav", wav);
    const auto pcm16 = interleave (five, 16, 2, false, false, false);

    // Sample words wider than their bits: the valid bits are the top ones of each word.
    const auto ext12 = wave ("ext-12-in-16.wav", { .bits = 12, .blockAlign = 4, .validBits = 12 }, five);
    // The sample words are the same as in the file before; the header's container size is what
    // differs, 16 bits here against 12 there.
    const auto ext12Container = wave ("ext-12-of-16.wav", { .bits = 16, .blockAlign = 4, .validBits = 12 }, five);
    const auto ext20 = wave ("ext-20-in-24.wav", { .bits = 20, .blockAlign = 6, .validBits = 20 }, five);
    const auto bits7 = wave ("pcm-7.wav", { .bits = 7, .blockAlign = 2 }, five);
    const auto bits64 = wave ("pcm-64.wav", { .bits = 64, .blockAlign = 16 }, five);
    const auto float64 = wave ("float-64.wav", { .tag = 3, .bits = 64, .blockAlign = 16 }, five, true);
    const auto bits0 = wave ("pcm-0.wav", { .bits = 0, .blockAlign = 4 }, five);
    const auto bits33 = wave ("pcm-33-in-32.wav", { .bits = 33, .blockAlign = 8 }, five);
    // The samples are ordinary 16-bit PCM, so the format tag alone is what makes this file one to
    // refuse.
    const auto adpcm = wave ("adpcm.wav", { .tag = 2 }, five);

    // A channel count JUCE reads as -1.
    const auto wide = folder.file ("65535-channels.wav");
    // 65535 has the same 16 bits as a signed -1. The failure expected below has to name the count
    // as 65535.
    writeRawWav (wide, 48000, 65535, 2);

    // Lengths and chunk sizes that cannot be true.
    Bytes rf64;
    rf64.id ("RF64").le (0xffffffffu, 4).id ("WAVE");
    // In RF64 the 32-bit sizes are set to all ones and the real ones stand in "ds64": three 64-bit
    // values and a 4-byte table length, 28 bytes together. Here those are all ones too, so the end
    // of the file is the one usable limit.
    rf64.id ("ds64").le (28, 4).le (~std::uint64_t { 0 }, 8).le (~std::uint64_t { 0 }, 8).le (~std::uint64_t { 0 }, 8).le (0, 4);
    chunk (rf64, "fmt ", fmtBody ({}));
    rf64.id ("data").le (0xffffffffu, 4).add (pcm16);
    const auto rf64Path = file ("rf64-endless.wav", rf64.b);

    const std::vector<unsigned char> junkBody (28, 0);
    Bytes junkFirst, junkAfterFmt, fmtPastEnd;
    // The JUNK chunk holds 28 bytes but claims almost 4 GB, which covers the chunks after it. A
    // reader that jumps by the declared size would miss both the format and the samples.
    chunk (junkFirst, "JUNK", junkBody, 0xffffff00u);
    chunk (junkFirst, "fmt ", fmtBody ({}));
    chunk (junkFirst, "data", pcm16);
    chunk (junkAfterFmt, "fmt ", fmtBody ({}));
    chunk (junkAfterFmt, "JUNK", junkBody, 0xfffffff0u);
    chunk (junkAfterFmt, "data", pcm16);
    chunk (fmtPastEnd, "fmt ", fmtBody ({}), 0xfffffff0u);
    chunk (fmtPastEnd, "data", pcm16);
    const auto junkFirstPath = file ("junk-first.wav", riff (junkFirst.b));
    const auto junkAfterFmtPath = file ("junk-after-fmt.wav", riff (junkAfterFmt.b));
    const auto fmtPastEndPath = file ("fmt-past-end.wav", riff (fmtPastEnd.b));

    const auto aiffFrames = written (folder, "comm-frames.aiff", aiff);
    auto bytes = bytesOf (aiffFrames);
    // In COMM the id, the size and the channel count take 4 + 4 + 2 bytes, so offset 10 is the
    // 32-bit frame count. All ones makes it 2^32 - 1.
    std::fill_n (bytes.begin() + static_cast<std::ptrdiff_t> (chunkAt (bytes, "COMM") + 10), 4, 0xff);
    writeBytes (aiffFrames, bytes);
    const auto aiffComm = written (folder, "comm-past-end.aiff", aiff);
    bytes = bytesOf (aiffComm);
    // Overwrites the upper three bytes of the big-endian chunk size and leaves the lowest: a size
    // of 18 becomes 0xffffff12.
    std::fill_n (bytes.begin() + static_cast<std::ptrdiff_t> (chunkAt (bytes, "COMM") + 4), 3, 0xff);
    writeBytes (aiffComm, bytes);

    // FLAC: intact, cut to its first 1 %, a STREAMINFO total of 2^36 - 1 and a burst of noise.
    const auto intactFlac = written (folder, "intact.flac", flac);
    const auto cutFlac = written (folder, "cut.flac", flac, 30.0, 44100.0);
    bytes = bytesOf (cutFlac);
    bytes.resize (bytes.size() / 100);
    writeBytes (cutFlac, bytes);
    const auto endlessFlac = written (folder, "endless.flac", flac);
    bytes = bytesOf (endlessFlac);
    // STREAMINFO's body starts at byte 8, after the "fLaC" mark and a 4-byte block header. Its
    // 36-bit sample total begins in the low half of byte 21 and goes on through bytes 22 to 25;
    // the upper half belongs to the sample depth and must stay as it is.
    bytes[21] |= 0x0f;
    std::fill_n (bytes.begin() + 22, 4, 0xff);
    writeBytes (endlessFlac, bytes);
    const auto noisyFlac = written (folder, "noisy.flac", flac);
    bytes = bytesOf (noisyFlac);
    // XOR with a nonzero value changes each of the 64 bytes for certain, which overwriting with a
    // constant would not.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
        bytes[i] ^= 0x5a;
    writeBytes (noisyFlac, bytes);

    // Paths that are not regular files, or not the file they name.
    const auto fifo = folder.file ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    const auto unreadable = written (folder, "unreadable.wav", wav);
    ::chmod (unreadable.c_str(), 0);
    // Root may read a file whatever its mode, so in that case the row gets an empty path and the
    // loop skips it.
    const bool root = ::geteuid() == 0;

    // 1 % of 30 s is 0.3 s: the frame the cut falls in does not decode, every one before it does.
    const double cutSeconds = 0.3;
    // The length of a 4096-sample FLAC frame, about 0.093 s. The cut file may therefore report
    // 0.114 to 0.3 s, as up to two frames are allowed to be lost around the cut.
    const double block = 4096.0 / 44100.0;
    // The same frame lasts about 0.085 s at 48 kHz. The noisy file must come out one to two frames
    // short of 5 s, between 4.83 and 4.91 s, so reporting the full length fails as well.
    const double block48 = 4096.0 / 48000.0;
    // In the NUL row the part before the NUL is the path of a good WAV, so code that passed the
    // string on as a C string would measure that file and fail the row.
    const std::vector<Expected> cases = {
        measured ("intact WAV", intactWav),
        measured ("12 valid bits declared in 16", ext12),
        measured ("12 valid bits of a 16-bit word", ext12Container),
        measured ("20 valid bits in 24", ext20),
        measured ("7 bits in bytes", bits7),
        measured ("64-bit integers", bits64),
        measured ("64-bit floats", float64),
        failed ("no bits", bits0, MeasureFailure::notAudio, readable),
        failed ("more bits than the word", bits33, MeasureFailure::notAudio, readable),
        failed ("ADPCM", adpcm, MeasureFailure::notAudio, readable),
        failed ("65535 channels", wide, MeasureFailure::outsideLimits,
                "48000 Hz, 65535 channel(s): the meters take 8000 to 768000 Hz and 1 to 16 channels"),
        measured ("RF64 data of 2^64 - 1 bytes", rf64Path),
        measured ("JUNK past the end before fmt", junkFirstPath),
        measured ("JUNK past the end after fmt", junkAfterFmtPath),
        measured ("fmt past the end", fmtPastEndPath),
        measured ("AIFF of 2^32 - 1 frames", aiffFrames),
        measured ("AIFF COMM past the end", aiffComm),
        measured ("intact FLAC", intactFlac),
        measured ("FLAC cut short", cutFlac, cutSeconds - 2.0 * block, 2.0 * block, true),
        measured ("FLAC of 2^36 - 1 samples", endlessFlac, 5.0, 0.0, true),
        measured ("FLAC with a burst of noise", noisyFlac, 5.0 - 2.0 * block48, block48, true),
        failed ("named pipe", fifo, MeasureFailure::noSuchFile, "not a regular file (a named pipe)"),
        failed ("directory", folder.path.string(), MeasureFailure::noSuchFile, "not a regular file (a directory)"),
        failed ("device", "/dev/null", MeasureFailure::noSuchFile, "not a regular file (a device)"),
        failed ("NUL in the path", intactWav + std::string (1, '\0') + ".txt", MeasureFailure::noSuchFile,
                "no such file (the path holds a NUL byte)"),
        failed ("no read permission", root ? "" : unreadable, MeasureFailure::readError, "cannot read it: permission denied"),
    };

    // Whatever the code does, a reader left waiting on the pipe gets a writer and an end.
    std::atomic<bool> finished { false };
    // Waits up to 100 * 50 ms = 5 s, or until the loop is done. Were a measurement stuck on the
    // pipe, it would then be released and fail the 2 s limit instead of hanging the whole test
    // run.
    std::thread unblock ([&] {
        for (int i = 0; i < 100 && ! finished; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        // Opening a pipe for writing without blocking fails when nobody reads it, which is the
        // normal case here. With a waiting reader it succeeds, and the close that follows gives
        // that reader its end of file.
        const int fd = ::open (fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    });

    const auto services = streamingServices();
    Measurer measurer (factory, services);
    for (const auto& c : cases)
    {
        if (c.path.empty())
            continue; // root reads whatever the permissions say
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = measurer.measure (c.path, nullptr);
        const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        EXPECT_LT (took, 2.0) << c.name;
        EXPECT_EQ (outcome.failure, c.failure) << c.name;
        EXPECT_EQ (outcome.error, c.error) << c.name;
        EXPECT_EQ (outcome.framesRead, 0) << c.name;
        if (c.failure != MeasureFailure::none)
        {
            EXPECT_FALSE (outcome.measured) << c.name;
            // A channel count misread as -1 must not reach the reported format, even when the file
            // is refused.
            EXPECT_GE (outcome.format.channels, 0) << c.name;
            continue;
        }
        if (! outcome.measured)
        {
            // Records the failure and moves on, so the remaining rows still run and the empty
            // result is not dereferenced below.
            ADD_FAILURE() << c.name << " was not measured";
            continue;
        }
        const auto& report = outcome.measured->report;
        EXPECT_EQ (report.channels, 2) << c.name;
        EXPECT_GE (report.seconds, c.seconds) << c.name;
        EXPECT_LE (report.seconds, c.seconds + c.slack) << c.name;
        EXPECT_EQ (report.damaged, c.damaged) << c.name;
        // A missing value turns into -999, far outside the tolerance, so it fails like a wrong
        // one.
        EXPECT_NEAR (report.truePeakDbtp.value_or (-999.0), level, 0.05) << c.name;
        if (report.seconds >= 0.4) // integrated loudness needs one 400 ms block
        {
            EXPECT_NEAR (report.integratedLufs.value_or (-999.0), level, 0.1) << c.name;
        }
    }
    // The thread uses locals of this test by reference, so it has to be told to stop and joined
    // before they go out of scope.
    finished = true;
    unblock.join();
}

TEST (DamagedFiles, AFailedOpenSaysTheSystemsReason)
{
    EXPECT_EQ (JuceSourceFactory::cannotReadText (EACCES), "cannot read it: permission denied");
    EXPECT_EQ (JuceSourceFactory::cannotReadText (EIO), "cannot read it: input/output error");
}

TEST (DamagedFiles, AnOpusStreamEndingBeforeItsLengthIsDamagedNotPadded)
{
    if (! programInstalled ("opusenc"))
        GTEST_SKIP() << "opusenc is not installed";
    TempFolder folder;
    const auto wavPath = folder.file ("tone.wav");
    const auto opusPath = folder.file ("tone.opus");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeWithJuce (wav, wavPath, 48000.0, sine (48000.0, 2, 3.0, 1000.0, -12.0), 16));
    ASSERT_TRUE (encodeOpus (wavPath, opusPath));

    // Zeroed bytes in the middle break the pages there, while the last page still declares 3 s.
    std::string bytes;
    {
        // The inner scope closes the file before it is written again further down.
        std::ifstream in (opusPath, std::ios::binary);
        bytes.assign (std::istreambuf_iterator<char> (in), {});
    }
    // Keeps the damage away from both ends: with more than 4000 bytes, the 200 zeroed ones start
    // at byte 2000 or later and leave at least 1800 untouched behind them.
    ASSERT_GT (bytes.size(), 4000u);
    std::fill_n (bytes.begin() + static_cast<std::ptrdiff_t> (bytes.size() / 2), 200, '\0');
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is measured.
    std::ofstream (opusPath, std::ios::binary | std::ios::trunc) << bytes;

    JuceSourceFactory factory;
    const auto services = streamingServices();
    Measurer measurer (factory, services);
    const auto outcome = measurer.measure (opusPath, nullptr);
    ASSERT_TRUE (outcome.measured) << outcome.error;
    EXPECT_TRUE (outcome.measured->report.damaged);
    EXPECT_LT (outcome.measured->report.seconds, 2.5) << "the missing part was read as silence";
    // The tolerance is wider than for the PCM files because Opus is lossy and does not keep the
    // exact peak.
    EXPECT_NEAR (*outcome.measured->report.truePeakDbtp, -12.0, 0.5);
}

TEST (DamagedFiles, APcmFileHoldingLessThanItsHeaderPromisesIsDamagedAndReadsWhatItHolds)
{
    // Each file's header says 4 s of 16-bit stereo; the cut one holds the first 2 s of it.
    TempFolder folder;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    struct Case
    {
        std::string name;
        std::string path;
        bool cut;
    };
    std::vector<Case> cases;
    // The casts give both list elements the same pointer type, which the loop's initializer list
    // needs.
    for (juce::AudioFormat* format : { static_cast<juce::AudioFormat*> (&wav), static_cast<juce::AudioFormat*> (&aiff) })
        for (const bool cut : { false, true })
        {
            const std::string name = std::string (cut ? "cut" : "whole") + (format == &wav ? ".wav" : ".aiff");
            const auto path = written (folder, name, *format, 4.0);
            if (cut)
            {
                // The samples are the file's last chunk: half of their bytes go.
                auto bytes = bytesOf (path);
                // Removes 2 s * 48000 frames * 4 bytes = 384000 bytes and leaves the header alone,
                // so it still promises 192000 frames while 96000 remain.
                bytes.resize (bytes.size() - 2 * 48000 * 4);
                writeBytes (path, bytes);
            }
            cases.push_back ({ name, path, cut });
        }

    JuceSourceFactory factory;
    const auto services = streamingServices();
    Measurer measurer (factory, services);
    for (const auto& c : cases)
    {
        auto opened = factory.open (c.path);
        // The cast gives null for a failed open as well as for another kind of source, so the
        // assertion below covers both.
        const auto* file = dynamic_cast<const FileSource*> (opened.source.get());
        ASSERT_NE (file, nullptr) << c.name << ": " << opened.error;
        EXPECT_EQ (file->format().frames, c.cut ? 96000 : 192000) << c.name;
        EXPECT_EQ (file->promisedFrames(), 192000) << c.name;
        EXPECT_EQ (file->damaged(), c.cut) << c.name;

        const auto outcome = measurer.measure (c.path, nullptr);
        ASSERT_TRUE (outcome.measured.has_value()) << c.name << ": " << outcome.error;
        EXPECT_EQ (outcome.measured->report.damaged, c.cut) << c.name;
        EXPECT_NEAR (outcome.measured->report.seconds, c.cut ? 2.0 : 4.0, 1e-9) << c.name;
        EXPECT_NEAR (outcome.measured->report.integratedLufs.value_or (-999.0), level, 0.1) << c.name;
    }
}
