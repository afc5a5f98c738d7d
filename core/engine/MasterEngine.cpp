/*
 * Sets up the engine for one master and tells how far the work has come. `setUp` copies the plan,
 * checks the sizes and takes one of three ways: a plain copy, an adjusted source rendered at its
 * planned gain, or a search for the gain or the render. The state it leaves selects the work that
 * follows, and the progress methods read that state together with the counters of the converter,
 * the feeder and the delivery. Once a master is done, `keepMasterPcm` has to come before
 * `beginDelivery`, which moves the state on.
 */
#include "core/engine/MasterEngine.h"

#include "core/chain/CeilingApproachPlan.h"
#include "core/numeric/WorkerTeam.h"
#include "core/tuning/sections/EngineTuning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr std::int32_t feederBlock = 1024;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A total of 0, below 0 or NaN gives 0 and not 1, so work whose size is not known yet does not
// show as finished.
double fraction (double done, double total) noexcept
{
    return total > 0.0 ? std::clamp (done / total, 0.0, 1.0) : 0.0;
}

/** A zeroed float array of `count` values, or null when it cannot be had. */
std::unique_ptr<float[]> floats (std::uint64_t count) noexcept
{
    // The empty parentheses zero the array; without them its values would be indeterminate. A
    // count of 0 asks for one float, so an empty master still gets a pointer that passes the null
    // tests of the callers.
    return std::unique_ptr<float[]> (new (std::nothrow) float[count == 0 ? 1 : count]());
}

/** Whether the master's wave trace can be kept at this rate and channel count. */
/** Gives the pre-limiter snapshot room for what it keeps of a pass (the first histogram, two
    section lists and the band rows), as large as the pass totals were made, so that taking a
    snapshot between passes allocates nothing. False when memory runs out. */
bool reserveSnapshot (GainSearch& search) noexcept
{
    // Reserving room can throw, and this function is `noexcept`: without the catch, a shortage of
    // memory would end the program and not just this master.
    try
    {
        PreLimiterSnapshot& snapshot = search.snapshot;
        // The capacities are read from `search.running`, so that store must be prepared for the
        // probe passes before this runs. Called earlier, it would reserve by the sizes of a store
        // not yet made ready.
        const PassTotals& totals = search.running;
        snapshot.histogram = totals.histograms[0];
        snapshot.sections[0].sections.reserve (totals.sectionLists[ProbePass::glueView].sections.capacity());
        snapshot.sections[1].sections.reserve (totals.sectionLists[ProbePass::saturationView].sections.capacity());
        snapshot.bandRows.reserve (totals.bandRows.capacity());
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool waveTraceAllowed (std::uint32_t rate, std::int32_t channels) noexcept
{
    // A master outside these bounds is still set up; `setUp` just leaves its trace off.
    return rate >= 8000 && rate <= 768000 && (channels == 1 || channels == 2);
}

/** The approach of a curve-4 master: its rules, its renders' template, its peak trace on the cut
    columns, and the room for its kept render (which first holds the source at the engine's rate
    when the rates differ), all sized here so that no step allocates. */
bool setUpApproach (MasterEngine& e, const MasterPlan& p, RenderSearch& r) noexcept
{
    e.approach.reset();
    e.approach.reset (new (std::nothrow) ApproachRun());
    if (e.approach == nullptr)
        return false;
    ApproachRun& a = *e.approach;
    a.rules.ceilingLufs = p.curveRules.ceilingLufs;
    a.rules.probes = approachActive (ceilingApproachPlan (p.curveRules, 0.0)) ? 1 : 0;
    a.rules.driveFixed = p.curve4.fixedDrive;
    a.settingsTemplate = p.secondStages;
    // The renders climb from the gain that lifts the source to the rules' floor.
    const double start = floorGain (p.curveRules, p.sourceLufs);
    // A floor gain that is not finite becomes 0 dB. The landing plan below is made from this
    // stored value and not from `start`, so that the plan and the first render agree on the gain.
    a.gainOffsetsDb[0] = std::isfinite (start) ? start : 0.0;
    a.landing.plan = ceilingApproachPlan (p.curveRules, a.gainOffsetsDb[0]);
    a.planner = approachGainPlanner;
    a.handOver = [] (void*, MasterEngine& engine) { return engine.nextCurveTry(); };
    // The measure borrows addresses inside the render search and inside this run. Neither object
    // may be replaced while the approach is in use, or these pointers would dangle.
    a.measure = ApproachMeasure { &r.outputStages, &a.passPeak, &a.peakTrace };
    a.peakTraceSeconds = r.columnSeconds;
    // The number and length of the columns come from the render search, and the length is
    // multiplied by the stages' factor. All three must be set before this function is called.
    if (! a.peakTrace.prepare (static_cast<std::int64_t> (r.columns), r.columnFrames * r.outputStages.factor))
        return false;
    // Without a team of at least two members, the rounds and the channel shapers stay unprepared,
    // so code that uses them has to ask for the same condition. At most two channels get a shaper.
    if (e.team != nullptr && e.team->members() > 1)
    {
        // The measurement a round behind the chain saturates each channel on a member of its
        // own: a shaper of one channel, prepared and set as the stages' shaper.
        const EngineStages& stages = r.outputStages;
        if (! a.rounds.prepare (e.channels, p.chain.layout.block, roundBlocksFor (p.chain.layout.block)))
            return false;
        for (std::int32_t c = 0; c < std::min (e.channels, 2); ++c)
        {
            WaveShaper& shaper = a.channelShapers[static_cast<std::size_t> (c)];
            if (! shaper.prepare (static_cast<double> (e.chainRate), p.chain.layout.block, 1, stages.factor, p.chain.layout.tapsPerPhase, 0))
                return false;
            shaper.setSettings (shaperSettings (stages));
        }
    }
    const auto samples = static_cast<std::uint64_t> (e.channels) * static_cast<std::uint64_t> (e.outFrames);
    // One block holds the channels one after the other. Two channels of 48000 frames take 96000
    // floats, and the second channel starts at float 48000.
    a.kept = floats (samples);
    if (a.kept == nullptr)
        return false;
    a.keptFloats = samples;
    if (e.sourceRate != e.chainRate)
    {
        for (std::int32_t c = 0; c < e.channels; ++c)
            a.convertedChannels[static_cast<std::size_t> (c)] = a.kept.get() + static_cast<std::int64_t> (c) * e.outFrames;
        // The resampler writes straight into the kept block, so that block must not take a render
        // before the conversion is through. `converting` is set after the start has succeeded, so
        // it does not announce a conversion that was refused.
        if (! a.resampler.prepare (e.sourceRate, e.chainRate, e.channels, feederBlock)
            || ! a.resampler.start (e.inputs.data(), e.channels, e.sourceFrames, a.convertedChannels.data(), e.outFrames, nullptr))
            return false;
        a.converting = 1;
    }
    return true;
}
} // namespace

MasterEngine::MasterEngine() noexcept
{
    // The tuning is read on every construction; a build without the key keeps the record's value.
    const double tolerance = engineTuning()->tuning.child ("landing").child ("toleranceLu").numberOrNaN();
    if (std::isfinite (tolerance))
        landingToleranceLu = tolerance;
}

// The engine keeps the address of `theJob` and, through `inputs`, addresses of its samples, so the
// job must outlive the work on this master. Members are overwritten before the checks are made; a
// false answer therefore leaves a mixture of old and new values, and the engine needs another
// set-up before it can be used.
bool MasterEngine::setUp (const EngineJob& theJob, const MasterPlan& p) noexcept
{
    try
    {
        // 1. The plan's values, in the order the step machine and the reports expect them.
        job = &theJob;
        masterIndex = theJob.currentMaster;
        analysis.crest = p.crest;
        plan.chain = p.chain;
        plan.vinyl = p.vinyl;
        plan.damage = p.damage;
        plan.damageWorkBytes = p.damage.workBytes;
        plan.asIsKind = p.asIsKind;
        plan.asIsGainDb = p.asIsGainDb;
        plan.asIsCeilingDbTp = p.asIsCeilingDbTp;
        plan.asIsDither = p.asIsDither;
        plan.landingDecided = p.landingDecided;
        plan.asIsAtLufs = p.asIsAtLufs;
        plan.asIsPushDb = p.asIsPushDb;
        plan.overLimit = p.overLimit;
        plan.asIsRemainderDb = p.asIsRemainderDb;
        plan.landingQuiet = p.landingQuiet;
        plan.landingTargetLufs = p.landingTargetLufs;
        plan.approach = p.approach;
        plan.approachKeep = p.approachKeep;
        plan.approachLimit = p.approachLimit;
        plan.approachGainDb = p.approachGainDb;
        plan.approachRemainderDb = p.approachRemainderDb;
        // The loudness of an adjusted source is read when it was approached or pushed. The same
        // flag decides here whether the meter is prepared and in `startAsIsRender` whether it is
        // reset, so a meter that was not prepared is not touched.
        plan.meterWanted = p.asIsKind == 2 && (p.approach != 0 || p.asIsPushDb > 0.0) ? 1 : 0;
        // An adjusted source is rendered at its planned gain, and the final check may only lower it.
        finalCheck = FinalPeakCheck {};
        finalCheck.gainDb = p.chain.stages.inputGainDb;
        finalCheck.pushDb = p.asIsPushDb;
        finalCheck.levelLimit = p.search.aim;
        finalCheck.gainLimit = p.chain.stages.inputGainDb;
        plan.mode = p.mode;
        // The weights go back to their defaults first, so that a job without tuning does not
        // inherit those of the master before it.
        progressWeights = Rule4ProgressWeights {};
        if (theJob.tuning != nullptr)
            readRule4ProgressWeights (progressWeights, *theJob.tuning);
        plan.rule4Mode = p.rule4Mode;
        plan.floorLufs = p.floorLufs;
        plan.search = p.search;
        // From here the kept settings differ from the plan's: the aim becomes the floor, and the
        // cap and the hand shares are taken out. The plan's own aim and shares go into separate
        // fields below, and the gain search is set up from `p.search`, not from this copy.
        plan.search.aim = p.floorLufs;
        plan.search.statisticCap = SearchSettings::inf;
        plan.search.cappedStatistic = CappedStatistic::maximum;
        plan.search.cappedQuantile = 0.95;
        plan.search.momentaryPresent = 0;
        plan.search.glueShareHand = nan;
        plan.search.saturationShareHand = nan;
        plan.search.cutShareHand = nan;
        plan.handSharesSet = p.search.check() ? 1 : 0;
        plan.stages = p.chain.stages;
        plan.glueShareHand = p.search.glueShareHand;
        plan.saturationShareHand = p.search.saturationShareHand;
        plan.cutShareHand = p.search.cutShareHand;
        plan.driveRatio = p.handDriveRatio;
        plan.steeredDriveDb = p.search.steeredDriveDb;
        plan.manualClipMaxDb = p.search.manualClipMaxDb;
        plan.sourceLufs = p.sourceLufs;
        plan.aim = p.search.aim;
        plan.ceiling = p.search.ceiling;
        channels = theJob.channels;
        outFrames = p.runFrames;
        chainRate = p.runRate;
        sourceRate = theJob.sourceRate;
        sourceFrames = theJob.sourceFrames;
        plan.blockFrames = p.blockFrames;

        // Nothing below may index or size past these, a source of frames must be there, and a kept
        // source is copied whole into each output channel.
        const bool byChannel = theJob.sourceChannels[0] != nullptr;
        // The signs are checked before the counts are cast to unsigned types below, where a
        // negative count would turn into a huge size. An empty source may come without a pointer.
        // Separate channel arrays serve one or two channels, and the second array must be there
        // when there are two channels.
        if (channels < 1 || channels > 16 || outFrames < 0 || sourceFrames < 0
            || (theJob.source == nullptr && ! byChannel && sourceFrames > 0)
            || (byChannel && (channels > 2 || (channels == 2 && theJob.sourceChannels[1] == nullptr)))
            || (p.asIsKind == 1 && outFrames < sourceFrames))
            return false;
        // Fills all 16 entries, so that no pointer of an earlier set-up with more channels stays
        // behind. It takes addresses inside `output` and so has to run after that buffer is
        // allocated. Channel i starts i times the frame count into its block.
        const auto bindChannels = [this, byChannel] {
            for (std::int32_t i = 0; i < 16; ++i)
            {
                const bool used = i < channels;
                if (byChannel)
                    inputs[static_cast<std::size_t> (i)] = used ? job->sourceChannels[static_cast<std::size_t> (i)] : nullptr;
                else
                    inputs[static_cast<std::size_t> (i)] = used && job->source != nullptr ? job->source + i * sourceFrames : nullptr;
                outputs[static_cast<std::size_t> (i)] = used ? output.get() + static_cast<std::int64_t> (i) * outFrames : nullptr;
            }
        };
        // The feeder is stopped and its block length cleared before anything else, so a refusal
        // does not leave it running on an old buffer. `assign` can throw when memory runs out; the
        // catch at the end of `setUp` turns that into a false answer.
        const auto prepareFeeder = [this] {
            feeder.running = 0;
            feeder.blockFrames = 0;
            if (channels < 1 || channels > 16)
                return false;
            feeder.channelCapacity = channels;
            feeder.blockFrames = feederBlock;
            feeder.buffer.assign (static_cast<std::uint64_t> (channels) * feederBlock, 0.0f);
            return true;
        };
        const auto samples = static_cast<std::uint64_t> (channels) * static_cast<std::uint64_t> (outFrames);
        const bool convert = sourceRate != chainRate;

        // 2. A kept or adjusted source.
        if (p.asIsKind != 0)
        {
            run.outcomes = { OutcomePair { 3, 3 }, OutcomePair { 2, 3 } };
            output.reset();
            output = floats (samples);
            if (output == nullptr)
                return false;
            bindChannels();
            if (! prepareRunStore())
                return false;
            // A plain copy needs the output and the run store and nothing more, so the chain, the
            // feeder and the meters are not prepared on this way.
            if (p.asIsKind == 1)
            {
                state = EngineState::copyAsIs;
                return true;
            }
            outputBits = p.chain.bitDepth;
            // The tests run from left to right and stop at the first refusal. The loudness meter
            // and the converter are asked just when this master uses them; here a meter that
            // cannot be prepared fails the set-up.
            if (! prepareChain (chain, chainRate, channels, p.chain.layout) || ! prepareFeeder()
                || ! measures.truePeak.prepare (chainRate, feederBlock, channels, ceilingReadings, ceilingGrid)
                || (plan.meterWanted != 0 && ! measures.loudness.prepare (chainRate, channels, outFrames))
                || (convert && ! converter.prepare (sourceRate, chainRate, channels, feederBlock)))
                return false;
            // The wave room in the feeder is settled before the render starts, because
            // `startAsIsRender` may begin the feeder at once.
            prepareWaves (p.chain.layout);
            return startAsIsRender();
        }

        // 3. A master with a gain search or a render search.
        outputBits = p.chain.bitDepth;
        if (! prepareChain (chain, chainRate, channels, p.chain.layout) || ! prepareFeeder()
            || ! traces.prepare (chainRate, channels, feederBlock, p.chain.layout.block, p.chain.layout.oversamplingFactor, 0.01))
            return false;
        // Only an adjusted source's render limits in waves; an engine set up again keeps none.
        waves.reset();
        feeder.prepareWaveRoom (channels, 0);
        search.cacheBudget = p.preLimiterCacheGrant;
        // In a search the meter is optional: when it cannot be prepared, the flag stays 0 and the
        // set-up goes on.
        meterOn = p.hopPlanOk != 0 && measures.loudness.prepare (chainRate, channels, outFrames) ? 1 : 0;
        traceOn = 0;
        if (waveTraceAllowed (chainRate, channels))
        {
            constexpr double low = 1570.7963267948965;   // 2 pi 250
            constexpr double high = 15707.963267948966;  // 2 pi 2500
            traceChannels = channels;
            traceCount = 0;
            // Adding 4000 before the whole-number division rounds to the nearest step, which keeps
            // the trace near 8000 values a second. 44100 gives 48100 / 8000 = 6, and 96000 gives
            // 12.
            traceStep = std::max<std::int32_t> (1, static_cast<std::int32_t> ((chainRate + 4000) / 8000));
            // Both have the form w / (rate + w) of a one-pole filter's coefficient. At 48000 they
            // come to about 0.032 for 250 Hz and 0.247 for 2500 Hz.
            traceCoefficients = { low / (chainRate + low), high / (chainRate + high) };
            measures.trace = EnvelopeIndex {};
            traceOn = 1;
        }
        if (convert && ! converter.prepare (sourceRate, chainRate, channels, feederBlock))
            return false;
        // The old buffers are released before the new ones are asked for, so an engine set up
        // again does not need room for both at once.
        block.reset();
        output.reset();
        block = floats (static_cast<std::uint64_t> (channels) * feederBlock);
        output = floats (samples);
        if (block == nullptr || output == nullptr)
            return false;
        bindChannels();
        if (! prepareRunStore())
            return false;

        plan.altStagesPresent = p.altStagesPresent;
        plan.alternate.stages = p.altStages;
        plan.alternate.search = p.search;
        RateConverter* const link = convert ? &converter : nullptr;
        const std::array<std::uint64_t, 2> start {};
        if (p.altStagesPresent != 0)
        {
            chain.targetStages = p.altStages;
            chain.settingsApplied = 1;
            // The order of this chain matters. `reserveSnapshot` reads the capacities of
            // `search.running`, and `reserveSearchTraces` is given `search.last`, so both stores
            // are prepared before either call. A refusal anywhere stops the rest and fails the
            // set-up.
            return search.setUp (*this, feeder, p.altStages, inputs.data(), sourceFrames, sourceRate, outputs.data(), channels,
                                 outFrames, p.search, start, link)
                   && search.probe.prepare (*this, p.altStages, p.search, search.running)
                   && search.probe.prepare (*this, p.altStages, p.search, search.last) && reserveSnapshot (search)
                   && reserveSearchTraces (search.reductionTraces, search.last);
        }
        if (p.curveModeRun != 0)
        {
            renderSearch.reset();
            renderSearch.reset (new (std::nothrow) RenderSearch());
            if (renderSearch == nullptr)
                return false;
            RenderSearch& r = *renderSearch;
            r.profile = p.profile;
            r.glueBudgetDb = p.glueBudgetDb;
            r.limiterShareDb = p.limiterShareDb;
            r.glueDepthDb = p.glueDepthDb;
            r.glueMix = p.glueMix;
            r.steerStartGainDb = p.steerStartGainDb;
            r.needDb = p.needDb;
            r.presetKnob = p.presetKnob;
            r.curveGlueOn = p.curveGlueOn;
            r.glueWetReductionDb = p.glueWetReductionDb;
            r.drive = p.saturation;
            r.knobMax = p.share;
            r.knobSet = p.share > 0.0 ? 1 : 0;
            // The render search works with the plan's second stages and search. The first set,
            // which a plain gain search would run with, is kept beside them as the fallback.
            r.stages = p.secondStages;
            r.search = p.secondSearch;
            r.fallbackStages = p.chain.stages;
            r.fallbackSearch = p.search;
            // The best render is kept in a store sized here, so that keeping it never allocates.
            r.saved.samples = floats (samples);
            if (r.saved.samples == nullptr)
                return false;
            r.saved.capacity = samples;
            const double rate = static_cast<double> (chainRate);
            if (r.profile.curve3 != 0)
            {
                // The column is rounded to whole frames and is at least one frame long. 10 ms at
                // 48000 gives 480 frames, and a run of 480000 frames then needs 528000 / 480 =
                // 1100 columns, because one second is added beyond the end of the run.
                const double column = std::max (1.0, std::floor (r.profile.cutColumnMs * 0.001 * rate + 0.5));
                const double columns = std::ceil ((static_cast<double> (outFrames) + std::ceil (rate)) / column);
                // Written as a negated test so that a NaN is refused as well. An infinite column
                // length gives 0 columns and fails here too. The upper bound keeps the conversions
                // to whole numbers below within their range.
                if (! (columns >= 1.0 && columns < 4.0e15))
                    return false;
                r.columnFrames = static_cast<std::int64_t> (column);
                r.columnSeconds = column / rate;
                r.columns = static_cast<std::uint64_t> (columns);
                // A column holds the values of every channel over its frames.
                if (! r.cutTrace.prepare (static_cast<std::int64_t> (r.columns), r.columnFrames * channels)
                    || ! r.cutWork.prepare (r.columns))
                    return false;
            }
            if (p.curveRulesPresent != 0)
            {
                r.curveRulesPresent = 1;
                r.curveRules = p.curveRules;
                r.curveRulesValue = p.curveRulesValue;
                r.needOffsetDb = p.needOffsetDb;
                // The approach's saturation: the steered block at the drive the plan fixes, or at
                // rest; the renders after it run the same.
                r.outputStages.saturation = p.saturation.settings;
                r.outputStages.driveDb = std::isfinite (p.curve4.driveDb) ? p.curve4.driveDb : 0.0;
                // The stages are prepared before the push and the approach take their address, and
                // before `setUpApproach` reads their factor for the peak trace and the channel
                // shapers.
                if (! prepareEngineStages (r.outputStages, rate, channels, p.chain.layout.block, p.chain.layout,
                                           static_cast<double> (outFrames) + rate))
                    return false;
                r.push = Rule4Push {};
                r.push.plan = ceilingApproachPlan (p.curveRules, floorGain (p.curveRules, p.sourceLufs));
                r.push.stages = &r.outputStages;
                r.push.reportPresent = 1;
                if (! setUpApproach (*this, p, r))
                    return false;
            }
            else if (r.profile.curve3 == 0)
            {
                // A bucket covers 10 ms at the source's own rate, since these peaks are counted in
                // source frames. At 44100 that is 441 frames. The division rounds up, so a source
                // of 1000 frames gets 3 buckets, the last one partly filled.
                const auto hop = static_cast<std::int64_t> (std::max (1.0, std::floor (sourceRate * 0.01 + 0.5)));
                r.bucketFrames = hop;
                r.bucketCount = static_cast<std::uint64_t> ((sourceFrames + hop - 1) / hop);
                r.bucketPeaks = floats (r.bucketCount);
                if (r.bucketPeaks == nullptr)
                    return false;
            }
            // Every render's gain search reuses what is sized here, so that no render allocates:
            // the probe passes' stores, and the search's own through one arming that then waits
            // fresh for the first render (whose set-up reports a refusal).
            if (! search.probe.prepare (*this, r.stages, r.search, search.running)
                || ! search.probe.prepare (*this, r.stages, r.search, search.last))
                return false;
            // The best render is kept in stores as large as the landing's.
            if (! reserveSavedOutput (r.saved, search))
                return false;
            // The hook is in place for the length of this one arming and is taken out right after
            // it, so a search that has not started holds no hook.
            search.steeringHook = r.curveRulesPresent != 0 ? pushTrialHook : nullptr;
            chain.targetStages = r.stages;
            chain.settingsApplied = 1;
            search.setUp (*this, feeder, r.stages, inputs.data(), sourceFrames, sourceRate, outputs.data(), channels, outFrames,
                          r.search, start, link);
            search.steeringHook = nullptr;
            // Nothing has been searched yet. Left as the arming set it, the search could pass for
            // a running one in `searchRunning` or `phaseProgress`, and `keepMasterPcm` could take
            // it for busy.
            search.state = GainSearchState::notStarted;
            search.last.status = 0;
            // Replaces the aim stored further up, which came from the first search; the renders
            // work towards the second one's.
            plan.aim = p.secondSearch.aim;
            // The state is set last, after everything on this way that can refuse, so it does not
            // announce renders whose stores are missing.
            state = EngineState::curveMeasure;
            return true;
        }
        chain.targetStages = p.chain.stages;
        chain.settingsApplied = 1;
        // The probe passes' stores are sized here, so that no pass allocates; the landing summary
        // and the pre-limiter snapshot are sized the same, since they take a probe's statistics,
        // and so are the landed pass's view traces.
        return search.setUp (*this, feeder, p.chain.stages, inputs.data(), sourceFrames, sourceRate, outputs.data(), channels,
                             outFrames, p.search, start, link)
               && search.probe.prepare (*this, p.chain.stages, p.search, search.running)
               && search.probe.prepare (*this, p.chain.stages, p.search, search.last) && reserveSnapshot (search)
               && reserveSearchTraces (search.reductionTraces, search.last);
    }
    catch (...)
    {
        // Memory ran out in a stage's preparation; the session fails the master.
        return false;
    }
}

// Waves are optional. Without a team of two or more, without a limiter in the layout or without
// memory, the engine goes on with none, and the caller is not told. An object already there is
// prepared again and not replaced.
void MasterEngine::prepareWaves (const ChainLayout& layout) noexcept
{
    const bool served = team != nullptr && team->members() > 1 && layout.limiter != 0;
    if (served && waves == nullptr)
        waves.reset (new (std::nothrow) LimiterWaves());
    // `waveFrames` is read after `prepare` has succeeded, since the feeder's room must fit the
    // waves as they were just prepared.
    if (served && waves != nullptr && waves->prepare (chainRate, layout.block, channels, chainLimiterLayout (layout), team->members())
        && feeder.prepareWaveRoom (channels, waves->waveFrames))
        return;
    // Also reached when the feeder cannot get its room. The object and the room go together: a
    // wave object without room in the feeder, or room without an object, must not remain.
    waves.reset();
    feeder.prepareWaveRoom (channels, 0);
}

// Starts the render of an adjusted source from its beginning. The readings are cleared first, so
// that the peak and the loudness belong to this render alone.
bool MasterEngine::startAsIsRender() noexcept
{
    chain.targetStages = plan.chain.stages;
    chain.settingsApplied = 1;
    work.finishingFrames = 0;
    measures.truePeak.reset();
    if (plan.meterWanted != 0)
        measures.loudness.reset();
    // When the rates differ, the source is first converted into the output channels, and the
    // feeder is not begun here. The state tells which of the two is under way.
    if (sourceRate != chainRate)
    {
        if (! converter.start (inputs.data(), channels, sourceFrames, outputs.data(), outFrames, nullptr))
            return false;
        state = EngineState::resampleSource;
        return true;
    }
    if (! feeder.begin (*this, inputs.data(), outputs.data(), channels, outFrames, taps))
        return false;
    state = EngineState::convertPass;
    return true;
}

// A false answer changes nothing. With `keep` there must be PCM already held, and `keepMasterPcm`
// accepts no state but `mastered`, which this method leaves; calling the two the other way round
// would lose the chance to keep it.
bool MasterEngine::beginDelivery (bool keep) noexcept
{
    if (state != EngineState::mastered || (keep && keptPcm == nullptr))
        return false;
    delivery.writtenFrames = 0;
    delivery.doneFrames = 0;
    delivery.totalFrames = 0;
    delivery.keep = keep ? 1 : 0;
    // The render of the delivery and its reading afterwards share the bar as a rule-4 master's
    // delivery weights them.
    const double render = progressWeights.deliveryRenderWeight;
    const double whole = render + progressWeights.deliveryCheckWeight;
    // Weights of 3 for the render and 1 for the check give the render 0.75 of the bar. A sum that
    // is not finite or not above 0, or a negative render weight, falls back to one half. The upper
    // limit matters when the check weight is negative.
    delivery.share = std::isfinite (whole) && whole > 0.0 && render >= 0.0 ? std::min (render / whole, 1.0) : 0.5;
    state = EngineState::deliveryPrepare;
    return true;
}

// Keeps a copy of the finished master without allocating: it takes over the gain search's staging
// buffer and copies the output into it. This is possible when the job asked for it, the rates and
// the frame counts of source and output agree, and the buffer is large enough.
bool MasterEngine::keepMasterPcm() noexcept
{
    const bool asked = job != nullptr && job->keepPcm != nullptr && masterIndex < job->masterCount && job->keepPcm[masterIndex] != 0;
    // A master the loudness ceiling lowered after the chain is no longer what the chain renders
    // with the final settings, which the delivery render measures: it renders that again.
    const bool lowered = approach != nullptr && approach->ceilingCorrectionDb != 0.0;
    if (state != EngineState::mastered || output == nullptr || sourceRate != chainRate || outFrames != sourceFrames || ! asked
        || lowered)
        return false;
    const auto need = static_cast<std::uint64_t> (outFrames) * static_cast<std::uint64_t> (channels);
    // The staging buffer belongs to the search and may be taken away from it just in these three
    // states, in which it is not at work.
    const bool idle = search.state == GainSearchState::notStarted || search.state == GainSearchState::landed
                      || search.state == GainSearchState::ended;
    if (! idle || search.staging == nullptr || search.stagingCapacity < need)
    {
        keptPcm.reset();
        keptFloats = 0;
        return false;
    }
    keptPcm = std::move (search.staging);
    // `keptFloats` records the size of the buffer, which can be larger than the master. The
    // search's own capacity goes to 0 along with the moved pointer, so that it does not claim room
    // it no longer has.
    keptFloats = search.stagingCapacity;
    search.stagingCapacity = 0;
    if (need > 0)
        std::memcpy (keptPcm.get(), output.get(), need * sizeof (float));
    return true;
}

double MasterEngine::asIsProgress() const noexcept
{
    if (plan.asIsKind == 1)
        return state == EngineState::copyAsIs ? fraction (static_cast<double> (work.copiedFrames), static_cast<double> (sourceFrames)) : 0.0;
    // The number of equal parts in one phase: the chain pass and the measurement, with the
    // conversion of the source before them when the rates differ. The pass therefore begins at 0
    // or at 1.
    const double n = sourceRate == chainRate ? 2.0 : 3.0;
    const double out = static_cast<double> (outFrames);
    double raw = 0.0;
    switch (state)
    {
        case EngineState::resampleSource: raw = sourceFrames < 1 ? 0.0 : fraction (static_cast<double> (converter.conversion.consumed), static_cast<double> (sourceFrames)); break;
        case EngineState::convertPass: raw = n - 2.0 + fraction (static_cast<double> (feeder.readPosition), out); break;
        case EngineState::convertMeasure: raw = n - 1.0 + fraction (static_cast<double> (work.finishingFrames), out); break;
        case EngineState::convertLoudness: raw = n; break;
        default: return 0.0;
    }
    const double f = raw / n + (work.secondPhase != 0 ? 1.0 : 0.0);
    // The first phase fills the bar to 0.8, and a second creeps on from there without a jump. At
    // equal rates, half of the measurement gives raw 1.5, f 0.75 and a bar of 0.6; in the second
    // phase f is 1.75 and the bar about 0.886.
    return f <= 1.0 ? 0.8 * f : 1.0 - 0.2 / f;
}

double MasterEngine::renderProgress (double floor) noexcept
{
    // The plain reckoning serves masters with neither a decided landing nor an approach, and every
    // plain copy. Taking the larger of it and `floor` keeps the bar from going back.
    if ((plan.landingDecided == 0 && plan.approach == 0) || plan.asIsKind == 1)
        return std::max (asIsProgress(), floor);
    const double a = sourceRate != chainRate ? progressWeights.convertWeight : 0.0;
    const double b = progressWeights.deliveryRenderWeight;
    // The whole of one phase in weights. With 3 for the render, 1 for the check and equal rates it
    // is 4, so half of the chain pass counts 1.5 of 4, or 0.375.
    const double c = progressWeights.deliveryCheckWeight + b + a;
    const double out = static_cast<double> (outFrames);
    double d = 0.0;
    switch (state)
    {
        case EngineState::resampleSource: d = a * fraction (static_cast<double> (converter.conversion.consumed), static_cast<double> (sourceFrames)); break;
        case EngineState::convertPass: d = a + b * fraction (static_cast<double> (feeder.readPosition), out); break;
        case EngineState::convertMeasure: d = a + b + progressWeights.deliveryCheckWeight * fraction (static_cast<double> (work.finishingFrames), out); break;
        case EngineState::convertLoudness: d = c; break;
        default: break;
    }
    const double s = work.secondPhase != 0 ? 1.0 : 0.0;
    // The second phase adds 1 both to the position and to the length given to `update`, so its
    // work counts after the first phase's. A sum of weights that is not above 0 gives 0 in place
    // of a division by it.
    return progress.update (floor, (c > 0.0 ? d / c : 0.0) + s, s + 1.0 + progressWeights.deliveryReserve);
}

double MasterEngine::deliveryProgress() const noexcept
{
    const double share = delivery.share;
    switch (state)
    {
        case EngineState::deliveryPrepare: return 0.0;
        // The frame counter is measured against the delivery's frames plus the source's, so the
        // render fills its share only when `doneFrames` has reached that sum.
        case EngineState::deliveryRender: return share * fraction (static_cast<double> (delivery.doneFrames), static_cast<double> (delivery.totalFrames) + static_cast<double> (sourceFrames));
        case EngineState::deliveryFlush: return share;
        // The rows take up what the render left: with a share of 0.75, half of them written gives
        // 0.875. A size of 0 counts as finished, where `fraction` would have left the bar at the
        // share.
        case EngineState::deliveryRows: return delivery.size == 0 ? 1.0 : share + (1.0 - share) * fraction (static_cast<double> (delivery.writtenFrames), static_cast<double> (delivery.size));
        default: return 1.0;
    }
}

std::optional<double> MasterEngine::resultValue() const noexcept
{
    // This range test relies on the order of the states: the delivery states must stay next to
    // each other, from `deliveryPrepare` to `deliveryRows`, or a new state between them would be
    // reported as delivery.
    if (state >= EngineState::deliveryPrepare && state <= EngineState::deliveryRows)
        return deliveryProgress();
    if (state == EngineState::gainSearch)
    {
        // A negative answer marks a search phase that has no measure. It becomes an absent value,
        // so the caller can tell it from a progress of 0.
        const double inPhase = phaseProgress (search);
        if (inPhase >= 0.0)
            return std::clamp (inPhase, 0.0, 1.0);
    }
    return std::nullopt;
}

// The frames plus the chain's latency, rounded down to whole blocks. 1000 frames with a latency of
// 100 and blocks of 64 give 1100 − 12 = 1088. Without a latency or a block length, for negative
// frames, or where the sum would overflow, the answer is 0.
std::int64_t MasterEngine::alignedLatency (std::int64_t frames) const noexcept
{
    if (chain.latency <= 0 || chain.block <= 0 || frames < 0 || frames > INT64_MAX - chain.latency)
        return 0;
    const std::int64_t all = frames + chain.latency;
    return all - all % chain.block;
}

// Ending the search and releasing the cache link belong together: calling `search.end` alone would
// leave the link held. The search's answer is stored first and passed on unchanged.
std::int32_t MasterEngine::endGainSearch (std::int32_t code) noexcept
{
    const std::int32_t answer = search.end (code);
    dropCacheLink();
    return answer;
}

void MasterEngine::dropCacheLink() noexcept
{
    if (cacheLink.held())
        cacheLink = {};
}

// This is about render searches: a master with a plain gain search answers false even while that
// search runs. In the `gainSearch` state the inner search has to be running too; its mere presence
// is not enough.
bool MasterEngine::searchRunning() const noexcept
{
    if (renderSearch == nullptr)
        return false;
    return state == EngineState::curveMeasure || state == EngineState::curveRender || state == EngineState::curveStep
           || (state == EngineState::gainSearch && search.isRunning());
}

// A phase without a total yet gives 0, and a state without a measure gives −1, which `resultValue`
// turns into an absent value. The source scan is not limited to 1 here, so a caller has to clamp
// it, as `resultValue` does.
double MasterEngine::phaseProgress (const GainSearch& s) noexcept
{
    const double done = static_cast<double> (s.phaseDone);
    const double total = static_cast<double> (s.phaseTotal);
    switch (s.state)
    {
        case GainSearchState::sourceScan: return total > 0.0 ? done / total : 0.0;
        case GainSearchState::probePass:
        case GainSearchState::finalMeasure: return total > 0.0 ? std::min (1.0, done / total) : 0.0;
        default: return -1.0;
    }
}
} // namespace vantrel::session
