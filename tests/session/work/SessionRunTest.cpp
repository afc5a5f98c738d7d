/*
 * Loads generated sources into a Session through apply, advances it with run or runToEnd, and
 * checks the resulting state, ids, counters and events. A load starts a measuring pass that run
 * advances by at most 16 steps a call; an analysis pass follows, so the state goes from measuring
 * through measured to analysed, and a target set after that can start an excursion run of its own.
 * Events last for one call of apply or run, so the loops collect them after each run. Ids and
 * generations are copied before an action that clears or raises them.
 */
#include "WorkSources.h"

#include "core/measure/MeasureSignal.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

using namespace vantrel::session;
using namespace worksources;

namespace
{
// Gives NaN when no finite reading has this name. A comparison with NaN is false, so a missing
// reading fails an EXPECT_NEAR instead of passing as 0.
double readingOf (const AnalysisItem& item, std::string_view name)
{
    const Observation* o = findFiniteReading (item.readings, item.readingCount, name);
    return o != nullptr ? o->value : std::numeric_limits<double>::quiet_NaN();
}

// Takes the source by reference because payload() rebuilds the pointer list inside it and the
// request points into that list and the samples. A refused load is reported with EXPECT, since
// ASSERT cannot be used in a function that returns a value.
std::unique_ptr<Session> loadedSession (Source& source)
{
    auto s = std::make_unique<Session>();
    EXPECT_EQ (s->apply (loadRequest (source)).code, notRejected);
    return s;
}
} // namespace

TEST (SessionRun, WithoutWorkNothingHappens)
{
    // Having no work is reported through idle and is not a failure: floatRefused stays 0 and no
    // event is raised.
    Session s;
    const RunResult r = s.run (16);
    EXPECT_EQ (r.idle, 1);
    EXPECT_EQ (r.steps, 0u);
    EXPECT_EQ (r.floatRefused, 0);
    EXPECT_EQ (s.eventCount(), 0u);
}

TEST (SessionRun, AStepBudgetOfZeroDoesNoStepAndAboveSixteenCountsAsSixteen)
{
    // One second is 48000 frames, at least 47 blocks of 1024, so the 16 steps taken below cannot
    // finish the measurement and idle must stay 0.
    Source source = sine (2, 1.0);
    auto s = loadedSession (source);

    // A budget of zero is different from having no work: no step is taken, yet idle is 0 because
    // the measurement is still waiting.
    const RunResult none = s->run (0);
    EXPECT_EQ (none.steps, 0u);
    EXPECT_EQ (none.idle, 0);
    EXPECT_EQ (s->eventCount(), 0u);
    EXPECT_EQ (s->measurement->workSteps, 0u);

    const RunResult many = s->run (100);
    EXPECT_EQ (many.steps, 16u);
    EXPECT_EQ (many.idle, 0);
    EXPECT_EQ (s->measurement->workSteps, 16u);
}

TEST (SessionRun, Tech3341FirstCaseReadsMinus23LufsWithRisingProgress)
{
    // EBU Tech 3341 case 1: a 1 kHz sine at -23 dBFS in both channels for 20 s reads -23.0 LUFS.
    Source source = sine (2, 20.0, 1000.0, -23.0);
    auto s = loadedSession (source);

    std::vector<double> fractions;
    int measured = 0;
    double lufs = 0.0;
    int finished = 0;
    // Ends with the first completed measurement pass, before the analysis pass has run. The limit
    // of 10000 calls turns a measurement that never ends into a failed expectation instead of a
    // hang.
    for (int calls = 0; s->measurementPasses == 0 && calls < 10000; ++calls)
    {
        const RunResult r = s->run (16);
        EXPECT_LE (r.steps, 16u);
        for (const SessionEvent& e : eventsOf (*s))
        {
            if (e.kind == EventKind::progress && e.status.phase == WorkPhase::measuring)
                fractions.push_back (e.status.fraction);
            measured += e.kind == EventKind::measured ? 1 : 0;
            if (e.kind == EventKind::analysisFinished && e.analysisKind == AnalysisKind::loudness)
            {
                lufs = readingOf (e.item, "integratedLufs");
                ++finished;
            }
        }
    }
    // 20 s at 48 kHz are 960000 frames, which make 938 blocks of 1024; 900 leaves a little room
    // below that.
    EXPECT_GT (measured, 900); // one per block of at most 1024 frames
    ASSERT_EQ (finished, 1);
    EXPECT_NEAR (lufs, -23.0, 0.1);
    EXPECT_EQ (s->state, SessionState::measured);
    // At 16 steps a call, 938 blocks take about 59 calls, which is why more than 50 fractions can
    // be demanded.
    ASSERT_GT (fractions.size(), 50u); // one a run call: a newer one replaces the older
    for (std::size_t i = 1; i < fractions.size(); ++i)
        ASSERT_GE (fractions[i], fractions[i - 1]) << i;

    // The loop above left the session measured with the analysis pass still to do. Finishing that
    // pass sets the id of the run back to 0.
    runToEnd (*s);
    EXPECT_EQ (s->state, SessionState::analysed);
    EXPECT_EQ (s->analysisId, 0u);
    EXPECT_EQ (s->item (AnalysisKind::waveform).state, ItemState::done);
    // The analysis pass settled every item it runs.
    for (const auto kind : { AnalysisKind::lowEnd120, AnalysisKind::lowEnd150, AnalysisKind::lowEnd120Second,
                             AnalysisKind::forensics, AnalysisKind::stereo, AnalysisKind::crest, AnalysisKind::hum,
                             AnalysisKind::stereoBursts, AnalysisKind::tempo })
        EXPECT_TRUE (s->item (kind).state == ItemState::done
                     || (s->item (kind).state == ItemState::notRun && s->item (kind).reason > MeasureReason::pending))
            << int (kind);
    EXPECT_FALSE (s->hasWork());
}

#if defined(__x86_64__) || defined(__i386__)
// Built for x86 alone because it changes the SSE control register. A refused run must leave the
// work where it was: the step count and the generation stay the same, and the failure is told in a
// single event.
TEST (SessionRun, FlushToZeroRefusesTheRunWithOneFailure)
{
    Source source = sine (1, 0.5);
    auto s = loadedSession (source);
    // Half a second is 24000 frames, at least 24 blocks of 1024. Four steps here and 16 in the
    // last run make 20, so the resumed run can still use its whole budget.
    s->run (4);
    const std::uint64_t steps = s->measurement->workSteps;
    const std::uint64_t generation = s->generation;

    // Bit 0x8000 of the register is flush-to-zero. The saved value goes back right after the call,
    // before the expectations, so that neither they nor later tests run with the changed mode.
    const unsigned saved = _mm_getcsr();
    _mm_setcsr (saved | 0x8000u);
    const RunResult r = s->run (16);
    _mm_setcsr (saved);

    EXPECT_EQ (r.floatRefused, 1);
    EXPECT_EQ (r.steps, 0u);
    EXPECT_EQ (r.idle, 0);
    EXPECT_EQ (s->measurement->workSteps, steps);
    EXPECT_EQ (s->generation, generation);
    ASSERT_EQ (s->eventCount(), 1u);
    const SessionEvent& e = s->events()[0];
    EXPECT_EQ (e.kind, EventKind::failed);
    // The failure names the analysis run that is still current; the refusal has not cancelled it.
    EXPECT_EQ (e.itemId, s->analysisId);
    EXPECT_EQ (e.failureClass, 2);
    EXPECT_EQ (e.failureScope, 2);
    EXPECT_EQ (e.failure.message.id, 302);

    // A sound environment resumes where the run stopped.
    EXPECT_EQ (s->run (16).steps, 16u);
}
#endif

TEST (SessionRun, FailedWorkIsCancelledWithOneContractFailure)
{
    Source source = sine (2, 0.5);
    auto s = loadedSession (source);
    s->run (3);
    // Copied before failWork, which sets analysisId to 0 and cancels the run these values
    // describe.
    const std::uint32_t id = s->analysisId;
    const std::uint64_t generation = s->generation;
    const std::uint32_t unitsDone = s->analysisStatus.unitsDone;

    // Drops the events of run (3), so the single event counted below can come from failWork alone.
    s->clearEvents();
    failWork (*s, id);
    // Cancelling changes the session's state and raises the generation by one, whereas a refused
    // floating-point mode leaves it alone.
    EXPECT_EQ (s->generation, generation + 1);
    EXPECT_EQ (s->state, SessionState::analysisStopped);
    EXPECT_EQ (s->analysisId, 0u);
    ASSERT_EQ (s->eventCount(), 1u);
    const SessionEvent& e = s->events()[0];
    EXPECT_EQ (e.kind, EventKind::failed);
    EXPECT_EQ (e.itemId, id);
    EXPECT_EQ (e.failureClass, 1);
    EXPECT_EQ (e.failure.message.id, 301);
    EXPECT_EQ (e.unitsDone, unitsDone); // the status it had before it was cancelled
    EXPECT_FALSE (s->hasWork());
}

// finishAnalysisRun takes effect once the session is measured and both the id and the source key
// match the current run. A late result for an earlier run or another source therefore cannot end
// this one.
TEST (SessionRun, TheAnalysisRunEndsOnlyForItsOwnIdAndSource)
{
    Source source = sine (2, 0.3);
    auto s = loadedSession (source);
    const std::uint32_t id = s->analysisId;
    EXPECT_FALSE (finishAnalysisRun (*s, id, s->sourceKey)); // not measured yet
    // Stops as soon as the state leaves measuring, while the analysis run is still open and its id
    // is valid.
    while (s->state == SessionState::measuring)
        s->run (16);
    // Each of the three calls has one wrong argument: the next id, a key with its lowest bit
    // flipped, and 0, the value analysisId has when no run is open.
    EXPECT_FALSE (finishAnalysisRun (*s, id + 1, s->sourceKey));
    EXPECT_FALSE (finishAnalysisRun (*s, id, s->sourceKey ^ 1));
    EXPECT_FALSE (finishAnalysisRun (*s, 0, s->sourceKey));
    const std::uint64_t generation = s->generation;
    EXPECT_TRUE (finishAnalysisRun (*s, id, s->sourceKey));
    EXPECT_EQ (s->state, SessionState::analysed);
    EXPECT_EQ (s->generation, generation + 1);
    EXPECT_EQ (beginAnalysisRun (*s), 0u); // analysed: nothing to begin
}

TEST (SessionRun, ExcursionsAskedForByATargetAreSteppedToTheirEnd)
{
    // A quiet tone with three full-scale stretches: its peak stands far above its loudness.
    Source source = sine (2, 2.0, 440.0, -30.0);
    // The source has 96000 frames, so the stretches lie inside it, near 0.25 s, 0.83 s and 1.46 s.
    // Each lasts 40 frames, under 1 ms, which lifts the peak from -30 dBFS to full scale but adds
    // little energy.
    for (std::size_t start : { 12000u, 40000u, 70000u })
        for (std::size_t i = start; i < start + 40; ++i)
            source.channels[0][i] = source.channels[1][i] = 1.0f;
    auto s = loadedSession (source);
    runToEnd (*s);
    ASSERT_EQ (s->state, SessionState::analysed);

    SessionRequest target;
    target.kind = RequestKind::setTarget;
    target.targetKey = "allStreaming";
    ASSERT_EQ (s->apply (target).code, notRejected);
    // Kept because the session sets excursionId back to 0 when the run ends, while the finishing
    // event still has to be matched to it.
    const std::uint32_t id = s->excursionId;
    ASSERT_NE (id, 0u);
    EXPECT_TRUE (s->hasWork());

    int finished = 0;
    // Setting the target gave an analysed session work again, so hasWork drives the loop; the
    // limit on calls keeps a run that never ends from hanging the test.
    for (int calls = 0; s->hasWork() && calls < 1000; ++calls)
    {
        s->run (16);
        for (const SessionEvent& e : eventsOf (*s))
            finished += e.kind == EventKind::analysisFinished && e.analysisKind == AnalysisKind::excursions && e.itemId == id ? 1 : 0;
    }
    EXPECT_EQ (finished, 1);
    EXPECT_EQ (s->excursionId, 0u);
    EXPECT_EQ (s->item (AnalysisKind::excursions).state, ItemState::done);
}

TEST (SessionRun, TheFirstMeasurementPlacesTheStagesAndTheEndResolvesTheChain)
{
    Session s;
    Source source = sine (2, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    // Loading alone gives no chain: without readings the stages are not placed and there are no
    // curves to show.
    EXPECT_EQ (s.chain.state, ChainState::none);
    EXPECT_EQ (s.chain.notPlaced, 1);
    EXPECT_FALSE (s.eqCurvesReady);

    runToEnd (s);
    EXPECT_EQ (s.state, SessionState::analysed);
    EXPECT_TRUE (s.stagesPlaced);
    EXPECT_EQ (s.chainReady, 1);
    EXPECT_EQ (s.chain.state, ChainState::resolved);
    EXPECT_EQ (s.chainState, static_cast<std::uint8_t> (ChainState::resolved));
    EXPECT_TRUE (s.reportReady());
    EXPECT_GT (s.chain.noteCount, 0);
    EXPECT_EQ (s.settings.stages.hpf.machine.fq, 32.0) << "the machine values were worked out";
    ASSERT_TRUE (s.eqCurvesReady) << "the analysis is in place";

    // A hand tilt through a request: the curves follow it.
    const auto before = s.eqCurveB;
    SessionRequest tilt;
    tilt.kind = RequestKind::setStage;
    tilt.stage.stage = StageKind::tilt;
    tilt.stage.withNumber (1, 3.0);
    ASSERT_EQ (s.apply (tilt).code, notRejected);
    // Compares the rise from the first to the last curve point before and after the request.
    // Taking differences cancels a shift of the whole curve, so a mere gain change would give 0
    // and not count as tilt.
    const double lifted = (s.eqCurveB[eqCurvePointCount - 1].db - s.eqCurveB[0].db)
                          - (before[eqCurvePointCount - 1].db - before[0].db);
    EXPECT_GT (lifted, 2.0);
    EXPECT_EQ (s.chain.state, ChainState::resolved);
}

TEST (SessionRun, AMeasurementWithoutLoudnessReadingsCannotPlaceTheStages)
{
    // 0.1 s is shorter than the 400 ms block that integrated loudness is measured over, so the
    // analysis runs to its end without a loudness reading. The chain then reports cannotPlace
    // instead of staying at none.
    Session s;
    Source source = sine (1, 0.1);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    ASSERT_FALSE (s.hasLoudnessReadings());
    EXPECT_FALSE (s.stagesPlaced);
    EXPECT_EQ (s.chain.state, ChainState::cannotPlace);
    EXPECT_FALSE (s.reportReady());
}
