#include "brimvale/store/IoJobs.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace tamblet::brimvale;
using namespace std::chrono_literals;

namespace
{
/** Jobs that say when they start and end and wait to be let go, one gate each. */
class Gates
{
public:
    static constexpr int count = 6;

    std::function<void()> job (int index)
    {
        return [this, index] {
            std::unique_lock<std::mutex> held (lock);
            started[index] = true;
            ++running;
            mostRunning = std::max (mostRunning, running);
            changed.notify_all();
            changed.wait (held, [&] { return open[index]; });
            --running;
            ended[index] = true;
            changed.notify_all();
        };
    }

    void let (int index)
    {
        const std::lock_guard<std::mutex> held (lock);
        open[index] = true;
        changed.notify_all();
    }

    /** Waits until the condition holds; false when it still does not after a minute, so that a
        fault fails the test instead of hanging it. */
    template <typename Condition>
    bool until (Condition&& condition)
    {
        std::unique_lock<std::mutex> held (lock);
        return changed.wait_for (held, 60s, [&] { return condition(); });
    }

    std::mutex lock;
    std::condition_variable changed;
    std::array<bool, count> started {};
    std::array<bool, count> ended {};
    std::array<bool, count> open {};
    int running = 0;
    int mostRunning = 0;
};
} // namespace

TEST (IoJobs, AtMostTwoJobsRunAtOnceAndTheThirdStartsWhenOneEnds)
{
    Gates gates;
    IoJobs jobs;
    for (int i = 0; i < 3; ++i)
        jobs.post (gates.job (i));

    ASSERT_TRUE (gates.until ([&] { return gates.started[0] && gates.started[1]; }));
    {
        const std::lock_guard<std::mutex> held (gates.lock);
        EXPECT_FALSE (gates.started[2]);
    }
    gates.let (1);
    ASSERT_TRUE (gates.until ([&] { return gates.started[2]; }));
    gates.let (0);
    gates.let (2);
    ASSERT_TRUE (gates.until ([&] { return gates.ended[0] && gates.ended[1] && gates.ended[2]; }));
    EXPECT_EQ (gates.mostRunning, 2);
}

// A thread lives only while there is work: none before the first job, one per running job (two
// at most), and none once every job has run, so an idle program has no thread to wake.
TEST (IoJobs, ThreadsLiveOnlyWhileJobsRunOrWait)
{
    Gates gates;
    IoJobs jobs;
    EXPECT_EQ (jobs.threads(), 0);
    for (int i = 0; i < 3; ++i)
        jobs.post (gates.job (i));
    ASSERT_TRUE (gates.until ([&] { return gates.started[0] && gates.started[1]; }));
    EXPECT_EQ (jobs.threads(), 2);
    for (int i = 0; i < 3; ++i)
        gates.let (i);
    ASSERT_TRUE (gates.until ([&] { return gates.ended[0] && gates.ended[1] && gates.ended[2]; }));
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (jobs.threads() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (1ms);
    EXPECT_EQ (jobs.threads(), 0);

    // Work posted later finds a thread again.
    jobs.post (gates.job (3));
    gates.let (3);
    ASSERT_TRUE (gates.until ([&] { return gates.ended[3]; }));
}

TEST (IoJobs, StopWhileAJobRunsAnswersFalseAndDropsTheJobsNotStarted)
{
    Gates gates;
    IoJobs jobs;
    EXPECT_TRUE (jobs.stop (0));
    for (int i = 0; i < 4; ++i)
        jobs.post (gates.job (i));
    ASSERT_TRUE (gates.until ([&] { return gates.started[0] && gates.started[1]; }));

    EXPECT_FALSE (jobs.stop (0));
    EXPECT_FALSE (jobs.stop (-5));
    gates.let (0);
    gates.let (1);
    EXPECT_TRUE (jobs.stop (60000));
    {
        const std::lock_guard<std::mutex> held (gates.lock);
        EXPECT_TRUE (gates.ended[0] && gates.ended[1]);
        EXPECT_FALSE (gates.started[2] || gates.started[3]);
    }

    // Stopped, the jobs go on taking work.
    jobs.post (gates.job (4));
    gates.let (4);
    ASSERT_TRUE (gates.until ([&] { return gates.ended[4] && ! gates.started[2] && ! gates.started[3]; }));
}

namespace
{
/** Sets its flag when it goes, some time after `from` was set: a capture whose release is slow. */
struct SlowRelease
{
    SlowRelease (std::atomic<bool>& fromFlag, std::atomic<bool>& goneFlag) : from (fromFlag), gone (goneFlag) {}
    ~SlowRelease()
    {
        while (! from.load())
            std::this_thread::sleep_for (1ms);
        std::this_thread::sleep_for (700ms);
        gone = true;
    }
    std::atomic<bool>& from;
    std::atomic<bool>& gone;
};
} // namespace

TEST (IoJobs, DestroyingWaitsForTheRunningJobAndDropsTheRest)
{
    std::atomic<bool> destroying { false };
    std::atomic<bool> started { false };
    std::atomic<bool> holding { false };
    std::atomic<bool> finished { false };
    std::atomic<bool> released { false };
    std::atomic<int> queuedRan { 0 };
    {
        auto jobs = std::make_unique<IoJobs>();
        jobs->post ([&] {
            started = true;
            while (! destroying.load())
                std::this_thread::sleep_for (1ms);
            std::this_thread::sleep_for (200ms);
            finished = true;
        });
        // Its capture goes only as the job is let go, well after JUCE would give up on the thread.
        jobs->post ([&, capture = std::make_shared<SlowRelease> (destroying, released)] {
            holding = true;
            while (! destroying.load())
                std::this_thread::sleep_for (1ms);
        });
        for (int i = 0; i < 3; ++i)
            jobs->post ([&] { ++queuedRan; });
        while (! started.load() || ! holding.load())
            std::this_thread::sleep_for (1ms);

        destroying = true;
        jobs.reset();
        EXPECT_TRUE (finished.load());
        EXPECT_TRUE (released.load());
    }
    EXPECT_EQ (queuedRan.load(), 0);
}
