/*
 * Runs the in-place FFT in two stages: values are first swapped into bit-reversed order, then
 * butterflies combine them over spans that double from 2 up to the full count.
 */
#include "core/numeric/FftRadix2.h"

#include "core/numeric/PortableMath.h"

#include <utility>

namespace vantrel::session
{
void fftRadix2 (std::complex<double>* values, std::size_t count, int direction) noexcept
{
    if (values == nullptr || count < 2 || (count & (count - 1)) != 0)
        return;

    // std::complex guarantees the layout of two doubles, the real one first; the arithmetic is
    // written out so that no compiler's complex multiplication (with its NaN recovery) enters.
    double* a = reinterpret_cast<double*> (values);

    std::size_t r = 0;
    for (std::size_t i = 1; i < count; ++i)
    {
        r = nextBitReversed (r, count);
        // Swapping only when i < r exchanges each pair once; a second swap would undo it. For 8
        // values the swaps are 1 with 4 and 3 with 6.
        if (i < r)
        {
            std::swap (a[2 * i], a[2 * r]);
            std::swap (a[2 * i + 1], a[2 * r + 1]);
        }
    }

    constexpr double twoPi = 6.283185307179586;
    for (std::size_t span = 2; span <= count; span <<= 1)
    {
        const double theta = static_cast<double> (direction) * twoPi / static_cast<double> (span);
        const double c = portableCos (theta);
        const double d = portableSin (theta);
        const std::size_t half = span / 2;
        for (std::size_t block = 0; block < count; block += span)
        {
            // Restarting at 1 gives every block of a span identical twiddles, which is what lets
            // FftPlan keep one table per span.
            double wr = 1.0;
            double wi = 0.0;
            for (std::size_t k = 0; k < half; ++k)
            {
                double* top = a + 2 * (block + k);
                double* bottom = a + 2 * (block + k + half);
                const double tr = wr * bottom[0] - wi * bottom[1];
                const double ti = wr * bottom[1] + wi * bottom[0];
                bottom[0] = top[0] - tr;
                bottom[1] = top[1] - ti;
                top[0] = top[0] + tr;
                top[1] = top[1] + ti;
                // The new real part waits in nr because the next line still needs the old wr.
                // FftPlan::make repeats this recurrence, so a change to the operations or their
                // order here must be made there too, or the two transforms stop agreeing to the
                // bit.
                const double nr = wr * c - d * wi;
                wi = d * wr + wi * c;
                wr = nr;
            }
        }
    }
}
} // namespace vantrel::session
