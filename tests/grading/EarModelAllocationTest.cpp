// A window's model allocates nothing after its preparation. This binary replaces the global
// operator new to count every allocation while a test says so; it also runs in the sanitized
// build, where the address sanitizer watches every access of the same run.
#include "core/grading/EarModel.h"
#include "core/grading/EarModelFootprint.h"

#include "GradingSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantrel::session;
using namespace gradingsignals;
using allocationcounter::CountAllocations;

namespace
{
TEST (EarModelAllocation, TheCounterSeesAnAllocation)
{
    CountAllocations guard;
    auto p = std::make_unique<int> (1);
    EXPECT_EQ (guard.count(), 1);
}

TEST (EarModelAllocation, AWindowIsFedClosedAndFinishedWithoutAllocating)
{
    // Two and a half seconds: every frame value, the harmonic structure and the grade are made,
    // and the last frame is padded at the close.
    const std::int64_t samples = 120000 + 333;
    const Channels reference = musicLike (samples, 2);
    const Channels test = withNoise (reference, 20.0);
    const auto r = pointers (reference), t = pointers (test);

    EarModel model;
    ASSERT_TRUE (model.prepare (2, samples));
    for (int window = 0; window < 2; ++window)
    {
        CountAllocations guard;
        model.reset();
        for (std::int64_t fed = 0; fed < samples; fed += 4096)
        {
            const std::int64_t n = std::min<std::int64_t> (4096, samples - fed);
            const float* rp[] = { r[0] + fed, r[1] + fed };
            const float* tp[] = { t[0] + fed, t[1] + fed };
            ASSERT_TRUE (model.feed (rp, tp, 2, n));
        }
        model.close();
        model.finish();
        EXPECT_EQ (guard.count(), 0) << "window " << window;
        EXPECT_EQ (model.result.status, WindowStatus::scored);
        EXPECT_EQ (model.frames, earFrameCount (samples));
    }

    // A later preparation that fits reuses the work array and the FFT buffers.
    CountAllocations guard;
    ASSERT_TRUE (model.prepare (1, samples / 2));
    ASSERT_TRUE (model.prepare (2, samples));
    EXPECT_EQ (guard.count(), 0);
}
} // namespace
