/*
 * Checks that files measured on several threads are handed over as if a single thread had done the
 * work: in the given order, on the caller's thread, and with an exception surfacing at the turn of
 * the file that caused it. The main test runs one list with one thread and with four and compares
 * the records its callback made. The factory reads real files, but can be told to throw for one
 * path.
 */
#include "cli/MeasureInOrder.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace tamblet;
using namespace tamblet::cli;

namespace
{
// Built by appending: GCC 12 warns falsely about "literal" + std::to_string.
std::string numbered (const char* stem, int i)
{
    std::string name (stem);
    name += std::to_string (i);
    name += ".wav";
    return name;
}

/** The real factory, but one chosen path throws as an opening that runs out of memory would. */
struct ThrowingFactory final : SourceFactory
{
    JuceSourceFactory real;
    std::string throwsFor;

    OpenedSource open (const std::string& path) override
    {
        if (path == throwsFor)
            throw std::runtime_error ("opening failed hard");
        return real.open (path);
    }
    std::string readableFormats() override { return real.readableFormats(); }
    std::string formatNotes() override { return real.formatNotes(); }
};

struct Taken
{
    std::string file;
    std::optional<double> lufs;
    std::string error;
    std::thread::id thread;

    // The thread is left out, as it is checked separately. Loudness is compared without a
    // tolerance: the number of threads must not change a reading at all.
    bool operator== (const Taken& o) const { return file == o.file && lufs == o.lufs && error == o.error; }
};
} // namespace

TEST (MeasureInOrder, OutcomesComeInTheGivenOrderWhateverFinishesFirst)
{
    // A long file first, so the short ones after it finish earlier on other threads; missing
    // files between them fail at once.
    const testsignals::TempFolder folder;
    juce::WavAudioFormat wav;
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i)
    {
        const std::string path = folder.file (numbered ("f", i));
        // The later files last from 1.25 s for i = 1 to 3 s for i = 8. Levels fall by 1 dB a file,
        // from -10 to -18, so swapped outcomes would differ in loudness too.
        const double seconds = i == 0 ? 30.0 : 1.0 + 0.25 * i;
        ASSERT_TRUE (testsignals::writeWithJuce (wav, path, 48000.0, testsignals::sine (48000.0, 2, seconds, 1000.0, -10.0 - i), 16));
        files.push_back (path);
        // True for i = 1, 4 and 7, which makes twelve entries: nine real files and three missing
        // ones.
        if (i % 3 == 1)
            files.push_back (folder.file (numbered ("missing", i)));
    }

    ThrowingFactory factory;
    const auto services = streamingServices();
    auto run = [&] (unsigned threads) {
        std::vector<Taken> taken;
        measureInOrder (factory, services, files, threads, [&] (const std::string& file, const MeasureOutcome& o) {
            taken.push_back ({ file, o.measured ? o.measured->report.integratedLufs : std::nullopt, o.error,
                               std::this_thread::get_id() });
        });
        return taken;
    };

    const auto alone = run (1);
    const auto together = run (4);
    ASSERT_EQ (alone.size(), files.size());
    EXPECT_EQ (together, alone);
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ (together[i].file, files[i]);
        EXPECT_EQ (together[i].thread, std::this_thread::get_id()) << "handed over on the caller's thread";
        // Each file has either an error text or a loudness, not both and not neither.
        EXPECT_EQ (together[i].error.empty(), together[i].lufs.has_value()) << files[i];
    }
    EXPECT_NEAR (*together[0].lufs, -10.0, 0.1) << "a stereo sine reads its peak level";
}

TEST (MeasureInOrder, AFailureThrownWhileMeasuringReachesTheCallerAtItsTurn)
{
    const testsignals::TempFolder folder;
    juce::WavAudioFormat wav;
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
    {
        files.push_back (folder.file (numbered ("f", i)));
        ASSERT_TRUE (testsignals::writeWithJuce (wav, files.back(), 44100.0, testsignals::sine (44100.0, 1, 1.0, 440.0, -20.0), 16));
    }
    ThrowingFactory factory;
    factory.throwsFor = files[2];
    const auto services = streamingServices();

    for (unsigned threads : { 1u, 3u })
    {
        std::vector<std::string> taken;
        EXPECT_THROW (measureInOrder (factory, services, files, threads,
                                      [&] (const std::string& file, const MeasureOutcome&) { taken.push_back (file); }),
                      std::runtime_error);
        // With three threads, files after the third may already be measured when it throws. The
        // callback must still have received just the two before it, the same as with one thread.
        EXPECT_EQ (taken, (std::vector<std::string> { files[0], files[1] })) << threads << " threads";
    }
}

TEST (MeasureInOrder, ThreadsAreOneAFileUpToTheMachine)
{
    // hardware_concurrency may return 0 when the count is unknown, so it is raised to 1. On a
    // machine with 8 cores, 1000 files get 8 threads, while no files get none.
    const unsigned cores = std::max (1u, std::thread::hardware_concurrency());
    EXPECT_EQ (measuringThreads (0), 0u);
    EXPECT_EQ (measuringThreads (1), 1u);
    EXPECT_EQ (measuringThreads (1000), cores);
}
