#pragma once

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define VANTREL_PEAK_SSE 1
#endif

#include <cmath>

namespace vantrel::session
{
/** The largest magnitude among n floats, NaNs passed over; 0 for none. A maximum does not depend
    on the order it is taken in, so the four-lane scan gives exactly the plain loop's value. */
inline float largestMagnitude (const float* data, int n) noexcept
{
    int i = 0;
    float e = 0.0f;
#if VANTREL_PEAK_SSE
    if (n >= 8)
    {
        const __m128 signBits = _mm_set1_ps (-0.0f);
        __m128 a = _mm_setzero_ps();
        __m128 b = _mm_setzero_ps();
        for (; i + 8 <= n; i += 8)
        {
            // max(x, acc) keeps acc when x is a NaN, as the plain loop's comparison does.
            a = _mm_max_ps (_mm_andnot_ps (signBits, _mm_loadu_ps (data + i)), a);
            b = _mm_max_ps (_mm_andnot_ps (signBits, _mm_loadu_ps (data + i + 4)), b);
        }
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, _mm_max_ps (a, b));
        for (float lane : lanes)
            if (lane > e)
                e = lane;
    }
#endif
    for (; i < n; ++i)
    {
        const float a = std::fabs (data[i]);
        if (a > e) // a NaN never compares larger, so it is passed over
            e = a;
    }
    return e;
}
} // namespace vantrel::session
