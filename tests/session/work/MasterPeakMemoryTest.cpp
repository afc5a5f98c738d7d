// A master's memory against its plan: this binary replaces the global operator new and delete to
// follow the bytes the heap holds, so that a whole master run, from its request to its end, is
// held against the figure its plan booked (not below the run's peak, nor three times above it),
// and the records the plan books at their sizes are seen among the run's allocations at exactly
// those sizes.
#include "core/session/MasterRecord.h"
#include "core/session/work/MasterPlanBuilder.h"
#include "core/session/work/MasterPlanRun.h"
#include "tests/support/HeapHighWater.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <memory>

using namespace worksources;

namespace
{
struct MasterCase
{
    const char* name;
    const char* target;
    config::LoudnessMode mode;    ///< manual keeps the target's
};

/** A session that has measured a second of music and holds `c`'s target and mode. */
std::unique_ptr<Session> measuredSession (const MasterCase& c)
{
    auto s = std::make_unique<Session>();
    Source source = musicLike (1.0);
    EXPECT_EQ (s->apply (loadRequest (source)).code, notRejected);
    runToEnd (*s);
    SessionRequest target;
    target.kind = RequestKind::setTarget;
    target.targetKey = c.target;
    EXPECT_EQ (s->apply (target).code, notRejected);
    if (c.mode != config::LoudnessMode::manual)
    {
        SessionRequest levels;
        levels.kind = RequestKind::setLevels;
        levels.levels.loudnessMode = static_cast<std::uint8_t> (c.mode);
        levels.levels.setMode = 1;
        EXPECT_EQ (s->apply (levels).code, notRejected);
    }
    return s;
}
} // namespace

TEST (MasterPeakMemory, AMasterRunStaysUnderItsPlannedFigureWithinAFactorOfThreeAndItsRecordsAreBookedAtTheirSizes)
{
    // "cd" runs at 44.1 kHz, so a 48 kHz source is converted first; a curve-4 mode adds the
    // approach, with its own converter, beside the render search.
    const MasterCase cases[] = {
        { "a plain master", "youtube", config::LoudnessMode::manual },
        { "a converted master", "cd", config::LoudnessMode::manual },
        { "a curve-3 master", "youtube", config::LoudnessMode::curve3Clean },
        { "a curve-4 master", "youtube", config::LoudnessMode::curve4Dense },
        { "a converted curve-4 master", "cd", config::LoudnessMode::curve4Clean },
    };
    for (const MasterCase& c : cases)
    {
        const std::unique_ptr<Session> s = measuredSession (c);
        ASSERT_EQ (s->state, SessionState::analysed) << c.name;
        SessionRequest master = masterRequest (1);
        master.master.forceChain = 1;
        const MasterPlan plan = planForMaster (*s, master.master, s->settings);
        ASSERT_EQ (plan.status, 0) << c.name;
        ASSERT_EQ (plan.asIsKind, 0) << c.name;
        const std::uint64_t records = masterRecordBytes (*s);

        heaphighwater::WatchHeap heap;
        ASSERT_EQ (s->apply (master).code, notRejected) << c.name;
        runToEnd (*s);
        ASSERT_EQ (s->masterCount, 1u) << c.name;
        EXPECT_EQ (countKind (eventsOf (*s), EventKind::failed), 0) << c.name;

        EXPECT_LE (heap.highestRise(), plan.memoryBytes + records) << c.name;
        // Nor far above it: a lowered memory limit then refuses only masters that would not fit.
        EXPECT_LE (plan.memoryBytes + records, 3 * heap.highestRise()) << c.name;
        EXPECT_TRUE (heap.sawAllocationOf (detail::engineHolderBytes)) << c.name << ": the engine's holder";
        EXPECT_EQ (heap.sawAllocationOf (detail::renderSearchBytes), plan.curveModeRun != 0) << c.name << ": the render search";
        EXPECT_EQ (heap.sawAllocationOf (detail::approachRecordBytes), plan.curveRulesPresent != 0) << c.name << ": the approach";
    }
}
