// The resampler allocates nothing after its preparation. This binary replaces the global operator
// new to count every allocation while a test says so.
#include "core/grading/RationalResampler.h"

#include "GradingSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace vantrel::session;
using namespace gradingsignals;

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

struct CountAllocations
{
    CountAllocations()
    {
        allocations = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
    long count() const { return allocations.load(); }
};
} // namespace

// Not inlined: GCC would otherwise see malloc's pointer reach operator delete and warn.
[[gnu::noinline]] void* operator new (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new[] (std::size_t size)
{
    return operator new (size);
}

[[gnu::noinline]] void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

[[gnu::noinline]] void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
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
        const std::int64_t total = (frames * r.up + r.down - 1) / r.down;
        std::vector<float> y0 (static_cast<std::size_t> (r.up * 1024 / r.down + 2));
        std::vector<float> y1 (y0.size());
        float* out[] = { y0.data(), y1.data() };

        RationalResampler rs;
        ASSERT_TRUE (rs.prepare (r, 2));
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
                rendered += n > 0 ? rs.process (in, n, out, total - rendered) : rs.process (nullptr, 1024, out, total - rendered);
                used += std::max (n, 0);
            }
            EXPECT_EQ (rendered, total);
        }
        EXPECT_EQ (guard.count(), 0);
    }
}
} // namespace
