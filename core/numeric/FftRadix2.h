#pragma once

#include <complex>
#include <cstddef>

namespace vantrel::session
{
/** Transforms `count` complex values in place by the iterative radix-2 FFT (decimation in time).
    `direction` -1 gives the forward transform X[k] = Σ x[n] e^(−2πink/N), +1 the inverse with
    e^(+2πink/N); neither scales, so a forward then an inverse transform multiplies by N. The
    twiddles come from the core's portable sine and cosine and a running product inside each
    block, so every machine gives the same bits. Fewer than two values, or a count that is not a
    power of two, are left unchanged. Allocates nothing. */
void fftRadix2 (std::complex<double>* values, std::size_t count, int direction) noexcept;

/** The bit reversal of i + 1 over the bits below `count` (a power of two), given `r`, that of
    i: the walk by which the transforms find the pairs of values they swap, from i = 0, r = 0. */
inline std::size_t nextBitReversed (std::size_t r, std::size_t count) noexcept
{
    std::size_t bit = count >> 1;
    while ((r & bit) != 0)
    {
        r ^= bit;
        bit >>= 1;
    }
    return r | bit;
}
} // namespace vantrel::session
