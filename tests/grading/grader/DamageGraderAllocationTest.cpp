// A grading allocates nothing after its preparation. This binary replaces the global operator new
// to count every allocation while a test says so; it also runs in the sanitized build, where the
// address sanitizer watches a whole grading, both renders and the windows, of the same run.
#include "core/grading/grader/DamageGrader.h"

#include "GraderRuns.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace vantrel::session;
using namespace graderruns;
using allocationcounter::CountAllocations;

TEST (DamageGraderAllocation, TheCounterSeesAnAllocation)
{
    CountAllocations guard;
    auto p = std::make_unique<int> (1);
    EXPECT_EQ (guard.count(), 1);
}

TEST (DamageGraderAllocation, AWholeGradingStepsWithoutAllocating)
{
    struct Case
    {
        int rate;
        bool keep;
        std::int32_t members;
    };
    // Rendered twice at 48 kHz, and kept at 44.1 kHz through the resampler; a second and a half
    // with 1 s windows every 0.5 s, so that windows open, overlap and close. Both again on a
    // worker team of four, started before the grading.
    DamageTuning tuning = damageTuning();
    tuning.windowSeconds = 1.0;
    tuning.hopSeconds = 0.5;
    for (const Case c : { Case { 48000, false, 1 }, Case { 44100, true, 1 }, Case { 48000, false, 4 }, Case { 44100, true, 4 } })
    {
        SCOPED_TRACE (c.rate);
        SCOPED_TRACE (c.members);
        WorkerTeam team;
        ASSERT_EQ (team.prepare (c.members), c.members);
        Grading g (musicAt (c.rate * 3 / 2, 2, -1.0, c.rate), c.rate, limiterLayout(), paramsWithGain (9.0), c.keep, tuning,
                   c.members > 1 ? &team : nullptr);
        ASSERT_TRUE (g.prepared);
        std::int64_t calls = 0;
        long allocations = 0;
        {
            CountAllocations guard;
            calls = g.run();
            allocations = guard.count();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_GT (calls, 3);
        const GradeResult r = g.grader->result();
        EXPECT_EQ (r.status, GradeStatus::graded);
        EXPECT_EQ (r.gradedWindows + r.ungradedWindows, 2u);
    }
}

TEST (DamageGraderAllocation, RendersInBatchesHoldTheBatchesInsteadOfTheWholeRenders)
{
    // Four seconds in windows of 1 s every 0.5 s: seven, in two lanes of two slots on a team of
    // four, so a batch holds four windows, five hops, and the grading slides it along the render.
    DamageTuning tuning = damageTuning();
    tuning.windowSeconds = 1.0;
    tuning.hopSeconds = 0.5;
    for (const int rate : { 48000, 44100 })
    {
        SCOPED_TRACE (rate);
        WorkerTeam team;
        ASSERT_EQ (team.prepare (4), 4);
        const Channels source = musicAt (std::int64_t { rate } * 4, 2, -1.0, rate);
        const auto prepare = [&] (bool keep, bool batch, std::uint64_t& bytes) {
            Channels copy = source;
            CountAllocations guard;
            auto g = std::make_unique<Grading> (std::move (copy), rate, limiterLayout(), paramsWithGain (9.0), keep, tuning, &team,
                                                batch);
            bytes = guard.bytes();
            return g;
        };
        std::uint64_t keptBytes = 0;
        std::uint64_t batchBytes = 0;
        const std::unique_ptr<Grading> kept = prepare (true, false, keptBytes);
        const std::unique_ptr<Grading> batched = prepare (false, true, batchBytes);
        ASSERT_TRUE (kept->prepared);
        ASSERT_TRUE (batched->prepared);

        const DamagePlan& plan = batched->plan;
        ASSERT_EQ (plan.lanes, 2);
        EXPECT_EQ (plan.batchFrames, 5 * plan.hopFrames);
        EXPECT_LT (plan.batchFrames, plan.frames48);
        const DamageGrader& d = *batched->grader;
        EXPECT_EQ (d.lanes, 2);
        EXPECT_EQ (d.keptMaster, nullptr);
        EXPECT_EQ (d.keptReference, nullptr);
        EXPECT_EQ (d.batchFrames, plan.batchFrames);
        EXPECT_EQ (kept->grader->batchMaster, nullptr) << "kept renders need no batch";
        // Both prepare the same but for the renders they hold: two of two channels of floats,
        // whole or a batch long; beside kept renders, the room the team limits them in, which
        // the plan books.
        const std::uint64_t renders = static_cast<std::uint64_t> (plan.frames48 - plan.batchFrames) * 16;
        ASSERT_NE (kept->grader->waves, nullptr);
        EXPECT_EQ (batched->grader->waves, nullptr);
        ASSERT_GT (keptBytes, batchBytes + renders);
        EXPECT_LE (keptBytes - batchBytes - renders, plan.keptOnTeamBytes);
        EXPECT_GT (keptBytes - batchBytes - renders, plan.keptOnTeamBytes / 10 * 9) << "booked near what it holds";

        std::int64_t calls = 0;
        long allocations = 0;
        {
            CountAllocations guard;
            calls = batched->run();
            allocations = guard.count();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_GT (calls, 3);
        const GradeResult r = d.result();
        EXPECT_EQ (r.status, GradeStatus::graded);
        EXPECT_EQ (r.gradedWindows + r.ungradedWindows, 7u);
    }
}
