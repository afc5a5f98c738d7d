/*
 * Moves a curve search through the engine's states in bounded calls: the source measurement, a
 * pre-roll where a cut is planned, then the decision after each render's gain search. The steps
 * share the engine's `RenderSearch`: the measurement resets the pre-roll's counters, and the
 * pre-roll leaves there the peak it finds. Progress lives in `e.state` and that search, so a step
 * that returns 0 unfinished is simply called again. `fail` pairs the answer 2 with the failed
 * state.
 */
#include "core/engine/CurveSearchSteps.h"

#include "core/chain/SaturationDrive.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/RenderDecisions.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
std::int32_t fail (MasterEngine& e) noexcept
{
    e.state = EngineState::failed;
    return 2;
}

std::int32_t firstRender (MasterEngine& e) noexcept
{
    return e.nextCurveTry() ? 0 : fail (e);
}
} // namespace

double knobDriveReading (void* engine, double knob) noexcept
{
    if (engine == nullptr)
        return std::nan ("");
    const MasterEngine& e = *static_cast<const MasterEngine*> (engine);
    if (e.renderSearch == nullptr)
        return std::nan ("");
    const RenderSearch& r = *e.renderSearch;
    double reduction = 0.0;
    double median = 0.0;
    double top = 0.0;
    // The estimate takes the share above the quantile, so 0.95 gives 0.05. A quantile that is NaN
    // or outside the range also gives 0.05, and 1.0 gives 0, which is raised to 1e-6 in the call.
    const double fraction = r.driveQuantile > 0.0 && r.driveQuantile <= 1.0 ? 1.0 - r.driveQuantile : 0.05;
    if (! e.chain.saturationHistogram.estimateChange (std::max (fraction, 1e-6), e.chain.targetStages.saturation,
                                                      driveToDb (r.drive, knob), reduction, median, top))
        return std::nan ("");
    return reduction;
}

RenderReadings renderReadingsOf (const MasterEngine& e) noexcept
{
    RenderReadings r;
    const PassTotals& last = e.search.last;
    // The limiter saw its peak at the landed gain; the cut reference stands before that gain, as
    // the pre-roll measured it and as the limiter adds the gain to it.
    r.cutReading = last.measurement.cutReadingDb - last.gainDb;
    // Without statistics the limiter fields keep the defaults of `RenderReadings`, as the glue and
    // drive fields do when their sources are absent.
    if (last.statisticsPresent != 0)
    {
        r.limiterReading = std::max (0.0, last.limiterSummary.p95);
        r.limiterReduction = last.limiterSummary.maximum;
    }
    // The glue's wet reduction in the landed pass, which the next render's glue share is set from.
    const TraceSummary& glue = last.measurement.firstTrace;
    if (glue.valid != 0 && glue.values > 0 && std::isfinite (glue.p95))
        r.glueReduction = std::max (0.0, glue.p95);
    if (e.renderSearch != nullptr)
    {
        const RenderSearch& s = *e.renderSearch;
        // The clamp keeps the index inside `rows`. The cast below only fits the `void*` parameter:
        // `knobDriveReading` reads the engine through a const pointer.
        const std::int32_t a = std::clamp (s.renderCount, 0, RenderSearch::mostRenders - 1);
        r.driveReading = knobDriveReading (const_cast<MasterEngine*> (&e), s.rows[static_cast<std::size_t> (a)].knob);
    }
    return r;
}

std::int32_t curveMeasureStep (MasterEngine& e, std::int64_t budget) noexcept
{
    if (e.renderSearch == nullptr || budget < 0)
        return fail (e);
    RenderSearch& r = *e.renderSearch;
    if (r.profile.curve3 != 0)
    {
        if (r.curveRulesPresent != 0 && e.approach != nullptr)
        {
            e.state = EngineState::curveStep;
            return 0;
        }
        return firstRender (e);
    }
    const bool same = e.sourceRate == e.chainRate;
    // An unfinished scan leaves the state alone, so the next call carries on with it.
    if (r.bucketPeaks != nullptr && ! r.scanStep (e.inputs.data(), e.channels, e.sourceFrames, budget))
        return 0;
    r.preRollPeak = std::nan ("");
    // The negation makes a NaN cut skip the pre-roll too. The pre-roll feeds source frames
    // straight into the chain, so it needs equal rates; when it is skipped, `preRollPeak` stays
    // NaN.
    if (! (r.plannedCut > 0.0) || ! same)
        return firstRender (e);

    // The pre-roll renders the steered stages without a cut to find the peak the cut refers to,
    // at the level a render's gain search starts its stages from.
    StageSettings s = r.stages;
    // `s` is a copy: the added gain and the cleared cut reach the chain, while `r.stages` keeps
    // its own values.
    if (std::isfinite (r.search.startGain))
        s.inputGainDb += r.search.startGain;
    s.peakClipper.cutDb = std::nan ("");
    s.peakClipper.referenceDb = std::nan ("");
    e.chain.targetStages = s;
    e.chain.settingsApplied = 1;
    e.chain.rollPassTotals();
    r.preRollFrames = 0;
    r.preRollLevel = 0.0;
    r.conversionPending = 0;
    e.state = EngineState::curveRender;
    return 0;
}

std::int32_t curveRenderStep (MasterEngine& e, std::int64_t budget) noexcept
{
    if (e.renderSearch == nullptr || budget < 0 || e.block == nullptr || e.channels < 1 || e.channels > 16)
        return fail (e);
    RenderSearch& r = *e.renderSearch;
    const std::int64_t total = e.sourceFrames + (e.chain.prepared != 0 ? e.chain.latency : 0);
    // With 3000 source frames, a latency of 100 and a large budget, the calls render 1024, 1024,
    // 1024 and 28 frames. The third takes 952 from the source and 72 of silence, the last only
    // silence. The cap of 1024 must match the row stride in `block`.
    const auto n = static_cast<std::int32_t> (std::clamp<std::int64_t> (std::min<std::int64_t> (budget, total - r.preRollFrames), 0, 1024));
    std::array<float*, 16> rows {};
    for (std::int32_t c = 0; c < e.channels; ++c)
    {
        float* row = e.block.get() + static_cast<std::int64_t> (c) * 1024;
        rows[static_cast<std::size_t> (c)] = row;
        const float* source = e.inputs[static_cast<std::size_t> (c)];
        const std::int64_t fromSource = source != nullptr ? std::clamp<std::int64_t> (e.sourceFrames - r.preRollFrames, 0, n) : 0;
        if (fromSource > 0)
            std::copy (source + r.preRollFrames, source + r.preRollFrames + fromSource, row);
        std::fill (row + fromSource, row + n, 0.0f);
    }
    if (n > 0 && ! e.chain.process (rows.data(), e.channels, n))
        return fail (e);
    // The chain works in place, so the rows now hold its output. std::fmax passes over NaN
    // samples, and the maximum is carried from call to call.
    for (std::int32_t c = 0; c < e.channels; ++c)
        for (std::int32_t i = 0; i < n; ++i)
            r.preRollLevel = std::fmax (r.preRollLevel, std::abs (rows[static_cast<std::size_t> (c)][i]));
    r.preRollFrames += n;
    if (r.preRollFrames < total)
        return 0;
    // A silent output, or one at −180 dB or below, leaves the peak NaN, and the logarithm never
    // sees zero. A level of 0.5 gives about −6.02 dB.
    if (r.preRollLevel > 0.0)
    {
        const double peak = 20.0 * portableLog10 (r.preRollLevel);
        if (peak > -180.0)
            r.preRollPeak = peak;
    }
    e.chain.rollPassTotals();
    return firstRender (e);
}

std::int32_t curveTryEnd (MasterEngine& e, const RenderReadings& readings) noexcept
{
    if (e.renderSearch == nullptr)
        return fail (e);
    // The row is completed before `afterRender` decides on the next step; a fallback master has no
    // row completed.
    if (e.renderSearch->fallback == 0)
        e.renderSearch->completeRow (e, readings);
    const std::int32_t answer = e.renderSearch->afterRender (e, knobDriveReading, &e);
    if (answer == 2)
        return fail (e);
    if (answer == 0)
    {
        e.state = EngineState::gainSearch;
        return 0;
    }
    // The push the chosen render took on top of the approach's gain.
    const RenderSearch& r = *e.renderSearch;
    if (e.approach != nullptr && r.curveRulesPresent != 0 && r.fallback == 0 && r.chosenRender >= 0
        && r.chosenRender < RenderSearch::mostRenders)
        e.approach->rows.limiterPushDb = r.rows[static_cast<std::size_t> (r.chosenRender)].pushDb;
    // The chosen render is the master: a curve-4 one is first held under its loudness ceiling.
    if (e.approach != nullptr && ! e.enforceLoudnessCeiling())
        return fail (e);
    // Runs after the loudness ceiling, so the summary is taken from the engine as that step leaves
    // it.
    e.renderSearch->summary (e);
    // The chosen render landed; a fallback master lands as its own search did.
    const std::int32_t outcome = e.renderSearch->fallback != 0 && e.search.state != GainSearchState::landed ? 2 : 1;
    const std::int32_t finished = e.finishGainSearch (outcome);
    // `finishGainSearch` may have moved the engine on to the trace pass, which is begun here; the
    // answer it gave is returned unchanged.
    if (e.state == EngineState::tracePass)
        e.beginTracePass();
    return finished;
}
} // namespace vantrel::session
