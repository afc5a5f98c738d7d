// A curve-4 approach sized at set-up steps its renders, lowers its kept master under the ceiling
// and reports its progress without allocating, and curve masters step from their set-up to the
// mastered state without allocating, every render's gain search reusing what the set-up sized.
#include "core/chain/LandingRules.h"
#include "core/chain/ModeProfile.h"
#include "core/engine/EngineProgress.h"
#include "core/engine/MasterEngine.h"
#include "core/tuning/sections/EngineTuning.h"
#include "tests/engine/support/EngineFixtures.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;
using namespace enginefixtures;
using allocationcounter::CountAllocations;

namespace
{
double rising (void* context, ApproachRun& run)
{
    return run.rows.started < 3 ? static_cast<double> (run.rows.started) : *static_cast<double*> (context);
}
} // namespace

TEST (ApproachAllocation, StepsCeilingAndProgressAllocateNothing)
{
    Source source (2, 48000, 9600);
    MasterPlan plan = searchPlan (48000, 9600);
    plan.curveModeRun = 1;
    plan.mode = 15;
    plan.profile = modeProfile (engineTuning()->tuning, 15);
    plan.curveRulesPresent = 1;
    plan.curveRules.ceilingLufs = -9.0;
    plan.secondStages = plan.chain.stages;
    plan.secondSearch = plan.search;
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    MasterEngine& e = *engine;
    double end = 1.0;
    e.approach->planner = rising;
    e.approach->plannerContext = &end;
    e.state = EngineState::curveStep;
    e.search.last.finished = 1;
    e.search.last.measurement.valid = 1;
    e.search.last.finalLoudness = -8.0;
    e.outputBits = 24;

    CountAllocations counter;
    std::int32_t answer = 0;
    for (int i = 0; i < 1000 && answer == 0 && e.approach->rows.finished < 3; ++i)
    {
        answer = e.approachStep (1024);
        masterProgress (e, 0.0, 0.3);
    }
    EXPECT_EQ (answer, 0);
    EXPECT_EQ (e.approach->rows.finished, 3);
    EXPECT_TRUE (e.enforceLoudnessCeiling());
    EXPECT_EQ (e.approach->rows.ceilingCorrected, 1);
    EXPECT_EQ (counter.count(), 0);
}

TEST (ApproachAllocation, CurveMastersStepFromSetUpToTheEndWithoutAllocating)
{
    // A tone in curveDense and curve3Dense (one render each), and a mix with loud bursts in both,
    // whose renders keep and restore the best one; curve4Dense, whose approach renders climb to
    // its ceiling before its render, and on the bursts its renders with the push search and the
    // pump model, which three seconds let settle.
    struct Case
    {
        std::uint8_t mode;
        bool bursts;
        std::int32_t frames = 48000;
    };
    for (const Case c : { Case { 6, false }, Case { 10, false }, Case { 6, true }, Case { 10, true }, Case { 14, false },
                          Case { 14, true, 144000 } })
    {
        const std::uint8_t mode = c.mode;
        Source source (2, 48000, c.frames);
        if (c.bursts)
            fillWithBursts (source, 48000);
        const MasterPlan plan = curvePlan (c.frames, mode, c.bursts ? -10.0 : -14.0, mode == 14);
        bool ok = false;
        auto engine = setUpEngine (source, plan, ok);
        ASSERT_TRUE (ok);
        CountAllocations counter;
        std::int32_t answer = 0;
        for (int i = 0; i < 200000 && answer == 0; ++i)
            answer = engine->step (1024);
        EXPECT_EQ (answer, 1) << int (mode);
        EXPECT_EQ (engine->state, EngineState::mastered) << int (mode);
        EXPECT_EQ (counter.count(), 0) << int (mode) << (c.bursts ? " bursts" : " tone");
        if (mode == 14)
        {
            EXPECT_GE (engine->approach->rows.finished, 2);
            EXPECT_EQ (engine->renderSearch->outputStages.pumpModel->status == MeasureReason::none, c.bursts) << "built only when it settles";
        }
        if (c.bursts)
        {
            EXPECT_GT (engine->renderSearch->renderCount, 1) << int (mode);
        }
    }
}
