/*
 * Runs measurements from end to end and checks the readings, failure kinds, exact error texts,
 * progress calls and cancelling that come out. Most tests write a sound file into a temporary
 * folder and measure it by path through one Fixture. Where a test needs a source that fails on cue
 * or misstates its length, it hands a ScriptedSource straight to measureSource with a cancel flag
 * of its own. RecordingObserver keeps what a run reports along the way, so that the order and
 * number of the calls can be checked afterwards. The last test covers only the limits on rate and
 * channel count and their wording.
 */
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/Measurer.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/MeterLimits.h"
#include "core/measure/PcmSource.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tamblet;
using namespace testsignals;

namespace
{
// The measurer is built from the factory and the services, so both must stay declared above it:
// members are constructed in declaration order and destroyed in reverse.
struct Fixture
{
    JuceSourceFactory factory;
    std::vector<StreamingService> services = streamingServices();
    Measurer measurer { factory, services };
    TempFolder folder;
};

/** Delivers a signal, failing on a chosen read or declaring another length than it delivers. */
class ScriptedSource final : public AudioSource
{
public:
    // failOnRead counts reads from 1. The default -1 never matches, because the counter starts at
    // 0 and is raised before it is compared.
    ScriptedSource (Channels s, double r, std::int64_t declared, int failOnRead = -1)
        : signal (std::move (s)), rate (r), declaredFrames (declared), failOn (failOnRead) {}

    // The frame count is the declared one, not the signal's size; the tests of wrong or absent
    // lengths rest on that difference.
    SourceFormat format() const override { return { rate, static_cast<int> (signal.size()), declaredFrames }; }

    // Delivers the smaller of maxFrames and what is left, so the last block may be short and the
    // read after it returns 0. With 44100 frames and 4410 a read, ten reads are full and the
    // eleventh returns 0. The declared length plays no part here.
    int read (float* const* channels, int maxFrames) override
    {
        // Fails before anything is copied or the position moves, so only the frames of earlier
        // reads count as delivered.
        if (++reads == failOn)
            return -1;
        // The first channel's length stands for every channel, so a signal needs at least one
        // channel and all of them equally long.
        const auto left = static_cast<std::int64_t> (signal[0].size()) - position;
        const int n = static_cast<int> (std::min<std::int64_t> (maxFrames, left));
        for (size_t c = 0; c < signal.size(); ++c)
            std::copy_n (signal[c].data() + position, n, channels[c]);
        position += n;
        return n;
    }

private:
    Channels signal;
    double rate;
    std::int64_t declaredFrames;
    int failOn;
    int reads = 0;
    std::int64_t position = 0;
};

struct RecordingObserver final : AnalysisObserver
{
    std::vector<double> fractions;
    std::vector<LoudnessReport> partials;
    // When set, each progress call cancels this measurer, from inside the measurement that is
    // running.
    Measurer* cancelOnFirst = nullptr;

    void progress (double f) override
    {
        // Recorded before cancelling, so a run cancelled on its first call still leaves one entry.
        fractions.push_back (f);
        if (cancelOnFirst != nullptr)
            cancelOnFirst->cancel();
    }
    // Asking for partial reports lets a test match them one to one with the progress fractions.
    bool wantsPartial() override { return true; }
    void partial (LoudnessReport r) override { partials.push_back (std::move (r)); }
};
} // namespace

TEST (Measurer, ReadsTech3341BackFromWavAndFlac)
{
    Fixture f;
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const struct
    {
        juce::AudioFormat* format;
        const char* name;
        int bits;
        // Peak level of the tone in dBFS, which is also the expected LUFS. A sine's mean square
        // lies 3 dB under its peak, and two equal channels add those 3 dB back.
        double level;
    } cases[] = { { &wav, "sine.wav", 24, -23.0 }, { &flac, "sine.flac", 24, -33.0 }, { &wav, "sine16.wav", 16, -23.0 } };
    for (const auto& c : cases)
    {
        const auto path = f.folder.file (c.name);
        ASSERT_TRUE (writeWithJuce (*c.format, path, 48000.0, sine (48000.0, 2, 20.0, 1000.0, c.level), c.bits));
        const auto outcome = f.measurer.measure (path, nullptr);
        ASSERT_TRUE (outcome.measured) << outcome.error;
        EXPECT_EQ (outcome.measured->path, path);
        ASSERT_TRUE (outcome.measured->report.integratedLufs);
        EXPECT_NEAR (*outcome.measured->report.integratedLufs, c.level, 0.1) << c.name;
        // 20 s at 48000 Hz make 960000 frames, from the lossless FLAC as from the WAV files.
        EXPECT_EQ (outcome.format.frames, 960000);
        // Pins the number of verdicts and which one comes first, so a change to the list of
        // services has to be matched here.
        EXPECT_EQ (outcome.measured->verdicts.size(), 9u);
        EXPECT_EQ (outcome.measured->verdicts[0].key, "spotify");
    }

    // EBU Tech 3342 case 1 through a FLAC file: 20 s at -20 dBFS, then 20 s at -30.
    const auto path = f.folder.file ("range.flac");
    ASSERT_TRUE (writeWithJuce (flac, path, 44100.0, join (sine (44100.0, 2, 20.0, 1000.0, -20.0), sine (44100.0, 2, 20.0, 1000.0, -30.0)), 16));
    const auto outcome = f.measurer.measure (path, nullptr);
    ASSERT_TRUE (outcome.measured && outcome.measured->report.lraLu);
    // Loudness range spans the 10th to the 95th percentile of the short-term loudness: here about
    // -30 and -20, hence 10 LU.
    EXPECT_NEAR (*outcome.measured->report.lraLu, 10.0, 1.0);
}

TEST (Measurer, FailureTexts)
{
    Fixture f;
    // The bytes are a WAV but the name ends in .txt, and the test expects notAudio: readable
    // content under another extension is not enough.
    const auto wavAsText = f.folder.file ("sound.txt");
    writeRawWav (wavAsText, 44100, 2, 4410);
    const auto lowRate = f.folder.file ("low.wav");
    writeRawWav (lowRate, 4000, 2, 4000);
    const auto manyChannels = f.folder.file ("many.wav");
    writeRawWav (manyChannels, 48000, 17, 480);
    // Taken from the factory, so the expected text follows whatever formats this build reads.
    const auto readable = f.factory.readableFormats();

    // The texts are compared whole, so rewording a message breaks this test. A directory shares
    // its failure kind with a missing file and differs only in the text. 17 channels is one above
    // the limit.
    const struct
    {
        std::string path;
        MeasureFailure failure;
        std::string error;
    } cases[] = {
        { f.folder.file ("missing.wav"), MeasureFailure::noSuchFile, "no such file" },
        { f.folder.path.string(), MeasureFailure::noSuchFile, "not a regular file (a directory)" },
        { wavAsText, MeasureFailure::notAudio, "not audio this build can read (" + readable + ")" },
        { lowRate, MeasureFailure::outsideLimits, "4000 Hz, 2 channel(s): the meters take 8000 to 768000 Hz and 1 to 16 channels" },
        { manyChannels, MeasureFailure::outsideLimits, "48000 Hz, 17 channel(s): the meters take 8000 to 768000 Hz and 1 to 16 channels" },
    };
    for (const auto& c : cases)
    {
        const auto outcome = f.measurer.measure (c.path, nullptr);
        EXPECT_FALSE (outcome.measured) << c.path;
        EXPECT_EQ (outcome.failure, c.failure) << c.path;
        EXPECT_EQ (outcome.error, c.error);
        EXPECT_EQ (outcome.framesRead, 0);
    }
    // With nothing opened, the format holds zero rate, zero channels and -1 frames, which tells an
    // unknown length from an empty file.
    const auto missing = f.measurer.measure (cases[0].path, nullptr);
    EXPECT_EQ (missing.format.sampleRate, 0.0);
    EXPECT_EQ (missing.format.channels, 0);
    EXPECT_EQ (missing.format.frames, -1);
}

TEST (Measurer, ReadFailureCountsTheFramesBeforeTheFailingBlock)
{
    const auto signal = sine (44100.0, 2, 1.0, 1000.0, -20.0);
    // At 44.1 kHz a block is 4410 frames, or 100 ms. Failing on the first read leaves 0 frames;
    // failing on the third leaves two blocks, 8820.
    for (auto [failOn, frames] : { std::pair { 1, 0 }, std::pair { 3, 8820 } })
    {
        ScriptedSource source (signal, 44100.0, 44100, failOn);
        std::atomic<bool> flag { false };
        const auto run = measureSource (flag, source, nullptr);
        EXPECT_EQ (run.kind, MeterRun::Kind::readFailure);
        EXPECT_EQ (run.message, "the source failed to read after " + std::to_string (frames) + " frames");
        EXPECT_EQ (run.framesRead, frames);
    }
}

TEST (Measurer, CancelStopsBeforeTheNextBlock)
{
    Fixture f;
    const auto path = f.folder.file ("tone.wav");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeWithJuce (wav, path, 44100.0, sine (44100.0, 1, 3.0, 440.0, -20.0), 16));

    f.measurer.cancel(); // before a measurement starts: no effect
    RecordingObserver observer;
    observer.cancelOnFirst = &f.measurer;
    const auto outcome = f.measurer.measure (path, &observer);
    EXPECT_EQ (outcome.failure, MeasureFailure::cancelled);
    EXPECT_EQ (outcome.error, "cancelled");
    // The 3 s tone holds 30 blocks of 100 ms, so a single recorded fraction shows that the run
    // ended early and not at the end of the file.
    EXPECT_EQ (observer.fractions.size(), 1u);

    // A cancel must not stick: the same measurer completes its next measurement.
    const auto again = f.measurer.measure (path, nullptr);
    EXPECT_TRUE (again.measured);
}

TEST (Measurer, SeriesLengthsAndProgress)
{
    Fixture f;
    const auto path = f.folder.file ("long.wav");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeWithJuce (wav, path, 44100.0, sine (44100.0, 2, 10.05, 997.0, -23.0), 16));
    RecordingObserver observer;
    const auto outcome = f.measurer.measure (path, &observer, WaveTrace::drawn);
    ASSERT_TRUE (outcome.measured);
    const auto& r = outcome.measured->report;
    // 10.05 s are 443205 frames: 100 whole blocks of 4410 and a half block of 2205, which adds no
    // entry to either series.
    EXPECT_EQ (r.shortTerm.size(), 100u);
    EXPECT_EQ (r.momentary.size(), 100u);
    EXPECT_DOUBLE_EQ (r.seconds, 10.05);
    ASSERT_TRUE (r.waveColumns.has_value());
    // A column is 441 frames, and 443205 / 441 is exactly 1005.
    EXPECT_EQ (r.waveColumns->size(), 1005u);
    EXPECT_DOUBLE_EQ (r.waveColumnSeconds, 441.0 / 44100.0);
    ASSERT_TRUE (r.integratedLufs);
    EXPECT_NEAR (*r.integratedLufs, -23.0, 0.1);

    // 101 reads of 4410 frames: one progress call and one partial per whole percent.
    ASSERT_FALSE (observer.fractions.empty());
    EXPECT_EQ (observer.fractions.back(), 1.0);
    EXPECT_EQ (observer.fractions.size(), observer.partials.size());
    // Strictly rising, so no percent is reported twice.
    for (size_t i = 1; i < observer.fractions.size(); ++i)
        EXPECT_GT (observer.fractions[i], observer.fractions[i - 1]);
    const auto& first = observer.partials.front();
    EXPECT_TRUE (first.shortTerm.empty()) << "the current block closes after the report";
    // Already the length of the whole file, not the time measured so far.
    EXPECT_DOUBLE_EQ (first.seconds, 10.05);
    EXPECT_FALSE (first.integratedLufs);
    // The series trails by one block: the second report holds the first block's value.
    EXPECT_EQ (observer.partials[1].shortTerm.size(), 1u);
}

TEST (Measurer, TheWaveTraceIsComputedOnlyForACallerThatDrawsIt)
{
    Fixture f;
    const auto path = f.folder.file ("trace.wav");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (writeWithJuce (wav, path, 48000.0, join (sine (48000.0, 2, 2.0, 997.0, -30.0), sine (48000.0, 2, 4.0, 200.0, -12.0)), 24));

    // The names refer to the wave trace: both runs are observed, and withoutObserver belongs to
    // the run that draws none.
    RecordingObserver withoutObserver, withObserver;
    const auto without = f.measurer.measure (path, &withoutObserver);
    const auto with = f.measurer.measure (path, &withObserver, WaveTrace::drawn);
    ASSERT_TRUE (without.measured && with.measured);
    const auto& a = without.measured->report;
    const auto& b = with.measured->report;
    EXPECT_FALSE (a.waveColumns.has_value()) << "left out, not an empty trace";
    ASSERT_TRUE (b.waveColumns.has_value());
    // 2 s and 4 s joined are 6 s, or 600 columns of 10 ms.
    EXPECT_EQ (b.waveColumns->size(), 600u);
    for (const auto& partial : withoutObserver.partials)
        EXPECT_FALSE (partial.waveColumns.has_value());
    EXPECT_TRUE (withObserver.partials.back().waveColumns.has_value());

    // Every reading is the same either way.
    EXPECT_EQ (a.integratedLufs, b.integratedLufs);
    // Compared without a tolerance, so drawing the trace must not alter a single bit of the other
    // readings.
    EXPECT_EQ (a.truePeakDbtp, b.truePeakDbtp);
    EXPECT_EQ (a.lraLu, b.lraLu);
    EXPECT_EQ (a.shortTermMaxLufs, b.shortTermMaxLufs);
    EXPECT_EQ (a.momentaryMaxLufs, b.momentaryMaxLufs);
    EXPECT_EQ (a.shortTerm, b.shortTerm);
    EXPECT_EQ (a.momentary, b.momentary);
    // The column width is reported even when the columns are left out.
    EXPECT_EQ (a.waveColumnSeconds, b.waveColumnSeconds);
    EXPECT_EQ (a.clipRuns, b.clipRuns);
}

TEST (Measurer, EmptyAndSilentFiles)
{
    Fixture f;
    const auto empty = f.folder.file ("empty.wav");
    writeRawWav (empty, 44100, 2, 0);
    RecordingObserver observer;
    auto outcome = f.measurer.measure (empty, &observer);
    // A header with no frames after it is a successful measurement of length zero, not a failure.
    // Loudness and peak are then absent rather than zero, no verdict is given and the observer
    // hears nothing.
    ASSERT_TRUE (outcome.measured) << outcome.error;
    EXPECT_EQ (outcome.measured->report.seconds, 0.0);
    EXPECT_FALSE (outcome.measured->report.integratedLufs);
    EXPECT_FALSE (outcome.measured->report.truePeakDbtp);
    EXPECT_TRUE (outcome.measured->report.shortTerm.empty());
    EXPECT_TRUE (outcome.measured->verdicts.empty());
    EXPECT_TRUE (observer.fractions.empty());

    const auto silent = f.folder.file ("silent.wav");
    writeRawWav (silent, 48000, 2, 48000 * 3);
    outcome = f.measurer.measure (silent, nullptr);
    ASSERT_TRUE (outcome.measured);
    // Silence never passes the absolute gate at -70 LUFS, so there is no loudness to report and
    // nothing to judge.
    EXPECT_FALSE (outcome.measured->report.integratedLufs);
    EXPECT_FALSE (outcome.measured->report.lraLu);
    EXPECT_TRUE (outcome.measured->verdicts.empty());
}

TEST (Measurer, SourceWithoutLengthIsNeverObserved)
{
    const auto signal = sine (48000.0, 2, 1.0, 1000.0, -20.0);
    // Neither 0 nor -1 gives a length to divide by, so there is no fraction to report. The audio
    // is still read to its end: 1 s gives ten momentary values.
    for (std::int64_t declared : { std::int64_t { 0 }, std::int64_t { -1 } })
    {
        ScriptedSource source (signal, 48000.0, declared);
        RecordingObserver observer;
        std::atomic<bool> flag { false };
        const auto run = measureSource (flag, source, &observer);
        EXPECT_EQ (run.kind, MeterRun::Kind::done);
        EXPECT_TRUE (observer.fractions.empty());
        EXPECT_EQ (run.report.momentary.size(), 10u);
    }
}

// A source that delivers far more than it declared keeps every loudness block, and a header
// that declares an enormous length costs no memory for audio that never arrives.
TEST (Measurer, DeclaredLengthNeitherLosesBlocksNorReservesTheWorld)
{
    const auto signal = join (sine (48000.0, 2, 2.0, 1000.0, -30.0), sine (48000.0, 2, 30.0, 1000.0, -20.0));
    // The reference run declares its true length; the lambda is called in place so that its source
    // and flag end with it.
    const auto honest = [&] {
        ScriptedSource source (signal, 48000.0, static_cast<std::int64_t> (signal[0].size()));
        std::atomic<bool> flag { false };
        return measureSource (flag, source, nullptr);
    }();
    ASSERT_EQ (honest.kind, MeterRun::Kind::done);

    // The signal lasts 32 s. The first length declares just 1 s of it, the second 9.6e12 frames;
    // its factor is 64 bits wide because the product would overflow an int.
    for (std::int64_t declared : { std::int64_t { 48000 }, std::int64_t { 2000000000 } * 4800 })
    {
        ScriptedSource source (signal, 48000.0, declared);
        RecordingObserver observer;
        std::atomic<bool> flag { false };
        const auto run = measureSource (flag, source, &observer);
        ASSERT_EQ (run.kind, MeterRun::Kind::done) << run.message;
        // If blocks past the declared second were dropped, only the quiet part would remain and
        // this would read about -30 instead of nearly -20.
        EXPECT_EQ (*run.report.integratedLufs, *honest.report.integratedLufs);
        EXPECT_EQ (*run.report.lraLu, *honest.report.lraLu);
        // 32 s delivered against 1 s declared would give a fraction of 32, so it has to be capped.
        EXPECT_LE (observer.fractions.back(), 1.0);
    }
}

TEST (MeterLimits, TextHoldsAnyRate)
{
    EXPECT_EQ (meterLimitsText ({ 4000.0, 2, 10 }), "4000 Hz, 2 channel(s): the meters take 8000 to 768000 Hz and 1 to 16 channels");
    // 1e300 written out has 301 digits, so the text cannot be built in a short fixed buffer. Only
    // the first four digits are compared, as no double holds 1e300 exactly.
    const auto huge = meterLimitsText ({ 1e300, 2, 10 });
    EXPECT_EQ (huge.substr (0, 4), "1000");
    EXPECT_EQ (huge.size(), 301u + std::string (" Hz, 2 channel(s): the meters take 8000 to 768000 Hz and 1 to 16 channels").size());
    // Both ends of the range are included. NaN fails every comparison, so a check that only asks
    // whether a rate is too low or too high would let it through.
    EXPECT_TRUE (metersTake (8000.0, 1));
    EXPECT_TRUE (metersTake (768000.0, 16));
    EXPECT_FALSE (metersTake (768000.5, 2));
    EXPECT_FALSE (metersTake (std::nan (""), 2));
    EXPECT_FALSE (metersTake (48000.0, 0));
    EXPECT_TRUE (isPositiveFinite (1e-300));
    EXPECT_FALSE (isPositiveFinite (0.0));
    EXPECT_FALSE (isPositiveFinite (std::numeric_limits<double>::infinity()));
}
