#include "core/engine/LandingOutcome.h"

#include "tests/engine/support/SearchFixtures.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using allocationcounter::CountAllocations;

// Once the engine is set up, the whole gain search (the source's scan and gate, every probe's
// pass and gating, the final measurement and its check, the landed pass's view traces) and the
// export of those traces run without allocating.
TEST (SearchAllocation, TheGainSearchAllocatesNothingOnceSetUp)
{
    searchfixtures::SearchFixture f (searchfixtures::pinkNoise (4 * 48000, -30.0), -30.0);
    ASSERT_TRUE (f.ready);
    const std::size_t room = f.search().reductionTraces[0].points.capacity();
    std::array<std::vector<vantrel::session::CopiedTracePoint>, 4> rows;
    std::array<vantrel::session::TraceRows, 4> into;
    for (std::size_t v = 0; v < rows.size(); ++v)
    {
        rows[v].resize (room);
        into[v] = { rows[v].data(), room };
    }
    vantrel::session::LandingOutcome outcome;
    vantrel::session::TraceHeader third, fourth;
    std::uint64_t progress = 0;

    CountAllocations guard;
    const std::int32_t answer = f.run (48000);
    std::uint64_t copied = 0;
    for (int call = 0; call < 1000 && (copied & 0xff) == 0; ++call)
        copied = vantrel::session::copySearchTraces (f.search(), into, 48000, outcome, third, fourth, progress, 1024);
    const long count = guard.count();
    EXPECT_EQ (answer, 1) << f.search().last.status;
    EXPECT_EQ (count, 0);
    ASSERT_GT (f.search().reductionTraces[0].points.size(), 0u);
    EXPECT_EQ (copied, (f.search().reductionTraces[0].points.size() << 8) | 1u);
}
