/*
 * Checks the search for runs above a true-peak threshold at two levels. The first tests drive an
 * `ExcursionAnalysis` directly, in the order prepare, feed, finish, and look up the recorded
 * readings by name. The session tests load a `Session` with invented loudness readings, let
 * `excursionsFor` decide whether an item becomes pending, and call `runExcursions` until
 * `excursionId` is 0. The outcome then shows in the item's state and reason, the report and the
 * events of the last step. The signals are plain sines, impulses and constants, so the expected
 * counts and lengths can be worked out by hand.
 */
#include "core/measure/steps/ExcursionSteps.h"
#include "core/session/Session.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine (double rate, double hz, double amplitude, std::int64_t frames)
{
    std::vector<float> out (static_cast<std::size_t> (frames));
    for (std::int64_t i = 0; i < frames; ++i)
        out[static_cast<std::size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * pi * hz * static_cast<double> (i) / rate));
    return out;
}

// Single full-scale samples `spacing` frames apart: each gives one short excursion.
std::vector<float> impulses (std::int64_t count, std::int64_t spacing)
{
    // Each impulse sits in the middle of its slot, so the first and last also have silence on both
    // sides. With a spacing of 480 they fall on frames 240, 720 and so on.
    std::vector<float> out (static_cast<std::size_t> (count * spacing), 0.0f);
    for (std::int64_t i = 0; i < count; ++i)
        out[static_cast<std::size_t> (i * spacing + spacing / 2)] = 1.0f;
    return out;
}

// An amplitude of 0.5 gives -6.02 dB. Zero would give minus infinity, so callers pass a positive
// value.
double dbOf (double linear) { return 20.0 * std::log10 (linear); }

// The threshold is set before `prepareExcursions`, which checks the settings. The whole signal
// goes in as one mono block. False means that a call was refused, and the analysis is then left
// unfinished.
bool analyse (ExcursionAnalysis& a, double rate, double thresholdDb, const std::vector<float>& mono)
{
    a.settings.thresholdDbTp = thresholdDb;
    if (! prepareExcursions (a, rate, 1))
        return false;
    const float* p = mono.data();
    if (! feedExcursions (a, &p, 1, static_cast<std::int64_t> (mono.size())))
        return false;
    finishExcursions (a);
    return true;
}

// Returns the first reading of that name. A missing name fails the test without stopping it, and
// the NaN returned makes the caller's comparison fail too, where a zero could match an expected
// zero.
double readingOf (const ExcursionReport& r, std::string_view name)
{
    for (const Observation& o : r.readings)
        if (o.name == name)
            return o.value;
    ADD_FAILURE() << "no reading " << name;
    return std::nan ("");
}

// A mono session whose source analysis read `truePeakDb` and `lufs`, against a -14 LUFS / -1 dBTP
// target: the limiter need is (truePeakDb - lufs) - 13 dB.
void loadSource (Session& s, double rate, std::vector<float> mono, double truePeakDb, double lufs)
{
    // The frame count is taken from `mono` before the samples are moved out of it, so these
    // assignments cannot change places.
    s.sampleRate = rate;
    s.channels = 1;
    s.frames = mono.size();
    s.samples = std::move (mono);
    s.sourceKey = 0x1234;
    s.analysisBaseHash = 0xcbf29ce484222325ull;
    s.sourceAnalysisDone = true;
    // The item borrows its readings; every loaded session keeps its own for the test's life.
    static std::list<std::vector<Observation>> kept;
    // A list keeps its nodes where they are as it grows, so this reference and the pointer given
    // to the item stay valid when further sessions are loaded.
    const auto& readings = kept.emplace_back (std::vector<Observation> { { "integratedLufs", lufs, 1, MeasureReason::none, 0 },
                                                                          { "truePeakDb", truePeakDb, 1, MeasureReason::none, 0 } });
    s.item (AnalysisKind::loudness).state = ItemState::done;
    s.item (AnalysisKind::loudness).readings = readings.data();
    s.item (AnalysisKind::loudness).readingCount = readings.size();
    s.settings.targetIndex = *engineTuning()->targetIndexOf ("allStreaming");
}

// Steps the pending item to its end; the events of the last step stay in the list.
int runToEnd (Session& s)
{
    // An id of 0 means that no item is pending, whether it finished or failed. The cap on the
    // steps turns an item that makes no headway into a failed check instead of an endless loop.
    int steps = 0;
    while (s.excursionId != 0 && steps < 10'000'000)
    {
        s.clearEvents();
        runExcursions (s);
        ++steps;
    }
    return steps;
}

// Gives the first event of the kind, or null. The pointer leads into the session's own list, so it
// is to be used before `clearEvents` or another step.
const SessionEvent* findEvent (const Session& s, EventKind kind)
{
    for (std::uint32_t i = 0; i < s.eventCount(); ++i)
        if (s.events()[i].kind == kind)
            return s.events() + i;
    return nullptr;
}
} // namespace

TEST (ExcursionAnalysis, RefusesSettingsOutsideTheirRanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double rate; int channels; ExcursionSettings settings; bool ok; };
    const ExcursionSettings base {};
    // Each changed copy differs from the accepted defaults in one field, so a refusal can be put
    // down to that field. The NaN rows matter because every ordered comparison with NaN is false,
    // and a check for "too low or too high" would let them through.
    auto with = [&] (auto change) { ExcursionSettings s = base; change (s); return s; };
    const Case cases[] = {
        { 48000.0, 2, base, true },
        { 8000.0, 16, base, true },
        { 7999.0, 1, base, false },
        { 768001.0, 1, base, false },
        { nan, 1, base, false },
        { 48000.0, 0, base, false },
        { 48000.0, 17, base, false },
        { 48000.0, 1, with ([&] (ExcursionSettings& s) { s.thresholdDbTp = nan; }), false },
        { 48000.0, 1, with ([&] (ExcursionSettings& s) { s.thresholdDbTp = 200.5; }), false },
        { 48000.0, 1, with ([&] (ExcursionSettings& s) { s.mergeMs = 1000.5; }), false },
        { 48000.0, 1, with ([&] (ExcursionSettings& s) { s.mergeMs = -1.0; }), false },
        { 48000.0, 1, with ([&] (ExcursionSettings& s) { s.maxStoredRuns = -1; }), false },
        { 48000.0, 1, with ([&] (ExcursionSettings& s) { s.classBoundsMs = { 0.0, 1.0, 2.0, 5.0 }; }), false },
        { 48000.0, 1, with ([&] (ExcursionSettings& s) { s.classBoundsMs = { 0.5, 0.5, 2.0, 5.0 }; }), false },
        { 48000.0, 1, with ([&] (ExcursionSettings& s) { s.classBoundsMs = { 0.5, 1.0, 2.0, 1000.5 }; }), false },
    };
    for (const Case& c : cases)
    {
        const ExcursionSizes sizes = excursionSettingsValid (c.rate, c.channels, c.settings);
        EXPECT_EQ (sizes.ok, c.ok) << c.rate << " Hz, " << c.channels << " channels";
        if (c.ok)
        {
            // The size follows the channels and not the rate: 2 channels at 48 kHz need 8192
            // floats, 16 channels at 8 kHz need 65536.
            EXPECT_EQ (sizes.oversampledFloats, c.channels * 4096);
        }
    }
}

TEST (ExcursionAnalysis, FeedingNeedsAPreparedAnalysisAndTheFirstBlocksChannelCount)
{
    ExcursionAnalysis a;
    const std::vector<float> left (64, 0.0f), right (64, 0.0f);
    const float* both[] = { left.data(), right.data() };
    EXPECT_FALSE (feedExcursions (a, both, 2, 64));

    ASSERT_TRUE (prepareExcursions (a, 48000.0, 2));
    // An empty block is accepted, unlike the negative frame count below.
    EXPECT_TRUE (feedExcursions (a, both, 2, 0));
    EXPECT_TRUE (feedExcursions (a, both, 2, 64));
    EXPECT_FALSE (feedExcursions (a, both, 1, 64));
    // The array holds two pointers, so a count of 3 has to be refused before the third would be
    // read.
    EXPECT_FALSE (feedExcursions (a, both, 3, 64));
    const float* missing[] = { left.data(), nullptr };
    EXPECT_FALSE (feedExcursions (a, missing, 2, 64));
    EXPECT_FALSE (feedExcursions (a, both, 2, -1));
    // Finishing closes the analysis: the same block that was accepted above is refused from here
    // on.
    finishExcursions (a);
    EXPECT_FALSE (feedExcursions (a, both, 2, 64));
}

TEST (ExcursionAnalysis, HundredHertzSinePeakingOneDbOverGivesOneRunPerHalfCycle)
{
    const double rate = 48000.0, amplitude = 0.5;
    ExcursionAnalysis a;
    // One dB under the peak is 0.891 of the amplitude. A sine stays above that for 2 * acos(0.891)
    // = 0.94 radians of each half cycle, which at 100 Hz is 1.5 ms, the length expected of each
    // run and of the 90th percentile.
    ASSERT_TRUE (analyse (a, rate, dbOf (amplitude) - 1.0, sine (rate, 100.0, amplitude, 48000)));

    // 100 cycles, two crests each; the first crest may fall in the oversampler's warm-up.
    EXPECT_NEAR (static_cast<double> (a.runCount), 200.0, 1.0);
    ASSERT_GT (a.runCount, 0);
    for (std::int64_t i = 0; i < a.runCount; ++i)
    {
        const ExcursionRun& run = a.runs[static_cast<std::size_t> (i)];
        // Run lengths count frames at four times the sample rate, so 1.5 ms is 288 of them at 48
        // kHz.
        EXPECT_NEAR (static_cast<double> (run.length) * 1000.0 / (4.0 * rate), 1.5, 0.05) << "run " << i;
    }
    // Each crest reads as a sine of about 99 Hz: the third-octave band from 80 Hz.
    EXPECT_EQ (a.crestCount[6], a.runCount);

    ExcursionReport r;
    recordExcursions (r, a);
    EXPECT_NEAR (readingOf (r, "p90Ms"), 1.5, 0.05);
    EXPECT_EQ (readingOf (r, "valid"), 1.0);
    EXPECT_NEAR (readingOf (r, "bassDoseShare"), 1.0, 1e-12);
    // 200 runs in one second make 12000 a minute. The tolerance of 60 is one run more or less, the
    // same as allowed for `runCount` above.
    EXPECT_NEAR (readingOf (r, "runsPerMinute"), 12000.0, 60.0);
    EXPECT_NEAR (readingOf (r, "truePeakLinear"), amplitude, 0.001);
}

TEST (ExcursionAnalysis, HalfCyclesOfAHighToneMergeIntoLongRuns)
{
    const double rate = 48000.0;
    ExcursionAnalysis a;
    // At 2 kHz a crest stays above the threshold for about 0.075 ms and the next follows 0.25 ms
    // after it. The gaps of some 0.175 ms are short enough to be merged, so the 400 crests of the
    // 0.1 s make one run.
    ASSERT_TRUE (analyse (a, rate, dbOf (0.5) - 1.0, sine (rate, 2000.0, 0.5, 4800)));
    EXPECT_EQ (a.runCount, 1);
    EXPECT_TRUE (a.runs[0].final);
}

TEST (ExcursionAnalysis, P90OfVeryShortAndVeryLongRuns)
{
    // The threshold just under the impulses' reconstructed peak leaves runs of a frame or two.
    ExcursionAnalysis probe;
    // The first pass, with a threshold far below the impulses, is there to measure their peak
    // after oversampling. The second sets its threshold 0.1 dB under that value, so just the tip
    // of each impulse passes.
    ASSERT_TRUE (analyse (probe, 48000.0, -60.0, impulses (50, 480)));
    ExcursionAnalysis shortRuns;
    ASSERT_TRUE (analyse (shortRuns, 48000.0, dbOf (probe.reconstructedPeak) - 0.1, impulses (50, 480)));
    ExcursionReport r;
    recordExcursions (r, shortRuns);
    EXPECT_GT (readingOf (r, "runCount"), 40.0);
    // One oversampled frame lasts 1/192 ms, about 0.005 ms, so runs of a frame or two are shorter
    // than this. The reading is a lower bound for them, and it is not flagged as saturated.
    EXPECT_EQ (readingOf (r, "p90Ms"), 0.03125);
    EXPECT_EQ (readingOf (r, "p90Saturated"), 0.0);

    // Blocks of 100 ms above the threshold with 100 ms of silence between them.
    std::vector<float> blocks;
    for (int k = 0; k < 5; ++k)
    {
        blocks.insert (blocks.end(), 4800, 0.9f);
        blocks.insert (blocks.end(), 4800, 0.0f);
    }
    ExcursionAnalysis longRuns;
    ASSERT_TRUE (analyse (longRuns, 48000.0, -6.0, blocks));
    // The report used for the short runs is filled again. `readingOf` returns the first match, so
    // recording has to replace the old readings and not append to them.
    recordExcursions (r, longRuns);
    EXPECT_EQ (readingOf (r, "runCount"), 5.0);
    // The runs last 100 ms, but the reading stops at 64 ms and the saturation flag tells that the
    // true value lies higher.
    EXPECT_EQ (readingOf (r, "p90Ms"), 64.0);
    EXPECT_EQ (readingOf (r, "p90Saturated"), 1.0);
}

TEST (ExcursionAnalysis, CeilingDensityWithoutLocalPeaksIsMinusOne)
{
    ExcursionAnalysis a;
    ASSERT_TRUE (analyse (a, 48000.0, -6.0, std::vector<float> (4800, 0.0f)));
    EXPECT_EQ (a.ceilingTotal, 0);
    // With no local peaks there is nothing to take a share of. Minus one cannot be mistaken for a
    // density, as 0 could; a zero in either of the other two arguments gives the same answer
    // below.
    EXPECT_EQ (ceilingDensity (a, 112.0, 0.2), -1.0);

    ExcursionAnalysis tone;
    ASSERT_TRUE (analyse (tone, 48000.0, -7.0, sine (48000.0, 100.0, 0.5, 4800)));
    EXPECT_GT (tone.ceilingTotal, 0);
    EXPECT_EQ (ceilingDensity (tone, 0.0, 0.2), -1.0);
    EXPECT_EQ (ceilingDensity (tone, 112.0, 0.0), -1.0);
    // Every crest of a steady tone lies within 0.2 dB of the highest.
    EXPECT_EQ (ceilingDensity (tone, 112.0, 0.2), 1.0);
}

TEST (ExcursionSession, LittleNeedSkipsTheAnalysis)
{
    Session s;
    loadSource (s, 48000.0, sine (48000.0, 100.0, 0.5, 4800), -6.0, -17.0); // need 2 dB
    // The true peak stands 11 dB above the loudness, within the 13 dB that the target leaves
    // between its own two values. The item is therefore settled at once: it gets its kind and a
    // reason but no id, and the `runExcursions` call that follows has nothing to do and reports no
    // event.
    excursionsFor (s);
    EXPECT_EQ (s.item (AnalysisKind::excursions).kind, AnalysisKind::excursions);
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::notRun);
    EXPECT_EQ (s.item (AnalysisKind::excursions).reason, MeasureReason::needNotAbove3);
    EXPECT_EQ (s.excursionId, 0u);
    runExcursions (s);
    EXPECT_EQ (s.excursionAnalysis, nullptr);
    EXPECT_EQ (s.eventCount(), 0u);
}

TEST (ExcursionSession, UnknownNeedOrNoSamplesGiveTheirReasons)
{
    Session noSamples;
    // Peak and loudness would give a need of 19 - 13 = 6 dB, so it is the empty signal that stops
    // this item.
    loadSource (noSamples, 48000.0, {}, -1.0, -20.0);
    excursionsFor (noSamples);
    EXPECT_EQ (noSamples.item (AnalysisKind::excursions).reason, MeasureReason::unsupported);

    Session lacking;
    loadSource (lacking, 48000.0, std::vector<float> (100, 0.0f), -1.0, -20.0);
    // Cutting the count to 1 hides the second reading, the true peak, and without it the need
    // cannot be worked out.
    lacking.item (AnalysisKind::loudness).readingCount = 1;
    excursionsFor (lacking);
    EXPECT_EQ (lacking.item (AnalysisKind::excursions).reason, MeasureReason::noSignal);

    Session notDone;
    loadSource (notDone, 48000.0, std::vector<float> (100, 0.0f), -1.0, -20.0);
    notDone.sourceAnalysisDone = false;
    notDone.item (AnalysisKind::loudness).state = ItemState::pending;
    // When the source analysis has not finished, its own reason is handed on to this item, and the
    // key stays at the session's base hash.
    notDone.sourceAnalysisReason = MeasureReason::cancelled;
    excursionsFor (notDone);
    EXPECT_EQ (notDone.item (AnalysisKind::excursions).reason, MeasureReason::cancelled);
    EXPECT_EQ (notDone.item (AnalysisKind::excursions).key, notDone.analysisBaseHash);
}

TEST (ExcursionSession, StepsASourceThroughToADoneItem)
{
    Session s;
    const std::int64_t frames = 4800;
    loadSource (s, 48000.0, sine (48000.0, 100.0, 0.5, frames), dbOf (0.5), dbOf (0.5) - 20.0); // need 7 dB
    excursionsFor (s);
    ASSERT_EQ (s.item (AnalysisKind::excursions).state, ItemState::pending);
    EXPECT_EQ (s.excursionAdmission, requestAccepted);
    // The first term is the 4096 oversampled floats of one channel. The 12 * 65536 floats come to
    // 48 * 65536 bytes, which is the value expected of the peak on the next line.
    EXPECT_EQ (s.excursionMemoryTotal, (4096u + 620u + 12u * 65536u) * 4u + 352008u);
    EXPECT_EQ (s.excursionMemoryPeak, 48u * 65536u);
    // The number of steps is foretold here and has to agree with what is counted later: `runToEnd`
    // takes 7 and the last progress event reports 7 units done.
    EXPECT_EQ (s.excursionStepsExpected, 5u + 2u);
    EXPECT_NE (s.item (AnalysisKind::excursions).key, s.analysisBaseHash);
    const std::uint32_t id = s.excursionId;
    EXPECT_EQ (id, 1u);

    // Asking again with nothing changed keeps the running item.
    excursionsFor (s);
    EXPECT_EQ (s.excursionId, id);

    EXPECT_EQ (runToEnd (s), 7);
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::done);
    EXPECT_EQ (s.item (AnalysisKind::excursions).reason, MeasureReason::none);
    EXPECT_EQ (s.item (AnalysisKind::excursions).frames, static_cast<std::uint64_t> (frames));
    EXPECT_EQ (s.item (AnalysisKind::excursions).rowsFound, 20u); // one run per half cycle of 100 Hz in 0.1 s
    // `complete` does not say that the work is finished: it is 0 here although the state is done,
    // and 1 in the test whose signal has no runs.
    EXPECT_EQ (s.item (AnalysisKind::excursions).complete, 0);
    EXPECT_EQ (s.item (AnalysisKind::excursions).readingCount, 29u);
    EXPECT_EQ (s.item (AnalysisKind::excursions).arrayCount, 5u);
    EXPECT_EQ (s.excursionAnalysis, nullptr);
    ASSERT_NE (s.excursionReport, nullptr);

    const SessionEvent* progress = findEvent (s, EventKind::progress);
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->status.fraction, 1.0);
    EXPECT_EQ (progress->unitsDone, 7u);
    const SessionEvent* result = findEvent (s, EventKind::analysisFinished);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->itemId, id);
    EXPECT_EQ (result->analysisKind, AnalysisKind::excursions);
    EXPECT_EQ (result->itemState, ItemState::done);
    EXPECT_EQ (s.resultCounter, 1u);
    EXPECT_EQ (findEvent (s, EventKind::note), nullptr);

    // A done item with the same threshold is not restarted; a new source is.
    excursionsFor (s);
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::done);
    // The key of the source stands for its identity. Changing it makes the finished result stale,
    // so the next request drops the report and takes a new id.
    s.sourceKey = 0x999;
    excursionsFor (s);
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::pending);
    EXPECT_EQ (s.excursionId, 2u);
    EXPECT_EQ (s.excursionReport, nullptr);
}

TEST (ExcursionSession, SeventyThousandRunsKeepTheFirst65536AndSayTheListIsCut)
{
    Session s;
    // At 8 kHz one oversampled millisecond is 32 frames; impulses 16 frames apart stay apart.
    loadSource (s, 8000.0, impulses (70000, 16), 0.0, -20.0);
    // Peak 0 dB and loudness -20 LUFS give a need of 7 dB and so a threshold of -7 dB, which
    // full-scale impulses pass easily.
    excursionsFor (s);
    ASSERT_EQ (s.item (AnalysisKind::excursions).state, ItemState::pending);
    runToEnd (s);
    ASSERT_NE (s.excursionReport, nullptr);
    const ExcursionReport& r = *s.excursionReport;
    // Counting goes on when the list is full: the last 4464 runs are counted but not stored. A cut
    // list is no failure, so the item still ends as done, with a note to say so.
    EXPECT_EQ (readingOf (r, "runCount"), 70000.0);
    EXPECT_EQ (readingOf (r, "storedRunCount"), 65536.0);
    EXPECT_EQ (readingOf (r, "runsComplete"), 0.0);
    EXPECT_TRUE (r.truncated);
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::done);
    const SessionEvent* note = findEvent (s, EventKind::note);
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->note.message.id, 410);
}

TEST (ExcursionSession, ASignalBelowTheThresholdFindsNothing)
{
    Session s;
    // An amplitude of 0.01 is -40 dB against a threshold of -7 dB.
    loadSource (s, 48000.0, sine (48000.0, 100.0, 0.01, 4800), 0.0, -20.0);
    excursionsFor (s);
    runToEnd (s);
    ASSERT_NE (s.excursionReport, nullptr);
    const ExcursionReport& r = *s.excursionReport;
    EXPECT_EQ (readingOf (r, "runCount"), 0.0);
    EXPECT_EQ (readingOf (r, "occupancy"), 0.0);
    EXPECT_EQ (readingOf (r, "p90Ms"), 0.0);
    // With no runs the shares and the percentile read 0 and not NaN, and an empty result still
    // counts as done.
    EXPECT_EQ (readingOf (r, "bassDoseShare"), 0.0);
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::done);
    EXPECT_EQ (s.item (AnalysisKind::excursions).complete, 1);
}

TEST (ExcursionSession, ANonFiniteSampleMakesTheResultInvalid)
{
    Session s;
    std::vector<float> mono = sine (48000.0, 100.0, 0.5, 4800);
    // A single bad sample at a known index lets the test check both the count and the position.
    mono[1234] = std::numeric_limits<float>::quiet_NaN();
    loadSource (s, 48000.0, std::move (mono), dbOf (0.5), dbOf (0.5) - 20.0);
    excursionsFor (s);
    runToEnd (s);
    ASSERT_NE (s.excursionReport, nullptr);
    const ExcursionReport& r = *s.excursionReport;
    EXPECT_EQ (readingOf (r, "nonFiniteSamples"), 1.0);
    EXPECT_EQ (readingOf (r, "firstNonFiniteAt"), 1234.0);
    EXPECT_EQ (readingOf (r, "reason"), 3.0);
    EXPECT_EQ (readingOf (r, "valid"), 0.0);
    // The item ends as not run even though its steps ran to the end. Unlike the failures in the
    // next test, this one keeps its report, so the position of the bad sample can still be read.
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::notRun);
    EXPECT_EQ (s.item (AnalysisKind::excursions).reason, MeasureReason::nonFinite);
}

TEST (ExcursionSession, RunTimeFailuresEndTheItemWithTheirReason)
{
    struct Case { const char* what; MeasureReason reason; std::uint8_t failureClass; std::uint16_t message; };
    const Case cases[] = { { "memory", MeasureReason::memory, 3, 303 }, { "stale", MeasureReason::cancelled, 5, 402 } };
    for (const Case& c : cases)
    {
        // A new session for each case keeps the lowered memory limit out of the next one.
        Session s;
        loadSource (s, 48000.0, sine (48000.0, 100.0, 0.5, 4800), 0.0, -20.0);
        excursionsFor (s);
        // Both failures have to come after the item was accepted. The limit is therefore lowered
        // after `excursionsFor`, while the stale case first takes one step, so that an analysis
        // exists to be dropped, and then changes the source.
        if (c.reason == MeasureReason::memory)
            s.limits.memoryLimitBytes = 1000;
        else
        {
            runExcursions (s);
            s.sourceKey = 0x777;
        }
        // The id is read before the failing step because the failure sets it to 0, and the events
        // are cleared so that those found below come from that step.
        const std::uint32_t id = s.excursionId;
        s.clearEvents();
        runExcursions (s);
        EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::notRun) << c.what;
        EXPECT_EQ (s.item (AnalysisKind::excursions).reason, c.reason) << c.what;
        EXPECT_EQ (s.item (AnalysisKind::excursions).readings, nullptr) << c.what;
        EXPECT_EQ (s.excursionId, 0u) << c.what;
        EXPECT_EQ (s.excursionAnalysis, nullptr) << c.what;
        EXPECT_EQ (s.excursionReport, nullptr) << c.what;
        const SessionEvent* failed = findEvent (s, EventKind::failed);
        ASSERT_NE (failed, nullptr) << c.what;
        EXPECT_EQ (failed->itemId, id);
        EXPECT_EQ (failed->failureClass, c.failureClass) << c.what;
        EXPECT_EQ (failed->failure.message.id, c.message) << c.what;
        if (c.reason == MeasureReason::memory)
        {
            EXPECT_GT (failed->bytesNeeded, 1000.0);
        }
        // A failure is announced twice, as `failed` with its cause and as a finished analysis, so
        // a listener waiting for the end of the item is told as well.
        ASSERT_NE (findEvent (s, EventKind::analysisFinished), nullptr) << c.what;
    }
}

TEST (ExcursionSession, AnExhaustedIdCounterGivesCapacity)
{
    Session s;
    loadSource (s, 48000.0, sine (48000.0, 100.0, 0.5, 4800), 0.0, -20.0);
    // Ids count up from 1 and 0 means that nothing is pending. The step after 0xFFFFFFFF would
    // wrap round to that 0, so the request is refused before it can start.
    s.idCounter = 0xFFFFFFFFu;
    excursionsFor (s);
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::notRun);
    EXPECT_EQ (s.item (AnalysisKind::excursions).reason, MeasureReason::capacity);
    EXPECT_EQ (s.excursionId, 0u);
}

TEST (ExcursionSession, ClearingResetsTheItemAndKeepsItsKey)
{
    Session s;
    loadSource (s, 48000.0, sine (48000.0, 100.0, 0.5, 4800), 0.0, -20.0);
    excursionsFor (s);
    // One step is taken first, so that clearing has a running analysis to drop.
    runExcursions (s);
    const std::uint64_t key = s.item (AnalysisKind::excursions).key;
    clearExcursions (s);
    EXPECT_EQ (s.item (AnalysisKind::excursions).kind, AnalysisKind::excursions);
    EXPECT_EQ (s.item (AnalysisKind::excursions).state, ItemState::notRun);
    EXPECT_EQ (s.item (AnalysisKind::excursions).reason, MeasureReason::pending);
    EXPECT_EQ (s.item (AnalysisKind::excursions).key, key);
    EXPECT_EQ (s.excursionId, 0u);
    EXPECT_EQ (s.excursionAnalysis, nullptr);
}

TEST (ExcursionSession, ThresholdFollowsTheLoudnessOverrideOfTheSettings)
{
    Session s;
    loadSource (s, 48000.0, sine (48000.0, 100.0, 0.5, 4800), dbOf (0.5), dbOf (0.5) - 20.0); // need 7 dB
    excursionsFor (s);
    ASSERT_TRUE (s.excursionThresholdKnown);
    // The threshold is the true peak less the need, which comes to the loudness less the aim plus
    // the ceiling: -26.02 + 14 - 1 = -13.02 dB, 7 dB under the peak.
    EXPECT_DOUBLE_EQ (s.excursionThreshold, dbOf (0.5) - 7.0);
    const std::uint64_t firstKey = s.item (AnalysisKind::excursions).key;

    // A louder aim leaves less room under the same ceiling: the need grows by 4 dB.
    s.settings.lufsOverride = { -10.0, true };
    excursionsFor (s);
    EXPECT_DOUBLE_EQ (s.excursionThreshold, dbOf (0.5) - 11.0);
    // The key covers the threshold, so a changed aim marks the earlier item as outdated although
    // the source is the same.
    EXPECT_NE (s.item (AnalysisKind::excursions).key, firstKey);

    // A lower ceiling under that aim leaves 5 dB of room: the need is 20 - 5.
    s.settings.tpOverride = { -5.0, true };
    excursionsFor (s);
    // Both overrides are in force now: -26.02 + 10 - 5 = -21.02 dB.
    EXPECT_DOUBLE_EQ (s.excursionThreshold, dbOf (0.5) - 15.0);
}
