#include "core/engine/RenderSearch.h"

#include "core/chain/ModeLaws.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/RenderHooks.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
bool RenderSearch::startRender (MasterEngine& engine, double x) noexcept
{
    const std::int32_t a = renderCount;
    if (a < 0 || a >= mostRenders)
        return false;

    StageSettings s = stages;
    double knob = x > 0.0 ? x : 0.0;
    if (! std::isnan (knobMax))
        knob = std::min (knob, std::max (0.0, knobMax));

    // The cut reference: the latest earlier cut reading, else the pre-roll's peak, else the
    // steering's start gain.
    double reference = steerStartGainDb;
    if (plannedCut > 0.0 && ! std::isnan (preRollPeak))
        reference = preRollPeak;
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

    double glueShare = glueMix;
    if (a == 1 && ! std::isnan (rows[0].glueReduction))
        glueShare = mixShareFor (rows[0].glueReduction, glueDepthDb);
    else if (a >= 2)
        glueShare = rows[1].share;
    if (curveGlueOn != 0)
        s.glueRouting.glueMix = glueShare;
    if (knobMax > 0.0)
        s.saturation = driveToDb (drive, knob);

    SearchSettings settings = search;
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
    g.acceptHook = nullptr;
    g.acceptUser = nullptr;
    g.steeringHook = nullptr;
    g.steeringUser = nullptr;
    if (profile.curve3 != 0)
    {
        if (! std::isnan (cutOffsetDb) && ! std::isnan (cutDepthDb))
        {
            s.peakClipper.cutDb = cutDepthDb;
            s.peakClipper.referenceDb = cutOffsetDb;
        }
        const auto room = static_cast<double> (cutTrace.capacity) * static_cast<double> (cutTrace.columnLength);
        if (cutTrace.capacity <= 0 || room < static_cast<double> (engine.channels) * static_cast<double> (engine.outFrames))
            return false;
        cutTrace.reset();
        g.acceptHook = cutTraceHook;
        g.acceptUser = this;
    }
    if (curveRulesPresent != 0)
    {
        push.state = PushTrialState {};
        push.pendingTrialDb = nan;
        g.steeringHook = pushTrialHook;
        g.steeringUser = &push;
    }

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
    row.stepCount = stepTotal;
    rows[static_cast<std::size_t> (a)] = row;
    rowStages[static_cast<std::size_t> (a)] = s;

    engine.chain.targetStages = s;
    engine.chain.settingsApplied = 1;
    RateConverter* const link = engine.sourceRate != engine.chainRate ? &engine.converter : nullptr;
    const std::array<std::uint64_t, 2> start {};
    if (! g.setUp (engine, engine.feeder, s, engine.inputs.data(), engine.sourceFrames, engine.sourceRate, engine.outputs.data(),
                   engine.channels, engine.outFrames, settings, start, link))
        return false;
    if (profile.curve3 != 0)
        g.calibrationDone = 1;
    return true;
}
} // namespace vantrel::session
