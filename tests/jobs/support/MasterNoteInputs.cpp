#include "tests/jobs/support/MasterNoteInputs.h"

#include "core/chain/LoudnessModes.h"
#include "core/chain/ModeLaws.h"
#include "core/engine/RenderDecisions.h"
#include "core/engine/RenderSearch.h"
#include "core/jobs/BuildInfo.h"
#include "core/jobs/TargetCatalogue.h"
#include "core/tuning/sections/EngineTuning.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace masternotes
{
namespace
{
// The impact is measured on the delivered master once its statistics are rendered: it waits
// while its readings are pending on them, and is unavailable when they failed.
CrestResult crestOf (const CostReadings& costs, bool measured)
{
    const Reading& impact = costs[impactLossWhole];
    if (measured && impact.present())
        return { CrestState::known, costs.run.outputRate, false };
    if (! measured || impact.status == readingPending)
        return { CrestState::pending, 0, false };
    return { CrestState::unavailable, 0, false };
}

std::optional<double> finite (double v)
{
    return std::isfinite (v) ? std::optional<double> (v) : std::nullopt;
}

std::uint8_t onPlan (std::uint8_t withinTolerance)
{
    return static_cast<std::uint8_t> (withinTolerance != 0 ? RenderEnd::aimMet : RenderEnd::notLanded);
}
} // namespace

CurvePlan curvePlanOf (const MasterEngine& engine)
{
    CurvePlan c;
    const RenderSearch* rs = engine.renderSearch.get();
    const auto mode = static_cast<config::LoudnessMode> (engine.results.mode);
    if (rs == nullptr || ! isCurveMode (mode))
        return c;
    c.present = true;
    c.curve4 = isCurve4Mode (mode);
    c.baseMode = baseMaxMode (engine.results.mode);
    const EngineTuning* tuning = engineTuning();
    c.limiterBudget = tuning != nullptr ? maxModeBudgetDb (tuning->tuning, engine.results.mode) : RenderSearch::nan;
    c.rarePeaks = rs->peakCrest;

    // The device plans of the render kept: planned at set-up or from the source's scan, taken
    // as the kept render measured them (the peak cut as its clipper's 0.95 cut); each ends on
    // plan when its render was within tolerance.
    const std::int32_t kept = rs->chosenRender >= 0 && rs->chosenRender < rs->renderCount ? rs->chosenRender : -1;
    const RenderRow* row = kept >= 0 ? &rs->rows[static_cast<std::size_t> (kept)] : nullptr;
    const auto end = static_cast<std::uint8_t> (rs->endCode);
    c.peakCut = { finite (rs->plannedCut), finite (engine.cutP95Db), std::nullopt,
                  row != nullptr ? onPlan (row->cutWithinTolerance) : end };
    c.glue = { finite (rs->glueBudgetDb), row != nullptr ? finite (row->mixedGlueReduction) : std::nullopt,
               std::nullopt, row != nullptr ? onPlan (row->landed) : end };
    c.saturation = { finite (rs->needDb), row != nullptr ? finite (row->driveReading) : std::nullopt, std::nullopt, end };
    c.limiter = { finite (rs->limiterShareDb), row != nullptr ? finite (row->limiterReading) : std::nullopt,
                  std::nullopt, row != nullptr ? onPlan (row->withinTolerance) : end };
    const double ownClipper = engine.clipperCutP95Db();
    if (ownClipper >= 0.0)
        c.ownClipper = ownClipper;
    if (rs->knobSet != 0 && row != nullptr)
        c.drive = finite (row->driveReading);
    c.wholeRenders = static_cast<std::uint32_t> (std::max (0, rs->renderCount));
    for (std::int32_t i = 0; i < rs->renderCount && i < RenderSearch::mostRenders; ++i)
        c.replayedRenders += static_cast<std::uint32_t> (std::max (0, rs->rows[static_cast<std::size_t> (i)].replayCount));
    c.steeringStop = end;

    // A curve-4 master's push, its pumping cap and the pump model's predictions.
    const LandingRules& rules = rs->curveRules;
    const Rule4Report& report = rs->push.report;
    PumpingPlan& p = c.pumping;
    p.lambda = rules.lambda;
    p.push = rules.limiterPushDb;
    p.character = static_cast<std::uint8_t> (engine.plan.chain.stages.saturation.curve);
    p.cap = finite (rules.pumpCapDb);
    p.predicted = finite (report.pumpingAtLimit);
    p.capped = rs->push.reportPresent != 0 && report.capBelowLimit != 0;
    if (p.capped)
    {
        p.loweredPush = finite (report.pushDb);
        p.predictedWhenLowered = finite (report.pumpingAtAccepted);
    }
    return c;
}

HelpNotes masterNoteInputs (const MasterEngine& engine, std::string_view targetKey, double elapsed)
{
    const SearchEndResults& r = engine.results;
    const EnginePlan& plan = engine.plan;
    HelpNotes n;

    const TargetCatalogue& catalogue = TargetCatalogue::instance();
    if (const std::optional<CatalogueEntry> entry = catalogue.entryFor (targetKey))
    {
        n.targetName = entry->name;
        n.targetCeiling = entry->dbtp;
    }
    n.modeNote = catalogue.maxModeNote (targetKey);

    MasterResults& m = n.master;
    const bool searched = plan.asIsKind == 0;
    m.passDataPresent = searched;
    m.passCount = searched ? static_cast<std::uint32_t> (engine.search.passesRun) : 0;
    // The engine makes no check pass at the source's rate.
    m.block = vantrel::session::resultBlockOf (r, 0);

    m.costsMeasured = engine.store.publishedPresent != 0;
    const CostReadings& costs = engine.store.published;
    if (m.costsMeasured)
        m.costs = noteCostsOf (costs);
    m.crest = crestOf (costs, m.costsMeasured);
    m.grade = gradeFiguresOf (engine.store.grade);
    m.loudnessMode = r.mode;
    m.rule4 = plan.landingDecided != 0;
    m.rule4LimiterAmount = plan.asIsPushDb;
    m.curve = curvePlanOf (engine);

    // A master whose chain did not run shows only its limiter and dither; the share plan is not
    // written by the engine yet, so a chain that ran is read from its settings alone.
    ChainSettings landed;
    engine.finalSettings (landed);
    const ChainFacts facts = chainFactsOf (landed);
    if (r.route != 0)
        n.chain = chainSummary (facts, r.ditherApplied != 0, m.rule4 && plan.asIsPushDb > 0.0);
    else
        n.chain = chainSummaryDetailed (facts, DeviceShares {});

    n.sampleRate = static_cast<double> (engine.chainRate);
    n.bitDepth = plan.chain.bitDepth != 0 ? plan.chain.bitDepth : engine.outputBits;
    n.channels = engine.channels;
    n.elapsed = elapsed;
    if (const BuildComponent* core = buildInfo().component ("vantrel-mastering-core"))
        n.coreVersion = std::string (core->version);
    return n;
}
} // namespace masternotes
