// Between an analyser's set-up and its finish the pass allocates nothing. This binary replaces
// the global operator new to see every allocation a step makes.
#include "WorkSources.h"

#include "core/analysis/plan/AnalysisPassState.h"
#include "core/measure/EnvelopeIndex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

using namespace vantrel::session;
using namespace worksources;

namespace
{
std::atomic<bool> recording { false };
std::atomic<int> allocationCount { 0 };
} // namespace

void* operator new (std::size_t size)
{
    if (recording.load (std::memory_order_relaxed))
        allocationCount.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

TEST (PassAllocation, FeedingAndFinishingTheAnalysersAllocateNothing)
{
    Source source = sine (2, 3.0, 220.0, -12.0);
    Session s;
    ASSERT_EQ (s.apply (loadRequest (source)).code, 0);

    int watched[14] {};
    for (int calls = 0; s.hasWork() && calls < 1000000; ++calls)
    {
        const AnalysisPassState* pass = s.analysisPass.get();
        const bool measured = s.measurement != nullptr && s.measurementPasses != 0 && s.envelope != nullptr && s.envelope->done != 0;
        const bool fed = pass != nullptr && measured && s.excursionId == 0 && pass->orderIndex < analysisOrderEnd
                         && (pass->phase == AnalysisPassState::feed || pass->phase == AnalysisPassState::finish);
        const std::uint8_t kind = fed ? analysisOrder[pass->orderIndex] : 0;
        allocationCount = 0;
        recording = fed;
        s.run (1);
        recording = false;
        if (fed)
        {
            EXPECT_EQ (allocationCount.load(), 0) << "kind " << int (kind);
            ++watched[kind];
        }
    }
    EXPECT_EQ (s.state, 3);
    for (const std::uint8_t kind : { 3, 5, 6, 8, 9, 10, 11 })
        EXPECT_GT (watched[kind], 0) << int (kind);
}
