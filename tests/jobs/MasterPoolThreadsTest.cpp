#include "core/jobs/MasterPool.h"

#include "tests/jobs/support/PoolObserver.h"

#include <gtest/gtest.h>

using namespace pooltests;

namespace
{
/** True when the events are one job's whole life: at most one end (a failure or the damage),
    nothing after it, and a master made before it settles. */
bool wellFormed (const std::vector<std::string>& kinds, bool graded)
{
    const std::vector<std::vector<std::string>> lives = graded
        ? std::vector<std::vector<std::string>> { { "failed" }, { "mastered", "failed" }, { "mastered", "settled", "failed" },
                                                  { "mastered", "settled", "damaged" } }
        : std::vector<std::vector<std::string>> { { "failed" }, { "mastered", "failed" }, { "mastered", "settled" } };
    for (const auto& life : lives)
        if (kinds == life)
            return true;
    return false;
}
} // namespace

// Four workers master two sources while the test cancels some jobs, prefers others and destroys
// the pool with jobs still running: every job's events stay well formed, under ThreadSanitizer too.
TEST (MasterPoolThreads, CancelsPreferAndDestroyWhileJobsRun)
{
    const std::shared_ptr<const SourceAudio> sources[] = { songOf (2.0, "a.wav"), songOf (1.5, "b.wav") };
    std::vector<std::shared_ptr<PoolObserver>> observers;
    std::vector<bool> graded;
    {
        MasterPool pool (4);
        std::vector<std::int64_t> ids;
        for (int i = 0; i < 10; ++i)
        {
            graded.push_back (i % 2 == 0);
            observers.push_back (std::make_shared<PoolObserver> (graded.back()));
            ids.push_back (pool.master (sources[i % 2], plainOrder (graded.back()), observers.back()));
        }
        pool.cancel (ids[9]);
        pool.prefer (ids[0]);
        ASSERT_TRUE (observers[1]->waitForEnd (std::chrono::seconds (300)));
        pool.cancel (ids[2]);
        pool.cancel (ids[4]);
        pool.prefer (ids[6]);
        pool.keepMeasured (sources[0]);
        pool.keepMeasured (nullptr);
    }
    for (std::size_t i = 0; i < observers.size(); ++i)
    {
        const auto kinds = observers[i]->kinds();
        std::string shown;
        for (const auto& k : kinds)
            shown += k + " ";
        EXPECT_TRUE (wellFormed (kinds, graded[i])) << i << ": " << shown;
    }
    EXPECT_EQ (observers[9]->kinds(), (std::vector<std::string> { "failed" }));
}
