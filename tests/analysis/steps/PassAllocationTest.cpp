// Between an analyser's set-up and its finish the pass allocates nothing. This binary counts
// every allocation a step makes.
#include "WorkSources.h"

#include "core/analysis/plan/AnalysisPassState.h"
#include "core/measure/EnvelopeIndex.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;
using namespace worksources;
using allocationcounter::CountAllocations;

TEST (PassAllocation, FeedingAndFinishingTheAnalysersAllocateNothing)
{
    Source source = sine (2, 3.0, 220.0, -12.0);
    Session s;
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);

    int watched[14] {};
    for (int calls = 0; s.hasWork() && calls < 1000000; ++calls)
    {
        const AnalysisPassState* pass = s.analysisPass.get();
        const bool measured = s.measurement != nullptr && s.measurementPasses != 0 && s.envelope != nullptr && s.envelope->done != 0;
        const bool fed = pass != nullptr && measured && s.excursionId == 0 && pass->orderIndex < analysisOrderEnd
                         && (pass->phase == AnalysisPassState::feed || pass->phase == AnalysisPassState::finish);
        const std::uint8_t kind = fed ? analysisOrder[pass->orderIndex] : 0;
        if (! fed)
        {
            s.run (1);
            continue;
        }
        CountAllocations guard;
        s.run (1);
        EXPECT_EQ (guard.count(), 0) << "kind " << int (kind);
        ++watched[kind];
    }
    EXPECT_EQ (s.state, SessionState::analysed);
    for (const std::uint8_t kind : { 3, 5, 6, 8, 9, 10, 11 })
        EXPECT_GT (watched[kind], 0) << int (kind);
}
