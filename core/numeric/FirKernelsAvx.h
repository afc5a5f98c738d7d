#pragma once

#include "core/numeric/FirKernels.h"

#if VANTREL_FIR_SSE && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define VANTREL_FIR_AVX 1
 // AVX alone and never FMA: the wider registers do the same single-precision multiplies and adds,
 // while a fused multiply-add would round once where the core rounds twice.
 #define VANTREL_TARGET_AVX __attribute__ ((target ("avx")))
#endif

namespace vantrel::session::detail
{
#if VANTREL_FIR_AVX
/** fourDotProducts on 256-bit registers, to the bit the same: each output holds its partials A0
    and A1 in one register and A2 and A3 in another, so every lane takes exactly the products it
    takes in dotProduct; the 4, 8 or 12 left over go to A0, A1 and A2 as there. Only for a
    processor with AVX. */
VANTREL_TARGET_AVX inline void accumulate8 (__m256& a, const float* h, const float* x) noexcept
{
    a = _mm256_add_ps (a, _mm256_mul_ps (_mm256_loadu_ps (h), _mm256_loadu_ps (x)));
}

/** The combined partials (A3 + A2) + (A1 + A0) of one dot product whose blocks of 16 went into
    low = [A0|A1] and high = [A2|A3] up to i, the 4, 8 or 12 after i still to add. */
VANTREL_TARGET_AVX inline __m128 combinedPartials (__m256 low, __m256 high, const float* h, const float* x, int i, int n) noexcept
{
    __m128 a0 = _mm256_castps256_ps128 (low), a1 = _mm256_extractf128_ps (low, 1), a2 = _mm256_castps256_ps128 (high);
    const __m128 a3 = _mm256_extractf128_ps (high, 1);
    if (i < n)
    {
        accumulate4 (a0, h + i, x + i);
        i += 4;
    }
    if (i < n)
    {
        accumulate4 (a1, h + i, x + i);
        i += 4;
    }
    if (i < n)
        accumulate4 (a2, h + i, x + i);
    return _mm_add_ps (_mm_add_ps (a3, a2), _mm_add_ps (a1, a0));
}

/** fourDotProducts on 256-bit registers, to the bit the same: each output holds its partials A0
    and A1 in one register and A2 and A3 in another, so every lane takes exactly the products it
    takes in dotProduct; the 4, 8 or 12 left over go to A0, A1 and A2 as there. Only for a
    processor with AVX. */
template <bool sharedRow>
VANTREL_TARGET_AVX inline void fourDotProductsAvx (const float* h, const float* x, std::ptrdiff_t step, int n, float* out) noexcept
{
    const std::ptrdiff_t hStep = sharedRow ? 0 : step, xStep = sharedRow ? step : 0;
    const float *h0 = h, *h1 = h + hStep, *h2 = h + 2 * hStep, *h3 = h + 3 * hStep;
    const float *x0 = x, *x1 = x + xStep, *x2 = x + 2 * xStep, *x3 = x + 3 * xStep;
    __m256 low0 = _mm256_setzero_ps(), low1 = low0, low2 = low0, low3 = low0;
    __m256 high0 = low0, high1 = low0, high2 = low0, high3 = low0;
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        accumulate8 (low0, h0 + i, x0 + i);
        accumulate8 (high0, h0 + i + 8, x0 + i + 8);
        accumulate8 (low1, h1 + i, x1 + i);
        accumulate8 (high1, h1 + i + 8, x1 + i + 8);
        accumulate8 (low2, h2 + i, x2 + i);
        accumulate8 (high2, h2 + i + 8, x2 + i + 8);
        accumulate8 (low3, h3 + i, x3 + i);
        accumulate8 (high3, h3 + i + 8, x3 + i + 8);
    }
    storeLaneSums (combinedPartials (low0, high0, h0, x0, i, n), combinedPartials (low1, high1, h1, x1, i, n),
                   combinedPartials (low2, high2, h2, x2, i, n), combinedPartials (low3, high3, h3, x3, i, n), out);
}
#endif
} // namespace vantrel::session::detail
