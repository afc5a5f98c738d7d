#include "SampleFiles.h"

#include "core/measure/PcmFileFormat.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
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
    const std::unique_ptr<juce::AudioFormatReader> reader (wave.createReaderFor (file.createInputStream().release(), true));
    return reader != nullptr;
}

/** Whether JUCE's memory-mapped WAV reader on its own would map the file. */
bool juceMaps (const juce::File& file)
{
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (wav.createMemoryMappedReader (file));
    return reader != nullptr && reader->mapEntireFile();
}

/** A file the sample source is asked to map, and what our own reader and JUCE's memory-mapped
    one each make of it (not asked of a path that is no regular file). */
struct Refused
{
    const char* name;
    std::function<void (const juce::File&)> make;
    std::optional<bool> oursTakesIt, juceMapsIt;
};
} // namespace

TEST (FileSamples, AFileOurReaderRefusesOrJuceMapsOtherwiseHasNoSamples)
{
    const Channels stereo = signal (2, 400);
    const Refused cases[] = {
        { "a missing file", [] (const juce::File&) {}, {}, {} },
        { "an empty file", [] (const juce::File& f) { f.create(); }, false, false },
        { "a text file", [] (const juce::File& f) { f.replaceWithText ("#1 is a master, not this text.\n"); }, false, false },
        { "a header cut after 30 bytes",
          [&] (const juce::File& f) {
              ASSERT_TRUE (writeWav (f, stereo));
              auto bytes = bytesOf (f);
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
        const juce::File file = freshFolder().getChildFile ("#2 loose.wav");
        c.make (file);
        if (c.oursTakesIt.has_value())
        {
            EXPECT_EQ (oursTakes (file), *c.oursTakesIt);
        }
        if (c.juceMapsIt.has_value())
        {
            EXPECT_EQ (juceMaps (file), *c.juceMapsIt);
        }
        EXPECT_EQ (FileSamples::open (file), nullptr);
    }
}
