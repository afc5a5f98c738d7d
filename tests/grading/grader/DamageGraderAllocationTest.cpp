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
        EXPECT_EQ (r.status, GradeResult::graded);
        EXPECT_EQ (r.gradedWindows + r.ungradedWindows, 2u);
    }
}
