#include "core/numeric/FftPlan.h"

#include "core/numeric/FftRadix2.h"
#include "core/numeric/PortableMath.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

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

// One plan per order in static storage, published through its slot once made; a slot, once
// set, never changes, so readers need only an acquiring load.
FftPlan madePlans[largestOrder + 1];
std::atomic<const FftPlan*> plans[largestOrder + 1] {};
std::mutex making;

// One butterfly on values held in locals: the bottom value (br, bi) times the twiddle (wr, wi)
// taken from and added to the top value (ur, ui), in fftRadix2's operations.
inline void butterfly (double& ur, double& ui, double& br, double& bi, double wr, double wi) noexcept
{
    const double tr = wr * br - wi * bi;
    const double ti = wr * bi + wi * br;
    br = ur - tr;
    bi = ui - ti;
    ur = ur + tr;
    ui = ui + ti;
}

// The butterflies of one span, with the twiddles `w` of its first half.
void oneSpan (double* a, std::size_t count, std::size_t span, const double* w) noexcept
{
    const std::size_t half = span / 2;
    for (std::size_t block = 0; block < count; block += span)
    {
        double* top = a + 2 * block;
        double* bottom = top + 2 * half;
        for (std::size_t k = 0; k < half; ++k)
        {
            double ur = top[2 * k], ui = top[2 * k + 1];
            double br = bottom[2 * k], bi = bottom[2 * k + 1];
            butterfly (ur, ui, br, bi, w[2 * k], w[2 * k + 1]);
            top[2 * k] = ur;
            top[2 * k + 1] = ui;
            bottom[2 * k] = br;
            bottom[2 * k + 1] = bi;
        }
    }
}

// The butterflies of span 2 × `half` and then of span 4 × `half` over four values at a time held
// in locals, so that each value is loaded and stored once for both spans. `w` and `w2` are the
// twiddles of the two spans. Each value meets the same operations in the same order as when the
// spans run one after the other, since a span's butterflies are independent of each other.
void twoSpans (double* a, std::size_t count, std::size_t half, const double* w, const double* w2) noexcept
{
    const std::size_t span = 4 * half;
    for (std::size_t block = 0; block < count; block += span)
    {
        double* p0 = a + 2 * block;
        double* p1 = p0 + 2 * half;
        double* p2 = p1 + 2 * half;
        double* p3 = p2 + 2 * half;
        for (std::size_t k = 0; k < half; ++k)
        {
            const std::size_t r = 2 * k;
            const std::size_t i = r + 1;
            double ar = p0[r], ai = p0[i], br = p1[r], bi = p1[i];
            double cr = p2[r], ci = p2[i], dr = p3[r], di = p3[i];
            butterfly (ar, ai, br, bi, w[r], w[i]);
            butterfly (cr, ci, dr, di, w[r], w[i]);
            butterfly (ar, ai, cr, ci, w2[r], w2[i]);
            butterfly (br, bi, dr, di, w2[2 * half + r], w2[2 * half + i]);
            p0[r] = ar;
            p0[i] = ai;
            p1[r] = br;
            p1[i] = bi;
            p2[r] = cr;
            p2[i] = ci;
            p3[r] = dr;
            p3[i] = di;
        }
    }
}
} // namespace

bool FftPlan::make (std::size_t n) noexcept
{
    if (! plannable (n))
        return false;

    std::size_t pairs = 0;
    for (std::size_t i = 1, r = 0; i < n; ++i)
    {
        r = nextBitReversed (r, n);
        if (i < r)
            ++pairs;
    }

    // Per direction, the spans 2, 4, ..., N hold 1 + 2 + ... + N / 2 = N − 1 twiddles. The
    // tables are the process's, never freed once the plan is published.
    auto* w = static_cast<double*> (std::malloc (4 * (n - 1) * sizeof (double)));
    auto* s = static_cast<std::uint32_t*> (std::malloc ((pairs == 0 ? 1 : 2 * pairs) * sizeof (std::uint32_t)));
    if (w == nullptr || s == nullptr)
    {
        std::free (w);
        std::free (s);
        return false;
    }

    std::size_t at = 0;
    for (std::size_t i = 1, r = 0; i < n; ++i)
    {
        r = nextBitReversed (r, n);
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
        double* table = w + 2 * (n - 1) * static_cast<std::size_t> (d);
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
    spanCount = orderOf (n);
    swaps = s;
    twiddles = w;
    return true;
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
    const std::uint32_t* s = swaps;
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
    // run in changes no bit; spans go two at a time after a single first one when their number
    // is odd.
    const double* table = twiddles + (direction < 0 ? 0 : 2 * (count - 1));
    std::size_t span = 2;
    if ((spanCount & 1) != 0)
    {
        oneSpan (a, count, 2, table);
        span = 4;
    }
    for (; span <= count; span <<= 2)
        twoSpans (a, count, span / 2, table + 2 * (span / 2 - 1), table + 2 * (span - 1));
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
    FftPlan& plan = madePlans[orderOf (count)];
    if (! plan.make (count))
        return nullptr;
    // Kept for the process's life: callers hold the pointer without any count of owners.
    slot.store (&plan, std::memory_order_release);
    return &plan;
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
