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

using namespace vantrel::session;
using namespace enginefixtures;

namespace
{
/** A curve master of `mode` over the source, planned for a limiter aim of 1.5 dB in a 4 dB budget. */
std::unique_ptr<MasterEngine> curveEngine (const Source& source, std::uint8_t mode, bool rules = false, double aim = -14.0,
                                          bool realRules = false)
{
    MasterPlan plan = searchPlan (48000, static_cast<std::int32_t> (source.job.sourceFrames));
    plan.search.aim = aim;
    plan.curveModeRun = 1;
    plan.mode = mode;
    plan.profile = modeProfile (engineTuning()->tuning, mode);
    plan.share = 5.0;
    plan.presetKnob = std::nan ("");
    plan.glueBudgetDb = 4.0;
    plan.limiterShareDb = 1.5;
    plan.secondStages = plan.chain.stages;
    plan.secondSearch = plan.search;
    plan.curveRulesPresent = rules ? 1 : 0;
    // A curve-4 master lands by the mode's own rules (ceiling -9 LUFS for curve4Dense).
    if (rules && realRules)
    {
        plan.curveRules = readRule4 (engineTuning()->tuning, static_cast<config::LoudnessMode> (mode), {});
        plan.sourceLufs = -14.0;   // about the fixtures' tone: the renders climb from 0 dB
    }
    plan.curveRules.ceilingLufs = -9.0;
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    EXPECT_TRUE (ok);
    return engine;
}

std::int32_t stepWhile (MasterEngine& e, std::uint8_t state, std::int32_t (*step) (MasterEngine&, std::int64_t))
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
    ASSERT_EQ (curve3->state, 21);
    EXPECT_EQ (curveMeasureStep (*curve3, 1024), 0);
    EXPECT_EQ (curve3->state, 0);
    EXPECT_EQ (curve3->search.state, 1);
    EXPECT_EQ (curve3->renderSearch->rows[0].knob, 0.0);

    auto curve4 = curveEngine (source, 14, true);
    EXPECT_EQ (curveMeasureStep (*curve4, 1024), 0);
    EXPECT_EQ (curve4->state, 24) << "the approach runs first";

    // A steady tone has no peak crest: no cut, no pre-roll.
    auto curve = curveEngine (source, 6);
    EXPECT_EQ (stepWhile (*curve, 21, curveMeasureStep), 0);
    EXPECT_EQ (curve->state, 0);
    EXPECT_EQ (curve->renderSearch->scanPosition, 4800);
    EXPECT_EQ (curve->renderSearch->plannedCut, 0.0);
    EXPECT_EQ (curve->search.state, 1);
}

TEST (CurveSearchSteps, APlannedCutPreRollsForItsReference)
{
    // Two seconds at 0.25 with two loud blocks: the crest of the block peaks is 12 dB, so the
    // cut is the profile's largest, 1 dB.
    Source source (2, 48000, 96000);
    std::fill (source.samples.begin(), source.samples.end(), 0.0f);
    for (std::int64_t f = 0; f < 96000; f += 40)
        source.samples[static_cast<std::size_t> (f)] = 0.25f;
    source.samples[1000] = 1.0f;
    source.samples[50000] = 1.0f;
    auto e = curveEngine (source, 6);
    EXPECT_EQ (stepWhile (*e, 21, curveMeasureStep), 0);
    RenderSearch& r = *e->renderSearch;
    EXPECT_NEAR (r.peakCrest, 12.041199826559248, 1e-9);
    EXPECT_EQ (r.plannedCut, 1.0);
    ASSERT_EQ (e->state, 22);
    EXPECT_EQ (stepWhile (*e, 22, curveRenderStep), 0);
    EXPECT_EQ (e->state, 0);
    EXPECT_EQ (r.preRollFrames, 96000 + e->chain.latency);
    ASSERT_FALSE (std::isnan (r.preRollPeak));
    EXPECT_GT (r.preRollPeak, -180.0);
    EXPECT_EQ (r.rows[0].cutReference, r.preRollPeak);
    EXPECT_EQ (r.rows[0].plannedCut, 1.0);
    EXPECT_EQ (r.rowStages[0].peakClipper.cutDb, 1.0);
}

TEST (CurveSearchSteps, TheEndOfATryChoosesOrRendersAgain)
{
    Source source (2, 48000, 4800);
    auto e = curveEngine (source, 6);
    EXPECT_EQ (stepWhile (*e, 21, curveMeasureStep), 0);
    RenderSearch& r = *e->renderSearch;
    RenderReadings readings;
    readings.limiterReading = 1.6;
    e->search.state = 11;
    EXPECT_EQ (curveTryEnd (*e, readings), 0) << "the landing bookkeeping starts the trace pass";
    EXPECT_EQ (r.rows[0].landed, 1);
    EXPECT_EQ (r.rows[0].withinTolerance, 1);
    EXPECT_EQ (r.endCode, RenderStep::aimMet);
    EXPECT_EQ (e->state, 9);

    // Not landed: a plain master follows in state 0.
    auto f = curveEngine (source, 6);
    EXPECT_EQ (stepWhile (*f, 21, curveMeasureStep), 0);
    f->search.state = 12;
    EXPECT_EQ (curveTryEnd (*f, RenderReadings {}), 0);
    EXPECT_EQ (f->renderSearch->rows[0].landed, 0);
    EXPECT_EQ (f->state, 0);
    EXPECT_EQ (f->renderSearch->fallback, 1);

    // With nothing recorded the saturation cannot tell a drive reading.
    EXPECT_TRUE (std::isnan (knobDriveReading (f.get(), 1.0)));
    EXPECT_TRUE (std::isnan (knobDriveReading (nullptr, 1.0)));
    MasterEngine plain;
    EXPECT_EQ (curveTryEnd (plain, RenderReadings {}), 2);
    EXPECT_EQ (plain.state, 20);
}

TEST (CurveSearchSteps, TheStepMachineRunsTheCurveStates)
{
    Source source (2, 48000, 4800);
    auto curve3 = curveEngine (source, 10);
    EXPECT_EQ (curve3->step (1024), 0);
    EXPECT_EQ (curve3->state, 0);

    auto curve4 = curveEngine (source, 14, true);
    EXPECT_EQ (curve4->step (1024), 0);
    EXPECT_EQ (curve4->state, 24);
    EXPECT_FALSE (curve4->phaseFraction().has_value()) << "no render runs yet";
    double gain = -6.0;
    curve4->approach->planner = [] (void* context, ApproachRun&) { return *static_cast<double*> (context); };
    curve4->approach->plannerContext = &gain;
    EXPECT_EQ (curve4->step (1024), 0);
    ASSERT_TRUE (curve4->phaseFraction().has_value());
    EXPECT_NEAR (*curve4->phaseFraction(), 1024.0 / (4800.0 + static_cast<double> (curve4->chain.latency)), 1e-12);
    EXPECT_EQ (curve4->approach->rows.started, 1);

    // Without a planner the approach cannot go on.
    auto stuck = curveEngine (source, 14, true);
    stuck->approach->planner = nullptr;
    EXPECT_EQ (stuck->step (1024), 0);
    EXPECT_EQ (stuck->step (1024), 2);
    EXPECT_EQ (stuck->state, 20);
}

TEST (CurveSearchSteps, ARenderRowIsCompletedFromItsSearch)
{
    Source source (2, 48000, 4800);
    auto e = curveEngine (source, 10);
    EXPECT_EQ (curveMeasureStep (*e, 1024), 0);
    RenderSearch& r = *e->renderSearch;
    PassTotals& last = e->search.last;
    last.rowCount = 3;
    last.probeRows[0] = ProbeRow { 2.0, -1.0, -12.0, -2.0, {}, 0, 1.0 };
    last.probeRows[1] = ProbeRow { 4.0, -1.0, -10.5, -1.5, {}, 0, 1.6 };
    last.probeRows[2] = ProbeRow { 4.0, -1.0, -10.5, -1.5, {}, 0, 1.6 };
    last.gainDb = 4.0;
    last.offsetDb = -1.0;
    last.finalDistance = 0.05;
    last.stepCount = 17;
    e->search.state = 11;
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
    EXPECT_DOUBLE_EQ (row.landingSlope, 0.75);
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
    struct Case
    {
        std::uint8_t mode;
        bool peaky;
        double aim;
        std::int32_t renders;
        bool fallback = false;
    };
    // A steady tone needs no limiter work: one render. A quiet mix with loud bursts at -10 LUFS
    // makes the limiter work past the curve's aim on every render: all three of curveDense.
    // curve4Dense first approaches its ceiling by renders before the limiter, then renders once;
    // that render's knob 0 gives its curve search no drive reading, so the plain master lands.
    const Case cases[] { { 6, false, -14.0, 1 },
                         { 10, false, -14.0, 1 },
                         { 6, true, -10.0, 3 },
                         { 14, false, -10.0, 1, true } };
    for (const auto& c : cases)
    {
        Source source (2, 48000, 96000);
        if (c.peaky)
            fillWithBursts (source, 96000);
        const bool curve4 = c.mode == 14;
        auto e = curveEngine (source, c.mode, curve4, c.aim, curve4);
        std::int32_t answer = 0;
        for (int steps = 0; steps < 400000 && answer == 0; ++steps)
            answer = e->step (1024);
        EXPECT_EQ (answer, 1) << int (c.mode);
        ASSERT_EQ (e->state, 18) << int (c.mode);
        const RenderSearch& r = *e->renderSearch;
        EXPECT_EQ (r.renderCount, c.renders) << int (c.mode);
        EXPECT_LE (r.renderCount, r.profile.renders) << int (c.mode);
        EXPECT_EQ (r.fallback, c.fallback ? 1 : 0) << int (c.mode);
        if (c.fallback)
            EXPECT_EQ (r.endCode, RenderStep::fallbackRendered) << int (c.mode);
        else
        {
            EXPECT_LE (r.endCode, RenderStep::rendersUsedUp) << int (c.mode);
            EXPECT_GE (r.chosenRender, 0) << int (c.mode);
        }
        if (curve4)
        {
            const ApproachRows& rows = e->approach->rows;
            EXPECT_GE (rows.finished, 2) << "it climbed by renders";
            EXPECT_EQ (rows.resultPresent, 1);
            EXPECT_TRUE (std::isfinite (rows.chosenGainDb));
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
            if (n == 4800)
                loudness.closeBlock();
        }
        const tamblet::LoudnessReport report = loudness.finish (e->outFrames);
        ASSERT_TRUE (report.integratedLufs.has_value()) << int (c.mode);
        EXPECT_NEAR (*report.integratedLufs, c.aim, 0.1) << int (c.mode);
        TruePeakMeter peak;
        ASSERT_TRUE (peak.prepare (48000.0, 1024, 2));
        ASSERT_TRUE (peak.process (channels, 2, e->outFrames));
        peak.updateMax();
        EXPECT_LT (20.0 * std::log10 (peak.truePeakMax()), e->plan.ceiling) << int (c.mode);
    }
}
