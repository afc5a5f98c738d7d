/*
 * Works out how much a sample-rate converter needs before it is built: its stages, its inner
 * block, its buffers and their bytes. planConverterStages checks the arguments, asks planResampler
 * for the stages and walks through them, feeding the frames out of one stage into the next.
 * converterFootprint runs that plan with the engine's own design and turns the counts into bytes.
 * Both start from an invalid result and set valid last, so callers must test it before they use
 * the numbers.
 */
#include "core/chain/ConverterStages.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::int32_t largestChannels = 16;
constexpr std::int32_t largestBlock = 4194304;
constexpr std::int64_t largestStageFrames = 16777216;
constexpr std::int64_t largestOutputFrames = 67108864;

/** Frames out of one stage for `frames` in: frames × up / down, plus one for the phase that may
    fall due on top of the whole ones. */
std::int64_t stageOutput (std::int64_t frames, const ResamplerStage& stage) noexcept
{
    // Multiplies before dividing to keep the fraction until the end: 1024 frames at 160 / 147 give
    // 1114 whole frames, plus one, so 1115.
    return frames * stage.up / stage.down + 1;
}
} // namespace

ResamplerRequest converterDesign (double sourceRate, double targetRate) noexcept
{
    return { sourceRate, targetRate, 40000.0 / 44100.0, 146.0 };
}

ConverterStages planConverterStages (const ResamplerRequest& design, std::int32_t channels, std::int32_t block) noexcept
{
    ConverterStages sizes;
    resetResamplerPlan (sizes.plan);

    if (channels < 1 || channels > largestChannels || block < 1 || block > largestBlock)
        return sizes;

    const ResamplerPlan plan = planResampler (design);

    // The stage count indexes fixed arrays below, so it is checked against their size first.
    if (plan.valid == 0 || plan.stageCount > plan.stages.size())
        return sizes;

    // Equal rates count as no stages: the loops are skipped, the minimum block stays 0 and just
    // one input buffer per channel remains.
    const auto stageCount = static_cast<std::size_t> (plan.sameRate != 0 ? 0 : plan.stageCount);
    const auto perChannel = static_cast<std::uint64_t> (channels);

    // Each stage delays by its taps a phase, counted at its own input rate; in source frames that
    // is taps × source rate / the stage's input rate.
    std::int64_t minBlock = 0;

    if (stageCount > 0)
    {
        double delay = 0.0;

        for (std::size_t i = 0; i < stageCount; ++i)
            delay += static_cast<double> (plan.stages[i].tapsPerPhase) * static_cast<double> (plan.stages[0].inRate)
                     / static_cast<double> (plan.stages[i].inRate);

        // With 48 taps at 44100 Hz and then 24 taps at 88200 Hz, the delay is 48 + 12 = 60 source
        // frames, so the minimum block is 61 and a block of 32 is raised to that.
        minBlock = static_cast<std::int64_t> (std::ceil (delay)) + 1;
    }

    const std::int64_t effective = std::max<std::int64_t> (block, minBlock);
    std::int64_t frames = effective;
    std::uint64_t words = 0;

    for (std::size_t i = 0; i < stageCount; ++i)
    {
        const ResamplerStage& stage = plan.stages[i];
        frames = stageOutput (frames, stage);

        // The limit is tested at each stage, before the frames go into the next one. Entries of
        // stageFrames written earlier stay in the invalid result.
        if (frames > largestStageFrames)
            return sizes;

        sizes.stageFrames[i] = frames;
        const auto taps = static_cast<std::uint64_t> (stage.tapsPerPhase);
        const auto history = static_cast<std::uint64_t> (stage.paddedTaps);
        // The first product, which grows with the stage's up factor, is counted once for the
        // channels together; the second is counted per channel. With 32 taps, 32 padded taps, up
        // 2, 100 frames and 2 channels, this adds 1 + 192 + 328 = 521.
        words += 1 + (2 * taps + history) * static_cast<std::uint64_t> (stage.up)
                 + (2 * history + static_cast<std::uint64_t> (frames)) * perChannel;
    }

    words += static_cast<std::uint64_t> (effective) * perChannel;

    sizes.plan = plan;
    sizes.minBlock = minBlock;
    sizes.block = effective;
    sizes.words = words;
    sizes.stageCount = static_cast<std::uint32_t> (stageCount);
    sizes.bufferCount = (2 * perChannel + 1) * stageCount + perChannel;
    sizes.valid = 1;
    return sizes;
}

ConverterFootprint converterFootprint (double sourceRate, double targetRate, std::int32_t channels, std::int32_t block) noexcept
{
    ConverterFootprint footprint;
    const ConverterStages sizes = planConverterStages (converterDesign (sourceRate, targetRate), channels, block);

    if (sizes.valid == 0)
        return footprint;

    // The output block is sized for the block the engine feeds, not for the converter's inner one.
    std::int64_t most = block;

    for (std::uint32_t i = 0; i < sizes.stageCount; ++i)
    {
        most = stageOutput (most, sizes.plan.stages[i]);

        if (most > largestOutputFrames)
            return footprint;
    }

    // Also covers equal rates, where the loop above does not run and the block itself is the
    // output size.
    if (most < 1 || most > largestOutputFrames)
        return footprint;

    // Counts in units of four bytes: one per stage, two per word and six per buffer. One stage,
    // 1000 words and 7 buffers give (1 + 2 × 1021) × 4 = 8172 bytes.
    footprint.stateBytes = (sizes.stageCount + 2 * (sizes.words + 3 * sizes.bufferCount)) * 4;
    footprint.bufferBytes = static_cast<std::uint64_t> (most + 2 * std::int64_t { block }) * static_cast<std::uint64_t> (channels) * 4;
    footprint.mostOutputFrames = most;
    footprint.valid = 1;
    return footprint;
}
} // namespace vantrel::session
