/*
 * Checks the oversampling code from plan to audio: accepted ranges, worked plans and memory sizes
 * first, then filters run on impulses, constants and sines whose results are known in advance. A
 * HalfbandCascade is prepared from an OversamplerPlan, so the cascade tests go through
 * makeCascade, which plans and then prepares. Frame counts are given at the base rate for both
 * directions, so a high-rate buffer holds frames times factor samples. Filter history lives in the
 * objects and carries over between calls, which the block-size test relies on.
 */
#include "core/measure/PeakDetector.h"
#include "core/numeric/HalfbandCascade.h"
#include "core/numeric/OversamplerPlan.h"
#include "core/numeric/PolyphaseResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vantrel::session;

TEST (OversamplerPlan, RefusesFactorsAndRatesOutsideItsRange)
{
    OversamplerPlan plan;
    // Accepted factors are powers of two from 2 to 64: 3 and 6 fail the first condition, 0, 1 and
    // 128 lie outside the range.
    for (int factor : { 0, 1, 3, 6, 128 })
        EXPECT_FALSE (planOversampler (44100.0, factor, plan)) << factor;
    // Both ends of the rate range are inclusive, so 7999 fails where 8000 passes. NaN compares
    // false with everything, so a check that merely rejects rates below the minimum or above the
    // maximum would let it through.
    EXPECT_FALSE (planOversampler (7999.0, 2, plan));
    EXPECT_FALSE (planOversampler (3000001.0, 2, plan));
    EXPECT_FALSE (planOversampler (std::nan (""), 2, plan));
    EXPECT_TRUE (planOversampler (8000.0, 2, plan));
    EXPECT_TRUE (planOversampler (3000000.0, 64, plan));
}

TEST (OversamplerPlan, MatchesTheWorkedPlans)
{
    OversamplerPlan plan;
    ASSERT_TRUE (planOversampler (44100.0, 4, plan));
    EXPECT_EQ (plan.stageCount, 2);
    EXPECT_EQ (plan.halfLength, 125);
    // The first stage has twice halfLength taps, here 2 * 125.
    EXPECT_EQ (plan.stageTaps[0], 250);
    EXPECT_EQ (plan.stageTaps[1], 27);
    // The entry past the last stage in use reads zero.
    EXPECT_EQ (plan.stageTaps[2], 0);
    EXPECT_EQ (plan.stageShift[0], 0);
    EXPECT_EQ (plan.stageShift[1], 0);
    EXPECT_EQ (plan.latencyFrames, 131);
    // Counted at the 4x rate. Two passes through 250 taps at 2x delay by 249 samples, or 498 at
    // 4x; two passes through 27 taps add 26. That makes 524, which is exactly 131 base frames.
    EXPECT_EQ (plan.totalDelay, 524);
    EXPECT_NEAR (plan.cutoffHz, 20983.556, 5e-4);

    ASSERT_TRUE (planOversampler (48000.0, 2, plan));
    EXPECT_EQ (plan.halfLength, 70);
    // With 2 * 70 taps the round trip is 139 samples at 2x, which is no whole number of frames.
    // The shift of one brings it to 138, hence the latency of 69.
    EXPECT_EQ (plan.stageShift[0], 1);
    EXPECT_EQ (plan.latencyFrames, 69);
    EXPECT_NEAR (plan.cutoffHz, 21920.327, 5e-4);

    // A further stage runs at a higher rate, so its delay is worth fewer base frames: the latency
    // grows from 76 to 80 and then stays there up to 64x.
    const std::pair<int, int> latencyAt48k[] = { { 4, 76 }, { 8, 78 }, { 16, 80 }, { 32, 80 }, { 64, 80 } };
    for (auto [factor, latency] : latencyAt48k)
    {
        ASSERT_TRUE (planOversampler (48000.0, factor, plan));
        EXPECT_EQ (plan.latencyFrames, latency) << factor;
    }

    // The filter gets shorter as the rate leaves more room above the audible band, while the low
    // rates share the 125 seen at 44100 Hz.
    const std::pair<double, int> halfLengths[] = { { 96000.0, 21 }, { 192000.0, 16 }, { 8000.0, 125 }, { 22050.0, 125 } };
    for (auto [rate, n] : halfLengths)
    {
        ASSERT_TRUE (planOversampler (rate, 2, plan));
        EXPECT_EQ (plan.halfLength, n) << rate;
    }
}

TEST (OversamplerPlan, FootprintFollowsTheLayout)
{
    OversamplerSizes sizes;
    EXPECT_FALSE (oversamplerFootprint (44100.0, 4, 0, sizes));
    EXPECT_FALSE (oversamplerFootprint (44100.0, 4, 17, sizes));
    EXPECT_FALSE (oversamplerFootprint (44100.0, 3, 2, sizes));
    ASSERT_TRUE (oversamplerFootprint (44100.0, 4, 2, sizes));
    // n = 125: R0 = 128, H0 = 252; stage 1 (order 6) rows of 16 and a centre delay of 7.
    EXPECT_EQ (sizes.coefficientFloats, 2 * 128 + 252 + 16 + 16);
    // Per channel: 2 * (252 + 128) = 760 for the first stage, then 32 + 32 + 14 = 78 for the
    // halfband stage. Two channels need 2 * 838 = 1676 floats.
    EXPECT_EQ (sizes.stateFloats, 2 * (2 * (252 + 128) + 2 * 16 + 2 * 16 + 2 * 7));
    EXPECT_EQ (sizes.scratchFloats, 2 * 128);
    EXPECT_EQ (sizes.writePositions, 2 * 2 * 3);
}

TEST (PolyphaseResampler, ImpulseGivesTheScaledPrototype)
{
    PolyphaseResampler r;
    ASSERT_TRUE (r.prepare (4, 32, 1));
    std::vector<float> in (32, 0.0f), out (128, 0.0f);
    // A single one in the first frame makes the output the filter's own impulse response, 4 * 32 =
    // 128 samples long, so the 32 frames show all of it.
    in[0] = 1.0f;
    const float* ins[] = { in.data() };
    float* outs[] = { out.data() };
    EXPECT_EQ (r.upsample (ins, 1, 32, outs), 32);
    double sum = 0.0;
    for (int i = 0; i < 128; ++i)
    {
        // The factor 4 makes up for spreading one input sample over four output samples; without
        // it a constant would come out at a quarter of its level, since the prototype sums to one.
        EXPECT_NEAR (out[static_cast<size_t> (i)], 4.0f * r.prototype[static_cast<size_t> (i)], 1e-6f) << i;
        sum += r.prototype[static_cast<size_t> (i)];
    }
    EXPECT_NEAR (sum, 1.0, 1e-6);
}

TEST (PolyphaseResampler, DownsamplingAConstantSettlesAtOne)
{
    PolyphaseResampler r;
    ASSERT_TRUE (r.prepare (4, 32, 1));
    std::vector<float> in (4 * 200, 1.0f), out (200, 0.0f);
    const float* ins[] = { in.data() };
    float* outs[] = { out.data() };
    r.downsample (ins, 1, 200, outs);
    // Only the last frame is compared, because the first outputs still mix the zeros of the empty
    // history with the input. 200 frames are well past the 32 taps per phase.
    EXPECT_NEAR (out[199], 1.0f, 1e-5f);
}

TEST (PolyphaseResampler, LeavesChannelsBeyondThePreparedOnesUntouched)
{
    PolyphaseResampler r;
    ASSERT_TRUE (r.prepare (2, 8, 1));
    // The -7 in outB is a marker the filter would not produce, so any write to the second channel
    // shows up, even a write of zeros.
    std::vector<float> a (10, 0.5f), b (10, 0.5f), outA (20, 0.0f), outB (20, -7.0f);
    const float* ins[] = { a.data(), b.data() };
    float* outs[] = { outA.data(), outB.data() };
    r.upsample (ins, 2, 10, outs);
    for (float v : outB)
        EXPECT_EQ (v, -7.0f);
    EXPECT_NE (outA[19], 0.0f);
}

TEST (PolyphaseResampler, RefusesBadSetups)
{
    PolyphaseResampler r;
    // One bad argument at a time: factor 1 and 65, 3 taps per phase, 17 channels. A refused
    // prepare must leave the fresh object unprepared.
    EXPECT_FALSE (r.prepare (1, 32, 1));
    EXPECT_FALSE (r.prepare (65, 32, 1));
    EXPECT_FALSE (r.prepare (4, 3, 1));
    EXPECT_FALSE (r.prepare (4, 32, 17));
    EXPECT_FALSE (r.isPrepared());
}

namespace
{
HalfbandCascade makeCascade (double rate, int factor, int channels)
{
    OversamplerPlan plan;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // After a failure the cascade is still returned and the calling test runs on.
    EXPECT_TRUE (planOversampler (rate, factor, plan));
    HalfbandCascade cascade;
    EXPECT_TRUE (cascade.prepare (plan, channels));
    return cascade;
}
} // namespace

TEST (HalfbandCascade, HalfbandRowsSumToOneAndOneHalf)
{
    auto cascade = makeCascade (48000.0, 64, 1);
    // Starts at 1 because stage 0 is the long filter and has no halfband rows.
    for (int k = 1; k < cascade.plan.stageCount; ++k)
    {
        double up = 0.0, down = 0.0;
        for (int l = 0; l < cascade.layout.rowLength[static_cast<size_t> (k)]; ++l)
        {
            up += cascade.coefficients[static_cast<size_t> (cascade.layout.upCoefficients[static_cast<size_t> (k)] + l)];
            down += cascade.coefficients[static_cast<size_t> (cascade.layout.downCoefficients[static_cast<size_t> (k)] + l)];
        }
        // When upsampling, the side taps alone form every other output sample, so they must sum to
        // one. When downsampling they are added to the centre tap, which brings the other half.
        EXPECT_NEAR (up, 1.0, 1e-6) << k;
        EXPECT_NEAR (down, 0.5, 1e-6) << k;
    }
}

TEST (HalfbandCascade, RoundTripPassesDcAtUnitGain)
{
    for (int factor : { 2, 4, 16 })
    {
        auto cascade = makeCascade (44100.0, factor, 1);
        const int frames = 2000;
        // 2000 frames outlast the start-up of the filters, so the last sample shows the settled
        // gain.
        std::vector<float> in (frames, 1.0f), up (static_cast<size_t> (frames * factor)), back (frames);
        const float* ins[] = { in.data() };
        float* ups[] = { up.data() };
        cascade.upsample (ins, 1, frames, ups);
        EXPECT_NEAR (up.back(), 1.0f, 1e-4f) << factor;
        const float* upIns[] = { up.data() };
        float* backs[] = { back.data() };
        cascade.downsample (upIns, 1, frames, backs);
        EXPECT_NEAR (back.back(), 1.0f, 1e-4f) << factor;
    }
}

TEST (HalfbandCascade, RoundTripDelaysByTheLatency)
{
    for (auto [rate, factor] : { std::pair { 44100.0, 4 }, std::pair { 48000.0, 2 }, std::pair { 48000.0, 16 } })
    {
        auto cascade = makeCascade (rate, factor, 1);
        const int frames = 3000;
        std::vector<float> in (frames), up (static_cast<size_t> (frames * factor)), back (frames);
        for (int i = 0; i < frames; ++i)
            in[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::sin (2.0 * 3.141592653589793 * 1000.0 * i / rate));
        const float* ins[] = { in.data() };
        float* ups[] = { up.data() };
        cascade.upsample (ins, 1, frames, ups);
        const float* upIns[] = { up.data() };
        float* backs[] = { back.data() };
        cascade.downsample (upIns, 1, frames, backs);
        const int latency = cascade.plan.latencyFrames;
        double worst = 0.0;
        // Skips the first 500 frames, where the filters are still filling. At 44100 Hz and 4x the
        // first comparison is back[631] with in[500]; the loop bound keeps i + latency inside the
        // buffer.
        for (int i = 500; i + latency < frames; ++i)
            worst = std::max (worst, std::fabs (double (back[static_cast<size_t> (i + latency)]) - in[static_cast<size_t> (i)]));
        EXPECT_LT (worst, 1e-3) << rate << " Hz at " << factor << "x";
    }
}

TEST (HalfbandCascade, ChunkedBlockMatchesFrameByFrame)
{
    auto whole = makeCascade (48000.0, 8, 2);
    auto single = makeCascade (48000.0, 8, 2);
    const int frames = 100;
    std::vector<float> l (frames), r (frames);
    for (int i = 0; i < frames; ++i)
    {
        // The channels carry different signals, so swapped or shared channel state would show.
        l[static_cast<size_t> (i)] = static_cast<float> (std::sin (i * 0.3));
        r[static_cast<size_t> (i)] = static_cast<float> (std::cos (i * 0.17)) * 0.5f;
    }
    std::vector<float> upL (frames * 8), upR (frames * 8), oneL (frames * 8), oneR (frames * 8);
    const float* ins[] = { l.data(), r.data() };
    float* ups[] = { upL.data(), upR.data() };
    whole.upsample (ins, 2, frames, ups);
    for (int i = 0; i < frames; ++i)
    {
        const float* in1[] = { l.data() + i, r.data() + i };
        float* out1[] = { oneL.data() + i * 8, oneR.data() + i * 8 };
        single.upsample (in1, 2, 1, out1);
    }
    // Exact equality, not a tolerance: the history must carry over completely, and the order of
    // the additions must not depend on the block size.
    EXPECT_EQ (upL, oneL);
    EXPECT_EQ (upR, oneR);

    PeakDetector chunked, framewise;
    chunked.mode = framewise.mode = 1;
    // Both detectors take over cascades that have already upsampled the same input, so they start
    // from equal state and any difference comes from the downsampling block size.
    chunked.cascade = std::make_unique<HalfbandCascade> (whole);
    framewise.cascade = std::make_unique<HalfbandCascade> (single);
    std::vector<float> downL (frames), downR (frames), down1L (frames), down1R (frames);
    const float* upIns[] = { upL.data(), upR.data() };
    float* downs[] = { downL.data(), downR.data() };
    chunked.process (upIns, 2, frames, downs);
    for (int i = 0; i < frames; ++i)
    {
        // One base frame is eight input samples, so the input advances by 8 while the output
        // advances by 1.
        const float* in1[] = { upL.data() + i * 8, upR.data() + i * 8 };
        float* out1[] = { down1L.data() + i, down1R.data() + i };
        framewise.process (in1, 2, 1, out1);
    }
    EXPECT_EQ (downL, down1L);
    EXPECT_EQ (downR, down1R);

    // Runs after real audio has gone through, so the state has something to clear.
    chunked.reset();
    for (float v : chunked.cascade->state)
        ASSERT_EQ (v, 0.0f);
}
