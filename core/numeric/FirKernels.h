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

#if VANTREL_FIR_SSE
/** Adds the products of the four floats at h and x to the partial sum a, lane by lane. */
inline void accumulate4 (__m128& a, const float* h, const float* x) noexcept
{
    a = _mm_add_ps (a, _mm_mul_ps (_mm_loadu_ps (h), _mm_loadu_ps (x)));
}

/** The lanes of four partial-sum vectors s[k] reduced as dotProduct reduces one, (l0 + l1) +
    (l2 + l3), into out[0..3]: a transpose turns the four reductions into three vertical adds. */
inline void storeLaneSums (__m128 s0, __m128 s1, __m128 s2, __m128 s3, float* out) noexcept
{
    _MM_TRANSPOSE4_PS (s0, s1, s2, s3);
    _mm_storeu_ps (out, _mm_add_ps (_mm_add_ps (s0, s1), _mm_add_ps (s2, s3)));
}

/** The combined partials (A3 + A2) + (A1 + A0) of two dot products of length n that share a row
    (sharedRow: h, and x and x + step) or a window (h and h + step, and x), each summed in
    dotProduct's order. */
template <bool sharedRow>
inline void twoPartialSums (const float* h, const float* x, std::ptrdiff_t step, int n, __m128& s0, __m128& s1) noexcept
{
    const float* h1 = sharedRow ? h : h + step;
    const float* x1 = sharedRow ? x + step : x;
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), a3 = _mm_setzero_ps();
    __m128 b0 = _mm_setzero_ps(), b1 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), b3 = _mm_setzero_ps();
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        accumulate4 (a0, h + i, x + i);
        accumulate4 (b0, h1 + i, x1 + i);
        accumulate4 (a1, h + i + 4, x + i + 4);
        accumulate4 (b1, h1 + i + 4, x1 + i + 4);
        accumulate4 (a2, h + i + 8, x + i + 8);
        accumulate4 (b2, h1 + i + 8, x1 + i + 8);
        accumulate4 (a3, h + i + 12, x + i + 12);
        accumulate4 (b3, h1 + i + 12, x1 + i + 12);
    }
    if (i < n)
    {
        accumulate4 (a0, h + i, x + i);
        accumulate4 (b0, h1 + i, x1 + i);
        i += 4;
    }
    if (i < n)
    {
        accumulate4 (a1, h + i, x + i);
        accumulate4 (b1, h1 + i, x1 + i);
        i += 4;
    }
    if (i < n)
    {
        accumulate4 (a2, h + i, x + i);
        accumulate4 (b2, h1 + i, x1 + i);
    }
    s0 = _mm_add_ps (_mm_add_ps (a3, a2), _mm_add_ps (a1, a0));
    s1 = _mm_add_ps (_mm_add_ps (b3, b2), _mm_add_ps (b1, b0));
}
#endif

/** Four dot products of length n (a multiple of 4), each the same bits as dotProduct: with
    sharedRow, out[k] = dotProduct (h, x + k * step, n), else out[k] = dotProduct (h + k * step,
    x, n). Each keeps its own partial sums; they share the loads of the common row or window and
    one reduction of their lanes. */
template <bool sharedRow>
inline void fourDotProducts (const float* h, const float* x, std::ptrdiff_t step, int n, float* out) noexcept
{
#if VANTREL_FIR_SSE
    const std::ptrdiff_t hStep = sharedRow ? 0 : step, xStep = sharedRow ? step : 0;
    __m128 s0, s1, s2, s3;
    twoPartialSums<sharedRow> (h, x, step, n, s0, s1);
    twoPartialSums<sharedRow> (h + 2 * hStep, x + 2 * xStep, step, n, s2, s3);
    storeLaneSums (s0, s1, s2, s3, out);
#else
    for (int k = 0; k < 4; ++k)
        out[k] = sharedRow ? dotProduct (h, x + k * step, n) : dotProduct (h + k * step, x, n);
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
