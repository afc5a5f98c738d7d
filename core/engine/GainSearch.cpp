/*
 * Checks and arms a gain search; no audio is rendered here. The set-up first has its arguments
 * vetted by a check that changes only the status code, and a refusal is noted in the last result
 * and ends the search. Once accepted, it updates memory figures that grow across set-ups, tries
 * for two optional buffers, binds the caller's pointers and settings, resets the selection and
 * scan state, and works out the first probe's gain and offset. The search is then left at the
 * source scan.
 */
#include "core/engine/GainSearch.h"

#include "core/chain/BandSettings.h"
#include "core/chain/ChainWorkArea.h"
#include "core/chain/PassMemory.h"
#include "core/engine/BlockFeeder.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/ProcessingChain.h"
#include "core/engine/RateConverter.h"
#include "core/engine/ReductionTraces.h"
#include "core/numeric/ResamplerPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numeric>

namespace vantrel::session
{
namespace
{
bool withinSixty (double x) noexcept { return std::isfinite (x) && std::abs (x) <= 60.0; }

double chainRateOf (const ProcessingChain& chain) noexcept { return chain.prepared != 0 ? chain.sampleRate : 0.0; }

// These bounds also keep the integer products of the momentary ratio far inside 64 bits. NaN fails
// the comparisons.
bool wholeRate (double r) noexcept { return r >= 1.0 && r <= 10000000.0 && r == std::floor (r); }
} // namespace

bool GainSearch::validatePass (const ReductionTraces& traces, const ProcessingChain& chain, const BlockFeeder& feeder,
                               const StageSettings& stageSettings, const float* const* inputChannels, std::int64_t frameCount,
                               double rate, const float* const* outputChannels, std::int32_t channelCount,
                               std::int64_t outputFrames, const SearchSettings& s, const RateConverter* link,
                               std::int32_t& code, std::int32_t passesAllowed) noexcept
{
    code = 8;
    auto refuse = [&code] {
        // A refusal must not report 0, which is the code for success.
        if (code == 0)
            code = 8;
        return false;
    };
    // The limits are written as negated conditions so that NaN is refused too. The start gain and
    // the input gain are also limited as a sum: 40 dB plus 30 dB is refused.
    if (s.maxPasses < 1 || s.maxPasses > passesAllowed || ! (std::isfinite (s.ceilingMarginDb) && s.ceilingMarginDb >= 0.0 && s.ceilingMarginDb <= 60.0)
        || ! withinSixty (s.startGain) || ! std::isfinite (stageSettings.inputGainDb)
        || ! (std::abs (s.startGain + stageSettings.inputGainDb) <= 60.0))
        return refuse();
    if (! traces.admits (chain, feeder, channelCount, outputFrames, s, code))
        return refuse();
    // The trace check was handed the code by reference, so it is put back to 8 for the refusals
    // that follow.
    code = 8;
    // The division tests whether the input's size in bytes, at four per sample, fits 64 bits
    // without forming the product.
    if (frameCount <= 0 || ! (std::isfinite (rate) && rate > 0.0)
        || (channelCount > 0 && static_cast<std::uint64_t> (frameCount) > UINT64_MAX / (static_cast<std::uint64_t> (channelCount) * 4u)))
        return refuse();
    // frames <= 2^63 - 127 - 2 outFrames - latency, without overflowing on the way.
    const std::int64_t latency = chain.prepared != 0 ? chain.latency : 0;
    constexpr std::int64_t top = INT64_MAX - 126;
    // The halved test has to come first: it guarantees that doubling the output frames in the last
    // test cannot overflow.
    if (outputFrames < 0 || latency < 0 || outputFrames > (top - latency) / 2 || frameCount > top - 2 * outputFrames - latency)
        return refuse();
    const double chainRate = chainRateOf (chain);
    // With a converter, its rates must match this render and the output length must be exactly
    // what the conversion yields. Without one, input and output must agree in both length and
    // rate.
    if (link != nullptr)
    {
        if (link->ready == 0 || link->sourceRate != rate || link->targetRate != chainRate
            || resampledFrames (rate, chainRate, frameCount) != outputFrames)
            return refuse();
    }
    else if (frameCount != outputFrames || rate != chainRate)
        return refuse();
    if (planPassMemory (frameCount, channelCount, chainRate, outputFrames, s.grTraceBuckets, 120, traces.histogramStep()).ok == 0)
        return refuse();
    if (! pointersDisjoint (inputChannels, outputChannels, channelCount, frameCount, outputFrames))
        return refuse();
    if (s.momentaryPresent != 0 && (s.momentaryValues == nullptr || s.momentaryCount == 0 || s.momentaryStep == 0))
        return refuse();
    // Infinity is accepted here because it means that there is no cap; the set-up derives its
    // capped flag from it.
    if (! (s.statisticCap == inf || (std::isfinite (s.statisticCap) && s.statisticCap >= 0.0))
        || ! (std::isfinite (s.step) && s.step >= 0.05 && s.step <= 1.0))
        return refuse();
    code = 0;
    return true;
}

bool GainSearch::setUp (MasterEngine& owner, BlockFeeder& passFeeder, const StageSettings& stageSettings,
                        const float* const* inputChannels, std::int64_t frameCount, double rate,
                        float* const* outputChannels, std::int32_t channelCount, std::int64_t outputFrames,
                        const SearchSettings& s, const std::array<std::uint64_t, 2>& startRecord,
                        RateConverter* link) noexcept
{
    // A search under way is left as it is, since this return comes before anything is cleared.
    if (state != GainSearchState::notStarted && state != GainSearchState::landed && state != GainSearchState::ended)
        return false;
    ReductionTraces& traces = owner.traces;
    const ProcessingChain& chain = owner.chain;

    // A steering hook raises the limit on passes from 12 to 32.
    const std::int32_t passesAllowed = steeringHook != nullptr ? 32 : 12;
    std::int32_t code = 8;
    const bool valid = validatePass (traces, chain, passFeeder, stageSettings, inputChannels, frameCount, rate,
                                     outputChannels, channelCount, outputFrames, s, link, code, passesAllowed);
    // A search set up again for the next render keeps the stores the probe pass sized.
    clearKeepingStores (running);
    clearKeepingStores (last);
    clearSearchTraces (reductionTraces);
    if (! valid)
    {
        last.status = code;
        state = GainSearchState::ended;
        // The member still holds the link of an earlier set-up, because a new one is stored only
        // at the end of a successful set-up. The traces are released from it before the pointer is
        // dropped.
        if (converter != nullptr)
            traces.unlinkConverter();
        converter = nullptr;
        return false;
    }

    // The memory of the passes, as the largest of every set-up so far.
    const double chainRate = chainRateOf (chain);
    const double step = traces.histogramStep();
    const PassMemory memory = planPassMemory (frameCount, channelCount, chainRate, outputFrames, s.grTraceBuckets, 120, step);
    mostInputBytes = std::max (mostInputBytes, memory.inputBytes);
    mostOutputBytes = std::max (mostOutputBytes, memory.outputBytes);
    mostOutFrames = std::max (mostOutFrames, outputFrames);
    mostChannels = std::max (mostChannels, channelCount);
    mostBuckets = std::max<std::int64_t> (mostBuckets, s.grTraceBuckets);
    if (lowestChainRate <= 0.0 || chainRate < lowestChainRate)
        lowestChainRate = chainRate;
    const std::uint64_t work = passWorkBytes (lowestChainRate, mostChannels, mostOutFrames, mostBuckets, 120, step);
    // The maxima may stem from different set-ups. Two channels of 1000 frames followed by six
    // channels of 500 give 6 x 1000 x 4 = 24000 bytes, more than either needs alone.
    const std::uint64_t outputPart = static_cast<std::uint64_t> (mostOutFrames) * static_cast<std::uint64_t> (mostChannels) * 4u;
    // The subtraction is unsigned, so it is guarded against wrapping round.
    workBytes = work > outputPart ? work - outputPart : 0;
    peakBytes = std::max (peakBytes, memory.largestBytes);

    // The staging buffer: a failed allocation only leaves the search without one.
    const auto stagingFloats = static_cast<std::uint64_t> (outputFrames) * static_cast<std::uint64_t> (channelCount);
    if (stagingCapacity < stagingFloats || staging == nullptr)
    {
        // The old buffer goes before the new one is requested, so the two never exist together.
        // The capacity is zeroed at once and set again only on success, which keeps it true when
        // the allocation fails.
        staging.reset();
        stagingCapacity = 0;
        staging.reset (new (std::nothrow) float[stagingFloats]);
        if (staging != nullptr)
            stagingCapacity = stagingFloats;
    }

    // The pre-limiter cache, only within its budget.
    cache.filled = 0;
    cacheCounter = 0;
    // The frames a probe pass checks the cache against before its first block: a prepared chain
    // always has a latency of at least one block, so this is the whole aligned render.
    const std::int64_t aligned = owner.alignedLatency (outputFrames);
    const std::uint64_t need = preLimiterFootprint (channelCount, aligned, outputFrames, s.grTraceBuckets,
                                                    activeBandSlots (stageSettings.bands), step);
    // The order matters: a footprint of 0 or one over the budget turns the cache off before any
    // preparation is attempted.
    cacheOn = need != 0 && need <= cacheBudget && cache.prepare (channelCount, aligned) ? 1 : 0;

    // Bind the pass.
    feeder = &passFeeder;
    inputs = inputChannels;
    outputs = outputChannels;
    frames = frameCount;
    sourceRate = rate;
    engine = &owner;
    channels = channelCount;
    outFrames = outputFrames;
    stages = stageSettings;
    // The start gain is added to the search's own copy, so the caller's settings stay unchanged.
    // The check has already held this sum within 60 dB either way.
    stages.inputGainDb += s.startGain;
    settings = s;
    // Only the stored ceiling is lowered; the first offset below is worked out from the ceiling as
    // it was passed in.
    settings.ceiling = s.ceiling - meterSpreadDb;
    start = startRecord;
    passesRun = 0;
    stepsRun = 0;
    traceSummaries = {};

    // The master's 100 ms block in steps of the source's momentary series.
    momentaryRatioSet = 0;
    if (s.momentaryPresent != 0 && wholeRate (rate) && wholeRate (chainRate) && s.momentaryStep >= 1 && s.momentaryStep <= 100000000)
    {
        // The ratio is kept as a reduced fraction of integers, so it carries no rounding error.
        // For a chain at 48000 Hz, a source at 44100 Hz and a step of 441 frames, the hop is 480
        // and 211680000 / 21168000 reduces to 10 / 1.
        const auto hop = static_cast<std::uint64_t> (std::max (1.0, std::round (chainRate * 0.01)));
        std::uint64_t numerator = hop * 10u * static_cast<std::uint64_t> (rate);
        std::uint64_t denominator = s.momentaryStep * static_cast<std::uint64_t> (chainRate);
        const std::uint64_t g = std::gcd (numerator, denominator);
        momentaryNumerator = numerator / g;
        momentaryDenominator = denominator / g;
        momentaryRatioSet = 1;
    }

    // A fresh selection.
    capped = s.statisticCap != inf ? 1 : 0;
    handShares = s.rebalanceAllowed != 0 && s.check() ? 1 : 0;
    accepted = alternateAccepted = fallbackBest = cappedBest = 0;
    below = AimBracket {};
    above = AimBracket {};
    efficiencySlope = nan;
    efficiencyStop = 0;
    rebalanceFinished = recalibrationPending = rebalanceAgain = calibrationDone = rerun = 0;
    rebalanceCount = 0;
    previousProbe = previousPassed = 0;
    rowCount = bestRow = epochStart = 0;
    nextKind = ProbeRow::Kind::ordinaryStep;
    selectionValue = nan;
    rows.fill (ProbeRow {});
    landingReadings = {};
    // NaN stands for a reading not yet taken, as 0 would be a valid level.
    usedLoudness = nan;
    passGatedLoudness = nan;
    bestGatedLoudness = nan;
    bestLoudness = nan;
    excess.fill (nan);
    bestKey = nan;
    keyMemory = nan;
    bestDistance = inf;
    halvingCount = 0;
    stepCounter = 0;
    scanSums = {};
    scanPeak = 0.0;
    scanPosition = 0;
    for (auto& states : scanStates)
        states.fill (0.0);
    gatePosition = 0;
    gateSum = 0.0;
    gateCount = 0;
    // Until the source's gate has run, this flag says whether it is wanted: a momentary series
    // that the probes' blocks can be matched to.
    gateUsable = s.momentaryPresent != 0 && momentaryRatioSet != 0 && s.momentaryCount > 0 ? 1 : 0;
    relativeGatePower = 0.0;
    finalPosition = 0;
    finalPeakSegments = 0;
    finalTruePeak = finalLoudness = nan;
    replayedPasses = recordedPasses = 0;
    snapshot.held = 0;
    phaseDone = phaseTotal = 0;

    // The input scan's one-pole coefficients.
    const double omegas[] { 628.3185307179587, 12566.370614359172, 50265.48245743669 };
    for (std::size_t i = 0; i < scanCoefficients.size(); ++i)
    {
        // The omegas are 2 pi times 100, 2000 and 8000. At 48000 Hz the first gives w = 0.01309
        // and a coefficient of 0.01292. The rate was checked to be positive, so the coefficients
        // stay between 0 and 1.
        const double w = omegas[i] / rate;
        scanCoefficients[i] = w / (w + 1.0);
    }

    // The first probe's gain and offset.
    const double g = std::isnan (s.aimOverReferenceDb) ? s.aim + 18.0 : s.aimOverReferenceDb;
    gainDb = std::clamp (g, -60.0, 60.0);
    firstStep = std::isfinite (s.firstStepOvershoot) && s.firstStepOvershoot > 0.0 ? 1 : 0;
    const double x = std::isnan (stageSettings.limiter.ceilingDb) ? s.ceiling : stageSettings.limiter.ceilingDb;
    const double margin = s.ceiling - s.ceilingMarginDb;
    const double y = std::isnan (margin) ? x : margin;
    // The lower of the two values wins, and a NaN on one side takes the other's value. With a
    // ceiling of -1, a margin of 0.2 and a limiter setting of -0.5, the offset is -1.2 dB.
    offsetDb = std::clamp (std::min (x, y), -60.0, 60.0);

    converter = link;
    // The traces are linked only now, when no later step can refuse the set-up.
    if (link != nullptr)
    {
        traces.converter = link;
        traces.converterOutputs = outputChannels;
        traces.sourceRate = rate;
    }
    // This state is not among those the set-up accepts, so another set-up is turned away until the
    // search has landed or ended.
    state = GainSearchState::sourceScan;
    return true;
}
} // namespace vantrel::session
