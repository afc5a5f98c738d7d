/*
 * Runs a KneeRounds fit over scripted takes, with a real thread started for each task it hands
 * out. The script derives a take's loudness and damage from its drive, and the run hook logs drive
 * and thread under one mutex. Workers are joined before the checks, which therefore read the
 * results without locking.
 */
#include "core/jobs/KneeRounds.h"

#include "support/FakeTakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace tamblet::brimvale;
using namespace faketakes;

// The first round's three takes on three threads: the take on the calling thread waits until the
// other two have started, so each runs on its own thread; the fit still ends once, on whichever
// thread finishes last.
TEST (KneeRoundsThreads, FirstRoundRunsOnSeparateWorkersAndEndsOnce)
{
    FitOrder order;
    order.fromDriveDb = 1.7;
    order.fromStartLufs = -14.0;
    order.fromIntegratedLufs = -9.5;
    order.fromOdg = -1.2;

    struct Shared
    {
        std::mutex mutex;
        std::condition_variable wake;
        int started = 0;
        std::vector<std::pair<double, std::thread::id>> threads;
    };
    auto shared = std::make_shared<Shared>();

    auto scriptFor = [shared] (double drive, int)
    {
        Script s;
        // Loudness rises 1 LU per dB of drive: -10.0 at 1.2 and -9.5 at 1.7, matching the order's
        // own figures.
        s.integratedLufs = -14.0 + 4.0 + (drive - 1.2);
        // Damage is 0.4 at drive 1.2 and 0.45 at 1.7, but jumps to 0.8 at 1.45.
        s.damage = std::abs (drive - 1.45) < 1e-9 ? 0.8 : 0.4 + 0.1 * (drive - 1.2);
        for (int i = 1; i <= 50; ++i)
            s.runProgress.push_back (progressAt (MasterStage::rendering, i / 50.0));
        s.onRun = [shared, drive]
        {
            std::unique_lock<std::mutex> lock (shared->mutex);
            shared->threads.emplace_back (drive, std::this_thread::get_id());
            ++shared->started;
            shared->wake.notify_all();
            // Waiting releases the mutex so the other takes can count themselves in; this one is
            // already counted, so two more starts wake it. Takes run one after another would block
            // here for good.
            if (std::abs (drive - 1.2) < 1e-9)
                shared->wake.wait (lock, [&] { return shared->started >= 3; });
        };
        return s;
    };

    auto recorder = std::make_shared<Recorder>();
    auto takes = std::make_shared<Takes>();
    auto rounds = std::make_shared<KneeRounds> (order, recorder, std::make_shared<std::atomic<bool>> (false), maker (takes, scriptFor));
    std::vector<std::thread> workers;
    std::atomic<int> ends { 0 };
    rounds->run ([&workers] (std::function<void()> task) { workers.emplace_back (std::move (task)); }, [&ends] { ++ends; });
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_EQ (ends.load(), 1);
    EXPECT_EQ (recorder->terminals(), 1);
    ASSERT_EQ (recorder->fits.size(), 1u);
    // Later takes may add entries, so only the first three starts are compared.
    ASSERT_GE (shared->threads.size(), 3u);
    std::set<std::thread::id> firstRound;
    for (std::size_t i = 0; i < 3; ++i)
        firstRound.insert (shared->threads[i].second);
    EXPECT_EQ (firstRound.size(), 3u);

    const auto& reports = recorder->progresses;
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE (reports[i - 1].fraction, reports[i].fraction);
}
