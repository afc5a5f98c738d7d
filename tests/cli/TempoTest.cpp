/*
 * Tests tempo detection from three sides: detectTempo on sources in memory, printTempoReport on
 * results filled in by hand, and the finished command on real WAV files. FakeSource stands in for
 * a decoder and can misbehave at a chosen frame, and detect() connects its cancel flag to the one
 * detectTempo watches. FakeFactory puts the same source behind detectFileTempo, where each status
 * turns into words for the user. Click tracks of 120 BPM supply the known answer, checked to
 * within 0.5 BPM because the detector's estimate need not be exact.
 */
#include "cli/App.h"
#include "cli/TempoCommand.h"
#include "core/measure/JuceSourceFactory.h"
#include "RunResult.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>

using namespace tamblet;
using namespace tamblet::cli;
using clitests::runApp;

namespace
{
// Frame counts in the tests follow from this rate: 10 seconds are 441000 frames, or 54 blocks of
// 8192 with the last one partly filled.
constexpr double rate = 44100.0;

/** The click track at this file's rate. */
testsignals::Channels clicks (double seconds, double bpm, int channels = 2)
{
    return testsignals::clicks (rate, channels, seconds, bpm);
}

/** A source over channels in memory whose reader can be made to read in small pieces, hide its
    length, end early, fail, or set a cancel flag once it has given a number of frames. */
class FakeSource final : public AudioSource
{
public:
    explicit FakeSource (testsignals::Channels c) : channels (std::move (c)) {}

    SourceFormat format() const override
    {
        SourceFormat f;
        f.sampleRate = sampleRate;
        // The announced count may differ from the channels held, which lets a test claim 0 or 4000
        // channels without building them.
        f.channels = channelCount >= 0 ? channelCount : static_cast<int> (channels.size());
        // A length of -1 means unknown. The announced length ignores endAt, so a source can
        // promise more frames than it will give.
        f.frames = knownLength ? static_cast<std::int64_t> (channels[0].size()) : -1;
        return f;
    }

    // Returns the number of frames copied, 0 at the end, or -1 on failure. Both triggers look at
    // the position where a read starts: with full pieces of 8192, failAt = 100000 lets 13 reads
    // pass (the last starts at 98304) and fails the next, at 106496.
    int read (float* const* out, int maxFrames) override
    {
        const auto total = std::min (endAt, channels[0].size());
        if (failAt.has_value() && position >= *failAt)
            return -1;
        // Setting the flag does not end this read, which still delivers its frames. The detector
        // has to notice the flag by itself, as it would when another thread sets it.
        if (cancelAt.has_value() && position >= *cancelAt && cancel != nullptr)
            cancel->store (true);
        // The smallest of what is left, what the caller has room for and the piece size. The
        // subtraction is unsigned, so position must not pass total; advancing by n alone keeps it
        // so.
        const auto n = static_cast<int> (std::min<std::size_t> ({ total - position, static_cast<std::size_t> (maxFrames),
                                                                  static_cast<std::size_t> (piece) }));
        // Goes over the channels really held, so out needs a pointer for each of these, whatever
        // format() announces.
        for (std::size_t c = 0; c < channels.size(); ++c)
            std::copy_n (channels[c].begin() + static_cast<std::ptrdiff_t> (position), n, out[c]);
        position += static_cast<std::size_t> (n);
        return n;
    }

    testsignals::Channels channels;
    double sampleRate = rate;
    int channelCount = -1;       ///< the channel count the format announces; -1: the real one
    int piece = 8192;            ///< the most frames one read gives
    bool knownLength = true;
    // The largest value means no early end, since read() takes the smaller of this and the real
    // length.
    std::size_t endAt = SIZE_MAX;
    // These two are frame positions; left empty, they never trigger.
    std::optional<std::size_t> failAt;
    std::optional<std::size_t> cancelAt;
    // Not owned. While it is null, cancelAt has no effect.
    std::atomic<bool>* cancel = nullptr;

private:
    // Copied along with the object, so a copy of an unread source starts at frame 0.
    std::size_t position = 0;
};

/** The result's fields that tell one detection from another. */
void expectSameResult (const TempoResult& a, const TempoResult& b)
{
    // Equality is exact, without tolerance, because the same frames must give the same numbers.
    // NaN never equals NaN, so this suits results with a beat found, not undetermined ones.
    EXPECT_EQ (a.seconds, b.seconds);
    EXPECT_EQ (a.determined, b.determined);
    EXPECT_EQ (a.tempo, b.tempo);
    EXPECT_EQ (a.confidence, b.confidence);
    EXPECT_EQ (a.confidenceLabel, b.confidenceLabel);
    EXPECT_EQ (a.alternatives, b.alternatives);
    EXPECT_EQ (a.beatPeriod, b.beatPeriod);
    EXPECT_EQ (a.firstBeat, b.firstBeat);
    EXPECT_EQ (a.rangeLow, b.rangeLow);
    EXPECT_EQ (a.rangeHigh, b.rangeHigh);
    // Guards the indexing below. A failed ASSERT leaves only this function, not the test that
    // called it.
    ASSERT_EQ (a.candidates.size(), b.candidates.size());
    for (std::size_t i = 0; i < a.candidates.size(); ++i)
    {
        EXPECT_EQ (a.candidates[i].tempo, b.candidates[i].tempo);
        EXPECT_EQ (a.candidates[i].score, b.candidates[i].score);
    }
}

TempoDetection detect (FakeSource& source, std::vector<double>* progress = nullptr)
{
    std::atomic<bool> cancel { false };
    // Unless the test brought its own flag, source and detector share the local one, so a cancelAt
    // in the source reaches detectTempo.
    if (source.cancel == nullptr)
        source.cancel = &cancel;
    // Without a vector to fill, an empty callback is passed, so detection also runs with nobody
    // listening.
    return detectTempo (*source.cancel, source, progress == nullptr ? TempoProgress {} : [progress] (double p) {
        progress->push_back (p);
    });
}
} // namespace

TEST (TempoDetection, ReadSizesAndAnUnknownLengthGiveTheSameResult)
{
    const auto track = clicks (20.0, 120.0);
    FakeSource reference (track);
    std::vector<double> progress;
    const TempoDetection expected = detect (reference, &progress);
    ASSERT_EQ (expected.status, TempoStatus::done);
    EXPECT_TRUE (expected.result.determined);
    EXPECT_NEAR (expected.result.tempo, 120.0, 0.5);
    EXPECT_DOUBLE_EQ (expected.result.seconds, 20.0);
    EXPECT_FALSE (expected.result.candidates.empty());
    EXPECT_LE (expected.result.candidates.size(), 5u);
    // Candidate tempos come rounded to tenths of a BPM, so rounding them once more must change
    // nothing.
    for (const auto& candidate : expected.result.candidates)
        EXPECT_DOUBLE_EQ (candidate.tempo, std::round (candidate.tempo * 10.0) / 10.0);
    // One report per 8192-frame block, growing to 1.
    ASSERT_EQ (progress.size(), (track[0].size() + 8191) / 8192);
    // The 882000 frames make 108 reports: 107 full blocks and one of 5456 frames.
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    EXPECT_EQ (progress.back(), 1.0);

    // Pieces of 1000 do not divide a block of 8192 and pieces of 1 are the extreme, so short reads
    // have to be gathered into full blocks. A short read must not be mistaken for the end of the
    // file.
    for (const int piece : { 8192, 1000, 1 })
    {
        for (const bool known : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "reads of " << piece << (known ? ", known length" : ", unknown length"));
            // A new source for each combination, because reading moves its position and it cannot
            // be rewound.
            FakeSource source (track);
            source.piece = piece;
            source.knownLength = known;
            const TempoDetection detection = detect (source);
            ASSERT_EQ (detection.status, TempoStatus::done);
            expectSameResult (detection.result, expected.result);
        }
    }
}

TEST (TempoDetection, AReaderThatEndsEarlyIsAnalysedWithTheFramesItGave)
{
    const auto track = clicks (20.0, 120.0);
    FakeSource early (track);
    // The format still announces 882000 frames, but reading stops after 529200.
    early.endAt = static_cast<std::size_t> (12.0 * rate);
    const TempoDetection detection = detect (early);
    ASSERT_EQ (detection.status, TempoStatus::done);
    // The duration is counted from the frames received, not from the announced length.
    EXPECT_DOUBLE_EQ (detection.result.seconds, 12.0);
    EXPECT_NEAR (detection.result.tempo, 120.0, 0.5);
}

TEST (TempoDetection, FailuresRefusalsAndCancels)
{
    const auto track = clicks (10.0, 120.0);
    struct Case
    {
        const char* name;
        std::function<void (FakeSource&)> setUp;
        TempoStatus status;
    };
    // Failing and cancelling are tried with the length known and unknown, so both ways of reading
    // are covered. The refused cases only alter what format() announces; the samples stay the same
    // valid track.
    const Case cases[] = {
        { "a read failing midway", [] (FakeSource& s) { s.failAt = 100000; }, TempoStatus::readFailed },
        { "a read failing before the set-up", [] (FakeSource& s) { s.failAt = 100000; s.knownLength = false; },
          TempoStatus::readFailed },
        { "a failing first read", [] (FakeSource& s) { s.failAt = 0; }, TempoStatus::readFailed },
        { "no channel", [] (FakeSource& s) { s.channelCount = 0; }, TempoStatus::refused },
        { "no sample rate", [] (FakeSource& s) { s.sampleRate = 0.0; }, TempoStatus::refused },
        { "more channels than the detector takes", [] (FakeSource& s) { s.channelCount = 4000; }, TempoStatus::refused },
        { "a rate the detector does not take", [] (FakeSource& s) { s.sampleRate = 10.0; }, TempoStatus::refused },
        { "a rate that is not a number", [] (FakeSource& s) { s.sampleRate = std::nan (""); }, TempoStatus::refused },
        { "a cancel while fed", [] (FakeSource& s) { s.cancelAt = 50000; }, TempoStatus::cancelled },
        { "a cancel while read whole", [] (FakeSource& s) { s.cancelAt = 50000; s.knownLength = false; },
          TempoStatus::cancelled },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeSource source (track);
        c.setUp (source);
        const TempoDetection detection = detect (source);
        EXPECT_EQ (detection.status, c.status);
        // Whatever went wrong, the result stays as empty as a new one, and no partial estimate
        // leaks out beside a status other than done.
        EXPECT_FALSE (detection.result.determined);
        EXPECT_TRUE (std::isnan (detection.result.tempo));
        EXPECT_TRUE (detection.result.candidates.empty());
    }
}

TEST (TempoDetection, ACancelSetBeforeTheStartIsForgotten)
{
    FakeSource source (clicks (10.0, 120.0));
    // detectTempo clears the flag when it starts, so a cancel has to arrive during the run to
    // count. This also means a flag can be used again after an earlier cancel.
    std::atomic<bool> cancel { true };
    source.cancel = &cancel;
    EXPECT_EQ (detect (source).status, TempoStatus::done);
    EXPECT_FALSE (cancel.load());
}

TEST (TempoDetection, ACancelStopsBeforeTheNextBlock)
{
    FakeSource source (clicks (10.0, 120.0));
    std::atomic<bool> cancel { false };
    std::vector<double> seen;
    // The flag is set from the progress of the second block, as another thread would.
    const TempoDetection detection = detectTempo (cancel, source, [&] (double p) {
        seen.push_back (p);
        if (seen.size() == 2)
            cancel.store (true);
    });
    EXPECT_EQ (detection.status, TempoStatus::cancelled);
    // No third report: the flag is looked at between blocks, so a cancel takes effect within one
    // block.
    EXPECT_EQ (seen.size(), 2u);
}

TEST (TempoReport, Layout)
{
    const auto nan = std::nan ("");
    // The full report; the results below are copies that each take something away, to show which
    // line of text depends on which field.
    TempoResult steady;
    steady.determined = true;
    steady.tempo = 120.0;
    steady.confidence = 0.83;
    steady.confidenceLabel = "high";
    steady.alternatives = { 60.0 };
    steady.beatPeriod = 0.5;
    steady.firstBeat = 0.0123;
    steady.rangeLow = 119.5;
    steady.rangeHigh = 120.4;

    TempoResult both = steady;
    both.tempo = 100.0;
    both.alternatives = { 60.0, 120.0 };
    both.varies = true;
    // With one end of the range missing, the whole Range line goes, although varies is set.
    both.rangeLow.reset();

    TempoResult none = steady;
    // No alternatives removes the Or line, and a beat period that is NaN removes the Beat line.
    none.alternatives.clear();
    none.beatPeriod = nan;
    none.varies = true;
    none.confidenceLabel = "low";
    none.confidence = 0.2;

    TempoResult undetermined;
    undetermined.confidence = 0.0;
    undetermined.confidenceLabel = "undetermined";

    TempoResult noConfidence;   // a fresh result: no confidence at all

    // The tempo prints with one decimal and the alternatives with none; 0.0123 s becomes 0.012. A
    // failure text outranks the result: f.wav carries a complete one, yet only its Failed line
    // appears. A line break in a file name is printed as \n, so the name keeps to one line.
    const struct
    {
        TempoReport report;
        std::string text;
    } cases[] = {
        { { "a.wav", "", steady },
          "a.wav\n"
          "  Tempo       120.0 BPM, confidence 0.83 (high)\n"
          "  Or          60 BPM (half or double time)\n"
          "  Beat        every 0.500 s, the first at 0.012 s\n"
          "  Range       119.5 to 120.4 BPM: steady\n" },
        { { "b.wav", "", both },
          "b.wav\n"
          "  Tempo       100.0 BPM, confidence 0.83 (high)\n"
          "  Or          60 BPM or 120 BPM (half or double time)\n"
          "  Beat        every 0.500 s, the first at 0.012 s\n" },
        { { "c.wav", "", none },
          "c.wav\n"
          "  Tempo       120.0 BPM, confidence 0.20 (low)\n"
          "  Range       119.5 to 120.4 BPM: the tempo varies\n" },
        { { "d.wav", "", undetermined },
          "d.wav\n"
          "  Tempo       no steady beat found, confidence 0.00 (undetermined)\n" },
        { { "e.wav", "", noConfidence }, "e.wav\n  Tempo       no steady beat found\n" },
        { { "f.wav", "no such file", steady }, "f.wav\n  Failed      no such file\n" },
        { { "new\nline.wav", "cancelled", {} }, "new\\nline.wav\n  Failed      cancelled\n" },
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        printTempoReport (out, c.report);
        EXPECT_EQ (out.str(), c.text);
    }
}

TEST (TempoCommand, OnFilesAsANewUserWouldTryIt)
{
    testsignals::TempFolder folder;
    juce::WavAudioFormat wav;
    const auto track = folder.file ("clicks.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, track, rate, clicks (60.0, 120.0), 16));
    const auto silence = folder.file ("silence.wav");
    // A sine at -400 dB is far smaller than one 16-bit step, so the samples written are all zero.
    ASSERT_TRUE (testsignals::writeWithJuce (wav, silence, rate, testsignals::sine (rate, 2, 10.0, 1000.0, -400.0), 16));

    JuceSourceFactory factory;
    App app ("brimvale-cli", "1.0.0");
    app.add (std::make_unique<TempoCommand> (factory));

    // The missing file makes the exit code 1, but the two before it are still reported. Its error
    // appears twice: on stderr for scripts and as a Failed line in the stdout report.
    const auto run = runApp (app, { "tempo", track, silence, folder.file ("gone.wav") });
    EXPECT_EQ (run.code, 1);
    EXPECT_EQ (run.err, "brimvale-cli tempo: " + folder.file ("gone.wav") + ": no such file\n");
    std::istringstream lines (run.out);
    std::vector<std::string> all;
    for (std::string line; std::getline (lines, line);)
        all.push_back (line);
    ASSERT_GE (all.size(), 4u) << run.out;
    EXPECT_EQ (all[0], track);
    ASSERT_TRUE (all[1].starts_with ("  Tempo       ")) << all[1];
    // The label with its padding is 14 characters long, and std::stod stops at the space before
    // BPM. The ASSERT above makes sure a number can follow, as stod throws when it finds none.
    const double bpm = std::stod (all[1].substr (14));
    EXPECT_NEAR (bpm, 120.0, 0.5);
    EXPECT_NE (all[1].find (" BPM, confidence "), std::string::npos) << all[1];
    EXPECT_EQ (all[2], "  Or          60 BPM (half or double time)");
    EXPECT_TRUE (all[3].starts_with ("  Beat        every 0.500 s, the first at ")) << all[3];
    // Starts at the blank line that separates the reports, so the separator is checked as well.
    const auto tail = run.out.substr (run.out.find ("\n\n" + silence));
    EXPECT_EQ (tail, "\n\n" + silence + "\n  Tempo       no steady beat found, confidence 0.00 (undetermined)\n"
                     "\n" + folder.file ("gone.wav") + "\n  Failed      no such file\n");

    // A wrong word refuses the whole command line: the valid track named before "-" is not
    // analysed, and stdout stays empty.
    const struct { std::vector<std::string> words; std::string err; } wrong[] = {
        { { "tempo" }, "brimvale-cli tempo: no file named\n" },
        { { "tempo", track, "-" }, "brimvale-cli tempo: unknown option -\n" },
        { { "tempo", track, "-x" }, "brimvale-cli tempo: unknown option -x\n" },
    };
    for (const auto& w : wrong)
    {
        const auto refused = runApp (app, w.words);
        EXPECT_EQ (refused.code, 2);
        EXPECT_EQ (refused.out, "");
        EXPECT_EQ (refused.err, w.err + "usage: brimvale-cli tempo <file>...\nbrimvale-cli tempo --help for details\n");
    }

    const auto help = runApp (app, { "tempo", "--help" });
    EXPECT_EQ (help.code, 0);
    EXPECT_TRUE (help.out.starts_with ("brimvale-cli 1.0.0, tempo: Detect each file's tempo.\n")) << help.out;
    std::string notes;
    std::istringstream helpLines (help.out);
    // Joins the wrapped help lines with spaces, so the sentence is found wherever the line breaks
    // fall. The format list is taken from the factory instead of being written out here.
    for (std::string line; std::getline (helpLines, line);)
        notes += line + " ";
    EXPECT_NE (notes.find ("whether the tempo varies. Reads " + factory.formatNotes() + "."), std::string::npos) << help.out;
    EXPECT_NE (help.out.find ("  1  a file could not be read; the other files were read\n"), std::string::npos);
}

namespace
{
/** A factory that opens every path as a copy of its one source, or fails with its text. */
class FakeFactory final : public SourceFactory
{
public:
    OpenedSource open (const std::string&) override
    {
        OpenedSource opened;
        // Each call hands out a new copy, so the stored source is never read itself and every open
        // starts at its first frame. The path is ignored.
        if (source.has_value())
            opened.source = std::make_unique<FakeSource> (*source);
        else
            opened.error = error;
        return opened;
    }
    std::string readableFormats() override { return "fake"; }
    std::string formatNotes() override { return "fake files"; }

    std::optional<FakeSource> source;
    std::string error;
};
} // namespace

TEST (TempoDetection, EachStatusHasItsWordsForTheFile)
{
    const auto track = clicks (10.0, 120.0);
    // The words for each status, with an empty failure meaning success. With failAt = 8192 the
    // first full piece is read and the next read fails.
    const struct
    {
        const char* name;
        std::function<void (FakeFactory&)> setUp;
        std::string failure;
    } cases[] = {
        { "opened", [&] (FakeFactory& f) { f.source.emplace (track); }, "" },
        { "not opened", [] (FakeFactory& f) { f.error = "no such file"; }, "no such file" },
        { "a failing read", [&] (FakeFactory& f) { f.source.emplace (track); f.source->failAt = 8192; },
          "the file could not be read to its end" },
        { "no channel", [&] (FakeFactory& f) { f.source.emplace (track); f.source->channelCount = 0; },
          "the tempo detector does not take this file's rate or length" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeFactory factory;
        c.setUp (factory);
        std::atomic<bool> cancel { true };   // set before the start: forgotten
        const TempoReport report = detectFileTempo (factory, "x.wav", cancel, {});
        EXPECT_EQ (report.file, "x.wav");
        EXPECT_EQ (report.failure, c.failure);
        // A beat is found exactly when there is no failure text, so a failed file cannot carry a
        // usable tempo.
        EXPECT_EQ (report.result.determined, c.failure.empty());
    }

    FakeFactory factory;
    factory.source.emplace (track);
    std::atomic<bool> cancel { false };
    // The flag is set at the first progress report, with most of the 54 blocks still to come, so
    // the run ends early and reports "cancelled" as its failure.
    const TempoReport cancelled = detectFileTempo (factory, "x.wav", cancel, [&] (double) { cancel.store (true); });
    EXPECT_EQ (cancelled.failure, "cancelled");
    EXPECT_TRUE (std::isnan (cancelled.result.tempo));
}
