/*
 * Runs blocks of samples through both K-weighting biquads and adds the squared outputs to running
 * sums, for one channel or for two at once. Filter states are loaded from the record before the
 * loop and written back after it, so consecutive blocks continue one signal.
 */
#include "core/numeric/KWeightingRun.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // Where this stays undefined, the #if below reads it as 0 and the scalar branch is built.
 #define VANTREL_KWEIGHT_SSE2 1
#endif

namespace tamblet
{
// Adds to sumSquares without clearing it, so the caller sets the starting value. With n at 0 or
// below, states and sum keep their values.
void kWeightRun (KWeightingFilter& k, int j, const float* x, int n, double& sumSquares) noexcept
{
    double z1 = k.z1[j], z2 = k.z2[j], w1 = k.w1[j], w2 = k.w2[j];
    double sum = sumSquares;
    for (int i = 0; i < n; ++i)
    {
        const double s = x[i];
        const double y = s * k.preB0 + z1;
        z1 = (s * k.preB1 - y * k.preA1) + z2;
        z2 = s * k.preB2 - y * k.preA2;
        const double v = y * k.hpB0 + w1;
        w1 = (y * k.hpB1 - v * k.hpA1) + w2;
        w2 = y * k.hpB2 - v * k.hpA2;
        sum = v * v + sum;
    }
    k.z1[j] = z1;
    k.z2[j] = z2;
    k.w1[j] = w1;
    k.w2[j] = w2;
    sumSquares = sum;
}

// Each filter step waits on the one before it, so one channel leaves the processor mostly idle;
// two channels side by side in the two lanes of a register take the time of one.
void kWeightRunPair (KWeightingFilter& k, int j, const float* x0, const float* x1, int n, double* sums) noexcept
{
#if VANTREL_KWEIGHT_SSE2
    const __m128d preB0 = _mm_set1_pd (k.preB0), preB1 = _mm_set1_pd (k.preB1), preB2 = _mm_set1_pd (k.preB2);
    const __m128d preA1 = _mm_set1_pd (k.preA1), preA2 = _mm_set1_pd (k.preA2);
    const __m128d hpB0 = _mm_set1_pd (k.hpB0), hpB1 = _mm_set1_pd (k.hpB1), hpB2 = _mm_set1_pd (k.hpB2);
    const __m128d hpA1 = _mm_set1_pd (k.hpA1), hpA2 = _mm_set1_pd (k.hpA2);
    // _mm_set_pd takes the high lane first, so channel j sits in the low lane and j + 1 in the
    // high one. Both must be below 16.
    __m128d z1 = _mm_set_pd (k.z1[j + 1], k.z1[j]), z2 = _mm_set_pd (k.z2[j + 1], k.z2[j]);
    __m128d w1 = _mm_set_pd (k.w1[j + 1], k.w1[j]), w2 = _mm_set_pd (k.w2[j + 1], k.w2[j]);
    // Sums are indexed by channel, not by place in the pair: channels 2 and 3 use sums[2] and
    // sums[3].
    __m128d sum = _mm_set_pd (sums[j + 1], sums[j]);
    for (int i = 0; i < n; ++i)
    {
        const __m128d s = _mm_set_pd (static_cast<double> (x1[i]), static_cast<double> (x0[i]));
        const __m128d y = _mm_add_pd (_mm_mul_pd (s, preB0), z1);
        z1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (s, preB1), _mm_mul_pd (y, preA1)), z2);
        z2 = _mm_sub_pd (_mm_mul_pd (s, preB2), _mm_mul_pd (y, preA2));
        const __m128d v = _mm_add_pd (_mm_mul_pd (y, hpB0), w1);
        w1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (y, hpB1), _mm_mul_pd (v, hpA1)), w2);
        w2 = _mm_sub_pd (_mm_mul_pd (y, hpB2), _mm_mul_pd (v, hpA2));
        sum = _mm_add_pd (_mm_mul_pd (v, v), sum);
    }
    alignas (16) double lanes[2];
    // Puts the low lane back at j and the high lane at j + 1, matching the loads above.
    auto store = [&lanes, j] (__m128d value, double* into) {
        _mm_store_pd (lanes, value);
        into[j] = lanes[0];
        into[j + 1] = lanes[1];
    };
    store (z1, k.z1);
    store (z2, k.z2);
    store (w1, k.w1);
    store (w2, k.w2);
    store (sum, sums);
#else
    kWeightRun (k, j, x0, n, sums[j]);
    kWeightRun (k, j + 1, x1, n, sums[j + 1]);
#endif
}
} // namespace tamblet
