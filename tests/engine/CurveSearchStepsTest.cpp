/*
 * Drives the curve master's search through its states: measuring the source, an optional pre-roll
 * render, the approach of the curve-4 variant, the gain search of a render, and the summary in the
 * result block. Engines come from curveEngine, and a test either steps them with a budget of 1024
 * or plants fields in renderSearch, search and approach and calls one function directly. The step
 * functions answer 0 to go on, 1 at the end and 2 on failure, while the engine's state says what
 * comes next, so the tests check both. Two tests run masters from set-up to the end, and one of
 * them measures the output again with separate meters.
 */
#include "core/engine/CurveSearchSteps.h"

#include "core/chain/LandingRules.h"
#include "core/chain/ModeProfile.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/RenderDecisions.h"
#include "core/measure/LoudnessMeter.h"
#include "core/measure/TruePeakMeter.h"
#include "core/tuning/sections/EngineTuning.h"
#include "tests/engine/support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace vantrel::session;
using namespace enginefixtures;

namespace
{
/** A curve master of `mode` over the source (`curvePlan`); with `rules` a curve-4 one, by its
    mode's own rules with `realRules`, else by rules that only set a -9 LUFS ceiling. */
std::unique_ptr<MasterEngine> curveEngine (const Source& source, std::uint8_t mode, bool rules = false, double aim = -14.0,
                                          bool realRules = false)
{
    MasterPlan plan = curvePlan (static_cast<std::int32_t> (source.job.sourceFrames), mode, aim, rules && realRules);
    // Without the real rules the plan is marked as having rules by hand, so the engine takes the
    // curve-4 path with the values of masterless rules plus the ceiling set below. With realRules
    // curvePlan has been asked for the mode's rules, and overwriting them here would test
    // something else.
    if (rules && ! realRules)
    {
        plan.curveRulesPresent = 1;
        plan.secondSearch.maxPasses = 32;
    }
    // Set for plans without rules too, so the tests can count on -9 LUFS wherever a curve-4 figure
    // is compared with the ceiling.
    plan.curveRules.ceilingLufs = -9.0;
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    EXPECT_TRUE (ok);
    return engine;
}

// Calls one step function directly, past the engine's own dispatch, until it answers non-zero or
// the engine leaves `state`. It returns 0 both when the state changed and when the 10000 rounds
// ran out, so a caller has to check the state afterwards to know which of the two happened.
std::int32_t stepWhile (MasterEngine& e, EngineState state, std::int32_t (*step) (MasterEngine&, std::int64_t))
{
    std::int32_t answer = 0;
    for (int i = 0; i < 10000 && answer == 0 && e.state == state; ++i)
        answer = step (e, 1024);
    return answer;
}
} // namespace

TEST (CurveSearchSteps, EachVariantStartsItsFirstRender)
{
    Source source (2, 48000, 4800);
    auto curve3 = curveEngine (source, 10);
    ASSERT_EQ (curve3->state, EngineState::curveMeasure);
    // A single call is enough for modes 10 and 14, which leave the measuring state at once. Mode 6
    // below goes through stepWhile because it first scans the source to its last frame.
    EXPECT_EQ (curveMeasureStep (*curve3, 1024), 0);
    EXPECT_EQ (curve3->state, EngineState::gainSearch);
    EXPECT_EQ (curve3->search.state, GainSearchState::sourceScan);
    EXPECT_EQ (curve3->renderSearch->rows[0].knob, 0.0);

    auto curve4 = curveEngine (source, 14, true);
    EXPECT_EQ (curveMeasureStep (*curve4, 1024), 0);
    EXPECT_EQ (curve4->state, EngineState::curveStep) << "the approach runs first";

    // A steady tone has no peak crest: no cut, no pre-roll.
    auto curve = curveEngine (source, 6);
    EXPECT_EQ (stepWhile (*curve, EngineState::curveMeasure, curveMeasureStep), 0);
    EXPECT_EQ (curve->state, EngineState::gainSearch);
    EXPECT_EQ (curve->renderSearch->scanPosition, 4800);
    EXPECT_EQ (curve->renderSearch->plannedCut, 0.0);
    EXPECT_EQ (curve->search.state, GainSearchState::sourceScan);
}

TEST (CurveSearchSteps, APlannedCutPreRollsForItsReference)
{
    // Two seconds at 0.25 with two loud blocks: the crest of the block peaks is 12 dB, so the
    // cut is the profile's largest, 1 dB.
    Source source (2, 48000, 96000);
    // Clears the fixture's tone from the whole buffer, so that the peaks written below are the
    // only signal the scan can find.
    std::fill (source.samples.begin(), source.samples.end(), 0.0f);
    // A sample at 0.25 in every 40 frames gives the quiet blocks a peak of 0.25 while the rest
    // stays silent. The two samples at 1.0 raise the peak of just the blocks they fall in, and
    // being 49000 frames apart they fall in different ones.
    for (std::int64_t f = 0; f < 96000; f += 40)
        source.samples[static_cast<std::size_t> (f)] = 0.25f;
    source.samples[1000] = 1.0f;
    source.samples[50000] = 1.0f;
    auto e = curveEngine (source, 6);
    EXPECT_EQ (stepWhile (*e, EngineState::curveMeasure, curveMeasureStep), 0);
    RenderSearch& r = *e->renderSearch;
    // The crest is the ratio of the loud block peak to the usual one: 20 * log10 (1.0 / 0.25) =
    // 12.0412 dB.
    EXPECT_NEAR (r.peakCrest, 12.041199826559248, 1e-9);
    EXPECT_EQ (r.plannedCut, 1.0);
    ASSERT_EQ (e->state, EngineState::curveRender);
    EXPECT_EQ (stepWhile (*e, EngineState::curveRender, curveRenderStep), 0);
    EXPECT_EQ (e->state, EngineState::gainSearch);
    // The pre-roll runs past the source by the chain's latency, since the last source frames come
    // out of the chain that much later. Stopping at 96000 would leave the tail out of the measured
    // peak.
    EXPECT_EQ (r.preRollFrames, 96000 + e->chain.latency);
    // NaN stands for a peak that was not measured, and it would make the comparisons below fail
    // without saying why, so it is ruled out first.
    ASSERT_FALSE (std::isnan (r.preRollPeak));
    EXPECT_GT (r.preRollPeak, -180.0);
    // The measured peak has to reach the first render's row, and the planned cut has to reach both
    // that row and the clipper's stage settings. A cut that was planned but not handed to the
    // stage would leave the render unchanged.
    EXPECT_EQ (r.rows[0].cutReference, r.preRollPeak);
    EXPECT_EQ (r.rows[0].plannedCut, 1.0);
    EXPECT_EQ (r.rowStages[0].peakClipper.cutDb, 1.0);
}

TEST (CurveSearchSteps, TheEndOfATryChoosesOrRendersAgain)
{
    Source source (2, 48000, 4800);
    auto e = curveEngine (source, 6);
    EXPECT_EQ (stepWhile (*e, EngineState::curveMeasure, curveMeasureStep), 0);
    RenderSearch& r = *e->renderSearch;
    RenderReadings readings;
    // The reading and the landed state are planted, so the end of a try is judged without
    // rendering. 1.6 lies 0.1 dB over this mode's limiter aim of 1.5 dB, near enough to end the
    // search as aimMet.
    readings.limiterReading = 1.6;
    e->search.state = GainSearchState::landed;
    EXPECT_EQ (curveTryEnd (*e, readings), 0) << "the landing bookkeeping starts the trace pass";
    EXPECT_EQ (r.rows[0].landed, 1);
    EXPECT_EQ (r.rows[0].withinTolerance, 1);
    EXPECT_EQ (r.endCode, RenderEnd::aimMet);
    EXPECT_EQ (e->state, EngineState::tracePass);

    // Not landed: a plain master follows in state 0.
    auto f = curveEngine (source, 6);
    EXPECT_EQ (stepWhile (*f, EngineState::curveMeasure, curveMeasureStep), 0);
    // The gain search ended without landing. The row stays unlanded, fallback is set and the same
    // engine goes back to gainSearch, so a try that fails still leads to a master.
    f->search.state = GainSearchState::ended;
    EXPECT_EQ (curveTryEnd (*f, RenderReadings {}), 0);
    EXPECT_EQ (f->renderSearch->rows[0].landed, 0);
    EXPECT_EQ (f->state, EngineState::gainSearch);
    EXPECT_EQ (f->renderSearch->fallback, 1);

    // With nothing recorded the saturation cannot tell a drive reading.
    EXPECT_TRUE (std::isnan (knobDriveReading (f.get(), 1.0)));
    EXPECT_TRUE (std::isnan (knobDriveReading (nullptr, 1.0)));
    // An engine that was not set up has no curve search to finish, so the call answers 2 and moves
    // the engine to failed.
    MasterEngine plain;
    EXPECT_EQ (curveTryEnd (plain, RenderReadings {}), 2);
    EXPECT_EQ (plain.state, EngineState::failed);
}

TEST (CurveSearchSteps, TheStepMachineRunsTheCurveStates)
{
    Source source (2, 48000, 4800);
    auto curve3 = curveEngine (source, 10);
    EXPECT_EQ (curve3->step (1024), 0);
    EXPECT_EQ (curve3->state, EngineState::gainSearch);

    auto curve4 = curveEngine (source, 14, true);
    EXPECT_EQ (curve4->step (1024), 0);
    EXPECT_EQ (curve4->state, EngineState::curveStep);
    EXPECT_FALSE (curve4->phaseFraction().has_value()) << "no render runs yet";
    // The planner receives its data through plannerContext, here the address of this local, so
    // `gain` must stay alive for as long as a step may call the planner.
    double gain = -6.0;
    curve4->approach->planner = [] (void* context, ApproachRun&) { return *static_cast<double*> (context); };
    curve4->approach->plannerContext = &gain;
    EXPECT_EQ (curve4->step (1024), 0);
    ASSERT_TRUE (curve4->phaseFraction().has_value());
    // Progress counts the frames that flush the latency as well as the source's 4800, so the
    // fraction reaches 1 when the render is done and not when the source has been read.
    EXPECT_NEAR (*curve4->phaseFraction(), 1024.0 / (4800.0 + static_cast<double> (curve4->chain.latency)), 1e-12);
    EXPECT_EQ (curve4->approach->rows.started, 1);

    // Without a planner the approach cannot go on.
    auto stuck = curveEngine (source, 14, true);
    stuck->approach->planner = nullptr;
    // The first step only leaves the measuring state and needs no planner. The second is the one
    // that asks for a gain, and there the missing planner ends the master with 2.
    EXPECT_EQ (stuck->step (1024), 0);
    EXPECT_EQ (stuck->step (1024), 2);
    EXPECT_EQ (stuck->state, EngineState::failed);
}

TEST (CurveSearchSteps, ARenderRowIsCompletedFromItsSearch)
{
    Source source (2, 48000, 4800);
    auto e = curveEngine (source, 10);
    EXPECT_EQ (curveMeasureStep (*e, 1024), 0);
    RenderSearch& r = *e->renderSearch;
    // The last pass is filled in by hand, so completeRow can be checked against known numbers. The
    // third probe repeats the second, which means a slope taken from the last two rows would
    // divide by a gain difference of zero.
    PassTotals& last = e->search.last;
    last.rowCount = 3;
    last.probeRows[0] = ProbeRow { 2.0, -1.0, -12.0, -2.0, {}, 0, 1.0 };
    last.probeRows[1] = ProbeRow { 4.0, -1.0, -10.5, -1.5, {}, 0, 1.6 };
    last.probeRows[2] = ProbeRow { 4.0, -1.0, -10.5, -1.5, {}, 0, 1.6 };
    last.gainDb = 4.0;
    last.offsetDb = -1.0;
    last.finalDistance = 0.05;
    last.stepCount = 17;
    e->search.state = GainSearchState::landed;
    RenderReadings readings;
    readings.limiterReading = 1.6;
    readings.driveReading = 3.0;
    readings.extraReading = -1.0;
    r.completeRow (*e, readings);
    const RenderRow& row = r.rows[0];
    EXPECT_EQ (row.landed, 1);
    EXPECT_EQ (row.withinTolerance, 1);
    EXPECT_EQ (row.probeCount, 3);
    EXPECT_EQ (row.stepCount, 17u);
    EXPECT_EQ (row.landedGainDb, 4.0);
    EXPECT_EQ (row.loudnessMiss, 0.05);
    EXPECT_TRUE (std::isnan (row.extraReading)) << "a negative extra reading is none";
    // Loudness rose from -12.0 to -10.5 while the gain went from 2.0 to 4.0, so the slope is 1.5 /
    // 2 = 0.75. The repeated third probe does not disturb it.
    EXPECT_DOUBLE_EQ (row.landingSlope, 0.75);
    // Compared with predictAtAim given the same inputs, so this line proves which values
    // completeRow passes on, not that the prediction itself is right.
    EXPECT_EQ (row.predictedLimiter, predictAtAim (last.probeRows.data(), 3, 4.0, -1.0, 1.6, r.search.aim));
    EXPECT_EQ (row.allowedLimiter, 1.0) << "a drive of 3 dB lies under the knee";
    EXPECT_DOUBLE_EQ (row.miss, row.predictedLimiter - 1.0);

    // A refused landing is not landed and keeps no readings.
    last.status = 4;
    readings.usable = 0;
    r.completeRow (*e, readings);
    EXPECT_EQ (r.rows[0].landed, 0);
    EXPECT_EQ (r.rows[0].withinTolerance, 0);
}

TEST (CurveSearchSteps, ACurveMasterStepsFromSetUpToItsEndAndLandsOnItsAim)
{
    // Marks a case without a fixed loudness to expect. NaN does not compare equal to itself, so
    // the code below asks std::isnan and never uses ==.
    constexpr double own = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::uint8_t mode;
        bool peaky;
        double aim;                  // NaN: where the master's chosen render landed
        std::int32_t renders;
        RenderEnd code;
        CurveResult::StopReason stopReason; // of the curve result
    };
    // A steady tone needs no limiter work: one render at knob 0, which cannot go lower (3). A
    // quiet mix with loud bursts at -10 LUFS makes the limiter work hard at knob 0: the searches
    // turn the saturation up until their renders are spent (5), curveDense's three, curve3Dense's
    // five. curve4Dense first approaches its ceiling (-9 LUFS) by renders before the limiter and
    // lands there; its renders keep the saturation the approach measured with, so on the bursts the
    // knob is no lever (4) and the search stops after its second render.
    const Case cases[] { { 6, false, -14.0, 1, RenderEnd::knobAtZero, CurveResult::StopReason::saturationOff },
                         { 10, false, -14.0, 1, RenderEnd::knobAtZero, CurveResult::StopReason::saturationOff },
                         { 6, true, -10.0, 3, RenderEnd::rendersUsedUp, CurveResult::StopReason::rendersSpent },
                         { 10, true, -10.0, 5, RenderEnd::rendersUsedUp, CurveResult::StopReason::rendersSpent },
                         { 14, false, -9.0, 1, RenderEnd::knobAtZero, CurveResult::StopReason::saturationOff },
                         { 14, true, own, 2, RenderEnd::leverTooWeak, CurveResult::StopReason::noLever } };
    for (const auto& c : cases)
    {
        Source source (2, 48000, 96000);
        if (c.peaky)
            fillWithBursts (source, 96000);
        const bool curve4 = c.mode == 14;
        // The NaN marker must not reach the plan, so that case is set up with an aim of -10 LUFS,
        // which lies 1 LU under the ceiling.
        auto e = curveEngine (source, c.mode, curve4, std::isnan (c.aim) ? -10.0 : c.aim, curve4);
        std::int32_t answer = 0;
        // The bound keeps an engine that makes no progress from hanging the test. Running into it
        // leaves the answer at 0, which the check for 1 below reports.
        for (int steps = 0; steps < 400000 && answer == 0; ++steps)
            answer = e->step (1024);
        const std::string which = std::to_string (c.mode) + (c.peaky ? " bursts" : " tone");
        EXPECT_EQ (answer, 1) << which;
        ASSERT_EQ (e->state, EngineState::mastered) << which;
        const RenderSearch& r = *e->renderSearch;
        EXPECT_EQ (r.renderCount, c.renders) << which;
        EXPECT_LE (r.renderCount, r.profile.renders) << which;
        EXPECT_EQ (r.fallback, 0) << which;
        EXPECT_EQ (r.endCode, c.code) << which;
        EXPECT_GE (r.chosenRender, 0) << which;
        // Looks at the renders before the last one, because the knob of render i comes from the
        // drive reading of render i - 1. With a single render the loop does not run.
        for (std::int32_t i = 1; i < r.renderCount; ++i)
            EXPECT_FALSE (std::isnan (r.rows[static_cast<std::size_t> (i - 1)].driveReading)) << which << ": the knob came from a drive reading";

        // The search's summary in the result block.
        const CurveResult& curve = e->results.curve;
        EXPECT_EQ (curve.present, 1) << which;
        EXPECT_EQ (curve.stopReason, c.stopReason) << which;
        // None of the cases above stops with onPlan, so 1 is expected in each of them.
        EXPECT_EQ (curve.missedPlan, c.stopReason != CurveResult::StopReason::onPlan ? 1 : 0) << which;
        EXPECT_EQ (curve.limiterTakenDb.valid, 1) << which;
        EXPECT_EQ (e->results.curve4.planPresent, curve4 ? 1 : 0) << which;
        double aim = c.aim;
        if (curve4)
        {
            const ApproachRows& rows = e->approach->rows;
            EXPECT_GE (rows.finished, 2) << "it climbed by renders";
            EXPECT_EQ (rows.resultPresent, 1);
            EXPECT_EQ (r.approachGainDb, rows.chosenGainDb) << "the renders start from the approach's gain";
            EXPECT_EQ (r.rowStages[0].inputGainDb, rows.chosenGainDb);
            EXPECT_EQ (e->results.curve4.ceilingLufs.value, -9.0);
            const Curve4Figures& c4 = e->results.curve4;
            EXPECT_EQ (c4.heldLower[Curve4Figures::keptLowered], rows.ceilingCorrected);
            EXPECT_NEAR (c4.heldLowerByLu, rows.ceilingCorrectionDb, 1e-12) << "the only way it was held";
            // Where the limiter settles decides this case's loudness, so the engine's own final
            // figure becomes the expected one. The meter check further down then compares that
            // figure with an independent measurement.
            if (std::isnan (aim))
                aim = e->search.last.finalLoudness;
            EXPECT_LE (e->search.last.finalLoudness, -9.0 + 1e-9) << "under the loudness ceiling";
            EXPECT_LT (rows.ceilingCorrectionDb, 1.0) << which << ": the renders give the limiter what the approach measured";
        }

        // The master as the application's meter and the true-peak meter read it.
        const float* channels[] { e->output.get(), e->output.get() + e->outFrames };
        tamblet::LoudnessMeter loudness;
        ASSERT_TRUE (loudness.prepare (48000.0, 2, e->outFrames));
        for (std::int32_t at = 0; at < e->outFrames; at += 4800)
        {
            const std::int32_t n = std::min<std::int32_t> (4800, e->outFrames - at);
            const float* block[] { channels[0] + at, channels[1] + at };
            ASSERT_TRUE (loudness.process (block, n));
            // Blocks of 4800 frames are 100 ms at 48 kHz. A shorter rest at the end is still
            // processed but not closed as a block, and finish is told the full length.
            if (n == 4800)
                loudness.closeBlock();
        }
        const tamblet::LoudnessReport report = loudness.finish (e->outFrames);
        ASSERT_TRUE (report.integratedLufs.has_value()) << which;
        EXPECT_NEAR (*report.integratedLufs, aim, 0.1) << which;
        const HeadlineReading& reported = e->results.headline[SearchEndResults::loudness];
        ASSERT_EQ (reported.valid, 1) << which;
        EXPECT_NEAR (reported.value, *report.integratedLufs, 0.1) << which << ": the master reports what it measures";
        TruePeakMeter peak;
        ASSERT_TRUE (peak.prepare (48000.0, 1024, 2));
        ASSERT_TRUE (peak.process (channels, 2, e->outFrames));
        peak.updateMax();
        // The meter gives a linear peak and the plan's ceiling is in dB, hence the conversion: a
        // peak of 0.5 would read as -6.02 dB.
        EXPECT_LT (20.0 * std::log10 (peak.truePeakMax()), e->plan.ceiling) << which;
    }
}

TEST (CurveSearchSteps, ARule4RenderStartsFromTheApproachWithItsPushSearchArmed)
{
    Source source (2, 48000, 4800);
    auto e = curveEngine (source, 14, true, -9.0, true);
    RenderSearch& r = *e->renderSearch;
    // Planted in place of an approach, so startRender can be checked without rendering first.
    r.approachGainDb = 3.5;
    ASSERT_TRUE (r.startRender (*e, 0.0));
    EXPECT_EQ (r.rowStages[0].inputGainDb, 3.5) << "the input gain the approach chose";
    // The approach's gain is already applied at the chain's input. Starting the gain search at 3.5
    // as well would apply it twice.
    EXPECT_EQ (e->search.gainDb, 0.0) << "the level passes into the limiter at unity";
    EXPECT_EQ (e->search.steeringHook, pushTrialHook);
    // The first trial is the first probe: its gain less its offset.
    EXPECT_EQ (r.push.firstStartDb, e->search.offsetDb);
    EXPECT_EQ (r.push.pendingTrialDb, e->search.gainDb - e->search.offsetDb);
    EXPECT_EQ (r.push.report.startTrialDb, r.push.pendingTrialDb);
    const LevelStatistics& model = *r.outputStages.pumpModel;
    EXPECT_EQ (model.sampleRate, 48000.0);
    EXPECT_EQ (model.oversampling, r.outputStages.factor);
    EXPECT_EQ (model.frames, 4800);
    // 10 ms are 480 frames at 48 kHz, and 4800 / 480 = 10 points.
    EXPECT_EQ (model.points, 10) << "slices of 10 ms";
    // The model's look-ahead and delay have to add up to the chain's latency, or its slices would
    // not line up with what the chain puts out.
    EXPECT_EQ (model.lookaheadFrames + model.delayFrames, e->chain.latency);
}

TEST (CurveSearchSteps, TheSummaryTellsThePlainMasterAndTheCurve4Figures)
{
    Source source (2, 48000, 4800);
    auto e = curveEngine (source, 6);
    RenderSearch& r = *e->renderSearch;
    r.fallback = 1;
    r.endCode = RenderEnd::fallbackRendered;
    // What the limiter took is read from the last pass's statistics, so they are marked present
    // before the summary is made.
    e->search.last.statisticsPresent = 1;
    e->search.last.limiterSummary.p95 = 0.8;
    r.summary (*e);
    const CurveResult& curve = e->results.curve;
    EXPECT_EQ (curve.present, 1);
    EXPECT_EQ (curve.stopReason, CurveResult::StopReason::fallbackLanding);
    EXPECT_EQ (curve.missedPlan, 1);
    EXPECT_EQ (curve.limiterPlanDb.value, 1.5) << "the curve's limiter aim";
    EXPECT_EQ (curve.limiterTakenDb.value, 0.8) << "what the plain master's limiter took";
    EXPECT_EQ (e->results.curve4.planPresent, 0);

    // A curve-4 master whose kept render was lowered to the ceiling, with a push the pumping cap
    // held under the mode's.
    auto f = curveEngine (source, 14, true, -9.0, true);
    RenderSearch& s = *f->renderSearch;
    s.push.report.capBelowLimit = 1;
    f->approach->rows.resultPresent = 1;
    f->approach->rows.ceilingCorrected = 1;
    f->approach->rows.ceilingCorrectionDb = 0.25;
    f->approach->landing.search.bracketed = 1;
    s.summary (*f);
    const Curve4Figures& c4 = f->results.curve4;
    EXPECT_EQ (c4.planPresent, 1);
    EXPECT_EQ (c4.pushDb, s.push.plan.limiterPushDb);
    // A cap of NaN means that there is none, and the result block shows that as an invalid reading
    // instead of passing the NaN on.
    EXPECT_EQ (c4.pumpingCapDb.valid, std::isnan (s.push.plan.pumpCapDb) ? 0 : 1);
    EXPECT_EQ (c4.pushLowered, 1);
    EXPECT_EQ (c4.ceilingLufs.value, -9.0);
    EXPECT_DOUBLE_EQ (c4.heldLowerByLu, 0.25);
    EXPECT_EQ (c4.heldLower[Curve4Figures::pushByRoom], 0);
    EXPECT_EQ (c4.heldLower[Curve4Figures::keptLowered], 1);
    EXPECT_EQ (c4.heldLower[Curve4Figures::approachUnder], 0) << "the approach reached over the ceiling";

    // An approach that stopped 0.6 LU under the ceiling, and a push the room cut by 0.1 dB.
    f->approach->rows.ceilingCorrected = 0;
    // Clearing bracketed tells the summary that the approach did not get over the ceiling. The
    // chosen gain of 2.0 then picks the second row, at -9.6 LUFS, and not the first at -10.4.
    f->approach->landing.search.bracketed = 0;
    f->approach->landing.chosenGainDb = 2.0;
    f->approach->rows.finished = 2;
    f->approach->rows.gainDb[0] = 1.0;
    f->approach->rows.loudness[0] = -10.4;
    f->approach->rows.gainDb[1] = 2.0;
    f->approach->rows.loudness[1] = -9.6;
    s.push.report.overRoom = 1;
    s.push.report.overRoomDb = 0.1;
    s.summary (*f);
    // c4 refers to the result block itself, so it shows the second summary without being fetched
    // again. keptLowered going back to 0 proves that the flags are written anew and do not pile
    // up.
    EXPECT_EQ (c4.heldLower[Curve4Figures::pushByRoom], 1);
    EXPECT_EQ (c4.heldLower[Curve4Figures::keptLowered], 0);
    EXPECT_EQ (c4.heldLower[Curve4Figures::approachUnder], 1);
    // The two causes add up: -9.0 - (-9.6) = 0.6 LU under the ceiling, plus the 0.1 dB the room
    // took from the push.
    EXPECT_NEAR (c4.heldLowerByLu, 0.7, 1e-12);
}
TEST (CurveSearchSteps, ACurve4MasterTakesThePushItsPumpModelAllowsOnTopOfTheApproach)
{
    // Three seconds of the bursting mix: long enough for the pump model to settle, which allows
    // curve4Dense's whole push of 0.4 dB; the renders' last accepted pass runs it.
    Source source (2, 48000, 144000);
    fillWithBursts (source, 96000);
    auto e = curveEngine (source, 14, true, -10.0, true);
    std::int32_t answer = 0;
    for (int steps = 0; steps < 400000 && answer == 0; ++steps)
        answer = e->step (1024);
    ASSERT_EQ (e->state, EngineState::mastered);
    const RenderSearch& r = *e->renderSearch;
    EXPECT_EQ (r.fallback, 0);
    EXPECT_EQ (r.outputStages.pumpModel->status, MeasureReason::none) << "the model is built";
    // The push the model allowed is followed from here through the approach's rows and the chosen
    // render's row to the accepted pass, where it has to show up as real gain.
    const double push = r.push.state.modelCapDb;
    EXPECT_GT (push, 0.0);
    EXPECT_LE (push, r.push.plan.limiterPushDb);
    EXPECT_NEAR (e->approach->rows.limiterPushDb, push, 1e-9);
    EXPECT_EQ (r.rows[static_cast<std::size_t> (r.chosenRender)].pushDb, e->approach->rows.limiterPushDb) << "the chosen render's push";
    const auto& accepted = r.push.report.passes[static_cast<std::size_t> (r.push.report.acceptedPass)];
    // An entry's first two values are the pass's gain and offset, and their difference is the
    // trial, as at the start of a render. The accepted trial must lie above the starting one by
    // exactly the push.
    EXPECT_NEAR (accepted[0] - accepted[1], r.push.report.startTrialDb + push, 1e-9) << "the accepted pass ran the push";
    EXPECT_LE (e->search.last.finalLoudness, -9.0 + 1e-9);
    EXPECT_EQ (e->results.curve4.planPresent, 1);
}
