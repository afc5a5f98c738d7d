#include "core/jobs/MasterJob.h"
#include "core/jobs/MasterPool.h"
#include "core/jobs/MeasuredSource.h"
#include "core/messages/ProgressStages.h"

#include "tests/jobs/support/PoolObserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

using namespace pooltests;
using vantrel::session::MasterStage;

namespace
{
/** Keeps every progress record of one job and the place of each event among all the jobs'
    events, counted on one shared counter. */
class ProgressLog final : public MasterObserver
{
public:
    struct Told
    {
        MasterProgress progress;
        int order = 0;
    };

    explicit ProgressLog (std::atomic<int>& counter, bool graded)
        : counter (counter), graded (graded)
    {
    }

    void progress (const MasterProgress& p) override
    {
        const std::lock_guard lock (mutex);
        told.push_back ({ p, ++counter });
    }
    void mastered (MasterResult) override
    {
        const std::lock_guard lock (mutex);
        masteredAt = ++counter;
    }
    void settled (SettledResult) override { end (! graded); }
    void damaged (DamageResult) override { end (true); }
    void stopped (StopResult) override { end (true); }
    void fitted (FitResult) override { end (true); }
    void failed (std::string text, FailReason) override
    {
        failure = text;
        end (true);
    }

    bool waitForEnd()
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (120), [this] { return ended; });
    }

    std::vector<Told> reports()
    {
        const std::lock_guard lock (mutex);
        return told;
    }

    int masteredAt = 0;
    std::string failure;

private:
    void end (bool last)
    {
        {
            const std::lock_guard lock (mutex);
            ended = ended || last;
        }
        changed.notify_all();
    }

    std::atomic<int>& counter;
    const bool graded;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Told> told;
    bool ended = false;
};

/** Every field a line shows moves one way: the bar, the pass and the grading fraction never
    fall, and the walk never falls within one stage and pass. */
void expectNothingGoesBack (const std::vector<ProgressLog::Told>& reports)
{
    for (std::size_t i = 1; i < reports.size(); ++i)
    {
        SCOPED_TRACE (i);
        const MasterProgress& before = reports[i - 1].progress;
        const MasterProgress& now = reports[i].progress;
        EXPECT_GE (now.fraction, before.fraction);
        EXPECT_GE (now.pass, before.pass);
        EXPECT_GE (now.gradeFraction, before.gradeFraction);
        if (now.stage == before.stage && now.pass == before.pass && now.take == before.take)
        {
            EXPECT_GE (now.stageFraction, before.stageFraction) << "stage " << int (now.stage);
        }
    }
}
} // namespace

// The shared measurement tells whoever follows it from its start, never lower than before, and
// at its end; a wait that begins after the end still hears the end once.
TEST (MasterPoolProgress, TheMeasurementIsToldFromItsStartToItsEnd)
{
    const auto song = songOf (2.0);
    MeasuredSource measured (song);
    std::atomic<bool> cancel { false };
    std::vector<double> shares;
    measured.measure (cancel, [&shares] (double share) { shares.push_back (share); });
    ASSERT_GE (shares.size(), 2u);
    EXPECT_EQ (shares.front(), 0.0);
    EXPECT_EQ (shares.back(), 1.0);
    for (std::size_t i = 1; i < shares.size(); ++i)
        EXPECT_GE (shares[i], shares[i - 1]) << i;

    std::vector<double> heard;
    EXPECT_NE (measured.wait (cancel, [&heard] (double share) { heard.push_back (share); }), nullptr);
    EXPECT_EQ (heard, std::vector<double> { 1.0 });
}

// With one worker the source's measurement takes the worker before any master: each queued
// master hears of it from its first share on, so its first report comes before any work is done,
// and before the first job has made its master. Every field then moves one way, and each job's
// last report tells its end.
TEST (MasterPoolProgress, QueuedMastersReportFromTheFirstShareToTheirEnd)
{
    const auto song = songOf (2.0);
    std::atomic<int> counter { 0 };
    const struct
    {
        const char* name;
        MasterOrder order;
    } cases[] = {
        { "a graded plain master", plainOrder (true) },
        { "an ungraded plain master", plainOrder (false) },
    };
    std::vector<std::shared_ptr<ProgressLog>> logs;
    {
        MasterPool pool (1);
        // The one worker is held in another source's measurement while the song's masters are
        // queued, so that both wait for the song's measurement from before its start.
        std::promise<void> held, release;
        auto holder = std::make_shared<PoolObserver>();
        holder->onFirstProgress = [&held, gate = release.get_future().share()] {
            held.set_value();
            gate.wait();
        };
        pool.master (songOf (0.5, "holder.wav"), plainOrder(), holder);
        held.get_future().wait();
        for (const auto& c : cases)
        {
            logs.push_back (std::make_shared<ProgressLog> (counter, c.order.gradeDamage));
            pool.master (song, c.order, logs.back());
        }
        release.set_value();
        for (auto& log : logs)
            ASSERT_TRUE (log->waitForEnd());
        ASSERT_TRUE (holder->waitForEnd());
    }

    for (std::size_t j = 0; j < logs.size(); ++j)
    {
        SCOPED_TRACE (cases[j].name);
        const auto reports = logs[j]->reports();
        EXPECT_EQ (logs[j]->failure, "");
        ASSERT_GE (reports.size(), 3u);
        const MasterProgress& first = reports.front().progress;
        EXPECT_EQ (first.stage, MasterStage::measuringSource);
        EXPECT_EQ (first.stageFraction, 0.0) << "told at the measurement's start";
        EXPECT_EQ (first.fraction, 0.0);
        EXPECT_LT (reports.front().order, logs[0]->masteredAt) << "told while the one worker measured";
        expectNothingGoesBack (reports);

        const MasterProgress& last = reports.back().progress;
        EXPECT_EQ (last.fraction, 1.0) << "the master is made";
        if (cases[j].order.gradeDamage)
        {
            EXPECT_EQ (last.stage, MasterStage::gradingDamage);
            EXPECT_EQ (last.stageFraction, 1.0);
            EXPECT_EQ (last.gradeFraction, 1.0);
        }
    }
    // The second master queued behind the first heard the measurement through to its end.
    const auto second = logs[1]->reports();
    bool heardTheEnd = false;
    for (const auto& r : second)
        heardTheEnd = heardTheEnd || (r.progress.stage == MasterStage::measuringSource && r.progress.stageFraction == 1.0
                                      && r.order < logs[0]->masteredAt);
    EXPECT_TRUE (heardTheEnd);
}

// What a queued master shows is what its own job's tracker would show at that share of the
// measurement: a loudness-mode take moves its bar through the measuring share, a fixed target
// only its walk, and neither reaches the render's share.
TEST (MasterPoolProgress, AQueuedMasterShowsItsOwnTakesMeasuringShare)
{
    const struct
    {
        const char* key;
        double share;
        double bar;
        int expectedPasses;
    } cases[] = {
        { "curve4Dense", 0.5, 1.0 / 21.0, 0 },
        { "curve4Dense", 1.0, 2.0 / 21.0, 0 },
        { "maxClean", 0.5, 0.0, 12 },
        { "maxClean", 7.0, 0.0, 12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.key << " " << c.share);
        MasterOrder order;
        order.targetKey = c.key;
        const MasterProgress p = waitingProgress (order, c.share);
        EXPECT_EQ (p.stage, MasterStage::measuringSource);
        EXPECT_DOUBLE_EQ (p.fraction, c.bar);
        EXPECT_DOUBLE_EQ (p.stageFraction, std::min (c.share, 1.0));
        EXPECT_EQ (p.expectedPasses, c.expectedPasses);
        EXPECT_FALSE (p.complete);
    }
}
