/*
 * Checks the sources that hand audio to the meter: that they report the frames they can really
 * serve, stop at the end and refuse what they cannot decode. Many tests write a file into a
 * TempFolder, and JuceSourceFactory opens it by path into a source or an error with a kind. A
 * source keeps its own position between reads. The readers for WAV, AIFF and FLAC are also held
 * against JUCE's own, sample by sample.
 */
#include "core/measure/FileSource.h"
#include "core/measure/FlacFileFormat.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/LoudnessMeter.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/OpusAudioFormat.h"
#include "core/measure/PcmFileFormat.h"
#include "core/measure/PcmSource.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

using namespace tamblet;
using namespace testsignals;

TEST (PcmSource, ServesItsChannelsOnce)
{
    std::vector<float> a = { 1, 2, 3, 4, 5 }, b = { -1, -2, -3, -4, -5 };
    PcmSource source (44100.0, { a.data(), b.data() }, 5);
    EXPECT_EQ (source.format().channels, 2);
    EXPECT_EQ (source.format().frames, 5);
    float x[8] = {}, y[8] = {};
    float* out[] = { x, y };
    EXPECT_EQ (source.read (out, -1), 0);
    EXPECT_EQ (x[0], 0.0f) << "nothing copied";
    EXPECT_EQ (source.read (out, 3), 3);
    EXPECT_EQ (y[2], -3.0f);
    // Two of the five frames are left, so a request for 8 is cut short. They land at the start of
    // the buffers, over the first read, which puts the last frame in x[1].
    EXPECT_EQ (source.read (out, 8), 2);
    EXPECT_EQ (x[1], 5.0f);
    EXPECT_EQ (source.read (out, 8), 0);
}

TEST (PcmSource, NegativeLengthIsEmpty)
{
    std::vector<float> a (4), b (4), c (4);
    // A negative length becomes 0 in the format, so read has nothing to serve, while the channel
    // count still follows the pointer list.
    PcmSource source (48000.0, { a.data(), b.data(), c.data() }, -5);
    EXPECT_EQ (source.format().frames, 0);
    EXPECT_EQ (source.format().channels, 3);
    float x[4], y[4], z[4];
    float* out[] = { x, y, z };
    EXPECT_EQ (source.read (out, 4), 0);
}

TEST (FileSource, ReadsExactlyWhatRemains)
{
    TempFolder folder;
    const auto path = folder.file ("short.wav");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeWithJuce (wav, path, 44100.0, sine (44100.0, 2, 0.01, 1000.0, -6.0), 24));
    JuceSourceFactory factory;
    auto opened = factory.open (path);
    ASSERT_NE (opened.source, nullptr) << opened.error;
    EXPECT_EQ (opened.kind, OpenedSource::Kind::opened);
    EXPECT_EQ (opened.source->format().frames, 441);
    std::vector<float> l (1000), r (1000);
    float* out[] = { l.data(), r.data() };
    EXPECT_EQ (opened.source->read (out, 1000), 441);
    EXPECT_NEAR (l[10], std::pow (10.0, -6.0 / 20.0) * std::sin (2.0 * pi * 1000.0 * 10.0 / 44100.0), 1e-5);
    EXPECT_EQ (opened.source->read (out, 1000), 0);
    EXPECT_EQ (opened.source->read (out, 1000), 0);
}

namespace
{
std::vector<unsigned char> bytesOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

void writeBytes (const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

// Finds a four-character chunk id and returns its offset; the size field follows at +4. The search
// starts at 12, past the RIFF or FORM id, size and type. A missing id returns bytes.size(), so
// callers ask only for chunks their writer made.
std::size_t chunkAt (const std::vector<unsigned char>& bytes, const char* id)
{
    const auto at = std::search (bytes.begin() + 12, bytes.end(), id, id + 4);
    return static_cast<std::size_t> (at - bytes.begin());
}

// Overwrites four existing bytes, WAV fields low byte first and AIFF fields high byte first.
// 0x7fffff00 becomes 00 ff ff 7f in a WAV and 7f ff ff 00 in an AIFF; the cast keeps the low eight
// bits of the shifted value.
void put32 (std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t> (i)] = static_cast<unsigned char> (v >> (bigEndian ? 24 - 8 * i : 8 * i));
}
} // namespace

TEST (JuceSourceFactory, ATruncatedOrOverDeclaredFileServesOnlyTheAudioItHolds)
{
    TempFolder folder;
    const auto one = sine (48000.0, 2, 1.0, 1000.0, -6.0);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    // A recording cut short: the header still declares one second of 16-bit stereo.
    const auto cut = folder.file ("cut.wav");
    ASSERT_TRUE (writeWithJuce (wav, cut, 48000.0, one, 16));
    auto bytes = bytesOf (cut);
    // A 16-bit stereo frame takes 4 bytes, so 1000 bytes are 250 frames and 47750 remain.
    bytes.resize (bytes.size() - 1000);
    writeBytes (cut, bytes);

    // Headers that claim about nine hours of audio over one second of it.
    const auto wide = folder.file ("wide.wav");
    ASSERT_TRUE (writeWithJuce (wav, wide, 48000.0, one, 16));
    bytes = bytesOf (wide);
    put32 (bytes, 4, 0x7ffffff0u, false);
    // 0x7fffff00 bytes at 4 per frame declare 536870848 frames. The RIFF size at offset 4 is
    // raised as well, so the outer size does not limit the data chunk.
    put32 (bytes, chunkAt (bytes, "data") + 4, 0x7fffff00u, false);
    writeBytes (wide, bytes);

    const auto wideAiff = folder.file ("wide.aiff");
    ASSERT_TRUE (writeWithJuce (aiff, wideAiff, 48000.0, one, 24));
    bytes = bytesOf (wideAiff);
    // COMM holds its frame count after id, size and a two-byte channel count, at 4 + 4 + 2 = 10.
    // Both this count and the SSND size are raised, so neither field gives the true length.
    put32 (bytes, chunkAt (bytes, "COMM") + 10, 0x0fffffffu, true);
    put32 (bytes, chunkAt (bytes, "SSND") + 4, 0x7fffff00u, true);
    writeBytes (wideAiff, bytes);

    const std::pair<std::string, std::int64_t> cases[] = { { cut, 48000 - 250 }, { wide, 48000 }, { wideAiff, 48000 } };
    JuceSourceFactory factory;
    for (const auto& [path, frames] : cases)
    {
        auto opened = factory.open (path);
        ASSERT_NE (opened.source, nullptr) << path << ": " << opened.error;
        EXPECT_EQ (opened.source->format().frames, frames) << path;
        std::vector<float> l (60000), r (60000);
        float* out[] = { l.data(), r.data() };
        EXPECT_EQ (opened.source->read (out, 60000), frames) << path;
        // The last frame served must carry the sine's own value there, which zero padding would
        // not give.
        EXPECT_NEAR (l[static_cast<std::size_t> (frames) - 1],
                     std::pow (10.0, -6.0 / 20.0) * std::sin (2.0 * pi * 1000.0 * static_cast<double> (frames - 1) / 48000.0),
                     1e-3)
            << path;
    }
}

TEST (JuceSourceFactory, TellsWhatItReads)
{
    JuceSourceFactory factory;
    EXPECT_EQ (factory.readableFormats(), "WAV, AIFF, FLAC, MP3, Ogg Vorbis, Opus (.opus)");
    EXPECT_EQ (factory.formatNotes(),
               "WAV, AIFF, FLAC, MP3, Ogg Vorbis and Opus (.opus) on every system; M4A (AAC, ALAC), CAF and Opus in .ogg on macOS only; WMA on Windows only");
    // A registered format that no row names is listed by its own name, at the end.
    EXPECT_EQ (JuceSourceFactory::readableFormatsFor ({ "Windows Media", "WAV file", "Odd format" }), "WAV, WMA, Odd format");
}

TEST (JuceSourceFactory, RelativePathsStartAtTheWorkingDirectory)
{
    TempFolder folder;
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeWithJuce (wav, folder.file ("rel.wav"), 48000.0, sine (48000.0, 1, 0.1, 1000.0, -6.0), 16));
    // The working directory belongs to the whole process, so it is put back right after open,
    // before the check, and later tests see the old one.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (juce::File (folder.path.string()).setAsCurrentWorkingDirectory());
    JuceSourceFactory factory;
    const auto opened = factory.open ("rel.wav");
    previous.setAsCurrentWorkingDirectory();
    EXPECT_NE (opened.source, nullptr) << opened.error;
}

namespace
{
// Measures the source and returns its integrated loudness. -999 replaces a missing value, so the
// caller's comparison fails with a number and an empty optional is not read.
double integratedOf (AudioSource& source)
{
    std::atomic<bool> flag { false };
    const auto run = measureSource (flag, source, nullptr);
    EXPECT_EQ (run.kind, MeterRun::Kind::done) << run.message;
    return run.report.integratedLufs.value_or (-999.0);
}
} // namespace

TEST (OpusAudioFormat, ReadsWhatOpusencWrote)
{
    if (! programInstalled ("opusenc"))
        GTEST_SKIP() << "opusenc is not installed";
    TempFolder folder;
    const auto wavPath = folder.file ("tone.wav");
    const auto opusPath = folder.file ("tone.opus");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeWithJuce (wav, wavPath, 48000.0, sine (48000.0, 2, 10.0, 1000.0, -23.0), 16));
    ASSERT_TRUE (encodeOpus (wavPath, opusPath, 192));

    JuceSourceFactory factory;
    auto opened = factory.open (opusPath);
    ASSERT_NE (opened.source, nullptr) << opened.error;
    const auto format = opened.source->format();
    EXPECT_EQ (format.sampleRate, 48000.0);
    EXPECT_EQ (format.channels, 2);
    // 10 s at 48 kHz. The samples the encoder adds before and after the tone must not be counted.
    EXPECT_EQ (format.frames, 480000);
    // -23 dBFS in both channels reads -23 LUFS: one channel gives -26.01 and the second adds 3.01
    // dB. The 0.2 allows for lossy coding.
    EXPECT_NEAR (integratedOf (*opened.source), -23.0, 0.2);
}

TEST (OpusAudioFormat, RefusesWhatIsNotOpus)
{
    TempFolder folder;
    const auto path = folder.file ("fake.opus");
    writeRawWav (path, 48000, 2, 100);
    JuceSourceFactory factory;
    const auto opened = factory.open (path);
    EXPECT_EQ (opened.source, nullptr);
    EXPECT_EQ (opened.kind, OpenedSource::Kind::notAudio);
    EXPECT_EQ (opened.error, "not audio this build can read (WAV, AIFF, FLAC, MP3, Ogg Vorbis, Opus (.opus))");
}

// The first page of an Ogg stream with its identification packet: an Opus header naming a
// mapping family, or any other packet.
std::vector<unsigned char> firstOggPage (const std::string& packetStart, int family)
{
    // The fixed header is 27 bytes, its last one the segment count, then one length byte, so the
    // packet starts at offset 28. The checksum stays zero, so the function under test has to
    // accept the page without verifying it.
    std::vector<unsigned char> page (26, 0);
    std::memcpy (page.data(), "OggS", 4);
    page[5] = 2; // the first page of its stream
    page.push_back (1);   // one segment
    page.push_back (19);  // of 19 bytes
    page.insert (page.end(), packetStart.begin(), packetStart.end());
    // Pads the id to 8 bytes. The Vorbis literal ends at its \0 when it becomes a std::string, so
    // 7 characters arrive and this puts the zero back.
    page.resize (27 + 1 + 8, 0);
    // Eleven bytes after the 8 of the id make the 19 the segment declares; the family is the last,
    // at offset 46.
    const unsigned char rest[] = { 1, 6, 0x38, 1, 0x80, 0xbb, 0, 0, 0, 0, static_cast<unsigned char> (family) };
    page.insert (page.end(), std::begin (rest), std::end (rest));
    return page;
}

// A refused Opus stream names its mapping family when it is one libopusfile does not decode, so
// that the refusal can say so; every other stream names none.
TEST (OpusAudioFormat, NamesTheMappingFamilyItDoesNotRead)
{
    const auto discrete = firstOggPage ("OpusHead", 255);
    // The whole page has 47 bytes. The first 40 keep the OpusHead id but lose the family byte, so
    // there is nothing to name.
    const std::vector<unsigned char> cut (discrete.begin(), discrete.begin() + 40);
    const struct
    {
        std::vector<unsigned char> bytes;
        std::optional<int> family;
    } cases[] = {
        { discrete, 255 },
        { firstOggPage ("OpusHead", 2), 2 },
        { firstOggPage ("OpusHead", 1), std::nullopt },
        { firstOggPage ("OpusHead", 0), std::nullopt },
        { firstOggPage ("\x01vorbis\0", 255), std::nullopt },
        { cut, std::nullopt },
        { { 'R', 'I', 'F', 'F' }, std::nullopt },
        { {}, std::nullopt },
    };
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        juce::MemoryInputStream in (cases[i].bytes.data(), cases[i].bytes.size(), false);
        EXPECT_EQ (unreadOpusMappingFamily (in), cases[i].family) << i;
    }
}

// Our WAV, AIFF and FLAC readers stand in for JUCE's: on the files JUCE's writers make, they give
// what JUCE's own readers give, sample for sample, and the same speakers.
TEST (PcmFileFormat, ReadsIntactFilesAsJucesReadersDo)
{
    TempFolder folder;
    juce::WavAudioFormat jwav;
    juce::AiffAudioFormat jaiff;
    juce::FlacAudioFormat jflac;
    PcmFileFormat wav (PcmFileFormat::wave), aiff (PcmFileFormat::aiff);
    FlacFileFormat flac;
    const struct
    {
        juce::AudioFormat* writer;
        juce::AudioFormat* ours;
        int bits;
        int channels;
    } cases[] = { { &jwav, &wav, 8, 1 },   { &jwav, &wav, 16, 2 },  { &jwav, &wav, 24, 6 },  { &jwav, &wav, 32, 2 },
                  { &jaiff, &aiff, 8, 2 }, { &jaiff, &aiff, 16, 1 }, { &jaiff, &aiff, 24, 2 },
                  { &jflac, &flac, 16, 2 }, { &jflac, &flac, 24, 6 } };
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string name = std::to_string (n++), extension = c.writer->getFileExtensions()[0].toStdString();
        const auto path = folder.file (name + extension);
        auto signal = sine (44100.0, c.channels, 0.5, 997.0, -1.0);
        // Scales channel ch by 1 - 0.1 ch, from 1.0 down to 0.5 for six channels, so that swapped
        // channels differ. Equal ones would hide a wrong order.
        for (size_t ch = 0; ch < signal.size(); ++ch)
            for (size_t i = 0; i < signal[ch].size(); ++i)
                signal[ch][i] *= static_cast<float> (1.0 - 0.1 * static_cast<double> (ch));
        ASSERT_TRUE (writeWithJuce (*c.writer, path, 44100.0, signal, c.bits)) << path;

        // Each reader gets its own stream on the file and deletes it, also when opening fails
        // (true), so neither moves the other's position.
        std::unique_ptr<juce::AudioFormatReader> theirs (c.writer->createReaderFor (new juce::FileInputStream (juce::File (path)), true));
        std::unique_ptr<juce::AudioFormatReader> mine (c.ours->createReaderFor (new juce::FileInputStream (juce::File (path)), true));
        ASSERT_TRUE (theirs && mine) << path;
        EXPECT_EQ (mine->getFormatName(), theirs->getFormatName());
        EXPECT_EQ (mine->sampleRate, theirs->sampleRate) << path;
        EXPECT_EQ (mine->numChannels, theirs->numChannels) << path;
        EXPECT_EQ (mine->lengthInSamples, theirs->lengthInSamples) << path;
        EXPECT_EQ (mine->getChannelLayout(), theirs->getChannelLayout()) << path;
        const int frames = static_cast<int> (theirs->lengthInSamples);
        juce::AudioBuffer<float> a (c.channels, frames), b (c.channels, frames);
        ASSERT_TRUE (theirs->read (&a, 0, frames, 0, true, true));
        ASSERT_TRUE (mine->read (&b, 0, frames, 0, true, true));
        // One 16-bit step is about 3.1e-5, some thirty times the limit below, so a single 16-bit
        // sample off by one step fails.
        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < frames; ++i)
                worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        // JUCE scales integers by 1 / (2^31 - 1), ours by 2^-31.
        EXPECT_LT (worst, 1e-6f) << path;
    }
}
