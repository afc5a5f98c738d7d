// The resampler allocates nothing after its preparation. This binary counts every allocation
// while a test says so.
#include "core/grading/RationalResampler.h"

#include "GradingSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantrel::session;
using namespace gradingsignals;
using allocationcounter::CountAllocations;

namespace
{
// The guard is constructed before the preparation, so a non-zero count here shows that the zero
// expected by the next test means something.
TEST (RationalResamplerAllocation, TheCounterSeesThePreparation)
{
    RationalResampler rs;
    CountAllocations guard;
    ASSERT_TRUE (rs.prepare (resampleRatio (44100, 32), 2));
    EXPECT_EQ (guard.count(), 2) << "the coefficients and the history";
}

TEST (RationalResamplerAllocation, ASourceAndItsFlushTwiceWithoutAllocating)
{
    for (const std::uint32_t rate : { 8000u, 44100u, 96000u })
    {
        SCOPED_TRACE (rate);
        const ResampleRatio r = resampleRatio (rate, 32);
        const std::int64_t frames = 20000;
        const Channels x = musicLike (frames, 2);
        // Rounded up to whole 48 kHz frames: 20000 frames at 8000 Hz give 120000, at 96000 Hz
        // 10000.
        const std::int64_t total = (frames * r.up + r.down - 1) / r.down;
        // Room for the largest single call, since each call writes from the start of the same
        // block.
        std::vector<float> y0 (static_cast<std::size_t> (r.up * 1024 / r.down + 2));
        std::vector<float> y1 (y0.size());
        float* out[] = { y0.data(), y1.data() };

        RationalResampler rs;
        ASSERT_TRUE (rs.prepare (r, 2));
        // Counting starts only once the signal, the blocks and the resampler hold their memory;
        // both resets fall inside it.
        CountAllocations guard;
        // Two passes over the source, as the grader makes them, with a reset in between.
        for (int pass = 0; pass < 2; ++pass)
        {
            rs.reset();
            std::int64_t used = 0, rendered = 0;
            while (rendered < total)
            {
                const std::int32_t n = static_cast<std::int32_t> (std::min<std::int64_t> (1024, frames - used));
                const float* in[] = { x[0].data() + used, x[1].data() + used };
                // With the source used up, null input feeds silence to push out the samples still
                // held in the filter. At 8000 Hz the source gives 119904, and the cap of total -
                // rendered stops the flush after the last 96.
                rendered += n > 0 ? rs.process (in, n, out, total - rendered) : rs.process (nullptr, 1024, out, total - rendered);
                used += std::max (n, 0);
            }
            EXPECT_EQ (rendered, total);
        }
        EXPECT_EQ (guard.count(), 0);
    }
}
} // namespace
