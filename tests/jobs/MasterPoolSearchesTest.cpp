#include "core/jobs/MasterPool.h"

#include "tests/jobs/support/FakeTakes.h"
#include "tests/jobs/support/PoolObserver.h"

#include <gtest/gtest.h>

#include <future>

using namespace tamblet::brimvale;

namespace
{
MasterOrder searched()
{
    MasterOrder order;
    order.targetKey = "curve4Dense";
    return order;
}
} // namespace

// Through the pool, a curve-4 master with a damage limit runs as a Damage-stop search: it ends
// with one `stopped` after its first take's `mastered`, `settled` and `damaged`, where a plain
// master would end at `damaged`.
TEST (MasterPoolSearches, ADamageStopCandidateEndsWithOneStopped)
{
    MasterPool pool (2);
    auto recorder = std::make_shared<faketakes::Recorder>();
    pool.master (pooltests::songOf (1.0), searched(), recorder);
    recorder->waitForEnd();
    EXPECT_EQ (recorder->results(), (std::vector<std::string> { "mastered", "settled", "damaged", "stopped" }));
    ASSERT_EQ (recorder->stops.size(), 1u);
    const StopResult& stop = recorder->stops[0];
    EXPECT_EQ (stop.master.has_value(), stop.choice > 0);
    // Every later take's progress counts as complete: its master is the one already shown.
    for (const MasterProgress& p : recorder->progresses)
        if (p.take > 0)
            EXPECT_TRUE (p.complete);
}

// Cancelled once its first take has settled, before its search step is queued, the search ends
// with one "cancelled".
TEST (MasterPoolSearches, ASearchCancelledBeforeItsStepEndsCancelled)
{
    MasterPool pool (2);
    MasterPool* const p = &pool;
    auto observer = std::make_shared<pooltests::PoolObserver> (true);
    std::promise<std::int64_t> idKnown;
    auto id = idKnown.get_future().share();
    observer->onSettled = [p, id] { p->cancel (id.get()); };
    idKnown.set_value (pool.master (pooltests::songOf (1.0), searched(), observer));
    ASSERT_TRUE (observer->waitForEnd());
    EXPECT_EQ (observer->kinds(), (std::vector<std::string> { "mastered", "settled", "failed" }));
    EXPECT_EQ (observer->events().back().text, "cancelled");
}

// A fit order runs its first round as pool tasks and ends with one `fitted`; the pool has
// forgotten the fit by then, so a cancel changes nothing.
TEST (MasterPoolSearches, AFitEndsWithOneFitted)
{
    MasterPool pool (3);
    auto recorder = std::make_shared<faketakes::Recorder>();
    FitOrder order;
    static_cast<MasterOrder&> (order) = searched();
    order.fromDriveDb = 1.2;
    order.fromStartLufs = -14.0;
    order.fromIntegratedLufs = -9.0;
    order.fromOdg = -1.0;
    const auto id = pool.fit (pooltests::songOf (1.0), order, recorder);
    recorder->waitForEnd();
    pool.cancel (id);
    EXPECT_EQ (recorder->terminals(), 1);
    ASSERT_EQ (recorder->fits.size(), 1u);
    const FitResult& fit = recorder->fits[0];
    // The first round's takes at 0.7 and 0.2 dB were made and graded beside the source master.
    ASSERT_GE (fit.points.size(), 3u);
    int sources = 0;
    for (std::size_t i = 0; i < fit.points.size(); ++i)
    {
        sources += fit.points[i].take == 0 ? 1 : 0;
        if (i > 0)
            EXPECT_LT (fit.points[i - 1].driveDb, fit.points[i].driveDb);
    }
    EXPECT_EQ (sources, 1);
    const std::vector<std::string> ends = fit.outcome == FitResult::steppedBack
                                              ? std::vector<std::string> { "mastered", "settled", "damaged", "fitted" }
                                              : std::vector<std::string> { "fitted" };
    EXPECT_EQ (recorder->results(), ends);
}
