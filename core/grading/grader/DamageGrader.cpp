#include "core/grading/grader/DamageGrader.h"

#include "core/engine/LoudnessSteps.h"
#include "core/messages/MeasureReason.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr double modelRate = 48000.0;
constexpr std::int64_t largestStep = 1024;
constexpr std::int32_t largestGatingStep = 256;
// Half a second at 48 kHz: a shorter render whose windows give no finite values is too short.
constexpr std::int64_t shortRender = 24000;
constexpr double lowestInputDb = -60.0;
constexpr double highestInputDb = 60.0;
constexpr double silentLufs = -70.0;

static_assert (damageMaxModels >= damageMaxLanes * DamageGrader::maxSlots, "a batch deals a window to every model of its lanes");

OptionalNumber present (double value) noexcept
{
    return { value, true };
}

// The chain's latency as a grading counts it: none while it is not prepared.
std::int64_t latencyOf (const ProcessingChain& chain) noexcept
{
    return chain.prepared != 0 ? chain.latency : 0;
}

// A roll after a pass that ran carries the stages before the limiter over into the next pass; a
// second roll, after a pass of no frames, restarts them too, so the chain renders as if fresh.
void restartChain (ProcessingChain& chain) noexcept
{
    chain.rollPassTotals();
    if (chain.lastPassRan != 0)
        chain.rollPassTotals();
}

// A model still open is closed and finished; a finished one keeps the result it has.
void finishModel (EarModel& model) noexcept
{
    if (model.prepared != 0 && model.finished == 0)
    {
        model.close();
        model.finish();
    }
}

void scale (float* x, std::int64_t n, double gain) noexcept
{
    for (std::int64_t i = 0; i < n; ++i)
        x[i] = static_cast<float> (static_cast<double> (x[i]) * gain);
}

// The frames the grading's windows span together, each from its start to where its slot's next
// window starts or to the end of the render.
std::int64_t windowFramesInAll (std::int64_t frames48, std::int64_t hop, std::int64_t slots, std::int64_t windows) noexcept
{
    // The windows that end before the render does span `slots` hops; at most one more ends with it.
    const std::int64_t whole = std::clamp<std::int64_t> (frames48 / hop - slots + 1, 0, windows);
    std::int64_t sum = whole * slots * hop;
    for (std::int64_t e = whole; e < windows; ++e)
        sum += std::min (frames48, (e + slots) * hop) - e * hop;
    return sum;
}
} // namespace

std::array<float*, 2> DamageGrader::rows (std::int32_t set) noexcept
{
    float* base = blockBuffers.get() + std::int64_t { set } * blockCapacity * channels;
    return { base, channels > 1 ? base + blockCapacity : base };
}

bool DamageGrader::prepare (const DamagePlan& damagePlan, ProcessingChain& chainForMaster, const StageSettings& params,
                            const float* const* sourceChannels, std::int64_t frames, std::int32_t channelCount,
                            bool keepRenders) noexcept
{
    plan = damagePlan;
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
        if ((frames * up + down - 1) / down != plan.frames48)
            return false;
    }
    else if (frames != plan.frames48)
    {
        return false;
    }

    masterChain = &chainForMaster;
    channels = channelCount;
    sourceFrames = frames;
    for (std::int32_t c = 0; c < channelCount; ++c)
        source[static_cast<std::size_t> (c)] = sourceChannels[c];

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
    if (latencyOf (referenceChain) != latency)
        return false;

    const auto frames48 = static_cast<double> (plan.frames48);
    if (! masterMeter.prepare (modelRate, channels, frames48) || ! referenceMeter.prepare (modelRate, channels, frames48))
        return false;

    const std::int64_t windowFrames = std::min (plan.frames48, plan.slots * plan.hopFrames);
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
    if (blockBuffers == nullptr)
        return false;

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
    wholeStep = WholeStep::takingSource;
    wholeAt = 0;

    sourceUsed = rendered = framesDone = 0;
    takenAhead = 0;
    which = 0;
    state = State::rendering;
    reason = MeasureReason::none;
    return true;
}

bool DamageGrader::step (std::int64_t budget) noexcept
{
    if (state == State::off || state == State::done)
        return true;
    if (budget <= 0)
        return false;

    if (state == State::rendering || state == State::grading)
    {
        if (! gradeBlocks (budget))
        {
            state = State::done;
            reason = MeasureReason::nonFinite;
            return true;
        }
        if (framesDone < plan.frames48)
            return false;

        if (state == State::grading)
        {
            for (std::int32_t s = 0; s < plan.slots; ++s)
                if (windowOf[static_cast<std::size_t> (s)] >= 0)
                    finishWindow (s);
            state = State::done;
            return true;
        }

        masterMeter.resetIntegration();
        referenceMeter.resetIntegration();
        which = 0;
        state = State::measuring;
        return false;
    }

    // measuring
    CoreLoudnessMeter& meter = which == 0 ? masterMeter : referenceMeter;
    double lufs = 0.0;
    std::int32_t walked = 0;
    const auto allowance = static_cast<std::int32_t> (std::min<std::int64_t> (budget, largestGatingStep));
    if (! gatedLoudnessStep (meter, allowance, lufs, walked))
        return false;

    if (which == 0)
    {
        masterLufs = lufs;
        which = 1;
        return false;
    }
    referenceLufs = lufs;

    if (! (std::isfinite (masterLufs) && std::isfinite (referenceLufs) && masterLufs > silentLufs && referenceLufs > silentLufs))
    {
        state = State::done;
        reason = MeasureReason::noSignal;
        return true;
    }

    alignGain = portableExp10 ((masterLufs - referenceLufs) / 20.0) * postGain;
    restartRenders();
    if (batchMaster != nullptr)
        startBatches();
    else if (windowModels > 0)
        startDealing();
    state = State::grading;
    return false;
}

void DamageGrader::restartRenders() noexcept
{
    restartChain (*masterChain);
    restartChain (referenceChain);
    if (plan.resample != 0)
        resampler.reset();
    sourceUsed = rendered = framesDone = 0;
    takenAhead = 0;
}

bool DamageGrader::gradeBlocks (std::int64_t budget) noexcept
{
    const std::int64_t frames48 = plan.frames48;

    if (state == State::rendering && waves != nullptr && keptMaster != nullptr && keptReference != nullptr)
        return renderWhole (budget);
    if (state == State::grading && batchMaster != nullptr)
        return gradeBatches (budget);
    if (state == State::grading && keptMaster != nullptr && keptReference != nullptr)
    {
        if (windowModels > 0)
            return gradeDealt (budget);
        const std::int64_t n = std::min ({ budget, largestStep, frames48 - framesDone });
        if (n <= 0)
            return true;
        std::array<float*, 2> master {};
        std::array<float*, 2> reference {};
        for (std::int32_t c = 0; c < channels; ++c)
        {
            master[static_cast<std::size_t> (c)] = keptMaster.get() + c * frames48 + framesDone;
            reference[static_cast<std::size_t> (c)] = keptReference.get() + c * frames48 + framesDone;
        }
        return gradeWindows (master.data(), reference.data(), n);
    }

    std::int64_t start = 0;
    std::int64_t n = 0;
    if (! renderBlock (budget, framesDone, start, n))
        return false;
    if (n <= 0)
        return true;
    if (state != State::grading)
    {
        framesDone += n;
        return true;
    }

    const std::array<float*, 2> masterBlock = rows (1);
    const std::array<float*, 2> referenceBlock = rows (2);
    std::array<float*, 2> master {};
    std::array<float*, 2> reference {};
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const auto k = static_cast<std::size_t> (c);
        master[k] = masterBlock[k] + start;
        reference[k] = referenceBlock[k] + start;
    }
    return gradeWindows (master.data(), reference.data(), n);
}

std::int64_t DamageGrader::takeSourceBlock (std::int64_t most, std::int64_t renderedBefore) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    const std::array<float*, 2> sourceBlock = rows (0);
    std::int64_t count = 0;
    if (renderedBefore < frames48)
    {
        const std::int64_t m = std::min (sourceFrames - sourceUsed, most);
        if (plan.resample != 0)
        {
            std::array<const float*, 2> from {};
            for (std::int32_t c = 0; c < channels; ++c)
                from[static_cast<std::size_t> (c)] = source[static_cast<std::size_t> (c)] + sourceUsed;
            // Once the source is used up, silence flushes what the filter still holds.
            const auto taken = static_cast<std::int32_t> (m > 0 ? m : most);
            count = resampler.process (m > 0 ? from.data() : nullptr, taken, sourceBlock.data(), frames48 - renderedBefore);
            sourceUsed += std::max<std::int64_t> (m, 0);
        }
        else
        {
            count = std::min (frames48 - renderedBefore, m);
            for (std::int32_t c = 0; c < channels; ++c)
                std::copy_n (source[static_cast<std::size_t> (c)] + sourceUsed, count, sourceBlock[static_cast<std::size_t> (c)]);
            sourceUsed += count;
        }
    }
    else
    {
        // The chains' latency tail.
        count = std::min ({ most, std::int64_t { blockCapacity }, latency - (renderedBefore - frames48) });
        for (std::int32_t c = 0; c < channels; ++c)
            std::fill_n (sourceBlock[static_cast<std::size_t> (c)], std::max<std::int64_t> (count, 0), 0.0f);
    }
    return count;
}

bool DamageGrader::renderBlock (std::int64_t budget, std::int64_t delivered, std::int64_t& start, std::int64_t& n) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    const std::int64_t l = std::min (budget, largestStep);
    start = n = 0;

    // A block taken ahead in the step before is this step's; its source frames were counted then.
    const std::int64_t count = takenAhead > 0 ? takenAhead : takeSourceBlock (l, rendered);
    takenAhead = 0;
    if (count <= 0)
        return true;

    const std::int64_t skip = std::max<std::int64_t> (0, latency - rendered);
    start = std::min (skip, count);
    n = std::min (frames48 - delivered, count - start);
    const bool metering = state != State::grading;

    // Both signals' blocks are filled before the chains run, so that the source block is free for
    // the next one meanwhile.
    const std::array<float*, 2> from = rows (0);
    const std::array<float*, 2> masterBlock = rows (1);
    const std::array<float*, 2> referenceBlock = rows (2);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const auto k = static_cast<std::size_t> (c);
        std::copy_n (from[k], count, masterBlock[k]);
        std::copy_n (from[k], count, referenceBlock[k]);
        if (inputScaled != 0)
            scale (referenceBlock[k], count, inputScale);
    }

    if (team != nullptr && team->members() > 1)
    {
        // The two renders share nothing: each goes through its chain, and in the first pass into
        // its copy and its meter, on a member of its own; a third takes the next source block
        // meanwhile while there is one to take.
        const std::int64_t after = rendered + count;
        const bool ahead = after < frames48 + latency;
        std::array<std::uint8_t, 2> refused {};
        team->run (ahead ? 3 : 2, [&] (std::int32_t task) noexcept {
            if (task == 2)
            {
                takenAhead = takeSourceBlock (l, after);
                return;
            }
            const bool ok = renderSignal (task, count) && (! metering || n <= 0 || meterSignal (task, start, n));
            refused[static_cast<std::size_t> (task)] = ok ? 0 : 1;
        });
        if (refused[0] != 0 || refused[1] != 0)
            return false;
    }
    else
    {
        if (! renderSignal (0, count) || ! renderSignal (1, count))
            return false;
        if (metering && n > 0 && (! meterSignal (0, start, n) || ! meterSignal (1, start, n)))
            return false;
    }

    rendered += count;
    return true;
}

bool DamageGrader::renderWhole (std::int64_t budget) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    if (wholeStep == WholeStep::takingSource && sourceSegments > 1)
    {
        segmentFailed.fill (0);
        team->run (sourceSegments, [this] (std::int32_t k) noexcept { resampleSegment (k); });
        if (std::any_of (segmentFailed.begin(), segmentFailed.end(), [] (std::uint8_t f) { return f != 0; }))
            return false;
        sourceUsed = sourceFrames;
        rendered = frames48;
        wholeStep = WholeStep::chains;
        wholeAt = 0;
        return true;
    }
    if (wholeStep == WholeStep::takingSource)
    {
        // The source at 48 kHz goes into both renders as the blocks would have taken it.
        for (std::int64_t left = budget; left > 0 && rendered < frames48;)
        {
            const std::int64_t most = std::min (left, largestStep);
            const std::int64_t count = takeSourceBlock (most, rendered);
            left -= most;
            const std::array<float*, 2> from = rows (0);
            for (std::int32_t c = 0; c < channels && count > 0; ++c)
                std::copy_n (from[static_cast<std::size_t> (c)], count, keptMaster.get() + c * frames48 + rendered);
            if (count > 0)
                copyIntoReference (rendered, count);
            rendered += std::max<std::int64_t> (count, 0);
        }
        if (rendered >= frames48)
        {
            wholeStep = WholeStep::chains;
            wholeAt = 0;
        }
        return true;
    }
    if (wholeStep == WholeStep::chains)
    {
        bool refused = false;
        if (limitKeptRenders (refused))
        {
            wholeStep = WholeStep::metering;
            wholeAt = 0;
        }
        return ! refused;
    }

    // Both meters over the renders, each on a member of its own and in one call: a meter reads
    // its frames in order whatever their calls, so its figures are those of the blocks. The
    // reference is raised again on its way in as the blocks raised it; the kept copy stays as it
    // left its chain.
    std::array<std::uint8_t, 2> refused {};
    team->run (2, [&] (std::int32_t signal) noexcept {
        const std::array<float*, 2> raised = rows (2);
        for (std::int64_t at = framesDone; at < frames48;)
        {
            const std::int64_t n = std::min ({ largestStep, std::int64_t { blockCapacity }, frames48 - at });
            std::array<const float*, 2> in {};
            for (std::int32_t c = 0; c < channels; ++c)
            {
                const auto k = static_cast<std::size_t> (c);
                if (signal == 0)
                {
                    in[k] = keptMaster.get() + c * frames48 + at;
                    continue;
                }
                std::copy_n (keptReference.get() + c * frames48 + at, n, raised[k]);
                scale (raised[k], n, postGain);
                in[k] = raised[k];
            }
            CoreLoudnessMeter& meter = signal == 0 ? masterMeter : referenceMeter;
            if (! meter.process (in.data(), channels, static_cast<std::int32_t> (n)))
            {
                refused[static_cast<std::size_t> (signal)] = 1;
                return;
            }
            at += n;
        }
    });
    if (refused[0] != 0 || refused[1] != 0)
        return false;
    framesDone = frames48;
    return true;
}

void DamageGrader::resampleSegment (std::int32_t k) noexcept
{
    RationalResampler& r = segmentResamplers[static_cast<std::size_t> (k)];
    const std::int64_t frames48 = plan.frames48;
    const std::int64_t up = plan.ratio.up;
    const std::int64_t down = plan.ratio.down;
    const std::int64_t taps = plan.ratio.tapsPerPhase;
    const std::int64_t skip = r.skip;
    const bool last = k == sourceSegments - 1;
    // Output o falls on source frame o × down / up; the render's frame is o − skip.
    const auto firstOutput = [up, down] (std::int64_t frame) { return (frame * up + down - 1) / down; };
    const std::int64_t from = sourceFrames * k / sourceSegments;
    const std::int64_t to = sourceFrames * (k + 1) / sourceSegments;
    const std::int64_t begin = k == 0 ? skip : firstOutput (from);
    const std::int64_t end = last ? frames48 + skip : firstOutput (to);

    std::array<const float*, 2> in {};
    std::array<float*, 2> out {};
    const auto feed = [&] (std::int64_t at, std::int64_t frames, float* const* into, std::int64_t most) {
        for (std::int32_t c = 0; c < channels; ++c)
            in[static_cast<std::size_t> (c)] = source[static_cast<std::size_t> (c)] + at;
        return std::int64_t { r.process (in.data(), static_cast<std::int32_t> (frames), into, most) };
    };
    if (k == 0)
    {
        r.reset();
    }
    else
    {
        r.startAt (from - (taps - 1));
        feed (from - (taps - 1), taps - 1, nullptr, 0);
    }
    std::int64_t got = 0;
    const auto into = [&] {
        for (std::int32_t c = 0; c < channels; ++c)
            out[static_cast<std::size_t> (c)] = keptMaster.get() + c * frames48 + (begin - skip) + got;
        return out.data();
    };
    got += feed (from, to - from, into(), end - begin);
    // After the source, silence brings out what the filter still holds, as the blocks did.
    for (std::int64_t calls = 0; last && got < end - begin && calls < end - begin + 2; ++calls)
    {
        const std::int64_t written = r.process (nullptr, static_cast<std::int32_t> (largestStep), into(), end - begin - got);
        got += written;
    }
    segmentFailed[static_cast<std::size_t> (k)] = got == end - begin ? 0 : 1;
    copyIntoReference (begin - skip, got);
}

void DamageGrader::copyIntoReference (std::int64_t at, std::int64_t count) noexcept
{
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const float* master = keptMaster.get() + c * plan.frames48 + at;
        float* reference = keptReference.get() + c * plan.frames48 + at;
        std::copy_n (master, count, reference);
        if (inputScaled != 0)
            scale (reference, count, inputScale);
    }
}

bool DamageGrader::limitKeptRenders (bool& refused) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    refused = false;
    if (wholeAt >= frames48)
    {
        refused = ! flushKeptRender (0) || ! flushKeptRender (1);
        return ! refused;
    }

    // A wave of both renders through their chains in place.
    const std::int64_t n = std::min (waves->waveFrames, frames48 - wholeAt);
    std::array<float*, 2> master {};
    std::array<float*, 2> reference {};
    for (std::int32_t c = 0; c < channels; ++c)
    {
        master[static_cast<std::size_t> (c)] = keptMaster.get() + c * frames48 + wholeAt;
        reference[static_cast<std::size_t> (c)] = keptReference.get() + c * frames48 + wholeAt;
    }
    const std::int32_t block = masterChain->block;
    const bool paired = block > 0 && n % block == 0 && masterChain->wavesServe (*waves, team) && referenceChain.wavesServe (*waves, team)
                        && masterChain->readyForWave() && referenceChain.readyForWave();
    bool ok = true;
    if (paired)
    {
        // The stages before the limiters hold the two renders' state apart: they run at once, and
        // then the team limits one wave after the other.
        const std::int64_t blocks = n / block;
        team->run (2, [&] (std::int32_t task) noexcept {
            if (task == 0)
                masterChain->stageWave (master.data(), blocks, *waves);
            else
                referenceChain.stageWave (reference.data(), blocks, *waves, 1);
        });
        ok = masterChain->limitStagedWave (master.data(), blocks, *waves, team);
        ok = referenceChain.limitStagedWave (reference.data(), blocks, *waves, team, 1) && ok;
    }
    else
    {
        ok = masterChain->processOnTeam (master.data(), channels, static_cast<int> (n), *waves, team);
        ok = referenceChain.processOnTeam (reference.data(), channels, static_cast<int> (n), *waves, team) && ok;
    }
    if (! ok)
    {
        refused = true;
        return false;
    }
    placeWave (0, n);
    placeWave (1, n);
    wholeAt += n;
    return false;
}

void DamageGrader::placeWave (std::int32_t signal, std::int64_t n) noexcept
{
    // Frame t of what the chain put out is the render's frame t - latency, so it moves back by
    // the latency, over frames already moved on.
    float* kept = signal == 0 ? keptMaster.get() : keptReference.get();
    const std::int64_t from = std::max (wholeAt, latency);
    for (std::int32_t c = 0; c < channels && from < wholeAt + n; ++c)
    {
        float* row = kept + c * plan.frames48;
        std::copy (row + from, row + wholeAt + n, row + from - latency);
    }
}

bool DamageGrader::flushKeptRender (std::int32_t signal) noexcept
{
    // Silence flushes the chain's latency: what comes out fills the render's last frames.
    const std::int64_t frames48 = plan.frames48;
    ProcessingChain& chain = signal == 0 ? *masterChain : referenceChain;
    float* kept = signal == 0 ? keptMaster.get() : keptReference.get();
    const std::array<float*, 2> tail = rows (1);
    for (std::int64_t t = frames48; t < frames48 + latency;)
    {
        const std::int64_t n = std::min<std::int64_t> (blockCapacity, frames48 + latency - t);
        for (std::int32_t c = 0; c < channels; ++c)
            std::fill_n (tail[static_cast<std::size_t> (c)], n, 0.0f);
        if (! chain.process (tail.data(), channels, static_cast<int> (n)))
            return false;
        for (std::int32_t c = 0; c < channels; ++c)
            for (std::int64_t i = std::max<std::int64_t> (0, latency - t); i < n; ++i)
                kept[c * frames48 + t + i - latency] = tail[static_cast<std::size_t> (c)][i];
        t += n;
    }
    return true;
}

bool DamageGrader::renderSignal (std::int32_t signal, std::int64_t count) noexcept
{
    const std::array<float*, 2> block = rows (signal + 1);
    ProcessingChain& chain = signal == 0 ? *masterChain : referenceChain;
    return chain.process (block.data(), channels, static_cast<int> (count));
}

bool DamageGrader::meterSignal (std::int32_t signal, std::int64_t start, std::int64_t n) noexcept
{
    const std::array<float*, 2> block = rows (signal + 1);
    float* kept = signal == 0 ? keptMaster.get() : keptReference.get();
    const bool keeping = keptMaster != nullptr && keptReference != nullptr;
    std::array<float*, 2> rendered {};
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const auto k = static_cast<std::size_t> (c);
        rendered[k] = block[k] + start;
        if (keeping)
            std::copy_n (rendered[k], n, kept + c * plan.frames48 + framesDone);
        // The meter takes the reference raised again; the kept copy is it before that.
        if (signal == 1)
            scale (rendered[k], n, postGain);
    }
    CoreLoudnessMeter& meter = signal == 0 ? masterMeter : referenceMeter;
    return meter.process (rendered.data(), channels, static_cast<std::int32_t> (n));
}

bool DamageGrader::gradeWindows (float* const* master, float* const* reference, std::int64_t frames) noexcept
{
    if (frames <= 0)
        return true;
    for (std::int32_t c = 0; c < channels; ++c)
        scale (reference[c], frames, alignGain);

    const std::int64_t hop = plan.hopFrames;
    std::array<const float*, 2> test {};
    std::array<const float*, 2> ref {};
    for (std::int64_t offset = 0; offset < frames;)
    {
        const std::int64_t p = framesDone + offset;
        const std::int64_t e = p / hop;
        if (p % hop == 0)
        {
            const auto s = static_cast<std::int32_t> (e % plan.slots);
            if (windowOf[static_cast<std::size_t> (s)] >= 0)
                finishWindow (s);
            if (opensDamageWindow (e, plan.frames48, hop, plan.slots))
            {
                models[static_cast<std::size_t> (s)].reset();
                windowOf[static_cast<std::size_t> (s)] = e;
            }
        }

        const std::int64_t chunk = std::min ((e + 1) * hop - p, frames - offset);
        for (std::int32_t c = 0; c < channels; ++c)
        {
            test[static_cast<std::size_t> (c)] = master[c] + offset;
            ref[static_cast<std::size_t> (c)] = reference[c] + offset;
        }
        if (! feedOpenWindows (ref.data(), test.data(), chunk))
            return false;
        offset += chunk;
    }
    framesDone += frames;
    return true;
}

bool DamageGrader::feedOpenWindows (const float* const* reference, const float* const* test, std::int64_t frames) noexcept
{
    std::array<std::int32_t, maxSlots> open {};
    std::int32_t count = 0;
    for (std::int32_t s = 0; s < plan.slots; ++s)
        if (windowOf[static_cast<std::size_t> (s)] >= 0)
            open[static_cast<std::size_t> (count++)] = s;

    if (team == nullptr || team->members() < 2 || count < 2)
    {
        for (std::int32_t i = 0; i < count; ++i)
            if (! models[static_cast<std::size_t> (open[static_cast<std::size_t> (i)])].feed (reference, test, channels, frames))
                return false;
        return true;
    }

    // Each model reads the same chunk and writes only itself, so the order of the feeds is free.
    std::array<std::uint8_t, maxSlots> refused {};
    team->run (count, [&] (std::int32_t i) noexcept {
        const auto k = static_cast<std::size_t> (i);
        refused[k] = models[static_cast<std::size_t> (open[k])].feed (reference, test, channels, frames) ? 0 : 1;
    });
    return std::none_of (refused.begin(), refused.end(), [] (std::uint8_t r) { return r != 0; });
}

void DamageGrader::finishWindow (std::int32_t slot) noexcept
{
    if (slot < 0 || slot >= maxSlots)
        return;
    const auto k = static_cast<std::size_t> (slot);
    EarModel& model = models[k];
    finishModel (model);
    const std::int64_t window = windowOf[k];
    windowOf[k] = -1;
    if (window < 0)
        return;

    foldWindow (model.result, window);
}

void DamageGrader::foldWindow (const WindowGrade& g, std::int64_t window) noexcept
{
    if (g.status == WindowStatus::scored || g.status == WindowStatus::identical)
    {
        ++graded;
        if (g.odg < plan.gradeFloorsOdg[0])
            ++belowFloor;
        // The earlier window wins a tie.
        if (worstWindow < 0 || g.odg < worst.odg || (g.odg == worst.odg && window < worstWindow))
        {
            worst = g;
            worstWindow = window;
        }
        return;
    }
    ++ungraded;
    if (g.status == WindowStatus::nonFiniteInput)
        sawNonFinite = 1;
    else if (g.status == WindowStatus::notFinite)
        sawNotFinite = 1;
    else if (g.status == WindowStatus::overRange)
        sawOverRange = 1;
}

EarModel& DamageGrader::dealtModel (std::int32_t m) noexcept
{
    if (m < plan.slots)
        return models[static_cast<std::size_t> (m)];
    return laneModels[static_cast<std::size_t> (m - plan.slots)];
}

void DamageGrader::startDealing() noexcept
{
    windowCount = damageWindowCount (plan.frames48, plan.hopFrames, plan.slots);
    nextWindow = 0;
    dealt = 0;
    alignedFrames = 0;
    for (BatchWindow& w : batchWindows)
        w = BatchWindow {};
    laneFrames = windowFramesInAll (plan.frames48, plan.hopFrames, plan.slots, windowCount);
    laneFramesDone = 0;
}

void DamageGrader::alignKeptTo (std::int64_t end) noexcept
{
    const std::int64_t from = alignedFrames;
    const std::int64_t n = end - from;
    if (n <= 0)
        return;
    // Pieces of at least 64k frames: below that a member's wake-up costs more than the scaling.
    const auto pieces = static_cast<std::int32_t> (std::clamp<std::int64_t> (n / 65536, 1, team->members()));
    const std::int64_t frames48 = plan.frames48;
    team->run (pieces, [&] (std::int32_t k) noexcept {
        const std::int64_t a = from + n * k / pieces;
        const std::int64_t b = from + n * (k + 1) / pieces;
        for (std::int32_t c = 0; c < channels; ++c)
            scale (keptReference.get() + c * frames48 + a, b - a, alignGain);
    });
    alignedFrames = end;
}

bool DamageGrader::gradeDealt (std::int64_t budget) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    const std::int64_t hop = plan.hopFrames;

    // The windows go out in order, so every model reads only frames aligned before its window was dealt.
    for (std::int32_t m = 0; m < windowModels && nextWindow < windowCount; ++m)
    {
        BatchWindow& w = batchWindows[static_cast<std::size_t> (m)];
        if (w.window >= 0)
            continue;
        const std::int64_t end = std::min (frames48, (nextWindow + plan.slots) * hop);
        alignKeptTo (end);
        dealtModel (m).reset();
        w = { nextWindow, nextWindow * hop, end };
        ++nextWindow;
        ++dealt;
    }

    const std::int64_t most = std::min (budget, largestStep);
    std::array<std::int32_t, damageMaxModels> open {};
    std::array<std::int64_t, damageMaxModels> chunks {};
    std::int32_t count = 0;
    for (std::int32_t m = 0; m < windowModels; ++m)
    {
        const BatchWindow& w = batchWindows[static_cast<std::size_t> (m)];
        if (w.window < 0)
            continue;
        chunks[static_cast<std::size_t> (count)] = std::min (most, w.end - w.position);
        open[static_cast<std::size_t> (count++)] = m;
    }

    // Each model reads its own chunk of the kept renders and writes only itself, finishing its
    // window where it ends.
    std::array<std::uint8_t, damageMaxModels> refused {};
    team->run (count, [&] (std::int32_t k) noexcept {
        const auto i = static_cast<std::size_t> (k);
        const BatchWindow& w = batchWindows[static_cast<std::size_t> (open[i])];
        std::array<const float*, 2> test {};
        std::array<const float*, 2> ref {};
        for (std::int32_t c = 0; c < channels; ++c)
        {
            test[static_cast<std::size_t> (c)] = keptMaster.get() + c * frames48 + w.position;
            ref[static_cast<std::size_t> (c)] = keptReference.get() + c * frames48 + w.position;
        }
        EarModel& model = dealtModel (open[i]);
        const bool fed = model.feed (ref.data(), test.data(), channels, chunks[i]);
        if (fed && w.position + chunks[i] >= w.end)
            finishModel (model);
        refused[i] = fed ? 0 : 1;
    });
    if (std::any_of (refused.begin(), refused.end(), [] (std::uint8_t r) { return r != 0; }))
        return false;

    for (std::int32_t k = 0; k < count; ++k)
    {
        const auto i = static_cast<std::size_t> (k);
        BatchWindow& w = batchWindows[static_cast<std::size_t> (open[i])];
        w.position += chunks[i];
        laneFramesDone += chunks[i];
        if (w.position < w.end)
            continue;
        foldWindow (dealtModel (open[i]).result, w.window);
        w.window = -1;
        --dealt;
    }

    // The share done counts the aligned frames and those the windows were fed.
    noteLaneProgress (nextWindow < windowCount ? alignedFrames : frames48);
    return true;
}

void DamageGrader::startBatches() noexcept
{
    windowCount = damageWindowCount (plan.frames48, plan.hopFrames, plan.slots);
    batchStart = batchHeld = waitingAt = waitingFrames = 0;
    nextWindow = 0;
    dealt = 0;
    for (BatchWindow& w : batchWindows)
        w = BatchWindow {};
    laneFrames = windowFramesInAll (plan.frames48, plan.hopFrames, plan.slots, windowCount);
    laneFramesDone = 0;
}

bool DamageGrader::gradeBatches (std::int64_t budget) noexcept
{
    const bool full = batchHeld >= batchFrames;
    if (dealt > 0)
    {
        if (! feedBatch (std::min (budget, largestStep)))
            return false;
    }
    else if (waitingFrames > 0 && ! full)
    {
        takeIntoBatch();
    }
    else if (batchStart + batchHeld < plan.frames48 && ! full)
    {
        std::int64_t start = 0;
        std::int64_t n = 0;
        if (! renderBlock (budget, batchStart + batchHeld, start, n))
            return false;
        waitingAt = start;
        waitingFrames = n;
        takeIntoBatch();
    }
    else if (nextWindow < windowCount && nextWindow * plan.hopFrames > batchStart)
    {
        slideBatch();
    }
    else
    {
        dealBatch();
    }

    // The share done counts the frames rendered into the batches and those the windows were fed.
    noteLaneProgress (batchStart + batchHeld + waitingFrames);
    return true;
}

bool DamageGrader::feedBatch (std::int64_t most) noexcept
{
    constexpr auto models = std::size_t { damageMaxModels };
    std::array<std::int32_t, models> open {};
    std::array<std::int64_t, models> chunks {};
    std::int32_t count = 0;
    for (std::int32_t m = 0; m < lanes * plan.slots; ++m)
    {
        const BatchWindow& w = batchWindows[static_cast<std::size_t> (m)];
        if (w.window < 0)
            continue;
        chunks[static_cast<std::size_t> (count)] = std::min (most, w.end - w.position);
        open[static_cast<std::size_t> (count++)] = m;
    }

    // Each model reads its own chunk of the batch and writes only itself.
    std::array<std::uint8_t, models> refused {};
    team->run (count, [&] (std::int32_t k) noexcept {
        const auto i = static_cast<std::size_t> (k);
        const std::int32_t m = open[i];
        const std::int64_t at = batchWindows[static_cast<std::size_t> (m)].position - batchStart;
        std::array<const float*, 2> test {};
        std::array<const float*, 2> ref {};
        for (std::int32_t c = 0; c < channels; ++c)
        {
            test[static_cast<std::size_t> (c)] = batchMaster.get() + c * batchFrames + at;
            ref[static_cast<std::size_t> (c)] = batchReference.get() + c * batchFrames + at;
        }
        refused[i] = dealtModel (m).feed (ref.data(), test.data(), channels, chunks[i]) ? 0 : 1;
    });
    if (std::any_of (refused.begin(), refused.end(), [] (std::uint8_t r) { return r != 0; }))
        return false;

    for (std::int32_t k = 0; k < count; ++k)
    {
        const std::int32_t m = open[static_cast<std::size_t> (k)];
        BatchWindow& w = batchWindows[static_cast<std::size_t> (m)];
        w.position += chunks[static_cast<std::size_t> (k)];
        laneFramesDone += chunks[static_cast<std::size_t> (k)];
        if (w.position < w.end)
            continue;
        EarModel& model = dealtModel (m);
        finishModel (model);
        foldWindow (model.result, w.window);
        w.window = -1;
        --dealt;
    }
    return true;
}

void DamageGrader::slideBatch() noexcept
{
    // The windows still to deal start at the next one, so the frames before it are done with.
    const std::int64_t from = std::min (nextWindow * plan.hopFrames - batchStart, batchHeld);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        float* master = batchMaster.get() + c * batchFrames;
        float* reference = batchReference.get() + c * batchFrames;
        std::copy (master + from, master + batchHeld, master);
        std::copy (reference + from, reference + batchHeld, reference);
    }
    batchStart += from;
    batchHeld -= from;
}

void DamageGrader::dealBatch() noexcept
{
    // A full batch holds a window for every model, and one at the render's end those left.
    const std::int64_t hop = plan.hopFrames;
    for (std::int32_t m = 0; m < lanes * plan.slots && nextWindow < windowCount; ++m)
    {
        const std::int64_t end = std::min (plan.frames48, (nextWindow + plan.slots) * hop);
        if (end > batchStart + batchHeld)
            break;
        dealtModel (m).reset();
        batchWindows[static_cast<std::size_t> (m)] = { nextWindow, nextWindow * hop, end };
        ++nextWindow;
        ++dealt;
    }
}

void DamageGrader::takeIntoBatch() noexcept
{
    const std::int64_t n = std::min (waitingFrames, batchFrames - batchHeld);
    if (n <= 0)
        return;
    const std::array<float*, 2> master = rows (1);
    const std::array<float*, 2> reference = rows (2);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const auto k = static_cast<std::size_t> (c);
        scale (reference[k] + waitingAt, n, alignGain);
        std::copy_n (master[k] + waitingAt, n, batchMaster.get() + c * batchFrames + batchHeld);
        std::copy_n (reference[k] + waitingAt, n, batchReference.get() + c * batchFrames + batchHeld);
    }
    batchHeld += n;
    waitingAt += n;
    waitingFrames -= n;
}

void DamageGrader::noteLaneProgress (std::int64_t ready) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    if (ready >= frames48 && laneFramesDone >= laneFrames)
    {
        framesDone = frames48;
        return;
    }
    const double share = static_cast<double> (ready + laneFramesDone) / static_cast<double> (frames48 + laneFrames);
    framesDone = std::min (frames48 - 1, static_cast<std::int64_t> (share * static_cast<double> (frames48)));
}

OptionalNumber DamageGrader::progress() const noexcept
{
    if (state == State::rendering && waves != nullptr && keptMaster != nullptr && plan.frames48 > 0)
    {
        // The three whole steps share the pass alike.
        const std::int64_t at = wholeStep == WholeStep::takingSource ? rendered : wholeStep == WholeStep::metering ? framesDone : wholeAt;
        const double step = static_cast<double> (static_cast<std::uint8_t> (wholeStep));
        return present ((step + static_cast<double> (std::min (at, plan.frames48)) / static_cast<double> (plan.frames48)) / 3.0);
    }
    if ((state == State::rendering || state == State::grading) && plan.frames48 > 0)
        return present (static_cast<double> (framesDone) / static_cast<double> (plan.frames48));
    return {};
}

GradeResult DamageGrader::result() const noexcept
{
    GradeResult r;
    r.windowSeconds = plan.windowSeconds;
    r.hopSeconds = plan.hopSeconds;

    if (reason != MeasureReason::none)
    {
        r.status = GradeStatus::notGraded;
        r.reason = reason;
        return r;
    }

    r.gradedWindows = graded;
    r.belowFloorWindows = belowFloor;
    r.ungradedWindows = ungraded;
    if (state == State::done && std::isfinite (masterLufs) && std::isfinite (referenceLufs))
        r.loudnessDifferenceLu = present (masterLufs - referenceLufs);

    if (graded > 0)
    {
        r.status = GradeStatus::graded;
        r.windowStatus = worst.status == WindowStatus::identical ? 2 : 1;
        const double odg = worst.odg;
        r.worstOdg = present (odg);
        // A NaN ODG passes no floor and grades 1.
        std::uint32_t grade = 1;
        for (std::uint32_t i = 0; i < 4; ++i)
            if (odg >= plan.gradeFloorsOdg[i])
            {
                grade = 5 - i;
                break;
            }
        r.grade = grade;
        if (std::isfinite (worst.distortionIndex))
            r.distortionIndex = present (worst.distortionIndex);
        r.worstStartSeconds = present (static_cast<double> (worstWindow * plan.hopFrames) / modelRate);
        r.belowFloorShare = present (static_cast<double> (belowFloor) / static_cast<double> (graded));
        return r;
    }

    r.status = GradeStatus::notGraded;
    if (sawNonFinite != 0)
    {
        r.reason = MeasureReason::nonFinite;
        r.windowStatus = std::uint8_t (WindowStatus::nonFiniteInput);
    }
    else if (sawOverRange != 0)
    {
        r.reason = MeasureReason::unsupported;
        r.windowStatus = std::uint8_t (WindowStatus::overRange);
    }
    else if (sawNotFinite != 0)
    {
        r.windowStatus = std::uint8_t (WindowStatus::notFinite);
        r.reason = plan.frames48 < shortRender ? MeasureReason::tooShort : MeasureReason::noSignal;
    }
    else
    {
        r.reason = MeasureReason::noSignal;
        r.windowStatus = std::uint8_t (WindowStatus::noData);
    }
    return r;
}
} // namespace vantrel::session
