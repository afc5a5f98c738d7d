/*
 * Checks a magnitude scan against a plain loop, then a resampler that can take in samples without
 * computing outputs, and last the bound that ties its outputs to its inputs. The bound is the peak
 * of the input window times the largest phase gain. Pushing alone must leave the same state as
 * upsampling, or later outputs and peaks would differ. Noise from fixed seeds makes each run
 * repeatable.
 */
#include "core/numeric/PeakScan.h"
#include "core/numeric/PolyphaseResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
// A linear congruential generator modulo 2^32; reading the state as signed and dividing by 2^31
// gives values from -1 to 1.
std::vector<float> noise (int n, std::uint32_t seed)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float> (static_cast<std::int32_t> (seed) / 2147483648.0);
    }
    return v;
}

// A comparison with NaN is false, so NaNs are passed over. Starting from +0 makes an empty range,
// all NaNs or all negative zeros give +0.
float plainLargest (const std::vector<float>& v, size_t from, size_t count)
{
    float e = 0.0f;
    for (size_t i = from; i < from + count; ++i)
        if (std::fabs (v[i]) > e)
            e = std::fabs (v[i]);
    return e;
}
} // namespace

TEST (LargestMagnitude, AgreesWithThePlainLoopOverNaNsSignsAndTails)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto v = noise (300, 7);
    v[3] = nan;
    v[17] = -0.0f;
    v[40] = nan;
    v[41] = -0.999f; // the largest, right after a NaN
    for (size_t from : { 0u, 1u, 5u })
        for (size_t count : { 0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 64u, 250u })
            EXPECT_EQ (largestMagnitude (v.data() + from, static_cast<int> (count)), plainLargest (v, from, count))
                << from << "+" << count;

    const std::vector<float> nans (20, nan);
    EXPECT_EQ (largestMagnitude (nans.data(), 20), 0.0f);
    const std::vector<float> negativeZeros (20, -0.0f);
    // -0 compares equal to +0, so only the sign bit can tell them apart.
    EXPECT_FALSE (std::signbit (largestMagnitude (negativeZeros.data(), 20)));
    const float inf[] = { 0.5f, -std::numeric_limits<float>::infinity(), 0.25f, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (largestMagnitude (inf, 9), std::numeric_limits<float>::infinity());
}

TEST (PolyphaseResampler, PushOnlyLeavesTheHistoryUpsampleLeaves)
{
    // Runs shorter and longer than the history, from write positions all round it.
    const auto input = noise (4000, 11);
    for (int lead : { 0, 1, 13, 31 })
        for (int frames : { 1, 5, 31, 32, 33, 64, 100, 1000 })
        {
            PolyphaseResampler computed, pushed;
            ASSERT_TRUE (computed.prepare (4, 32, 1));
            ASSERT_TRUE (pushed.prepare (4, 32, 1));
            std::vector<float> out (4 * 1000);
            float* o[] = { out.data() };
            const float* lead0[] = { input.data() };
            computed.upsample (lead0, 1, lead, o);
            pushed.upsample (lead0, 1, lead, o);

            const float* run[] = { input.data() + lead };
            computed.upsample (run, 1, frames, o);
            pushed.pushOnly (0, input.data() + lead, frames);
            // Equal positions matter as much as equal histories: the position decides where the
            // next sample goes and which window is read.
            EXPECT_EQ (pushed.upPositions, computed.upPositions) << lead << "+" << frames;
            EXPECT_EQ (pushed.upHistories, computed.upHistories) << lead << "+" << frames;

            // And the next outputs are the same bits.
            std::vector<float> a (4 * 50), b (4 * 50);
            float* oa[] = { a.data() };
            float* ob[] = { b.data() };
            const float* next[] = { input.data() + lead + frames };
            computed.upsample (next, 1, 50, oa);
            pushed.upsample (next, 1, 50, ob);
            EXPECT_EQ (a, b);
            // Fifty more frames replace the whole 32-sample window, so the peak covers only the
            // newest 32 inputs. With lead 13 and 5 frames those are samples 36 to 67.
            EXPECT_EQ (pushed.recentPeak (0), plainLargest (input, static_cast<size_t> (lead + frames + 50 - 32), 32));
        }
}

TEST (PolyphaseResampler, NoOutputExceedsItsWindowPeakTimesThePhaseGain)
{
    PolyphaseResampler r;
    ASSERT_TRUE (r.prepare (4, 32, 1));
    const double gain = r.largestPhaseGain();
    // The true-peak kernel's largest phase sums its absolute taps to a little under 2.
    EXPECT_GT (gain, 1.5);
    EXPECT_LT (gain, 2.5);

    // A window that takes every tap's sign reaches the bound: it is as tight as a bound can be.
    int worstPhase = 0;
    double worstSum = 0.0;
    for (int l = 0; l < r.factor; ++l)
    {
        double sum = 0.0;
        for (int j = 0; j < r.rowLength; ++j)
            sum += std::fabs (r.polyphase[static_cast<size_t> (l * r.rowLength + j)]);
        if (sum > worstSum)
        {
            worstSum = sum;
            worstPhase = l;
        }
    }
    std::vector<float> signs (32);
    for (int j = 0; j < 32; ++j) // the history is newest first, so the oldest input meets the last tap
        signs[static_cast<size_t> (31 - j)] = r.polyphase[static_cast<size_t> (worstPhase * r.rowLength + j)] < 0 ? -0.5f : 0.5f;
    std::vector<float> out (4 * 32);
    float* o[] = { out.data() };
    const float* in[] = { signs.data() };
    r.upsample (in, 1, 32, o);
    // Frame 31 is the first whose window holds all 32 signs, and its outputs start at 4 * 31 =
    // 124. Every product there is non-negative, so the sum reaches half the gain, as the inputs
    // are ±0.5.
    EXPECT_NEAR (std::fabs (out[static_cast<size_t> (4 * 31 + worstPhase)]), 0.5 * gain, 1e-5);

    // Noise of any level stays under the bound, window by window.
    for (float level : { 1.0f, 1e-3f, 1e-30f })
    {
        // Without the reset, louder samples from the pass before would still be in the first 31
        // windows and could break the bound, which counts only this pass's input.
        r.reset();
        auto x = noise (3000, 5);
        for (auto& s : x)
            s *= level;
        std::vector<float> y (4 * x.size());
        float* oy[] = { y.data() };
        const float* ix[] = { x.data() };
        r.upsample (ix, 1, static_cast<int> (x.size()), oy);
        for (size_t k = 0; k < x.size(); ++k)
        {
            // The window of frame k is the 32 inputs ending at k: 9 to 40 for k = 40. Before frame
            // 31 it is shorter, 0 to 10 for k = 10, as the rest of the history is silent.
            const size_t from = k >= 31 ? k - 31 : 0;
            const double bound = plainLargest (x, from, k - from + 1) * gain;
            for (int l = 0; l < 4; ++l)
                ASSERT_LE (std::fabs (y[4 * k + static_cast<size_t> (l)]), bound * (1.0 + 0x1p-16)) << level << " " << k;
        }
    }
}
