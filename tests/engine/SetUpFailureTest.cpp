// Set-up meets an allocation failure at every allocation in turn: this binary replaces the global
// operator new so that the n-th allocation after arming throws, and a set-up must then answer
// false or true without throwing, and leave nothing behind once the engine is destroyed (the
// sanitized build runs it under LeakSanitizer).
#include "core/engine/MasterEngine.h"
#include "tests/support/RefusingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace
{
std::atomic<long> countdown { 0 }; ///< above 0: allocations left before the failing one
std::atomic<bool> failed { false };

bool refuseTheCountedAllocation (std::size_t) noexcept
{
    if (countdown.load (std::memory_order_relaxed) > 0 && countdown.fetch_sub (1, std::memory_order_relaxed) == 1)
    {
        failed = true;
        return true;
    }
    return false;
}

[[maybe_unused]] const bool ruleInstalled = (refusingallocator::install (refuseTheCountedAllocation), true);
} // namespace

using namespace vantrel::session;

namespace
{
MasterPlan plan (bool curve)
{
    MasterPlan p;
    masterPlanDefaults (p);
    p.status = notRejected;
    p.runRate = 48000;
    p.runFrames = 4800;
    p.hopPlanOk = 1;
    p.search.aim = -14.0;
    p.search.ceiling = -1.0;
    p.search.ceilingMarginDb = 0.2;
    p.preLimiterCacheGrant = 1u << 30;
    p.curveModeRun = curve ? 1 : 0;
    p.profile.curve3 = curve ? 1 : 0;
    p.profile.cutColumnMs = 0.5;
    return p;
}

/** Fails the n-th allocation of a set-up for n = 1, 2, ... until a set-up runs without meeting
    the failure; returns how many allocations that set-up made. */
long sweep (const MasterPlan& p, std::uint32_t sourceRate = 48000, std::int64_t sourceFrames = 4800)
{
    std::vector<float> source (static_cast<std::size_t> (2 * sourceFrames), 0.1f);
    EngineJob job;
    job.source = source.data();
    job.channels = 2;
    job.sourceRate = sourceRate;
    job.sourceFrames = sourceFrames;
    {
        auto warm = std::make_unique<MasterEngine>(); // the first set-up fills the built-in tuning's caches
        EXPECT_TRUE (warm->setUp (job, p));
    }
    for (long n = 1; n < 100000; ++n)
    {
        auto engine = std::make_unique<MasterEngine>();
        failed = false;
        countdown = n;
        const bool ok = engine->setUp (job, p);
        countdown = 0;
        engine.reset();
        if (! failed)
        {
            EXPECT_TRUE (ok);
            return n - 1;
        }
    }
    ADD_FAILURE() << "the sweep did not end";
    return -1;
}
} // namespace

TEST (EngineSetUpFailure, AGainSearchSetUpSurvivesEveryFailedAllocation)
{
    const long made = sweep (plan (false));
    RecordProperty ("allocations", static_cast<int> (made));
    EXPECT_GT (made, 5);
}

TEST (EngineSetUpFailure, ACurveSetUpSurvivesEveryFailedAllocation)
{
    const long made = sweep (plan (true));
    RecordProperty ("allocations", static_cast<int> (made));
    EXPECT_GT (made, 5);
}

TEST (EngineSetUpFailure, AConvertingAdjustSetUpSurvivesEveryFailedAllocation)
{
    MasterPlan p = plan (false);
    p.asIsKind = 2;
    p.runFrames = 4800;
    const long made = sweep (p, 44100, 4410);
    RecordProperty ("allocations", static_cast<int> (made));
    EXPECT_GT (made, 5);
}
