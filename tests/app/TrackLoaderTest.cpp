#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "dorvel/app/TrackLoader.h"

#include "Services.h"
#include "TestSignals.h"
#include "tests/support/KeptLog.h"
#include "tests/support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::dorvel;

namespace
{
using apptest::services;
using messagepump::runPendingMessages;

/** Delivers messages until the condition holds, and what they post then; gives up after a couple
    of minutes so a broken loader fails the test instead of hanging it. */
bool deliverUntil (const std::function<bool()>& done)
{
    messagepump::deliverUntil (done, 120000);
    runPendingMessages();
    return done();
}

/** Every delivery the callbacks received, in order. */
struct Deliveries
{
    std::vector<std::string> partialFiles;
    std::vector<Measured> partials;
    std::vector<std::string> finalFiles;
    std::vector<MeasureOutcome> finals;

    TrackLoader::FinalCallback onFinal()
    {
        return [this] (juce::File file, MeasureOutcome outcome)
        {
            finalFiles.push_back (file.getFullPathName().toStdString());
            finals.push_back (std::move (outcome));
        };
    }

    TrackLoader::PartialCallback onPartial()
    {
        return [this] (juce::File file, Measured measured)
        {
            partialFiles.push_back (file.getFullPathName().toStdString());
            partials.push_back (std::move (measured));
        };
    }
};

/** The program's own factory, keeping how many frames each opened source handed out before it
    was closed; it can hide the sources' length, as a stream that never declared it does. */
class CountingFactory final : public SourceFactory
{
public:
    explicit CountingFactory (bool hideLength) : hidden (hideLength) {}

    OpenedSource open (const std::string& path) override
    {
        auto opened = inner.open (path);
        if (opened.source != nullptr)
            opened.source = std::make_unique<Counted> (std::move (opened.source), *this);
        return opened;
    }

    std::string readableFormats() override { return inner.readableFormats(); }
    std::string formatNotes() override { return inner.formatNotes(); }

    /** The frames each closed source handed out, in closing order. */
    std::vector<std::int64_t> framesPerSource()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return closed;
    }

private:
    class Counted final : public AudioSource
    {
    public:
        Counted (std::unique_ptr<AudioSource> wrapped, CountingFactory& owner) : source (std::move (wrapped)), factory (owner) {}

        ~Counted() override
        {
            const std::lock_guard<std::mutex> guard (factory.lock);
            factory.closed.push_back (frames);
        }

        SourceFormat format() const override
        {
            auto f = source->format();
            if (factory.hidden)
                f.frames = 0;
            return f;
        }

        int read (float* const* channels, int maxFrames) override
        {
            const int n = source->read (channels, maxFrames);
            frames += n > 0 ? n : 0;
            return n;
        }

        bool damaged() const override { return source->damaged(); }

    private:
        std::unique_ptr<AudioSource> source;
        CountingFactory& factory;
        std::int64_t frames = 0;
    };

    JuceSourceFactory inner;
    const bool hidden;
    std::mutex lock;
    std::vector<std::int64_t> closed;
};

class TrackLoaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<testsignals::TempFolder>();
        // Ten minutes of 44.1 kHz stereo: long enough that a run is still reading when the next
        // request comes.
        testsignals::writeRawWav (longPath(), 44100, 2, 44100u * 600u);
        juce::WavAudioFormat wav;
        ASSERT_TRUE (testsignals::writeWithJuce (wav, shortPath(), 48000.0, testsignals::sine (48000.0, 2, 8.0, 1000.0, -20.0), 24));
    }

    static void TearDownTestSuite() { folder.reset(); }

    static std::string longPath() { return folder->file ("long.wav"); }
    static std::string shortPath() { return folder->file ("short.wav"); }

    JuceSourceFactory factory;
    Deliveries got;

private:
    static inline std::unique_ptr<testsignals::TempFolder> folder;
};

TEST_F (TrackLoaderTest, TwoQuickRequestsDeliverOnlyTheSecondFile)
{
    TrackLoader loader (factory, services());
    loader.measure (juce::File (longPath()), got.onFinal(), got.onPartial());
    loader.measure (juce::File (shortPath()), got.onFinal(), got.onPartial());

    ASSERT_TRUE (deliverUntil ([this] { return ! got.finals.empty(); }));
    ASSERT_EQ (got.finalFiles, std::vector<std::string> { shortPath() });
    ASSERT_TRUE (got.finals[0].measured.has_value()) << got.finals[0].error;
    EXPECT_EQ (got.finals[0].measured->path, shortPath());
    EXPECT_TRUE (got.finals[0].measured->report.integratedLufs.has_value());
    EXPECT_FALSE (got.partials.empty());
    for (size_t i = 0; i < got.partials.size(); ++i)
    {
        EXPECT_EQ (got.partialFiles[i], shortPath());
        EXPECT_EQ (got.partials[i].path, shortPath());
        EXPECT_TRUE (got.partials[i].verdicts.empty());
    }
}

TEST_F (TrackLoaderTest, NewerPartialReplacesTheQueuedOne)
{
    TrackLoader loader (factory, services());
    loader.measure (juce::File (shortPath()), got.onFinal(), got.onPartial());
    // The message thread sleeps through the whole run: about a hundred partial reports are made,
    // and only the newest may reach the screen.
    ASSERT_TRUE (loader.waitForThreadToExit (120000));
    runPendingMessages();

    ASSERT_EQ (got.partials.size(), 1u);
    ASSERT_EQ (got.finals.size(), 1u);
    // Eight seconds hold 80 blocks of 100 ms; the last partial is made within a block of the end.
    EXPECT_DOUBLE_EQ (got.partials[0].report.seconds, 8.0);
    EXPECT_GE (got.partials[0].report.momentary.size(), 79u);
    EXPECT_LE (got.partials[0].report.momentary.size(), 80u);
    // The waveform is drawn from the wave trace, one point per 10 ms, growing with the partials.
    ASSERT_TRUE (got.partials[0].report.waveColumns.has_value());
    EXPECT_GE (got.partials[0].report.waveColumns->size(), 790u);
    ASSERT_TRUE (got.finals[0].measured.has_value());
    ASSERT_TRUE (got.finals[0].measured->report.waveColumns.has_value());
    EXPECT_EQ (got.finals[0].measured->report.waveColumns->size(), 800u);
    EXPECT_DOUBLE_EQ (got.finals[0].measured->report.waveColumnSeconds, 0.01);
}

TEST_F (TrackLoaderTest, WithoutPartialCallbackOnlyTheFinalArrives)
{
    TrackLoader loader (factory, services());
    loader.measure (juce::File (shortPath()), got.onFinal(), nullptr);
    ASSERT_TRUE (deliverUntil ([this] { return ! got.finals.empty(); }));
    EXPECT_TRUE (got.partials.empty());
    ASSERT_EQ (got.finals.size(), 1u);
    EXPECT_TRUE (got.finals[0].measured.has_value());
}

TEST_F (TrackLoaderTest, MessagesQueuedWhenTheLoaderGoesDoNothing)
{
    auto loader = std::make_unique<TrackLoader> (factory, services());
    loader->measure (juce::File (shortPath()), got.onFinal(), got.onPartial());
    ASSERT_TRUE (loader->waitForThreadToExit (120000));
    loader.reset();
    runPendingMessages();

    EXPECT_TRUE (got.partials.empty());
    EXPECT_TRUE (got.finals.empty());
}

TEST_F (TrackLoaderTest, DestroyingWhileMeasuringJoinsWithoutForce)
{
    KeptLog log;
    {
        TrackLoader loader (factory, services());
        loader.measure (juce::File (longPath()), got.onFinal(), got.onPartial());
    }
    runPendingMessages();
    EXPECT_TRUE (got.partials.empty());
    EXPECT_TRUE (got.finals.empty());
    EXPECT_TRUE (log.lines().empty()) << log.lines().front();
}

TEST_F (TrackLoaderTest, ACancelStopsTheRunAndDropsWhatItHadSent)
{
    KeptLog log;
    TrackLoader loader (factory, services());
    loader.measure (juce::File (longPath()), got.onFinal(), got.onPartial());
    loader.cancel();
    EXPECT_FALSE (loader.isThreadRunning());
    runPendingMessages();
    EXPECT_TRUE (got.partials.empty());
    EXPECT_TRUE (got.finals.empty());
    EXPECT_TRUE (log.lines().empty()) << log.lines().front();

    // The loader measures again after a cancel.
    loader.measure (juce::File (shortPath()), got.onFinal(), nullptr);
    ASSERT_TRUE (deliverUntil ([this] { return ! got.finals.empty(); }));
    EXPECT_EQ (got.finalFiles, std::vector<std::string> { shortPath() });
}

class HundredRequests : public TrackLoaderTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (HundredRequests, EachEndsPromptlyAndTheLastOutcomeArrives)
{
    KeptLog log;
    CountingFactory counting (GetParam());
    {
        TrackLoader loader (counting, services());
        // Most of these cancels come before the run has even opened the file; each must still
        // end its run at once, or the join waits for the whole file (or JUCE kills the thread).
        for (int i = 0; i < 100; ++i)
            loader.measure (juce::File (longPath()), got.onFinal(), got.onPartial());

        ASSERT_TRUE (deliverUntil ([this] { return ! got.finals.empty(); }));
        ASSERT_EQ (got.finals.size(), 1u);
        EXPECT_EQ (got.finals[0].failure, MeasureFailure::none) << got.finals[0].error;
        ASSERT_TRUE (got.finals[0].measured.has_value());
        EXPECT_DOUBLE_EQ (got.finals[0].measured->report.seconds, 600.0);
    }

    // A run that read its whole file was not stopped by its cancel; only the last may have.
    const auto frames = counting.framesPerSource();
    ASSERT_LE (frames.size(), 100u);
    ASSERT_FALSE (frames.empty());
    EXPECT_EQ (frames.back(), 44100 * 600);
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        EXPECT_LT (frames[i], 44100 * 600) << "run " << i;
    const auto lines = log.lines();
    EXPECT_TRUE (lines.empty()) << lines.front();
}

// Declared length, and a length left unknown, where no progress is ever reported.
INSTANTIATE_TEST_SUITE_P (Lengths, HundredRequests, ::testing::Values (false, true));
} // namespace
