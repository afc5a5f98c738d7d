#include "core/jobs/MasterPool.h"

#include "tests/jobs/support/PoolObserver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace pooltests;

namespace
{
/** A gate a job's observer waits at until the test opens it. */
struct Gate
{
    std::promise<void> opened;
    std::shared_future<void> waiter { opened.get_future().share() };
    std::promise<void> reached;

    std::function<void()> hold()
    {
        return [this] {
            reached.set_value();
            waiter.wait();
        };
    }
};
} // namespace

TEST (MasterPool, WorkerCountFollowsTheRequestOrTheMachine)
{
    struct Case
    {
        int requested;
        unsigned hardware;
        int expected;
    };
    const Case cases[] = { { 0, 1, 1 }, { 0, 0, 1 }, { 0, 16, 15 }, { -2, 4, 3 }, { 5, 1, 5 }, { 64, 8, 64 } };
    for (const auto& c : cases)
        EXPECT_EQ (poolWorkerCount (c.requested, c.hardware), c.expected) << c.requested << " " << c.hardware;
    MasterPool pool (3);
    EXPECT_EQ (pool.workerCount(), 3);
}

TEST (MasterPool, AnEntrysTeamSharesTheMachineWithWhatRunsBesideIt)
{
    struct Case
    {
        int busy;
        int workers;
        unsigned hardware;
        int expected;
    };
    // Alone on 16 threads an entry has them all; twelve masters on 15 workers share them; more
    // entries than workers share them among the workers; no machine figure still leaves one.
    const Case cases[] = { { 1, 15, 16, 16 }, { 2, 15, 16, 8 }, { 12, 15, 16, 1 }, { 40, 4, 16, 4 },
                           { 0, 0, 8, 8 }, { 1, 3, 0, 1 }, { 1, 200, 512, 64 } };
    for (const auto& c : cases)
        EXPECT_EQ (poolTeamMembers (c.busy, c.workers, c.hardware), c.expected) << c.busy << " " << c.workers << " " << c.hardware;
}

// A new source's measure entry takes an id of its own: the first master is 2, a second master of
// the same source 3, and the same audio in another object is measured again (4) before its master (5).
TEST (MasterPool, SourcesAreMeasuredOncePerObject)
{
    const auto song = songOf (4.0);
    const auto copy = std::make_shared<const SourceAudio> (*song);
    MasterPool pool (2);
    std::vector<std::shared_ptr<PoolObserver>> observers;
    for (int i = 0; i < 3; ++i)
        observers.push_back (std::make_shared<PoolObserver>());

    EXPECT_EQ (pool.master (song, plainOrder(), observers[0]), 2);
    EXPECT_EQ (pool.master (song, plainOrder(), observers[1]), 3);
    EXPECT_EQ (pool.master (copy, plainOrder(), observers[2]), 5);
    for (auto& o : observers)
    {
        ASSERT_TRUE (o->waitForEnd());
        EXPECT_EQ (o->kinds(), (std::vector<std::string> { "mastered", "settled" }));
    }
}

// A waiting request that is cancelled reports one "cancelled" on the cancelling thread and nothing
// else; cancelling it again, or an id that ended, changes nothing.
TEST (MasterPool, CancellingAWaitingRequestFailsItOnTheCallingThread)
{
    const auto song = songOf (4.0);
    MasterPool pool (1);
    Gate gate;
    auto first = std::make_shared<PoolObserver>();
    first->onFirstProgress = gate.hold();
    const auto firstId = pool.master (song, plainOrder(), first);
    gate.reached.get_future().wait();

    auto waiting = std::make_shared<PoolObserver>();
    const auto id = pool.master (song, plainOrder(), waiting);
    pool.cancel (id);
    pool.cancel (id);
    const auto events = waiting->events();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].kind, "failed");
    EXPECT_EQ (events[0].text, "cancelled");
    EXPECT_EQ (events[0].thread, std::this_thread::get_id());
    EXPECT_EQ (waiting->progressEvents(), 0);

    gate.opened.set_value();
    ASSERT_TRUE (first->waitForEnd());
    pool.cancel (firstId);
    pool.prefer (firstId);
    EXPECT_EQ (first->kinds(), (std::vector<std::string> { "mastered", "settled" }));
    EXPECT_EQ (waiting->events().size(), 1u);
}

// Cancelled while it measures, a job reports "cancelled" once and makes no master; cancelled once
// it has settled (while its damage would be graded), it still ends with exactly one "cancelled".
TEST (MasterPool, CancelledJobsEndWithOneFailure)
{
    const auto song = songOf (4.0);
    MasterPool pool (2);
    MasterPool* const p = &pool;

    auto measuring = std::make_shared<PoolObserver> (true);
    std::int64_t measuringId = 0;
    std::promise<void> idKnown;
    auto known = idKnown.get_future().share();
    measuring->onFirstProgress = [&, known] {
        known.wait();
        p->cancel (measuringId);
    };
    measuringId = pool.master (song, plainOrder (true), measuring);
    idKnown.set_value();
    ASSERT_TRUE (measuring->waitForEnd());

    auto grading = std::make_shared<PoolObserver> (true);
    std::int64_t gradingId = 0;
    std::promise<void> gradingKnown;
    auto gradingReady = gradingKnown.get_future().share();
    grading->onSettled = [&, gradingReady] {
        gradingReady.wait();
        p->cancel (gradingId);
    };
    gradingId = pool.master (song, plainOrder (true), grading);
    gradingKnown.set_value();
    ASSERT_TRUE (grading->waitForEnd());
    // Let a step the cancel may have left behind run out before the events are read.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    const auto measured = measuring->events();
    ASSERT_EQ (measured.size(), 1u);
    EXPECT_EQ (measured[0].kind, "failed");
    EXPECT_EQ (measured[0].text, "cancelled");

    EXPECT_EQ (grading->kinds(), (std::vector<std::string> { "mastered", "settled", "failed" }));
    EXPECT_EQ (grading->events().back().text, "cancelled");
}

// Destroying the pool fails every waiting request with "cancelled", cancels the running one and
// joins its workers.
TEST (MasterPool, DestroyingThePoolEndsEveryJob)
{
    const auto song = songOf (4.0);
    auto pool = std::make_unique<MasterPool> (1);
    Gate gate;
    auto running = std::make_shared<PoolObserver> (true);
    running->onFirstProgress = gate.hold();
    pool->master (song, plainOrder (true), running);
    gate.reached.get_future().wait();

    std::vector<std::shared_ptr<PoolObserver>> waiting;
    for (int i = 0; i < 3; ++i)
    {
        waiting.push_back (std::make_shared<PoolObserver> (true));
        pool->master (i == 2 ? songOf (2.0, "other.wav") : song, plainOrder (true), waiting.back());
    }
    auto destroyed = std::async (std::launch::async, [&pool] { pool.reset(); });
    // The destructor cancels the running job before it joins it, most likely before the gate opens.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    gate.opened.set_value();
    destroyed.get();

    for (auto& w : waiting)
        EXPECT_EQ (w->kinds(), (std::vector<std::string> { "failed" }));
    // However far the running job got before its flag was set, it ends with one "cancelled".
    const auto events = running->events();
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.back().kind, "failed");
    EXPECT_EQ (events.back().text, "cancelled");
    for (const auto& e : events)
        EXPECT_NE (e.kind, "damaged");
}

namespace
{
/** Writes each job's reports into one log shared by the jobs, in the order they arrive. */
class LoggedJob final : public MasterObserver
{
public:
    struct Log
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> lines;
        int ended = 0;
    };

    LoggedJob (Log& into, int number) : log (into), job (number) {}

    void progress (const MasterProgress&) override {}
    void mastered (MasterResult) override { write ("mastered", false); }
    void settled (SettledResult) override { write ("settled", false); }
    void damaged (DamageResult) override { write ("damaged", true); }
    void stopped (StopResult) override { write ("stopped", true); }
    void fitted (FitResult) override { write ("fitted", true); }
    void failed (std::string text, FailReason) override { write ("failed " + text, true); }

private:
    void write (const std::string& kind, bool end)
    {
        {
            const std::lock_guard lock (log.mutex);
            log.lines.push_back (kind + " " + std::to_string (job));
            log.ended += end ? 1 : 0;
        }
        log.changed.notify_all();
    }

    Log& log;
    int job;
};
} // namespace

// A pool takes up no more masters than it has workers: with one worker each graded master is
// made only once the one before has its grade, so that no render waits while another is made.
TEST (MasterPool, NoMoreMastersAreBegunThanThereAreWorkers)
{
    const auto song = songOf (2.0);
    LoggedJob::Log log;
    {
        MasterPool pool (1);
        for (int job = 0; job < 3; ++job)
            pool.master (song, plainOrder (true), std::make_shared<LoggedJob> (log, job));
        std::unique_lock lock (log.mutex);
        ASSERT_TRUE (log.changed.wait_for (lock, std::chrono::seconds (120), [&log] { return log.ended == 3; }));
    }
    EXPECT_EQ (log.lines, (std::vector<std::string> { "mastered 0", "settled 0", "damaged 0", "mastered 1", "settled 1",
                                                      "damaged 1", "mastered 2", "settled 2", "damaged 2" }));
}
