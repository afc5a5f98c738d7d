/*
 * Exercises WorkerTeam: prepare sets the team's size and run hands out the indices 0 to count - 1.
 * The tests read their results straight after run, with no waiting of their own, so run must not
 * return before the last index is done.
 */
#include "core/numeric/WorkerTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

using namespace vantrel::session;

TEST (WorkerTeam, EveryIndexRunsOnceOnTeamsOfEverySize)
{
    // Teams of 4 and 9 also meet counts of 1 and 3, where some members get nothing to do.
    for (const std::int32_t size : { 1, 2, 4, 9 })
    {
        WorkerTeam team;
        EXPECT_EQ (team.prepare (size), size);
        EXPECT_EQ (team.members(), size);
        for (const std::int32_t count : { 0, 1, 3, 50 })
        {
            std::vector<std::atomic<int>> runs (static_cast<std::size_t> (count));
            team.run (count, [&runs] (std::int32_t i) { runs[static_cast<std::size_t> (i)].fetch_add (1); });
            for (std::int32_t i = 0; i < count; ++i)
                EXPECT_EQ (runs[static_cast<std::size_t> (i)].load(), 1) << size << " members, " << count << " indices, index " << i;
        }
    }
}

TEST (WorkerTeam, ManyCallsInARowAndAResizedTeamLoseNoIndex)
{
    WorkerTeam team;
    team.prepare (6);
    std::atomic<long> sum { 0 };
    for (int call = 0; call < 2000; ++call)
        team.run (7, [&sum] (std::int32_t i) { sum.fetch_add (i + 1); });
    // One call adds 1 + 2 + ... + 7 = 28.
    EXPECT_EQ (sum.load(), 2000L * 28);

    EXPECT_EQ (team.prepare (2), 2);
    EXPECT_EQ (team.prepare (0), 1) << "a team is never smaller than its caller";
    // Sizes are clamped to 1 at the bottom and 64 at the top.
    EXPECT_EQ (team.prepare (100), 64);
    sum = 0;
    team.run (64, [&sum] (std::int32_t i) { sum.fetch_add (i); });
    EXPECT_EQ (sum.load(), 64L * 63 / 2);
}

TEST (WorkerTeam, SeveralMembersWorkAtOnce)
{
    // Two indices that each wait for the other can only finish on two threads.
    WorkerTeam team;
    team.prepare (2);
    std::atomic<int> arrived { 0 };
    std::set<std::thread::id> threads;
    std::mutex m;
    team.run (2, [&] (std::int32_t) {
        arrived.fetch_add (1);
        while (arrived.load() < 2)
            std::this_thread::yield();
        // std::set is not made for concurrent inserts, so the lock is needed even with two
        // members.
        std::lock_guard<std::mutex> g (m);
        threads.insert (std::this_thread::get_id());
    });
    EXPECT_EQ (threads.size(), 2u);
}

TEST (WorkerTeam, HelpersComputeInTheCallersRounding)
{
    // 1/3 rounded down and up differ in the last bit: every member must round as the caller.
    WorkerTeam team;
    team.prepare (4);
    // volatile forces the division to happen at run time, in the current rounding mode, rather
    // than while compiling.
    volatile double one = 1.0, three = 3.0;
    for (const int mode : { FE_DOWNWARD, FE_UPWARD })
    {
        std::fesetround (mode);
        const double expected = one / three;
        std::vector<double> got (32);
        team.run (32, [&] (std::int32_t i) { got[static_cast<std::size_t> (i)] = one / three; });
        // Restored before the checks, so that neither they nor later tests run in a changed mode.
        std::fesetround (FE_TONEAREST);
        for (const double g : got)
            EXPECT_EQ (g, expected);
    }
}
