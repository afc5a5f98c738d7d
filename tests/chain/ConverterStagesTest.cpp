/*
 * Checks the sizing of the sample rate converter, from the plan of its stages down to bytes.
 * converterDesign describes the conversion, planConverterStages splits it into stages with their
 * frames, words and buffers, and converterFootprint gives the bytes for state and buffers directly
 * from the rates. The expected numbers are rebuilt from the plan's own tap counts, so they follow
 * the filter design if it changes. A refused shape has valid 0.
 */
#include "core/chain/ConverterStages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace vantrel::session;

TEST (ConverterStages, BlockAtCdRateToFortyEightKilohertz)
{
    const ConverterFootprint f = converterFootprint (44100.0, 48000.0, 2, 1024);
    ASSERT_EQ (f.valid, 1);
    // 48000 / 44100 reduces to 160 / 147. 1024 × 160 / 147 is 1114 in integer division, and the
    // added frame makes 1115, so a fraction of a frame cannot overrun the buffer.
    EXPECT_EQ (f.mostOutputFrames, 1024 * 160 / 147 + 1);
    EXPECT_EQ (f.mostOutputFrames, 1115);
    // The output frames plus two blocks of 1024, on 2 channels at 4 bytes: 25304 bytes.
    EXPECT_EQ (f.bufferBytes, 4u * 2 * (1115 + 2048));

    const ConverterStages s = planConverterStages (converterDesign (44100.0, 48000.0), 2, 1024);
    ASSERT_EQ (s.valid, 1);
    ASSERT_EQ (s.stageCount, 1u);
    const ResamplerStage& stage = s.plan.stages[0];
    // One stage: its delay in source frames is its taps a phase, plus one.
    EXPECT_EQ (s.minBlock, stage.tapsPerPhase + 1);
    // A block shorter than the filter's delay is raised to it, so later sizes must use s.block and
    // not the block asked for.
    EXPECT_EQ (s.block, std::max<std::int64_t> (1024, s.minBlock));
    EXPECT_EQ (s.stageFrames[0], s.block * 160 / 147 + 1);
    const std::uint64_t words = 1 + (2 * std::uint64_t (stage.tapsPerPhase) + std::uint64_t (stage.paddedTaps)) * 160
                                + (2 * std::uint64_t (stage.paddedTaps) + std::uint64_t (s.stageFrames[0])) * 2 + std::uint64_t (s.block) * 2;
    EXPECT_EQ (s.words, words);
    EXPECT_EQ (s.bufferCount, 5u * 1 + 2);
    // Each of the 7 buffers adds 3 words to the sum; this is doubled, one word is added, and a
    // word takes 4 bytes.
    EXPECT_EQ (f.stateBytes, (1 + 2 * (words + 3 * 7)) * 4);
}

TEST (ConverterStages, EqualRatesGiveTheIdentityPlan)
{
    const ConverterStages s = planConverterStages (converterDesign (48000.0, 48000.0), 2, 1024);
    ASSERT_EQ (s.valid, 1);
    EXPECT_EQ (s.plan.sameRate, 1);
    EXPECT_EQ (s.stageCount, 0u);
    EXPECT_EQ (s.minBlock, 0);
    EXPECT_EQ (s.block, 1024);
    // With no stage, what remains is the block itself, 1024 × 2 words, and the 2 buffers that do
    // not belong to a stage.
    EXPECT_EQ (s.words, 2048u);
    EXPECT_EQ (s.bufferCount, 2u);

    const ConverterFootprint f = converterFootprint (48000.0, 48000.0, 2, 1024);
    ASSERT_EQ (f.valid, 1);
    EXPECT_EQ (f.mostOutputFrames, 1024);
    EXPECT_EQ (f.bufferBytes, 3u * 1024 * 2 * 4);
}

TEST (ConverterStages, MultiStageDelayCountsInSourceFrames)
{
    const ConverterStages s = planConverterStages (converterDesign (8000.0, 192000.0), 1, 256);
    ASSERT_EQ (s.valid, 1);
    double delay = 0.0;
    std::int64_t frames = s.block;
    for (std::uint32_t i = 0; i < s.stageCount; ++i)
    {
        // A stage's taps count frames at its own input rate, so they are scaled back to the source
        // rate: 64 taps at 16000 Hz would be 32 frames at 8000 Hz. Adding them unscaled would make
        // the smallest block too large.
        delay += s.plan.stages[i].tapsPerPhase * 8000.0 / double (s.plan.stages[i].inRate);
        // Each stage feeds on the largest output of the one before, so the extra frames add up
        // along the way.
        frames = frames * s.plan.stages[i].up / s.plan.stages[i].down + 1;
        EXPECT_EQ (s.stageFrames[i], frames);
    }
    EXPECT_EQ (s.minBlock, std::int64_t (std::ceil (delay)) + 1);
}

TEST (ConverterStages, RefusedShapes)
{
    const struct
    {
        double from, to;
        // In order: a block one frame over the limit, too many channels, no channels, an empty
        // block, a rate just under 8000 Hz and a rate that is not a whole number.
        std::int32_t channels, block;
    } cases[] = { { 44100, 48000, 2, 4194305 }, { 44100, 48000, 17, 1024 }, { 44100, 48000, 0, 1024 },
                  { 44100, 48000, 2, 0 },       { 7999, 48000, 2, 1024 },   { 44100.5, 48000, 2, 1024 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.block);
        EXPECT_EQ (planConverterStages (converterDesign (c.from, c.to), c.channels, c.block).valid, 0);
        const ConverterFootprint f = converterFootprint (c.from, c.to, c.channels, c.block);
        EXPECT_EQ (f.valid, 0);
        EXPECT_EQ (f.stateBytes + f.bufferBytes, 0u);
    }
    // The largest block and channel count together are still accepted: at 160 / 147 the stage
    // gives about 4.57 million frames. At 48000 / 8000 it would be 25,165,824.
    EXPECT_EQ (planConverterStages (converterDesign (44100, 48000), 16, 4194304).valid, 1);
    // 4194304 frames up by 48000 / 8000 pass the 16,777,216 frames a stage may give.
    EXPECT_EQ (planConverterStages (converterDesign (8000, 48000), 1, 4194304).valid, 0);
}
