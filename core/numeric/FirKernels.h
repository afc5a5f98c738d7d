#pragma once

#include <cstddef>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define VANTREL_FIR_SSE 1
#endif

namespace vantrel::session::detail
{
/** Single-precision dot product of two rows of length n (a multiple of 4).

    The accumulation order is fixed so that every machine gives the same bits: four 4-lane
    partial sums take the elements of each block of 16, the 4, 8 or 12 left over go into the
    first, second and third partial, and the partials are combined as (A3 + A2) + (A1 + A0) and
    their lanes as (l0 + l1) + (l2 + l3). Never fused multiply-adds. */
inline float dotProduct (const float* h, const float* x, int n) noexcept
{
#if VANTREL_FIR_SSE
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), a3 = _mm_setzero_ps();
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        a0 = _mm_add_ps (a0, _mm_mul_ps (_mm_loadu_ps (h + i), _mm_loadu_ps (x + i)));
        a1 = _mm_add_ps (a1, _mm_mul_ps (_mm_loadu_ps (h + i + 4), _mm_loadu_ps (x + i + 4)));
        a2 = _mm_add_ps (a2, _mm_mul_ps (_mm_loadu_ps (h + i + 8), _mm_loadu_ps (x + i + 8)));
        a3 = _mm_add_ps (a3, _mm_mul_ps (_mm_loadu_ps (h + i + 12), _mm_loadu_ps (x + i + 12)));
    }
    if (i < n)
    {
        a0 = _mm_add_ps (a0, _mm_mul_ps (_mm_loadu_ps (h + i), _mm_loadu_ps (x + i)));
        i += 4;
    }
    if (i < n)
    {
        a1 = _mm_add_ps (a1, _mm_mul_ps (_mm_loadu_ps (h + i), _mm_loadu_ps (x + i)));
        i += 4;
    }
    if (i < n)
        a2 = _mm_add_ps (a2, _mm_mul_ps (_mm_loadu_ps (h + i), _mm_loadu_ps (x + i)));

    const __m128 s = _mm_add_ps (_mm_add_ps (a3, a2), _mm_add_ps (a1, a0));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, s);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#else
    float a[4][4] = {};
    int i = 0;
    for (; i + 16 <= n; i += 16)
        for (int p = 0; p < 4; ++p)
            for (int l = 0; l < 4; ++l)
            {
                const float product = h[i + 4 * p + l] * x[i + 4 * p + l];
                a[p][l] = a[p][l] + product;
            }
    for (int p = 0; i < n; ++p, i += 4)
        for (int l = 0; l < 4; ++l)
        {
            const float product = h[i + l] * x[i + l];
            a[p][l] = a[p][l] + product;
        }
    float s[4];
    for (int l = 0; l < 4; ++l)
        s[l] = (a[3][l] + a[2][l]) + (a[1][l] + a[0][l]);
    return (s[0] + s[1]) + (s[2] + s[3]);
#endif
}

/** Pushes x into a doubled circular history of length n (2n floats), newest first from the
    returned position, so that one contiguous window of n floats always holds the last n inputs. */
inline int pushHistory (float* history, int& position, int n, float x) noexcept
{
    position = (position == 0 ? n : position) - 1;
    history[position] = x;
    history[position + n] = x;
    return position;
}

/** n rounded up to a multiple of 4. */
constexpr int roundUpTo4 (int n) noexcept { return (n + 3) & ~3; }
} // namespace vantrel::session::detail
