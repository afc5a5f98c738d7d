/*
 * Sizes the trace buffers and histograms for one feeder and chain step, then checks whether a
 * given run fits them. A successful prepare must come before admits, which compares the chain, the
 * feeder and the search settings with the stored sizes and changes nothing but the caller's code.
 * That code is 7 when not prepared, 8 for every other refusal and 0 on success.
 */
#include "core/engine/ReductionTraces.h"

#include "core/chain/PassMemory.h"
#include "core/engine/BlockFeeder.h"
#include "core/engine/ProcessingChain.h"
#include "core/engine/SearchSettings.h"

#include <climits>
#include <cmath>
#include <new>

namespace vantrel::session
{
bool ReductionTraces::prepare (double sampleRate, std::int32_t channelCount, std::int32_t feederBlock,
                               std::int32_t chainBlock, std::int32_t factor, double step) noexcept
{
    // Cleared first and set last, so a failure halfway, with sizes already overwritten, still
    // makes admits refuse.
    prepared = 0;
    std::int64_t bins = 0;
    // The sum and factor + 1 are widened to 64 bits before the limit is tested, which keeps the
    // 32-bit products below from overflowing.
    if (! (sampleRate >= 8000.0 && sampleRate <= 3000000.0) || channelCount < 1 || channelCount > 16
        || feederBlock <= 0 || chainBlock <= 0 || factor <= 0 || ! std::isfinite (step) || step <= 0.0
        || static_cast<std::int64_t> (feederBlock) + chainBlock > INT_MAX / (static_cast<std::int64_t> (factor) + 1)
        || ! gridCount (0.0, 400.0, step, bins))
        return false;

    rate = sampleRate;
    channels = channelCount;
    framesPerStep = feederBlock + chainBlock;
    oversampledPerStep = factor * framesPerStep;
    const auto frames = static_cast<std::uint64_t> (framesPerStep);
    // The function is noexcept, so running out of memory has to become a false return here.
    try
    {
        trace.assign (frames, 0.0f);
        secondTrace.assign (frames, 0.0f);
        for (auto& t : oversampled)
            t.assign (static_cast<std::uint64_t> (oversampledPerStep), 0.0f);
        bandSlots.assign (bandSlotRows * frames, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    framesPerStepAgain = framesPerStep;
    for (auto& h : histograms)
        if (! h.prepare (0.0, 400.0, step))
            return false;
    prepared = 1;
    return true;
}

namespace
{
bool finiteAtLeastZero (double x) noexcept { return std::isfinite (x) && x >= 0.0; }
bool share (double x) noexcept { return x > 0.0 && x <= 1.0; }
} // namespace

bool ReductionTraces::admits (const ProcessingChain& chain, const BlockFeeder& feeder, std::int32_t channelCount,
                              std::int64_t outFrames, const SearchSettings& s, std::int32_t& code) const noexcept
{
    if (prepared == 0)
    {
        code = 7;
        return false;
    }
    // Set ahead of the checks so that each refusal below reports it.
    code = 8;
    if (chain.prepared == 0 || channelCount != chain.channels || channelCount > channels || outFrames <= 0)
        return false;
    const bool bits = s.outputBits == 0 || s.outputBits == 16 || s.outputBits == 20 || s.outputBits == 24 || s.outputBits == 32;
    // The caps and bounds are tested only for NaN and may be infinite, while the aim and ceiling
    // must be finite. A quantile of 0 is refused, 1 is accepted.
    if (! std::isfinite (s.aim) || ! std::isfinite (s.ceiling) || ! finiteAtLeastZero (s.tolerance)
        || ! finiteAtLeastZero (s.peakMargin) || ! finiteAtLeastZero (s.totalsStep) || ! finiteAtLeastZero (s.efficiencyFloor)
        || ! (std::isfinite (s.leastStatisticChange) && s.leastStatisticChange > 0.0) || s.maxPasses < 1 || s.maxPasses > 32
        || std::isnan (s.statisticCap) || std::isnan (s.secondCap) || std::isnan (s.lowerBound) || std::isnan (s.upperBound)
        || ! share (s.cappedQuantile) || ! share (s.secondQuantile) || s.grTraceBuckets < 1 || s.grTraceBuckets > 65536 || ! bits)
        return false;
    if (! (std::abs (chain.sampleRate - rate) < 1e-9))
        return false;
    // Smaller blocks than prepared are fine, but both limits must hold. Prepared for 512 + 512
    // frames at factor 4, the room is 1024 and 4096: a step of 768 passes at factor 5 (3840) and
    // fails at factor 8 (6144).
    const std::int64_t step = static_cast<std::int64_t> (chain.block) + feeder.blockFrames;
    if (step > framesPerStep || step * chain.limiterFactor > oversampledPerStep)
        return false;
    code = 0;
    return true;
}
} // namespace vantrel::session
