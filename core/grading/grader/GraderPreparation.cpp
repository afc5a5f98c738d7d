#include "core/grading/grader/DamageGrader.h"

#include "core/grading/grader/GraderDetail.h"
#include "core/messages/MeasureReason.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace vantrel::session
{
using namespace grader;

namespace
{
constexpr double lowestInputDb = -60.0;
constexpr double highestInputDb = 60.0;

static_assert (damageMaxModels >= damageMaxLanes * DamageGrader::maxSlots, "a batch deals a window to every model of its lanes");

// The chain's latency as a grading counts it: none while it is not prepared.
std::int64_t latencyOf (const ProcessingChain& chain) noexcept
{
    return chain.prepared != 0 ? chain.latency : 0;
}
} // namespace

bool DamageGrader::prepare (const DamagePlan& damagePlan, ProcessingChain& chainForMaster, const StageSettings& params,
                            const float* const* sourceChannels, std::int64_t frames, std::int32_t channelCount,
                            bool keepRenders) noexcept
{
    plan = damagePlan;
    forgetPreparation();
    if (! takesSource (sourceChannels, frames, channelCount))
        return false;

    masterChain = &chainForMaster;
    channels = channelCount;
    sourceFrames = frames;
    for (std::int32_t c = 0; c < channelCount; ++c)
        source[static_cast<std::size_t> (c)] = sourceChannels[c];

    if (! prepareChains (params))
        return false;
    const std::int64_t windowFrames = std::min (plan.frames48, plan.slots * plan.hopFrames);
    if (! prepareMeasuring (windowFrames))
        return false;
    bookRenders (keepRenders, windowFrames);
    prepareWaves();

    wholeStep = WholeStep::takingSource;
    wholeAt = 0;
    sourceUsed = rendered = framesDone = 0;
    takenAhead = 0;
    which = 0;
    state = State::rendering;
    reason = MeasureReason::none;
    return true;
}

void DamageGrader::forgetPreparation() noexcept
{
    state = State::done;
    reason = MeasureReason::unsupported;
    masterChain = nullptr;
    source = {};
    sourceFrames = 0;
    channels = 0;
    keptMaster.reset();
    keptReference.reset();
    graded = belowFloor = ungraded = 0;
    worstWindow = -1;
    worst = WindowGrade {};
    sawNonFinite = sawNotFinite = sawOverRange = 0;
    masterLufs = referenceLufs = std::numeric_limits<double>::quiet_NaN();
    alignGain = 1.0;
    windowOf.fill (-1);
    lanes = 1;
    windowModels = 0;
    laneModels.reset();
    batchMaster.reset();
    batchReference.reset();
    batchFrames = 0;
    waves.reset();
    segmentResamplers.reset();
    sourceSegments = 0;
}

bool DamageGrader::takesSource (const float* const* sourceChannels, std::int64_t frames, std::int32_t channelCount) const noexcept
{
    if (plan.valid == 0 || plan.slots < 1 || plan.slots > maxSlots || plan.hopFrames < 1 || plan.frames48 < 1)
        return false;
    if (channelCount < 1 || channelCount > 2 || sourceChannels == nullptr || frames < 1)
        return false;
    for (std::int32_t c = 0; c < channelCount; ++c)
        if (sourceChannels[c] == nullptr)
            return false;

    // A source of another length than the plan's would be read past its end, or cut short.
    if (plan.resample != 0)
    {
        if (plan.ratio.valid == 0 || frames > 2147483647)
            return false;
        const std::int64_t up = plan.ratio.up;
        const std::int64_t down = plan.ratio.down;
        return (frames * up + down - 1) / down == plan.frames48;
    }
    return frames == plan.frames48;
}

bool DamageGrader::prepareChains (const StageSettings& params) noexcept
{
    if (! prepareChain (*masterChain, modelRate, channels, plan.chainLayout))
        return false;
    chainStateDefaults (referenceChain);
    if (! prepareChain (referenceChain, modelRate, channels, plan.chainLayout))
        return false;

    // The reference runs referenceBelowDb lower; what the chain's input gain cannot reach below
    // -60 dB is taken off its input, and the whole distance is given back after the chain.
    const double g = std::isnan (params.inputGainDb) ? 0.0 : std::clamp (params.inputGainDb, lowestInputDb, highestInputDb);
    const double d = g - plan.referenceBelowDb;
    inputScaled = d < lowestInputDb ? 1 : 0;
    inputScale = inputScaled != 0 ? portableExp10 ((d - lowestInputDb) / 20.0) : 1.0;
    postGain = portableExp10 ((g - d) / 20.0);

    masterChain->targetStages = params;
    masterChain->settingsApplied = 1;
    StageSettings reference = params;
    reference.inputGainDb = std::max (lowestInputDb, d);
    // A bypassed glue is the chain's neutral compressor: downward, ratio 1, no make-up.
    reference.glueRouting.glueBypassed = 1;
    referenceChain.targetStages = reference;
    referenceChain.settingsApplied = 1;
    restartChain (*masterChain);
    restartChain (referenceChain);

    latency = latencyOf (*masterChain);
    return latencyOf (referenceChain) == latency;
}

bool DamageGrader::prepareMeasuring (std::int64_t windowFrames) noexcept
{
    const auto frames48 = static_cast<double> (plan.frames48);
    if (! masterMeter.prepare (modelRate, channels, frames48) || ! referenceMeter.prepare (modelRate, channels, frames48))
        return false;

    for (std::int32_t s = 0; s < plan.slots; ++s)
        if (! models[static_cast<std::size_t> (s)].prepare (channels, windowFrames))
            return false;

    blockCapacity = static_cast<std::int32_t> (largestStep);
    if (plan.resample != 0)
    {
        if (! resampler.prepare (plan.ratio, channels))
            return false;
        blockCapacity = static_cast<std::int32_t> (std::int64_t { plan.ratio.up } * largestStep / plan.ratio.down + 2);
    }

    const std::int64_t blockFloats = std::int64_t { blockCapacity } * channels * 3;
    blockBuffers.reset (new (std::nothrow) float[static_cast<std::size_t> (blockFloats)]());
    return blockBuffers != nullptr;
}

void DamageGrader::bookRenders (bool keepRenders, std::int64_t windowFrames) noexcept
{
    if (keepRenders)
    {
        const auto renderFloats = static_cast<std::size_t> (std::int64_t { channels } * plan.frames48);
        keptMaster.reset (new (std::nothrow) float[renderFloats]);
        keptReference.reset (new (std::nothrow) float[renderFloats]);
        // Without both the second pass renders again, to the same samples.
        if (keptMaster == nullptr || keptReference == nullptr)
        {
            keptMaster.reset();
            keptReference.reset();
        }
    }

    // The kept renders, or batches of them rendered again, let runs of windows be graded at once,
    // each by models of its own; without them, or when the models cannot be had, the windows are
    // graded in one run.
    const bool laneTeam = plan.lanes > 1 && plan.lanes <= damageMaxLanes && team != nullptr
                          && team->members() >= plan.lanes * plan.slots;
    // A batch shorter than a window could never deal one.
    if (batchRenders && keptMaster == nullptr && laneTeam && plan.batchFrames >= windowFrames
        && plan.batchFrames <= plan.frames48)
    {
        const auto batchFloats = static_cast<std::size_t> (std::int64_t { channels } * plan.batchFrames);
        batchMaster.reset (new (std::nothrow) float[batchFloats]);
        batchReference.reset (new (std::nothrow) float[batchFloats]);
        if (batchMaster == nullptr || batchReference == nullptr)
        {
            batchMaster.reset();
            batchReference.reset();
        }
    }
    // Kept renders let a team deal every window to a model of its own, fed at once with the others;
    // the models of the plan's lanes are had as well, since the plan books the larger set.
    const bool dealing = keptMaster != nullptr && team != nullptr && team->members() > 1 && plan.windowModels > 1
                         && plan.windowModels <= damageMaxModels;
    std::int32_t wanted = plan.slots;
    if (batchMaster != nullptr)
        wanted = plan.lanes * plan.slots;
    else if (dealing)
        wanted = std::max ({ plan.slots, plan.windowModels, laneTeam ? plan.lanes * plan.slots : 1 });
    if (wanted > plan.slots)
    {
        const auto extra = static_cast<std::size_t> (wanted - plan.slots);
        laneModels.reset (new (std::nothrow) EarModel[extra]);
        bool ready = laneModels != nullptr;
        for (std::size_t m = 0; ready && m < extra; ++m)
            ready = laneModels[m].prepare (channels, windowFrames);
        if (ready)
        {
            lanes = laneTeam ? plan.lanes : 1;
            windowModels = dealing ? plan.windowModels : 0;
        }
        else
        {
            laneModels.reset();
            batchMaster.reset();
            batchReference.reset();
        }
    }
    else if (dealing)
        windowModels = plan.windowModels;
    batchFrames = batchMaster != nullptr ? plan.batchFrames : 0;
}

void DamageGrader::prepareWaves() noexcept
{
    // Kept renders are made whole in the first pass, so a team can limit them in waves: the
    // limiter is most of a render's work, and one thread would do it alone.
    if (keptMaster != nullptr && team != nullptr && team->members() > 1 && plan.keptOnTeamBytes != 0 && plan.chainLayout.limiter != 0)
    {
        waves.reset (new (std::nothrow) LimiterWaves());
        if (waves != nullptr
            && ! waves->prepare (modelRate, plan.chainLayout.block, channels, chainLimiterLayout (plan.chainLayout), team->members(), 2))
            waves.reset();
    }
    // Its source at another rate is resampled in segments at once, each started a filter's
    // length ahead; a segment must start past the filter's length and its first output past the
    // filter's delay, so a short source is taken block by block.
    if (waves != nullptr && plan.resample != 0)
    {
        const std::int32_t segments = std::min (team->members(), damageMaxSegments);
        const std::int64_t taps = plan.ratio.tapsPerPhase;
        const std::int64_t firstStart = sourceFrames / segments;
        const std::int64_t firstOutput = (firstStart * std::int64_t { plan.ratio.up } + plan.ratio.down - 1) / plan.ratio.down;
        if (segments > 1 && firstStart >= taps && firstOutput > resampler.skip)
        {
            segmentResamplers.reset (new (std::nothrow) RationalResampler[static_cast<std::size_t> (segments)]);
            bool ready = segmentResamplers != nullptr;
            for (std::int32_t k = 0; ready && k < segments; ++k)
                ready = segmentResamplers[static_cast<std::size_t> (k)].prepare (plan.ratio, channels);
            if (ready)
                sourceSegments = segments;
            else
                segmentResamplers.reset();
        }
    }
}
} // namespace vantrel::session
