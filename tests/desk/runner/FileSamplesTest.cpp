/*
 * Opens WAV files through FileSamples and compares its lengths, reads and ranges with values
 * worked out separately from the same signal. The first test damages or fakes headers and expects
 * open to give null; the next ones open good or shortened files and check frames, channels and the
 * min and max of a span. The last test lets two threads share one open source and compares their
 * results with those of a single thread. Every file is written completely before it is opened.
 */
#include "SampleFiles.h"

#include "core/measure/PcmFileFormat.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace samplefiles;
using tamblet::brimvale::FileSamples;
using tamblet::dorvel::SampleRange;
using tamblet::dorvel::SampleSource;

namespace
{
/** Whether this build's own WAV reader takes the file's header. */
bool oursTakes (const juce::File& file)
{
    tamblet::PcmFileFormat wave (tamblet::PcmFileFormat::wave);
    // The flag true makes the format delete the stream when it refuses the header; on success the
    // reader owns it, so the released stream has an owner either way.
    const std::unique_ptr<juce::AudioFormatReader> reader (wave.createReaderFor (file.createInputStream().release(), true));
    return reader != nullptr;
}

/** Whether JUCE's memory-mapped WAV reader on its own would map the file. */
bool juceMaps (const juce::File& file)
{
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (wav.createMemoryMappedReader (file));
    // A reader can exist with its mapping failed, so both steps must succeed to count as mapped.
    return reader != nullptr && reader->mapEntireFile();
}

/** A file the sample source is asked to map, and what our own reader and JUCE's memory-mapped
    one each make of it (not asked of a path that is no regular file). */
struct Refused
{
    const char* name;
    // Gets a path where nothing exists yet and may leave it so. It returns void because the ASSERT
    // macros inside need that; a failed one leaves only this function, and the test goes on with
    // the case.
    std::function<void (const juce::File&)> make;
    // Empty means the reader is not asked at all, which differs from an expected false.
    std::optional<bool> oursTakesIt, juceMapsIt;
};
} // namespace

TEST (FileSamples, AFileOurReaderRefusesOrJuceMapsOtherwiseHasNoSamples)
{
    const Channels stereo = signal (2, 400);
    // In the raw rows the numbers after the channel count are bits per sample, bytes per frame and
    // bytes of data: 2, 20, 6, 600 is two channels of three-byte words, 100 frames. For 65535
    // channels a frame really takes 131070 bytes, which does not fit the 16-bit field; its low 16
    // bits are the 65534 given.
    const Refused cases[] = {
        { "a missing file", [] (const juce::File&) {}, {}, {} },
        { "an empty file", [] (const juce::File& f) { f.create(); }, false, false },
        { "a text file", [] (const juce::File& f) { f.replaceWithText ("#1 is a master, not this text.\n"); }, false, false },
        { "a header cut after 30 bytes",
          [&] (const juce::File& f) {
              ASSERT_TRUE (writeWav (f, stereo));
              auto bytes = bytesOf (f);
              // A RIFF header of 12 bytes, a chunk header of 8 and the smallest format body of 16
              // make 36, so 30 bytes cannot hold a whole format description.
              bytes.resize (30);
              writeBytes (f, bytes);
          },
          false, false },
        { "an AIFF file",
          [&] (const juce::File& f) {
              juce::AiffAudioFormat aiff;
              std::unique_ptr<juce::AudioFormatWriter> writer (
                  aiff.createWriterFor (new juce::FileOutputStream (f), 48000.0, 2, 16, {}, 0));
              ASSERT_NE (writer, nullptr);
              const float* rows[] = { stereo[0].data(), stereo[1].data() };
              // The writer goes at the end of this function and completes the file then, before
              // any reader looks at it.
              writer->writeFromFloatArrays (rows, 2, 400);
          },
          false, false },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); }, {}, {} },
        // Opening a pipe for reading would wait for a writer for ever.
        { "a named pipe", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, {}, {} },
        // Headers JUCE's mapped reader takes at their word, which ours refuses.
        { "a sample rate of 0", [] (const juce::File& f) { writeRawWav (f, 2, 16, 4, 400, -1, 0); }, false, true },
        { "33 bits in four bytes", [] (const juce::File& f) { writeRawWav (f, 2, 33, 8, 800); }, false, true },
        // Headers ours reads with their real layout where JUCE's would not: a channel count of
        // 65535 that JUCE takes for -1 (and then refuses), and words JUCE's mapped reader does
        // not decode (it would leave the caller's buffers as they were).
        { "65535 channels", [] (const juce::File& f) { writeRawWav (f, 65535, 16, 65534, 65535u * 2u * 2u); }, true, false },
        { "20 bits in three bytes", [] (const juce::File& f) { writeRawWav (f, 2, 20, 6, 600); }, true, true },
        { "64-bit words", [] (const juce::File& f) { writeRawWav (f, 2, 64, 16, 1600); }, true, true },
        { "7 bits in two bytes", [] (const juce::File& f) { writeRawWav (f, 2, 7, 4, 400); }, true, true },
    };
    for (const Refused& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The name ends in .wav in each case, the AIFF one too, so the refusal has to come from
        // what is at the path and not from its extension.
        const juce::File file = freshFolder().getChildFile ("#2 loose.wav");
        c.make (file);
        if (c.oursTakesIt.has_value())
        {
            // This and the next check hold the case to its premise: if a reader changed its mind
            // about a header, the null below would no longer show what the case is meant to show.
            EXPECT_EQ (oursTakes (file), *c.oursTakesIt);
        }
        if (c.juceMapsIt.has_value())
        {
            EXPECT_EQ (juceMaps (file), *c.juceMapsIt);
        }
        // Null is expected even where both readers take the file, as with 20-bit words: agreeing
        // on the header is not enough when the mapped reader cannot decode the words.
        EXPECT_EQ (FileSamples::open (file), nullptr);
    }
}

TEST (FileSamples, AFileCutShortOrWithChunksAfterItsDataMapsTheFramesItHolds)
{
    const Channels stereo = signal (2, 1000);
    struct Case
    {
        const char* name;
        std::function<void (std::vector<char>&)> damage;
        std::int64_t frames;
    };
    // A frame is 8 bytes here, so 1000 frames are 8000 bytes. Cut by 83 they are 7917, which is
    // 989 whole frames and 5 bytes; the broken frame does not count.
    const Case cases[] = {
        { "intact", [] (std::vector<char>&) {}, 1000 },
        // Ten frames and three bytes of an eleventh gone: the header still promises 1000.
        { "cut short", [] (std::vector<char>& b) { b.resize (b.size() - 10 * 8 - 3); }, 989 },
        { "a chunk after the data",
          [] (std::vector<char>& b) {
              // Twelve bytes: the name, a little-endian size of 4 and the body. Counted up to the
              // end of the file they would make 1001 frames, so here the header's data size has to
              // set the length.
              const char list[] = { 'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O' };
              b.insert (b.end(), std::begin (list), std::end (list));
          },
          1000 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::File file = freshFolder().getChildFile ("#3 master.wav");
        ASSERT_TRUE (writeWav (file, stereo));
        auto bytes = bytesOf (file);
        c.damage (bytes);
        writeBytes (file, bytes);

        const auto samples = FileSamples::open (file);
        ASSERT_NE (samples, nullptr);
        EXPECT_EQ (samples->length(), c.frames);
        EXPECT_EQ (samples->channels(), 2);
        std::vector<float> left (1000, 0.0f), right (1000, 0.0f);
        // Asking for 1000 frames of the shortened file gives back 989. Only that many are compared
        // below, without tolerance.
        ASSERT_EQ (samples->read (0, 1000, left.data(), right.data()), c.frames);
        const auto n = static_cast<std::ptrdiff_t> (c.frames);
        EXPECT_TRUE (std::equal (left.begin(), left.begin() + n, stereo[0].begin()));
        EXPECT_TRUE (std::equal (right.begin(), right.begin() + n, stereo[1].begin()));
        // The helper takes a start and an end that is not included, while minMax takes a start and
        // a count; the count of 1000 is cut to the frames present.
        const auto [low, high] = meanOfExtremes (stereo, 0, static_cast<std::size_t> (c.frames));
        const SampleRange range = samples->minMax (0, 1000);
        EXPECT_EQ (range.min, low);
        EXPECT_EQ (range.max, high);
    }
}

TEST (FileSamples, SixteenBitFilesWrittenByPythonReadTheirCodes)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const juce::File file = freshFolder().getChildFile ("#4 from python.wav");
        ASSERT_TRUE (writeWithPython (file, channels, 777));
        const auto samples = FileSamples::open (file);
        ASSERT_NE (samples, nullptr);
        EXPECT_EQ (samples->sampleRate(), 44100.0);
        EXPECT_EQ (samples->channels(), channels);
        EXPECT_EQ (samples->length(), 777);

        // Two rows even for a mono file, where min (c, 0) picks channel 0 for both: a mono source
        // must fill left and right alike. A code of 16384 becomes 0.5.
        Channels expected (2, std::vector<float> (777));
        for (int i = 0; i < 777; ++i)
            for (int c = 0; c < 2; ++c)
                expected[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)] =
                    static_cast<float> (pythonCode (i, std::min (c, channels - 1))) / 32768.0f;

        std::vector<float> left (777, 0.0f), right (777, 0.0f);
        ASSERT_EQ (samples->read (0, 777, left.data(), right.data()), 777);
        for (std::size_t k = 0; k < 777; ++k)
        {
            ASSERT_FLOAT_EQ (left[k], expected[0][k]) << k;
            ASSERT_FLOAT_EQ (right[k], expected[1][k]) << k;
        }
        // Frames 100 to 600: the end 601 is 100 + 501.
        const auto [low, high] = meanOfExtremes (expected, 100, 601);
        const SampleRange range = samples->minMax (100, 501);
        EXPECT_FLOAT_EQ (range.min, low);
        EXPECT_FLOAT_EQ (range.max, high);
    }
}

TEST (FileSamples, TheRangeIsTheMeanOfTheChannelsRangesOverTheSpanCutToTheFile)
{
    const Channels stereo = signal (2, 1003);
    const auto samples = makeSamples (Kind::file, stereo);
    ASSERT_NE (samples, nullptr);
    // Spans that reach outside the 1003 frames lose the outer part and are not shifted: { 1000, 50
    // } covers frames 1000 to 1002, and { -4, 10 } covers 0 to 5.
    const std::pair<std::int64_t, std::int64_t> spans[] = {
        { 0, 1 }, { 0, 3 }, { 5, 7 }, { 1, 1002 }, { 1000, 50 }, { -4, 10 }, { 0, std::numeric_limits<std::int64_t>::max() },
    };
    for (const auto& [first, count] : spans)
    {
        SCOPED_TRACE (testing::Message() << first << " + " << count);
        const auto from = static_cast<std::size_t> (std::max<std::int64_t> (first, 0));
        // Compares the count with what is left of the file instead of adding first, so that a huge
        // count cannot overflow the sum.
        const auto to = static_cast<std::size_t> (count >= 1003 - first ? 1003 : first + count);
        const auto [low, high] = meanOfExtremes (stereo, from, to);
        const SampleRange range = samples->minMax (first, count);
        EXPECT_EQ (range.min, low);
        EXPECT_EQ (range.max, high);
    }
}

TEST (FileSamples, TwoThreadsReadingAtOnceGetWhatOneThreadGets)
{
    const Channels stereo = signal (2, 48000);
    const juce::File file = freshFolder().getChildFile ("#5 master.wav");
    ASSERT_TRUE (writeWav (file, stereo));
    // Held as the runner holds it, by a shared pointer the trace thread can lock.
    const std::shared_ptr<SampleSource> samples = FileSamples::open (file);
    ASSERT_NE (samples, nullptr);
    // lock gives null unless the shared pointer has set up the object's own weak pointer, which
    // the conversion from what open returns must do.
    EXPECT_EQ (samples->weak_from_this().lock(), samples);

    // Spans of odd sizes over the whole file, the last one running past the end.
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    // Starts are 4099 frames apart and counts vary: the first span is 1 frame long, the second
    // 3679.
    for (std::int64_t first = 0; first < 48000; first += 4099)
        spans.emplace_back (first, 1 + (first * 7) % 5003);
    spans.emplace_back (47990, 100);

    // What one thread alone gets.
    std::vector<SampleRange> ranges;
    std::vector<std::vector<float>> reads;
    for (const auto& [first, count] : spans)
    {
        ranges.push_back (samples->minMax (first, count));
        // Left fills the first half and right the second. When fewer frames come back the gap
        // between them is taken out: for the span at 47990, n is 10, so 200 values are cut to 110
        // and then to 10 left and 10 right.
        std::vector<float> both (static_cast<std::size_t> (2 * count));
        const auto n = samples->read (first, count, both.data(), both.data() + count);
        both.resize (static_cast<std::size_t> (count + n));
        both.erase (both.begin() + n, both.begin() + count);
        reads.push_back (std::move (both));
    }

    // The threads only count misses; the expectations are checked on the test's own thread after
    // both have ended.
    std::atomic<int> rangeMisses { 0 }, readMisses { 0 };
    std::atomic<bool> go { false };
    std::thread tracer ([&] {
        while (! go.load())
            std::this_thread::yield();
        // 40 rounds over 13 spans, to give the two loops time to overlap.
        for (int round = 0; round < 40; ++round)
            for (std::size_t i = 0; i < spans.size(); ++i)
            {
                const SampleRange r = samples->minMax (spans[i].first, spans[i].second);
                if (r.min != ranges[i].min || r.max != ranges[i].max)
                    ++rangeMisses;
            }
    });
    std::thread reader ([&] {
        while (! go.load())
            std::this_thread::yield();
        for (int round = 0; round < 40; ++round)
            for (std::size_t i = 0; i < spans.size(); ++i)
            {
                const auto [first, count] = spans[i];
                std::vector<float> both (static_cast<std::size_t> (2 * count));
                const auto n = samples->read (first, count, both.data(), both.data() + count);
                both.resize (static_cast<std::size_t> (count + n));
                both.erase (both.begin() + n, both.begin() + count);
                if (both != reads[i])
                    ++readMisses;
            }
    });
    // Set once both threads exist, so neither runs its rounds before the other is there. Nothing
    // between their creation and the joins may return early, since destroying a joinable thread
    // ends the program.
    go = true;
    tracer.join();
    reader.join();
    EXPECT_EQ (rangeMisses.load(), 0);
    EXPECT_EQ (readMisses.load(), 0);
}
