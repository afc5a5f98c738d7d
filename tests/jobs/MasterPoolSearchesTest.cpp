#include "core/jobs/MasterPool.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"

#include "tests/jobs/support/FakeTakes.h"
#include "tests/jobs/support/PoolObserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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
    {
        if (p.take > 0)
        {
            EXPECT_TRUE (p.complete);
        }
    }
}

// A service's master of a quiet track with loud bursts is damaged past the service's limit (0.25)
// at the service's level: the search makes quieter takes under lower ceilings and keeps one whose
// damage is within the limit, or the first when the damage hardly falls. The master kept measures
// at the loudness its try reached.
TEST (MasterPoolSearches, AServiceMasterDamagedPastItsLimitIsTakenAgainQuieter)
{
    MasterPool pool (2);
    auto recorder = std::make_shared<faketakes::Recorder>();
    MasterOrder order;
    order.targetKey = "spotify";
    pool.master (pooltests::burstsOf (12.0), order, recorder);
    recorder->waitForEnd();
    ASSERT_EQ (recorder->results(), (std::vector<std::string> { "mastered", "settled", "damaged", "stopped" }));
    ASSERT_EQ (recorder->masters.size(), 1u);
    ASSERT_EQ (recorder->damages.size(), 1u);
    ASSERT_TRUE (recorder->damages[0].score.has_value());
    EXPECT_GT (-recorder->damages[0].score->odg, 0.25) << "the first take is damaged past the limit";

    const StopResult& stop = recorder->stops[0];
    EXPECT_GT (stop.choice, 0) << "a quieter take was kept";
    ASSERT_EQ (stop.master.has_value(), stop.choice > 0);
    const MasterResult& kept = stop.choice > 0 ? *stop.master : recorder->masters[0];
    std::vector<std::string> texts;
    for (const auto& line : kept.lines)
        texts.push_back (line.text);
    const auto has = [&texts] (const std::string& start) {
        return std::any_of (texts.begin(), texts.end(), [&start] (const std::string& t) { return t.rfind (start, 0) == 0; });
    };
    ASSERT_TRUE (has ("Damage stop, try 0: ")) << ::testing::PrintToString (texts);
    const bool floor = has ("Damage stop: a floor, the damage hardly fell,");
    if (! floor)
    {
        ASSERT_TRUE (stop.damage.has_value() && stop.damage->score.has_value());
        EXPECT_LE (-stop.damage->score->odg, 0.25);
    }
    EXPECT_LT (kept.integratedLufs, recorder->masters[0].integratedLufs) << "the kept take is quieter than the first";

    std::vector<const float*> pointers;
    for (const auto& c : kept.channels)
        pointers.push_back (c.data());
    tamblet::PcmSource pcm (kept.sampleRate, pointers, static_cast<std::int64_t> (kept.channels[0].size()));
    std::atomic<bool> never { false };
    const tamblet::MeterRun m = tamblet::measureSource (never, pcm, nullptr);
    ASSERT_TRUE (m.kind == tamblet::MeterRun::Kind::done && m.report.integratedLufs.has_value());
    EXPECT_NEAR (*m.report.integratedLufs, kept.integratedLufs, 0.1);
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
        {
            EXPECT_LT (fit.points[i - 1].driveDb, fit.points[i].driveDb);
        }
    }
    EXPECT_EQ (sources, 1);
    const std::vector<std::string> ends = fit.outcome == FitResult::steppedBack
                                              ? std::vector<std::string> { "mastered", "settled", "damaged", "fitted" }
                                              : std::vector<std::string> { "fitted" };
    EXPECT_EQ (recorder->results(), ends);
}
