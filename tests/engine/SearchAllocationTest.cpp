#include "tests/engine/support/SearchFixtures.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using allocationcounter::CountAllocations;

// Once the engine is set up, the whole gain search (the source's scan and gate, every probe's
// pass and gating, the final measurement and its check) runs without allocating.
TEST (SearchAllocation, TheGainSearchAllocatesNothingOnceSetUp)
{
    searchfixtures::SearchFixture f (searchfixtures::pinkNoise (4 * 48000, -30.0), -30.0);
    ASSERT_TRUE (f.ready);
    CountAllocations guard;
    const std::int32_t answer = f.run (48000);
    const long count = guard.count();
    EXPECT_EQ (answer, 1) << f.search().last.status;
    EXPECT_EQ (count, 0);
}
