/*
 * Masters the same source up to five times at different saturation knobs, judges each result and
 * leaves the best one in the engine. startRender fills the row at index renderCount and sets up
 * the engine's gain search; once that search is over, completeRow writes the readings into the
 * same row, and afterRender has decide raise renderCount and choose. completeRow must therefore
 * run before afterRender, or the decision reads an unfilled row. Output and search records are
 * shared by the renders, so a best render is saved before the next one starts and copied back at
 * the end. When no render qualifies, a plain fallback master may run instead, and summary reports
 * the outcome.
 */
#include "core/engine/RenderSearch.h"

#include "core/chain/ModeLaws.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/RenderDecisions.h"
#include "core/engine/RenderHooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{
// A render search that stopped off its plan reports its end code as the curve's stop reason.
static_assert (std::uint8_t (CurveResult::StopReason::saturationAtCeiling) == std::uint8_t (RenderEnd::knobAtMaximum));
// summary casts an end code straight to a stop reason, so each pair here must share its number;
// renumbering one enum alone stops the build instead of reporting a wrong reason.
static_assert (std::uint8_t (CurveResult::StopReason::saturationOff) == std::uint8_t (RenderEnd::knobAtZero));
static_assert (std::uint8_t (CurveResult::StopReason::noLever) == std::uint8_t (RenderEnd::leverTooWeak));
static_assert (std::uint8_t (CurveResult::StopReason::rendersSpent) == std::uint8_t (RenderEnd::rendersUsedUp));
static_assert (std::uint8_t (CurveResult::StopReason::noPush) == std::uint8_t (RenderEnd::noLimiterWork));
static_assert (std::uint8_t (CurveResult::StopReason::fallbackLanding) == std::uint8_t (RenderEnd::fallbackRendered));

/** The gain search has landed: its final checks run or are done. */
bool landedSearch (const GainSearch& g) noexcept
{
    // The range test relies on the order of the enumerators: a state inserted between finalPrepare
    // and landed counts as landed here, and so allows saving and restoring.
    return g.state >= GainSearchState::finalPrepare && g.state <= GainSearchState::landed;
}

/** Gives the pump model of a rule-4 render the geometry of the master it models: the engine's
    rate and the envelope's oversampling, the limiter's look-ahead and the delay of the stages
    before it, the limiter's release and knee, and the programme in slices of 10 ms. */
void setUpPumpModel (LevelStatistics& model, const MasterEngine& e, const StageSettings& s, std::int32_t factor) noexcept
{
    model.sampleRate = static_cast<double> (e.chainRate);
    model.oversampling = std::max (1, factor);
    model.lookaheadFrames = std::max (0, e.chain.limiterLatency);
    // The chain's latency includes the limiter's, so the difference is what the earlier stages
    // add: 700 frames in all with 240 in the limiter gives 460.
    model.delayFrames = std::max<std::int32_t> (0, e.chain.latency - e.chain.limiterLatency);
    model.releaseMs = s.limiter.releaseMs;
    model.kneeDb = s.limiter.kneeDb;
    model.frames = std::max (0, e.outFrames);
    // Rounds to the nearest whole frame and never below 1, which keeps the division below defined;
    // 48000 Hz gives slices of 480 frames.
    const std::int64_t slice = std::max<std::int64_t> (1, static_cast<std::int64_t> (std::floor (0.01 * model.sampleRate + 0.5)));
    // With slices of 480, 1000 frames give 2 points, and 300 frames give 0, raised to 1. The lower
    // bound drops to 0 for an empty programme because std::clamp needs its lower bound not above
    // its upper one.
    model.points = std::clamp<std::int64_t> (model.frames / slice, model.frames > 0 ? 1 : 0, model.frames);
}

// Marks a finite value as valid; NaN or infinity yields a default reading, so an absent
// measurement does not reach the results as a number.
HeadlineReading readingOf (double value) noexcept
{
    HeadlineReading r;
    if (std::isfinite (value))
    {
        r.value = value;
        r.valid = 1;
    }
    return r;
}

/** True when every list of `from` fits in the room of its partner in `to` and their histograms
    have as many bins, so that `to = from` copies in place without allocating. */
bool fitsInto (const PassTotals& from, const PassTotals& to) noexcept
{
    // Bin counts must be equal, while a list may be shorter than its partner's room: 40 sections
    // fit a capacity of 64.
    for (std::size_t i = 0; i < from.histograms.size(); ++i)
        if (from.histograms[i].bins.size() != to.histograms[i].bins.size())
            return false;
    for (std::size_t i = 0; i < from.sectionLists.size(); ++i)
        if (from.sectionLists[i].sections.size() > to.sectionLists[i].sections.capacity())
            return false;
    return from.pumpingSections.sections.size() <= to.pumpingSections.sections.capacity()
           && from.bandRows.size() <= to.bandRows.capacity();
}

/** The same for view traces. */
bool fitsInto (const SearchTraces& from, const SearchTraces& to) noexcept
{
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i].points.size() > to[i].points.capacity())
            return false;
    return true;
}

// The number of floats in the output. Both factors are widened before the product, since 2
// channels of 1,200,000,000 frames already exceed 32 signed bits; a negative count gives 0, which
// save and restore refuse.
std::uint64_t outputValues (const MasterEngine& e) noexcept
{
    return static_cast<std::uint64_t> (std::max (0, e.channels)) * static_cast<std::uint64_t> (std::max (0, e.outFrames));
}
} // namespace

bool RenderSearch::startRender (MasterEngine& engine, double x) noexcept
{
    // The running render's index is the number of finished ones, because decide raises the count
    // only afterwards. The fifth render has index 4, and a sixth is refused.
    const std::int32_t a = renderCount;
    if (a < 0 || a >= mostRenders)
        return false;

    StageSettings s = stages;
    // The comparison is false for NaN, so a NaN knob becomes 0 like a negative one. A NaN maximum
    // sets no upper limit.
    double knob = x > 0.0 ? x : 0.0;
    if (! std::isnan (knobMax))
        knob = std::min (knob, std::max (0.0, knobMax));

    // The cut reference: the latest earlier cut reading, else the pre-roll's peak, else the
    // steering's start gain.
    double reference = steerStartGainDb;
    if (plannedCut > 0.0 && ! std::isnan (preRollPeak))
        reference = preRollPeak;
    // Walks back from the newest row. A render that did not land can supply the reference too, as
    // completeRow stores its cut reading before it checks the landing.
    for (std::int32_t i = a - 1; i >= 0; --i)
        if (! std::isnan (rows[static_cast<std::size_t> (i)].cutReading))
        {
            reference = rows[static_cast<std::size_t> (i)].cutReading;
            break;
        }
    if (plannedCut > 0.0)
    {
        s.peakClipper.cutDb = plannedCut;
        s.peakClipper.referenceDb = reference;
    }

    // The first render uses the planned mix, the second a share derived from the first one's
    // measured reduction, and later ones repeat the second's, so the share stops moving after two
    // renders. If the first has no glue reading, the planned mix stays throughout.
    double glueShare = glueMix;
    if (a == 1 && ! std::isnan (rows[0].glueReduction))
        glueShare = mixShareFor (rows[0].glueReduction, glueDepthDb);
    else if (a >= 2)
        glueShare = rows[1].share;
    if (curveGlueOn != 0)
    {
        s.glueRouting.glueMix = glueShare;
        // The curve-3 glue reduces its wet signal only as far as the profile's most mixed
        // reduction at this share, and never further than the plan resolved it for.
        if (profile.curve3 != 0)
            s.glue.rangeDb = wetReductionFor (profile.glueMaxDb, glueShare, glueWetReductionDb);
    }
    // With a maximum of 0 or NaN the saturation stays as the steered stages have it, and the knob
    // is merely recorded in the row.
    if (knobMax > 0.0)
        s.saturation = driveToDb (drive, knob);

    SearchSettings settings = search;
    // Begins the new search from the newest landed render's gain and slope; rows that did not land
    // are passed over, and with none landed the planned settings stand. The slope may be NaN when
    // that render had no two probes of different gain.
    for (std::int32_t i = a - 1; i >= 0; --i)
    {
        const RenderRow& row = rows[static_cast<std::size_t> (i)];
        if (row.landed != 0)
        {
            settings.aimOverReferenceDb = row.landedGainDb;
            settings.priorSlope = row.landingSlope;
            break;
        }
    }

    GainSearch& g = engine.search;
    // One gain search object serves the renders in turn, so hooks of the previous render are
    // cleared before this one installs its own.
    g.acceptHook = nullptr;
    g.acceptUser = nullptr;
    g.steeringHook = nullptr;
    g.steeringUser = nullptr;
    if (profile.curve3 != 0)
    {
        // A cut found by the trace callback replaces the planned one set above. Both values are
        // NaN until the callback has stored them.
        if (! std::isnan (cutOffsetDb) && ! std::isnan (cutDepthDb))
        {
            s.peakClipper.cutDb = cutDepthDb;
            s.peakClipper.referenceDb = cutOffsetDb;
        }
        // The product is taken in double so that large sizes cannot overflow an integer. A
        // capacity of 1000 with columns of 480 holds 480,000 values: enough for 2 channels of
        // 200,000 frames, not of 250,000.
        const auto room = static_cast<double> (cutTrace.capacity) * static_cast<double> (cutTrace.columnLength);
        if (cutTrace.capacity <= 0 || room < static_cast<double> (engine.channels) * static_cast<double> (engine.outFrames))
            return false;
        // The trace must start empty, or the callback would analyse the previous render's values
        // along with this one's.
        cutTrace.reset();
        g.acceptHook = cutTraceHook;
        g.acceptUser = this;
    }
    if (curveRulesPresent != 0)
    {
        // The approach has brought the level: the render passes it at unity gain into the
        // limiter, and the push search tries its push on top. The pump model is built once a run.
        // The approach's gain is the whole input gain; the gain search adds its start gain to
        // the stages it is given, so that part is taken out here.
        if (std::isfinite (approachGainDb))
        {
            // An approach gain of 9 dB with a start gain of 3 dB puts 6 dB into the stages, and
            // the search's 3 dB make it 9 again. A start gain that is not finite counts as 0.
            s.inputGainDb = approachGainDb - (std::isfinite (settings.startGain) ? settings.startGain : 0.0);
            // The limiter must get what the approach measured: its saturation, at its drive.
            s.saturation = shaperSettings (outputStages);
            s.saturationBypassed = outputStages.shaperBypassed;
        }
        // Overrides the gain taken from the latest landed render; the slope taken with it stays in
        // use.
        settings.aimOverReferenceDb = 0.0;
        // Clears the trials of the previous render but carries over the built flag and the two
        // caps, so the pump model is not set up again once it is built.
        const PushTrialState before = push.state;
        push.state = PushTrialState {};
        push.state.modelBuilt = before.modelBuilt;
        push.state.modelCapDb = before.modelCapDb;
        push.state.secondCapDb = before.secondCapDb;
        push.pendingTrialDb = nan;
        // The report keeps the pump model's readings of the run and starts each render's passes anew.
        Rule4Report& report = push.report;
        report.passCount = 0;
        report.acceptedPass = -1;
        report.overRoom = report.filled = 0;
        report.overRoomDb = report.fillDb = 0.0;
        if (push.stages != nullptr && push.stages->pumpModel != nullptr && push.state.modelBuilt == 0)
            setUpPumpModel (*push.stages->pumpModel, engine, s, push.stages->factor);
        g.steeringHook = pushTrialHook;
        g.steeringUser = &push;
    }

    // A fresh row holds zeros, which would pass for real readings. NaN marks what is not measured
    // yet, and the isnan tests in this class depend on it: a 0 in the cut reading would become the
    // next render's cut reference.
    RenderRow row;
    row.knob = knob;
    row.share = glueShare;
    row.plannedCut = plannedCut;
    row.cutReference = reference;
    row.wantedValue = nan;
    row.cutReading = nan;
    row.measuredCut = nan;
    row.limiterReduction = nan;
    row.limiterReading = nan;
    row.extraReading = nan;
    row.driveReading = nan;
    row.glueReduction = nan;
    row.mixedGlueReduction = nan;
    row.landedGainDb = nan;
    row.landedOffsetDb = nan;
    row.landingSlope = nan;
    row.predictedLimiter = nan;
    row.allowedLimiter = nan;
    row.miss = nan;
    row.probeTraceMaximum = nan;
    row.lowBinShare = nan;
    row.saturationHeadroom = nan;
    row.loudnessMiss = nan;
    // Holds the total before this render until completeRow replaces it with the render's own
    // count, which decide then adds to the total.
    row.stepCount = stepTotal;
    rows[static_cast<std::size_t> (a)] = row;
    rowStages[static_cast<std::size_t> (a)] = s;

    engine.chain.targetStages = s;
    engine.chain.settingsApplied = 1;
    // Null when the source already runs at the chain's rate, so the converter is passed only where
    // the rates differ.
    RateConverter* const link = engine.sourceRate != engine.chainRate ? &engine.converter : nullptr;
    const std::array<std::uint64_t, 2> start {};
    if (! g.setUp (engine, engine.feeder, s, engine.inputs.data(), engine.sourceFrames, engine.sourceRate, engine.outputs.data(),
                   engine.channels, engine.outFrames, settings, start, link))
        return false;
    if (profile.curve3 != 0)
        g.calibrationDone = 1;
    if (curveRulesPresent != 0)
    {
        // The push search's start readings are the first probe's offset and gain, so that its
        // first trial is that probe.
        push.firstStartDb = g.offsetDb;
        // Both start values are read after setUp has succeeded, and must be in place before the
        // callback below names the first trial.
        push.secondStartDb = g.gainDb;
        bool accepted = false;
        double first = nan;
        if (pushTrialCallback (push, nullptr, 0, false, accepted, first) != Rule4Push::trialNamed)
            return false;
    }
    return true;
}
void RenderSearch::completeRow (const MasterEngine& engine, const RenderReadings& readings) noexcept
{
    const std::int32_t a = renderCount;
    if (a < 0 || a >= mostRenders)
        return;
    RenderRow& row = rows[static_cast<std::size_t> (a)];
    const GainSearch& g = engine.search;
    const PassTotals& last = g.last;
    // Reaching the landed state is not enough: the engine can still rule the landing out through
    // the usable flag.
    row.landed = g.state == GainSearchState::landed && readings.usable != 0 ? 1 : 0;
    row.withinTolerance = row.landed != 0 && last.status == 0 ? 1 : 0;
    // The count bounds the indexing of the probe rows below, so it is held to the size of that
    // array.
    const std::int32_t probes = std::clamp (last.rowCount, 0, PassTotals::mostProbeRows);
    row.probeCount = probes;
    row.replayCount = 0;
    row.landedGainDb = last.gainDb;
    row.landedOffsetDb = last.offsetDb;
    row.stepCount = last.stepCount;
    row.loudnessMiss = last.finalDistance;
    row.cutReading = readings.cutReading;
    // The push the render's accepted pass took on top of its first trial.
    row.pushDb = 0.0;
    const Rule4Report& report = push.report;
    // startRender sets the accepted pass to -1, so a render without an accepted pass keeps a push
    // of 0.
    if (curveRulesPresent != 0 && report.acceptedPass >= 0 && report.acceptedPass < report.passCount)
    {
        const auto& pass = report.passes[static_cast<std::size_t> (report.acceptedPass)];
        // With 8 and 1 in the accepted pass and a start trial of 5 dB, the push is 2 dB.
        const double pushed = pass[0] - pass[1] - report.startTrialDb;
        row.pushDb = std::isfinite (pushed) ? pushed : 0.0;
    }
    // The remaining readings of a render that did not land stay at the NaN startRender gave them.
    if (row.landed == 0)
        return;
    row.limiterReading = readings.limiterReading;
    // A negative reading and NaN both fail the comparison and are stored as NaN.
    row.extraReading = readings.extraReading >= 0.0 ? readings.extraReading : nan;
    if (curveGlueOn != 0)
    {
        row.glueReduction = readings.glueReduction;
        row.mixedGlueReduction = mixedReductionDb (readings.glueReduction, row.share);
    }
    row.driveReading = readings.driveReading;
    row.limiterReduction = readings.limiterReduction;
    // The loudness bought per dB of gain between the newest two probes that differ in gain.
    double landingSlope = nan;
    // Pairs the newest probe with ever older ones before moving one probe back. For gains 3, 5, 5
    // dB with loudness -12, -10.4, -10.4 the last two are skipped for equal gain, and the last
    // with the first gives 1.6 / 2 = 0.8. Without such a pair the slope stays NaN.
    for (std::int32_t i = probes - 1; i >= 1 && std::isnan (landingSlope); --i)
        for (std::int32_t j = i - 1; j >= 0; --j)
        {
            const ProbeRow& x = last.probeRows[static_cast<std::size_t> (i)];
            const ProbeRow& y = last.probeRows[static_cast<std::size_t> (j)];
            const double slope = (x.loudness - y.loudness) / (x.gainDb - y.gainDb);
            if (x.gainDb != y.gainDb && std::isfinite (slope))
            {
                landingSlope = slope;
                break;
            }
        }
    row.landingSlope = landingSlope;
    if (profile.curve3 != 0 && row.withinTolerance != 0)
    {
        row.predictedLimiter = predictAtAim (last.probeRows.data(), probes, row.landedGainDb, row.landedOffsetDb,
                                             row.limiterReading, search.aim);
        row.allowedLimiter = kneeRamp (profile, row.driveReading, row.predictedLimiter);
        // Positive when the limiter would work harder than allowed: 2.5 dB predicted against 2 dB
        // allowed is a miss of 0.5.
        row.miss = row.predictedLimiter - row.allowedLimiter;
    }
}

double RenderSearch::firstKnob() const noexcept
{
    // A NaN preset means there is none. A preset is returned unclamped, and startRender brings it
    // into range.
    if (profile.curve3 != 0 && ! std::isnan (presetKnob))
        return presetKnob;
    return std::isnan (knobMax) ? profile.priorU : std::min (profile.priorU, knobMax);
}

bool RenderSearch::scanStep (const float* const* channels, std::int32_t channelCount, std::int64_t frames,
                             std::int64_t budget) noexcept
{
    // At position 96,000 of 100,000 frames a budget of 48,000 is cut to the 4,000 left; a negative
    // budget scans nothing.
    const std::int64_t n = std::clamp<std::int64_t> (std::min (budget, frames - scanPosition), 0, frames);
    sumIntoBuckets (channels, channelCount, scanPosition, scanPosition + n, bucketFrames, bucketPeaks.get(), bucketCount);
    scanPosition += n;
    if (scanPosition < frames)
        return false;
    // The crest has to come first because the cut is computed from it. startRender reads the
    // planned cut, so the scan must be complete before the first render.
    peakCrest = percentile99 (bucketPeaks.get(), bucketCount);
    plannedCut = minOfThree (profile, peakCrest, glueBudgetDb, limiterShareDb, glueDepthDb);
    return true;
}

RenderStep RenderSearch::decide (DriveReading reading, void* context) noexcept
{
    const std::int32_t a = renderCount;
    if (a < 0 || a >= mostRenders)
        return RenderStep {};
    RenderRow& row = rows[static_cast<std::size_t> (a)];
    row.cutWithinTolerance = 1;
    if (plannedCut > 0.0)
    {
        row.cutWithinTolerance = 0;
        // NaN fails this test as well, so a render without a usable reading counts as out of
        // tolerance when a cut was planned.
        if (row.cutReading > -180.0)
        {
            // The planned cut cancels out of the check, which thus asks how far the peak moved
            // from its reference: reading 10, reference 9.6 and cut 2 give a measured cut of 2.4,
            // which is off by 0.4.
            row.measuredCut = row.cutReading - (row.cutReference - plannedCut);
            row.cutWithinTolerance = std::abs (row.measuredCut - plannedCut) <= profile.cutToleranceDb ? 1 : 0;
        }
    }
    probeTotal += static_cast<std::uint32_t> (std::max (0, row.probeCount));
    stepTotal += row.stepCount;
    // From here renderCount names the slot of the next render, while row still refers to the one
    // just finished.
    renderCount = a + 1;
    const std::int32_t n = renderCount;
    RenderStep step = profile.curve3 != 0 ? searchProbes (*this, rows.data(), n, knobMax)
                                          : bracketProbes (*this, limiterShareDb, glueBudgetDb, rows.data(), n, knobMax);
    // A preset leaves nothing to search, so a wish to go on becomes an end on the aim before
    // settleKnob receives the step.
    if (! std::isnan (presetKnob) && step.goOn != 0)
    {
        step.goOn = 0;
        step.code = RenderEnd::aimMet;
    }
    step = settleKnob (step, row, knobMax, reading, context);
    // Chosen afresh over the finished rows after each render, so a later render can displace an
    // earlier choice; a negative index means none qualifies.
    chosenRender = profile.curve3 != 0 ? pickProbe (profile, rows.data(), n, knobMax)
                                       : pickProbeWithin (profile, limiterShareDb, rows.data(), n);
    if (step.goOn == 0)
        endCode = step.code;
    return step;
}

bool reserveSavedOutput (SavedOutput& saved, const GainSearch& search) noexcept
{
    try
    {
        const PassTotals& totals = search.last;
        // Copied whole, so that the bin counts match when fitsInto compares them later.
        saved.landing.histograms = totals.histograms;
        // Takes the capacity and not the size, as the lists may hold little at this point and grow
        // while a render runs.
        for (std::size_t i = 0; i < totals.sectionLists.size(); ++i)
            saved.landing.sectionLists[i].sections.reserve (totals.sectionLists[i].sections.capacity());
        saved.landing.pumpingSections.sections.reserve (totals.pumpingSections.sections.capacity());
        saved.landing.bandRows.reserve (totals.bandRows.capacity());
        for (std::size_t v = 0; v < saved.traces.size(); ++v)
            saved.traces[v].points.reserve (search.reductionTraces[v].points.capacity());
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool RenderSearch::saveBestRender (MasterEngine& engine) noexcept
{
    const std::uint64_t n = outputValues (engine);
    if (! landedSearch (engine.search) || engine.output == nullptr || n == 0 || saved.samples == nullptr || saved.capacity < n)
        return false;
    const GainSearch& g = engine.search;
    // The checks come before the first write, so a refusal leaves the earlier saved render intact.
    // The copies below must also not allocate: an exception leaving this noexcept method would end
    // the program.
    if (! fitsInto (g.last, saved.landing) || ! fitsInto (g.reductionTraces, saved.traces))
        return false;
    std::memcpy (saved.samples.get(), engine.output.get(), n * sizeof (float));
    saved.landing = g.last;
    saved.keptResult = g.keptResult;
    saved.keptSaturation = g.keptSaturation;
    saved.keptSaturationOk = g.keptSaturationOk;
    saved.traces = g.reductionTraces;
    saved.stages = g.keptStages;
    saved.searchRows = g.rows;
    saved.searchRowCount = g.rowCount;
    saved.searchBestRow = g.bestRow;
    saved.state = SavedOutputState::saved;
    // Relies on decide having raised the count already; called earlier, this would name the render
    // before.
    savedRender = renderCount - 1;
    return true;
}

bool RenderSearch::restoreBestRender (MasterEngine& engine) noexcept
{
    // A later render that ended without landing still gives the saved one back.
    const std::uint64_t n = outputValues (engine);
    GainSearch& g = engine.search;
    // A pass still running would go on writing to the output and the search's records, so only a
    // landed or ended search is overwritten.
    const bool finished = landedSearch (g) || g.state == GainSearchState::ended;
    if (! finished || engine.output == nullptr || n == 0 || saved.state != SavedOutputState::saved || saved.samples == nullptr || saved.capacity < n)
        return false;
    if (! fitsInto (saved.landing, g.last) || ! fitsInto (saved.traces, g.reductionTraces))
        return false;
    std::memcpy (engine.output.get(), saved.samples.get(), n * sizeof (float));
    // The master's readings, views and settings are the restored render's.
    g.last = saved.landing;
    g.keptResult = saved.keptResult;
    g.keptSaturation = saved.keptSaturation;
    g.keptSaturationOk = saved.keptSaturationOk;
    g.reductionTraces = saved.traces;
    g.keptStages = saved.stages;
    engine.chain.targetStages = saved.stages;
    engine.chain.settingsApplied = 1;
    g.rows = saved.searchRows;
    g.rowCount = saved.searchRowCount;
    g.bestRow = saved.searchBestRow;
    // Set even when the later render ended without landing, so that what follows treats the
    // restored render as the search's own result.
    g.state = GainSearchState::landed;
    return true;
}

std::int32_t RenderSearch::afterRender (MasterEngine& engine, DriveReading reading, void* context) noexcept
{
    GainSearch& g = engine.search;
    if (g.state == GainSearchState::ended && g.last.status == 9)
        return 2;
    // The fallback is the last pass: it is accepted as it came out, with no decision and nothing
    // restored.
    if (fallback != 0)
    {
        endCode = RenderEnd::fallbackRendered;
        return 1;
    }
    const RenderStep step = decide (reading, context);
    const std::int32_t latest = renderCount - 1;
    if (step.goOn != 0)
    {
        // Saving must come before startRender, which sets up the shared gain search anew. If
        // render 0 was saved and render 1 is not chosen, nothing is written and render 0 stays
        // available for the end.
        if (chosenRender == latest && latest >= 0 && ! saveBestRender (engine))
            return 2;
        if (! startRender (engine, step.knob))
            return 2;
        // Written after startRender, which fills the row anew with NaN here; renderCount is the
        // index of the row just started.
        rows[static_cast<std::size_t> (renderCount)].wantedValue = step.wanted;
        return 0;
    }
    if (chosenRender < 0)
    {
        if (! std::isnan (presetKnob) && curveRulesPresent == 0)
            return 2;
        // No render qualifies: a plain master from the plan's own settings.
        fallback = 1;
        // The totals drop the probes and steps of the rejected renders before the plain master
        // starts.
        probeTotal = 0;
        stepTotal = 0;
        g.acceptHook = nullptr;
        g.acceptUser = nullptr;
        g.steeringHook = nullptr;
        g.steeringUser = nullptr;
        engine.chain.targetStages = fallbackStages;
        engine.chain.settingsApplied = 1;
        RateConverter* const link = engine.sourceRate != engine.chainRate ? &engine.converter : nullptr;
        const std::array<std::uint64_t, 2> start {};
        // Returning 0 lets the engine run this pass like another render; the next call finds the
        // fallback flag set and ends the search.
        return g.setUp (engine, engine.feeder, fallbackStages, engine.inputs.data(), engine.sourceFrames, engine.sourceRate,
                        engine.outputs.data(), engine.channels, engine.outFrames, fallbackSearch, start, link)
                   ? 0
                   : 2;
    }
    // The latest render's output is still in the engine. Another one must be the saved render and
    // be restored, otherwise the run fails.
    if (chosenRender != latest && (chosenRender != savedRender || ! restoreBestRender (engine)))
        return 2;
    // startRender had set the stages the search began with; these are the ones of the probe it
    // kept.
    engine.chain.targetStages = g.keptStages;
    engine.chain.settingsApplied = 1;
    return 1;
}

void RenderSearch::summary (MasterEngine& engine) const noexcept
{
    CurveResult& out = engine.results.curve;
    out = CurveResult {};
    out.present = 1;
    const bool curve3 = profile.curve3 != 0;
    // Null for a fallback master or when no row was chosen, which selects the plain-master figures
    // below.
    const RenderRow* row = fallback == 0 && chosenRender >= 0 && chosenRender < std::min (renderCount, mostRenders)
                               ? &rows[static_cast<std::size_t> (chosenRender)]
                               : nullptr;
    if (row != nullptr)
    {
        const double taken = curve3 && ! std::isnan (row->predictedLimiter) ? row->predictedLimiter : row->limiterReading;
        out.limiterPlanDb = readingOf (curve3 ? row->allowedLimiter : limiterShareDb);
        out.limiterTakenDb = readingOf (taken);
        const double distance = curve3 ? row->miss : row->limiterReading - limiterShareDb;
        // A NaN distance fails the comparison, so a render without a miss figure is never reported
        // as on plan.
        const bool onPlan = std::abs (distance) <= profile.toleranceDb;
        // An end on the aim with the limiter off its plan is reported as missed; other end codes
        // pass through the cast that the assertions at the top back.
        out.stopReason = onPlan ? CurveResult::StopReason::onPlan
                         : endCode == RenderEnd::aimMet ? CurveResult::StopReason::missed
                                                         : static_cast<CurveResult::StopReason> (endCode);
    }
    else
    {
        // A plain master: what its limiter took against what the curve would have allowed.
        const PassTotals& last = engine.search.last;
        out.limiterPlanDb = readingOf (curve3 ? kneeRamp (profile, nan, nan) : limiterShareDb);
        out.limiterTakenDb = readingOf (last.statisticsPresent != 0 ? std::max (0.0, last.limiterSummary.p95) : nan);
        out.stopReason = CurveResult::StopReason::fallbackLanding;
    }
    out.missedPlan = out.stopReason != CurveResult::StopReason::onPlan ? 1 : 0;

    Curve4Figures& c4 = engine.results.curve4;
    // Cleared before the early return, so a master without rule 4 shows no figures left from
    // before.
    c4 = Curve4Figures {};
    if (curveRulesPresent == 0)
        return;
    const CeilingApproachPlan& plan = push.plan;
    c4.planPresent = 1;
    c4.pushDb = plan.limiterPushDb;
    c4.pumpingCapDb = readingOf (plan.pumpCapDb);
    c4.pushLowered = push.report.capBelowLimit;
    c4.ceilingLufs = readingOf (plan.ceilingLufs);
    // What holding the master under its ceiling cost it: the push the room under the ceiling took,
    // what the kept master was lowered by, and how far under the ceiling the approach stopped.
    double held = 0.0;
    if (push.report.overRoom != 0)
    {
        c4.heldLower[Curve4Figures::pushByRoom] = 1;
        held += push.report.overRoomDb;
    }
    if (const ApproachRun* a = engine.approach.get(); a != nullptr)
    {
        if (a->rows.ceilingCorrected != 0)
        {
            c4.heldLower[Curve4Figures::keptLowered] = 1;
            held += a->rows.ceilingCorrectionDb;
        }
        // An approach that never rendered over the ceiling stopped because more gain bought
        // too little loudness.
        const ApproachLanding& landing = a->landing;
        if (a->rows.resultPresent != 0 && landing.search.bracketed == 0)
        {
            c4.heldLower[Curve4Figures::approachUnder] = 1;
            // Looks for the newest row whose gain is exactly the chosen one; without a match
            // nothing is added. A ceiling of -9 and a row at -9.4 add 0.4, and a row above the
            // ceiling adds 0.
            for (std::int32_t i = std::min (a->rows.finished, ApproachRows::mostRows) - 1; i >= 0; --i)
                if (a->rows.gainDb[static_cast<std::size_t> (i)] == landing.chosenGainDb)
                {
                    held += std::max (0.0, plan.ceilingLufs - a->rows.loudness[static_cast<std::size_t> (i)]);
                    break;
                }
        }
    }
    // The sum of the parts that applied: 0.5 for the room, 0.3 for the lowering and 0.4 for the
    // approach give 1.2.
    c4.heldLowerByLu = held;
}
} // namespace vantrel::session
