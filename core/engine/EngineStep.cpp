/*
 * Drives the engine's run as a state machine: each call to step does one bounded piece of the
 * current state's work and answers go on, done or failed, so the caller repeats it until the
 * answer is no longer 0. The step functions and the gain search move the state on, and step itself
 * only dispatches. phaseFraction reads the counters those steps advance, without changing
 * anything. prepareRunStore sizes the buffers that the trace, section, pumping and delivery steps
 * fill, so it has to succeed before they run. finalSettings rebuilds the chain settings from the
 * plan and the search's kept result.
 */
#include "core/engine/MasterEngine.h"

#include "core/engine/CurveSearchSteps.h"
#include "core/engine/EngineSteps.h"
#include "core/numeric/WorkerTeam.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
using namespace detail;

namespace
{
// The negated test also turns a NaN total away, so neither 0 / 0 nor a NaN total becomes a
// progress value. A count past the total is held at 1: 1100 of 1000 frames gives 1.0.
std::optional<double> fractionOf (double doneCount, double total) noexcept
{
    if (! (total > 0.0))
        return std::nullopt;
    return std::clamp (doneCount / total, 0.0, 1.0);
}
} // namespace

std::int32_t MasterEngine::step (std::int64_t budget) noexcept
{
    // A negative budget answers 2 but leaves the state alone, so a later call with a valid budget
    // carries on where the run stood.
    if (budget < 0 || state == EngineState::failed)
        return failed;
    // The end states are tested before the zero budget, which lets step (0) serve as a poll: 1
    // once the run has ended, 2 once it has failed, 0 while it is still under way, with no work
    // done.
    if (state == EngineState::mastered || state == EngineState::finished)
        return done;
    if (budget == 0)
        return goOn;
    switch (state)
    {
        case EngineState::gainSearch:
        {
            const std::int32_t r = search.step (budget, searchProgress);
            if (r == 0)
                return goOn;
            // While a render search is set, this search is one try of a curve mode. Its end goes
            // to curveTryEnd and passes by the landing record, the second landing and
            // finishGainSearch below.
            if (renderSearch != nullptr)
                return curveTryEnd (*this, renderReadingsOf (*this));
            // The first landing's settings and rebalance state are copied before
            // beginSecondLanding, which arms the search anew and would otherwise replace them. The
            // secondLanding test keeps the second search's end from overwriting this copy.
            if (firstLanding.secondLanding == 0 && search.settings.rebalanceAllowed != 0)
            {
                store.landingKept = 1;
                store.landingSettings = search.settings;
                store.landingRebalances = search.rebalanceCount;
                store.landingSettled = search.rebalance.settled;
            }
            // Only an answer of 1 can lead to a second landing. notDue is -1, apart from the step
            // answers 0 to 2, so a 0 here means the second search is armed and a 2 that the engine
            // failed; both go straight to the caller.
            if (r == 1)
                if (const std::int32_t second = beginSecondLanding (*this); second != notDue)
                    return second;
            // finishGainSearch may change the state. When it chose the trace pass, that pass is
            // begun in this same call, before the next step reaches tracePassStep.
            const std::int32_t answer = finishGainSearch (r);
            if (state == EngineState::tracePass)
                beginTracePass();
            return answer;
        }
        case EngineState::copyAsIs: return copyStep (*this, budget);
        case EngineState::resampleSource: return resampleStep (*this, budget);
        case EngineState::convertPass: return convertPassStep (*this, budget);
        case EngineState::convertMeasure: return convertMeasureStep (*this, budget);
        case EngineState::convertLoudness: return convertLoudnessStep (*this, budget);
        case EngineState::deliveryPrepare: return deliveryPrepareStep (*this);
        case EngineState::deliveryRender: return deliveryRenderStep (*this, budget);
        case EngineState::deliveryFlush: return deliveryFlushStep (*this);
        case EngineState::deliveryRows: return deliveryRowsStep (*this);
        case EngineState::tracePass: return tracePassStep (*this, budget);
        case EngineState::readings: return readingsStep (*this);
        case EngineState::traceRows: return traceRowsStep (*this, budget);
        case EngineState::pumping: return pumpingStep (*this, budget);
        case EngineState::activity: return activityStep (*this, budget);
        case EngineState::sections: return sectionsStep (*this, budget);
        case EngineState::worstSection: return worstSectionStep (*this, budget);
        case EngineState::quantileItems: return quantileItemsStep (*this);
        case EngineState::publish: return publishStep (*this);
        case EngineState::curveMeasure: return curveMeasureStep (*this, budget);
        case EngineState::curveRender: return curveRenderStep (*this, budget);
        case EngineState::curveStep: return approachStep (budget);
        default: return fail (*this);
    }
}

std::optional<double> MasterEngine::phaseFraction() const noexcept
{
    // The copy and convert states report a share only when the plan's landing is decided or an
    // approach is planned; otherwise they give no value rather than 0.
    const bool routeReports = plan.landingDecided != 0 || plan.approach != 0;
    switch (state)
    {
        case EngineState::gainSearch:
        {
            // A negative answer from phaseProgress stands for no known share and becomes an empty
            // optional.
            const double p = phaseProgress (search);
            return p >= 0.0 ? std::optional<double> (p) : std::nullopt;
        }
        case EngineState::copyAsIs:
            return routeReports ? fractionOf (static_cast<double> (work.copiedFrames), static_cast<double> (sourceFrames)) : std::nullopt;
        case EngineState::resampleSource:
            return routeReports ? fractionOf (static_cast<double> (converter.conversion.consumed), static_cast<double> (sourceFrames))
                                : std::nullopt;
        case EngineState::convertPass:
            return routeReports ? fractionOf (static_cast<double> (feeder.readPosition), static_cast<double> (outFrames)) : std::nullopt;
        case EngineState::convertMeasure:
            return routeReports ? fractionOf (static_cast<double> (work.finishingFrames), static_cast<double> (outFrames)) : std::nullopt;
        case EngineState::deliveryRender:
        {
            // Over what the render renders: the source and the chain's latency, or the handed-in
            // master alone. The output's length alone would let the share pass 1 by the latency.
            const double total = static_cast<double> (store.renderLength);
            if (! (total > 0.0))
                return std::nullopt;
            return static_cast<double> (store.rendered) / total;
        }
        case EngineState::curveStep:
        {
            if (approach == nullptr)
                return std::nullopt;
            // While the approach converts the source, the share is counted in source frames; its
            // passes below are counted in output frames.
            if (approach->converting != 0)
                return sourceFrames > 0 ? std::optional<double> (std::clamp (static_cast<double> (approach->resampler.processed)
                                                                                 / static_cast<double> (sourceFrames),
                                                                             0.0, 1.0))
                                        : std::nullopt;
            // A pass is measured over the output plus the chain's latency. With 48000 output
            // frames and a latency of 480, 24240 frames fed give 0.5.
            const double total = static_cast<double> (outFrames) + static_cast<double> (chain.latency);
            if (approach->passRunning == 0 || ! (total > 0.0))
                return std::nullopt;
            return static_cast<double> (approach->passFramesFed) / total;
        }
        case EngineState::tracePass:
            if (outFrames <= 0)
                return std::nullopt;
            return static_cast<double> (store.tracePosition) / static_cast<double> (outFrames);
        default: return std::nullopt;
    }
}

void MasterEngine::finalSettings (ChainSettings& out) const noexcept
{
    // The layers go on in order: the plan's chain, then the alternate stages, then the search's
    // result. A later layer replaces the whole stage set, so gain and ceiling must be written
    // last.
    out = plan.chain;
    if (plan.asIsKind != 0)
        return;
    if (plan.altStagesPresent != 0)
        out.stages = plan.alternate.stages;
    // Without a kept row there is no landing to apply, and the planned stages stand.
    if (search.bestRow < 1)
        return;
    // The master is the render the search kept, rendered with the stages the search held then:
    // what the stage-share rebalancing and the cut calibration had moved (the glue's and the
    // saturation's mix and drive, the cut depths, the cut's offset, the clipper's expected peak),
    // a curve mode's chosen render (restored with it), and the input gain with the search's start
    // gain in it. Its gain and ceiling are the landing's, which a loudness ceiling may have lowered.
    out.stages = search.keptStages;
    out.stages.secondGainDb = search.last.gainDb;
    out.stages.limiter.ceilingDb = search.last.offsetDb;
}

bool MasterEngine::prepareRunStore() noexcept
{
    EngineRunStore& s = store;
    try
    {
        // The trace rows and loudness traces follow the output of a searched master.
        const bool traced = plan.asIsKind == 0 && outFrames > 0;
        // At most two channels are traced, however many the programme has. An as-is plan or an
        // empty output traces none, and the sizes below that depend on it become 0.
        s.tracedChannels = traced ? std::min (channels, 2) : 0;
        s.traceRows.resize (static_cast<std::uint64_t> (s.tracedChannels) * EngineRunStore::traceRowsPerChannel);
        s.spectralOn = traced && traceOn != 0 ? 1 : 0;
        s.spectralRows.resize (s.spectralOn != 0 ? EngineRunStore::traceRowsPerChannel : 0);
        if (s.spectralOn != 0)
            s.accumulator.setRate (s.tracedChannels, static_cast<double> (chainRate));
        // The cap of 2^30 keeps a 64-bit block length inside the 32-bit hop.
        s.hopFrames = traced ? static_cast<std::int32_t> (std::min<std::uint64_t> (plan.blockFrames, 1u << 30)) : 0;
        // The extra entry leaves room for a partial last hop: 48000 frames in hops of 1024 make 46
        // whole hops and a capacity of 47. A hop of 0 gives no capacity and avoids the division.
        s.loudnessCapacity = s.hopFrames > 0 ? static_cast<std::uint64_t> (outFrames / s.hopFrames) + 1 : 0;
        s.shortTerm.resize (s.loudnessCapacity);
        s.momentary.resize (s.keepMomentary != 0 ? s.loudnessCapacity : 0);
        // Section storage follows the source's short-term series, one entry per value, and stays
        // empty when the job brings no such series.
        const std::uint64_t sourceValues = job != nullptr && job->series.shortTermPresent != 0 ? job->series.shortTermCount : 0;
        s.sectionStore.resize (traced ? sourceValues : 0);
        s.sectionHeap.resize (traced ? sourceValues : 0);
        // The pumping measure reads the limiter gain's own trace when the search keeps one, else
        // its view; either holds at most one point per frame.
        const std::int64_t viewPoints = std::min<std::int64_t> (outFrames, std::clamp (plan.search.grTraceBuckets, 1, SectionSplitter::mostSections));
        // A negative point count is taken as 0, and no trace gets more points than there are
        // frames: 2000 points asked of a 500-frame output give 500. The buffer takes the larger of
        // the two counts, so either source fits.
        const std::int64_t ownPoints = std::min<std::int64_t> (outFrames, std::max (plan.search.pumpingPoints, 0));
        s.pumpingPoints.resize (traced ? static_cast<std::uint64_t> (std::max (viewPoints, ownPoints)) : 0);

        // The delivery statistics of a searched master, over the source.
        s.rowCapacity = 0;
        if (traced)
        {
            const BandMeterFootprint f = planBandMeterFootprint (static_cast<double> (sourceRate), channels, sourceFrames, analysis.crest);
            // A footprint that cannot be planned leaves zero rows, which also switches the worker
            // rounds off below.
            s.rowCapacity = f.ok ? f.hops : 0;
            s.rows.resize (10 * s.rowCapacity);
            s.floorRows.resize (5 * s.rowCapacity);
            if (s.levels == nullptr)
                s.levels.reset (new LevelStatistics());
            // Round buffers are sized only when there are rows to fill and more than one team
            // member to share the work. Otherwise their channel count is 0 and they take no
            // memory.
            const bool rounds = s.rowCapacity > 0 && team != nullptr && team->members() > 1;
            s.rounds.channels = rounds ? channels : 0;
            s.rounds.delivered.resize (rounds ? static_cast<std::uint64_t> (2 * channels * DeliveryRounds::roundFrames) : 0);
            s.rounds.oversampled.resize (rounds ? static_cast<std::uint64_t> (2 * channels * DeliveryRounds::oversampledStride) : 0);
        }
    }
    catch (const std::bad_alloc&)
    {
        // Buffers resized before the failed allocation keep their new sizes, so the store may be
        // only partly prepared after a false.
        return false;
    }
    if (plan.asIsKind != 0)
        results.delivery.mark (DeliveryStatus::failed, DeliveryReason::notPrepared);
    return true;
}
} // namespace vantrel::session
