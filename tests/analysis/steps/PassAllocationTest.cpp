// Between an analyser's set-up and its finish the pass allocates nothing. This binary counts
// every allocation a step makes.
#include "WorkSources.h"

#include "core/analysis/plan/AnalysisPassState.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/numeric/WorkerTeam.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;
using namespace worksources;
using allocationcounter::CountAllocations;

namespace
{
/** The feed and finish steps of a run, by the kind the pass stood at, and how many of them were
    the turns of kinds a team fed ahead. */
struct WatchedSteps
{
    int byKind[14] {};
    int fedAhead = 0;
};

// Runs the session to its end, counting the allocations of every step that feeds or finishes a
// kind: there must be none.
WatchedSteps watchFeedingAndFinishing (Session& s)
{
    WatchedSteps watched;
    for (int calls = 0; s.hasWork() && calls < 1000000; ++calls)
    {
        const AnalysisPassState* pass = s.analysisPass.get();
        const bool measured = s.measurement != nullptr && s.measurementPasses != 0 && s.envelope != nullptr && s.envelope->done != 0;
        const bool fed = pass != nullptr && measured && s.excursionId == 0 && pass->orderIndex < analysisOrderEnd
                         && (pass->phase == AnalysisPassState::Phase::feed || pass->phase == AnalysisPassState::Phase::finish);
        const std::uint8_t kind = fed ? analysisOrder[pass->orderIndex] : 0;
        if (! fed)
        {
            s.run (1);
            continue;
        }
        if (pass->early[kind] == AnalysisPassState::EarlyFeed::fedAhead)
            ++watched.fedAhead;
        CountAllocations guard;
        s.run (1);
        EXPECT_EQ (guard.count(), 0) << "kind " << int (kind);
        ++watched.byKind[kind];
    }
    return watched;
}
} // namespace

TEST (PassAllocation, FeedingAndFinishingTheAnalysersAllocateNothing)
{
    Source source = sine (2, 3.0, 220.0, -12.0);
    Session s;
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);

    const WatchedSteps watched = watchFeedingAndFinishing (s);
    EXPECT_EQ (s.state, SessionState::analysed);
    for (const std::uint8_t kind : { 3, 5, 6, 8, 9, 10, 11 })
        EXPECT_GT (watched.byKind[kind], 0) << int (kind);
}

// With a team, the kinds after the current one are prepared in its prepare step and fed beside
// it on the team's members: its feed steps, and the turns of the kinds fed ahead, allocate
// nothing either.
TEST (PassAllocation, ATeamFeedsTheKindsAheadWithoutAllocating)
{
    Source source = sine (2, 3.0, 220.0, -12.0);
    WorkerTeam team;
    ASSERT_EQ (team.prepare (4), 4);
    Session s;
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    s.analysisPass->team = &team;

    const WatchedSteps watched = watchFeedingAndFinishing (s);
    EXPECT_EQ (s.state, SessionState::analysed);
    for (const std::uint8_t kind : { 3, 5, 6, 8, 9, 10, 11 })
        EXPECT_GT (watched.byKind[kind], 0) << int (kind);
    EXPECT_GT (watched.fedAhead, 0);
}
