#include "core/numeric/FftPlan.h"

#include "core/numeric/FftRadix2.h"
#include "core/numeric/PortableMath.h"

#include <atomic>
#include <mutex>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr int largestOrder = 31;

bool plannable (std::size_t count) noexcept
{
    return count >= 2 && (count & (count - 1)) == 0 && count <= (std::size_t { 1 } << largestOrder);
}

int orderOf (std::size_t count) noexcept
{
    int order = 0;
    while ((std::size_t { 1 } << order) < count)
        ++order;
    return order;
}

// One slot per order; a slot, once set, never changes, so readers need only an acquiring load.
std::atomic<const FftPlan*> plans[largestOrder + 1] {};
std::mutex making;

// One butterfly: the bottom value times the twiddle (wr, wi) taken from and added to the top.
inline void butterfly (double* top, double* bottom, double wr, double wi) noexcept
{
    const double br = bottom[0];
    const double bi = bottom[1];
    const double tr = wr * br - wi * bi;
    const double ti = wr * bi + wi * br;
    const double ur = top[0];
    const double ui = top[1];
    bottom[0] = ur - tr;
    bottom[1] = ui - ti;
    top[0] = ur + tr;
    top[1] = ui + ti;
}

// The butterflies of one span, with the twiddles `w` of its first half. Short spans run twiddle
// by twiddle across the blocks, so that their many blocks do not each pay for a loop.
void butterflies (double* a, std::size_t count, std::size_t span, const double* w) noexcept
{
    const std::size_t half = span / 2;
    if (half < 4)
    {
        for (std::size_t k = 0; k < half; ++k)
        {
            const double wr = w[2 * k];
            const double wi = w[2 * k + 1];
            for (std::size_t block = 0; block < count; block += span)
                butterfly (a + 2 * (block + k), a + 2 * (block + k + half), wr, wi);
        }
        return;
    }
    for (std::size_t block = 0; block < count; block += span)
    {
        double* top = a + 2 * block;
        double* bottom = top + 2 * half;
        for (std::size_t k = 0; k < half; ++k)
            butterfly (top + 2 * k, bottom + 2 * k, w[2 * k], w[2 * k + 1]);
    }
}
} // namespace

FftPlan::FftPlan (std::size_t n) noexcept
{
    if (! plannable (n))
        return;

    std::size_t pairs = 0;
    for (std::size_t i = 1, r = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        while ((r & bit) != 0)
        {
            r ^= bit;
            bit >>= 1;
        }
        r |= bit;
        if (i < r)
            ++pairs;
    }

    // Per direction, the spans 2, 4, ..., N hold 1 + 2 + ... + N / 2 = N − 1 twiddles.
    std::unique_ptr<double[]> w (new (std::nothrow) double[4 * (n - 1)]);
    std::unique_ptr<std::uint32_t[]> s (new (std::nothrow) std::uint32_t[pairs == 0 ? 1 : 2 * pairs]);
    if (w == nullptr || s == nullptr)
        return;

    std::size_t at = 0;
    for (std::size_t i = 1, r = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        while ((r & bit) != 0)
        {
            r ^= bit;
            bit >>= 1;
        }
        r |= bit;
        if (i < r)
        {
            s[at++] = static_cast<std::uint32_t> (i);
            s[at++] = static_cast<std::uint32_t> (r);
        }
    }

    // The same recurrence as fftRadix2's inside each block, so every twiddle has its bits.
    constexpr double twoPi = 6.283185307179586;
    for (int d = 0; d < 2; ++d)
    {
        const int direction = d == 0 ? -1 : 1;
        double* table = w.get() + 2 * (n - 1) * static_cast<std::size_t> (d);
        for (std::size_t span = 2; span <= n; span <<= 1)
        {
            const double theta = static_cast<double> (direction) * twoPi / static_cast<double> (span);
            const double c = portableCos (theta);
            const double sn = portableSin (theta);
            const std::size_t half = span / 2;
            double* out = table + 2 * (half - 1);
            double wr = 1.0;
            double wi = 0.0;
            for (std::size_t k = 0; k < half; ++k)
            {
                out[2 * k] = wr;
                out[2 * k + 1] = wi;
                const double nr = wr * c - sn * wi;
                wi = sn * wr + wi * c;
                wr = nr;
            }
        }
    }

    count = n;
    swapCount = pairs;
    swaps = std::move (s);
    twiddles = std::move (w);
}

void FftPlan::transform (std::complex<double>* values, int direction) const noexcept
{
    if (values == nullptr || twiddles == nullptr)
        return;
    if (direction != -1 && direction != 1)
    {
        fftRadix2 (values, count, direction);
        return;
    }

    // std::complex guarantees the layout of two doubles, the real one first; the arithmetic is
    // written out as fftRadix2's, so that no compiler's complex multiplication enters.
    double* a = reinterpret_cast<double*> (values);
    const std::uint32_t* s = swaps.get();
    for (std::size_t p = 0; p < swapCount; ++p)
    {
        double* x = a + 2 * static_cast<std::size_t> (s[2 * p]);
        double* y = a + 2 * static_cast<std::size_t> (s[2 * p + 1]);
        const double xr = x[0];
        const double xi = x[1];
        x[0] = y[0];
        x[1] = y[1];
        y[0] = xr;
        y[1] = xi;
    }

    // Within a span every butterfly reads and writes its own pair of values, so the order they
    // run in changes no bit.
    const double* table = twiddles.get() + (direction < 0 ? 0 : 2 * (count - 1));
    for (std::size_t span = 2; span <= count; span <<= 1)
        butterflies (a, count, span, table + 2 * (span / 2 - 1));
}

const FftPlan* fftPlanFor (std::size_t count) noexcept
{
    if (! plannable (count))
        return nullptr;
    std::atomic<const FftPlan*>& slot = plans[orderOf (count)];
    if (const FftPlan* plan = slot.load (std::memory_order_acquire))
        return plan;

    // Making a plan is rare and only while preparing; one maker at a time keeps one plan a size.
    std::lock_guard<std::mutex> lock (making);
    if (const FftPlan* plan = slot.load (std::memory_order_acquire))
        return plan;
    FftPlan* plan = new (std::nothrow) FftPlan (count);
    if (plan == nullptr)
        return nullptr;
    if (! plan->valid())
    {
        delete plan;
        return nullptr;
    }
    // Kept for the process's life: callers hold the pointer without any count of owners.
    slot.store (plan, std::memory_order_release);
    return plan;
}

const FftPlan* fftPlanMade (std::size_t count) noexcept
{
    if (! plannable (count))
        return nullptr;
    return plans[orderOf (count)].load (std::memory_order_acquire);
}

void fftTransform (const FftPlan* plan, std::complex<double>* values, std::size_t count, int direction) noexcept
{
    if (plan != nullptr && plan->size() == count)
        plan->transform (values, direction);
    else
        fftRadix2 (values, count, direction);
}
} // namespace vantrel::session
