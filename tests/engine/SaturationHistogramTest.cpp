/*
 * Feeds SaturationHistogram small hand-made blocks and checks how it sorts them by input peak,
 * keeps their output-to-input ratios, reads back the loudest fraction and predicts the effect of
 * other settings. Tests that need content fill the histogram through recordBlock, whose two peaks
 * fix the bin and the ratio, and then look at reading, estimateChange, the trace or the bins
 * themselves. The last test needs no histogram: it checks the gain helpers that work from a
 * SaturationBlock alone.
 */
#include "core/engine/SaturationHistogram.h"
#include "core/engine/WaveShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
/** Records one block of two channels whose input peak is a and output peak b. */
void recordBlock (SaturationHistogram& h, float a, float b, double linearGain = 1.0, float* trace = nullptr)
{
    // Each vector holds channel 0 in its first two samples and channel 1 in its last two. The
    // input peak is a negative sample of channel 0 and the output peak a positive one of channel
    // 1, so only peaks taken over absolute values and across both channels give the ratio b / a.
    std::vector<float> in { 0.1f * a, -a, 0.0f, 0.5f * a }, out { 0.2f * b, 0.0f, b, -0.3f * b };
    const float* input[] = { in.data(), in.data() + 2 };
    const float* output[] = { out.data(), out.data() + 2 };
    h.record (input, output, 2, 2, linearGain, trace);
}

std::uint64_t total (const SaturationHistogram& h)
{
    std::uint64_t n = 0;
    for (const auto& b : h.bins)
        n += b.count;
    return n;
}
} // namespace

TEST (SaturationHistogram, BinsOfPeaks)
{
    // Each octave has 32 equal bins, counted from 2^-12, so 1.0 lands at 12 x 32 = 384. 0.75 is
    // 1.5 x 2^-1: 11 x 32 + 0.5 x 32 = 368. 16.0 would be bin 512 and is held at 511.
    const struct { float peak; int bin; } cases[] {
        { 1.0f, 384 }, { 0.75f, 368 }, { 20.0f, 511 }, { 0x1p-12f, 0 }, { 16.0f, 511 }, { 15.99f, 511 }, { 2.0f, 416 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SaturationHistogram::binOf (c.peak), c.bin) << c.peak;
    // A bin is represented by its middle, half of a 1/32 step above its lower edge: 1.015625 for
    // bin 384.
    EXPECT_EQ (SaturationHistogram::representativeLevel (384), 1.0 + 0.5 / 32.0);
    EXPECT_EQ (SaturationHistogram::representativeLevel (0), std::ldexp (1.0 + 0.5 / 32.0, -12));
}

TEST (SaturationHistogram, OneBlockIsItsOwnTopAndMedian)
{
    for (double fraction : { 0.01, 0.5, 1.0 })
    {
        SaturationHistogram h;
        recordBlock (h, 0.5f, 0.4f);
        SaturationReading r;
        ASSERT_TRUE (h.reading (fraction, SaturationBlock {}, r));
        EXPECT_EQ (r.total, 1u);
        EXPECT_EQ (r.top, 1u);
        EXPECT_EQ (r.medianRatio, (double) (0.4f / 0.5f));
        EXPECT_EQ (r.minimumRatio, (double) (0.4f / 0.5f));
        EXPECT_EQ (h.bins[(size_t) SaturationHistogram::binOf (0.5f)].count, 1u);
    }
}

TEST (SaturationHistogram, TopFractionAndMedianOfSeveralBlocks)
{
    SaturationHistogram h;
    // Ten blocks at 0.25 (ratio 0.9), four at 0.5 (ratios 0.8 and 0.6), two at 1.0 (ratio 0.5).
    for (int i = 0; i < 10; ++i)
        recordBlock (h, 0.25f, 0.225f);
    for (int i = 0; i < 4; ++i)
        recordBlock (h, 0.5f, i % 2 == 0 ? 0.4f : 0.3f);
    recordBlock (h, 1.0f, 0.5f);
    recordBlock (h, 1.0f, 0.5f);
    SaturationReading r;
    ASSERT_TRUE (h.reading (0.3, SaturationBlock {}, r));  // ceil (16 x 0.3) = 5 blocks: reaches into 0.5
    EXPECT_EQ (r.total, 16u);
    // Bins are taken whole from the loudest down: the two blocks at 1.0 fall short of 5, so all
    // four at 0.5 join them.
    EXPECT_EQ (r.top, 6u);
    EXPECT_EQ (r.minimumRatio, 0.5);
    EXPECT_NEAR (r.medianRatio, 0.7, 1e-7);                 // the 3rd of 6 lies in the 0.5 bin
    ASSERT_TRUE (h.reading (0.1, SaturationBlock {}, r));
    // ceil (16 x 0.1) = 2, which the 1.0 bin fills alone.
    EXPECT_EQ (r.top, 2u);
    EXPECT_EQ (r.medianRatio, 0.5);
}

TEST (SaturationHistogram, RefusesWhatItCannotRead)
{
    SaturationHistogram h;
    SaturationReading r;
    // A stale total shows that a refused reading still resets the result.
    r.total = 7;
    EXPECT_FALSE (h.reading (0.5, SaturationBlock {}, r));
    EXPECT_EQ (r.total, 0u);
    EXPECT_EQ (r.linearGain, 1.0);
    // With a block recorded, the refusals below come from the fraction, which has to lie above 0
    // and be at most 1.
    recordBlock (h, 0.5f, 0.4f);
    for (double x : { 0.0, -0.1, 1.5, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_FALSE (h.reading (x, SaturationBlock {}, r)) << x;
    double a = 9, b = 9, c = 9;
    EXPECT_FALSE (h.estimateChange (0.0, SaturationBlock {}, SaturationBlock {}, a, b, c));
    EXPECT_EQ (a, 9.0);
}

TEST (SaturationHistogram, SilentAndNonFiniteBlocksAreLeftOut)
{
    SaturationHistogram h;
    float trace[2] { 5.0f, 5.0f };
    // 2^-13 is one octave below the lowest bin, so the block counts as silent, yet its trace must
    // be overwritten with 0.
    recordBlock (h, 0x1p-13f, 0.0f, 1.0, trace);
    EXPECT_EQ (trace[0], 0.0f);
    recordBlock (h, std::numeric_limits<float>::quiet_NaN(), 0.5f);
    recordBlock (h, 0.5f, std::numeric_limits<float>::infinity());
    EXPECT_EQ (total (h), 0u);
}

TEST (SaturationHistogram, TraceIsTheShortfallBelowALinearStage)
{
    SaturationHistogram h;
    float trace[2] {};
    recordBlock (h, 0.5f, 0.4f, 1.0, trace);
    // 20 x log10 (0.5 / 0.4) is about 1.94 dB, and both frames of the block get the same value.
    EXPECT_NEAR (trace[0], 20.0 * std::log10 (0.5 / (double) 0.4f), 1e-5);
    EXPECT_EQ (trace[1], trace[0]);
    recordBlock (h, 0.5f, 0.6f, 1.0, trace);   // louder than linear: no reduction
    EXPECT_EQ (trace[0], 0.0f);
}

TEST (SaturationHistogram, CountStopsAtItsMaximum)
{
    SaturationHistogram h;
    auto& bin = h.bins[(size_t) SaturationHistogram::binOf (0.5f)];
    // One more increment would wrap the count to 0. The ratio of a block that is no longer counted
    // still lowers the minimum.
    bin.count = std::numeric_limits<std::uint32_t>::max();
    bin.minimumRatio = 0.9f;
    recordBlock (h, 0.5f, 0.4f);
    EXPECT_EQ (bin.count, std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ (bin.minimumRatio, 0.8f);
}

TEST (SaturationHistogram, TheAppliedSettingsAsCandidateChangeNothing)
{
    SaturationHistogram h;
    recordBlock (h, 0.9f, 0.7f);
    recordBlock (h, 0.3f, 0.28f);
    SaturationBlock applied;
    applied.curve = 4;
    applied.liftDb = 6.0f;
    applied.mix = 0.7f;
    // -1 is no valid answer here, so the checks also show that all three values were written.
    double reduction = -1, median = -1, top = -1;
    ASSERT_TRUE (h.estimateChange (0.5, applied, applied, reduction, median, top));
    EXPECT_EQ (median, 0.0);
    EXPECT_EQ (top, 0.0);
    EXPECT_GE (reduction, 0.0);
}

TEST (SaturationHistogram, ACandidateWithMix0IsAPureLevelChange)
{
    SaturationHistogram h;
    recordBlock (h, 0.9f, 0.72f);
    SaturationBlock applied, candidate;
    applied.mix = 0.0f;
    candidate.mix = 0.0f;
    candidate.outputGainDb = 2.0f;         // output +2 dB
    candidate.liftDb = 9.0f;           // the drive no longer matters
    double reduction = 0, median = 0, top = 0;
    ASSERT_TRUE (h.estimateChange (1.0, applied, candidate, reduction, median, top));
    // The +2 dB raises the candidate's output and its linear gain alike, so it cancels out of the
    // reduction, which stays at about 1.94 dB.
    EXPECT_NEAR (median, 2.0, 1e-9);
    EXPECT_NEAR (top, 2.0, 1e-9);
    // The observed ratio 0.8 scaled to the candidate: 0.8 x its gain, against its linear gain.
    EXPECT_NEAR (reduction, 20.0 * std::log10 (1.0 / (double) (0.72f / 0.9f)), 1e-6);
}

TEST (SaturationHistogram, LinearGainOfASetting)
{
    SaturationBlock s;
    s.autoComp = 1.0f;                 // the makeup takes the whole slope back
    EXPECT_NEAR (saturationLinearGain (s), 1.0, 1e-6);
    s.mix = 0.0f;
    s.outputGainDb = -6.0f;
    EXPECT_NEAR (saturationLinearGain (s), std::pow (10.0, -6.0 / 20.0), 1e-12);
    s = SaturationBlock {};
    s.liftDb = std::numeric_limits<float>::quiet_NaN();
    const SaturationGain g = saturationGainOf (s);
    // A NaN lift does not spread into the curve: k comes out at about 0.41.
    EXPECT_EQ (g.curve.k, (float) std::pow (10.0, 3.0 / 20.0) - 1.0f);
}
