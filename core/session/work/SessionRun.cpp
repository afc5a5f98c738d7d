#include "core/session/Session.h"

#include "core/analysis/plan/AnalysisPassState.h"
#include "core/chain/ModeLaws.h"
#include "core/chain/session/ChainResolver.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/MeasureSignal.h"
#include "core/measure/steps/ExcursionSteps.h"
#include "core/measure/steps/MeasureSteps.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MessageIds.h"
#include "core/engine/EngineProgress.h"
#include "core/engine/ProgressSmoother.h"
#include "core/session/EngineHolder.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/LandingReport.h"
#include "core/session/work/DeliveryCrest.h"
#include "core/session/work/MasterPlanBuilder.h"
#include "core/session/work/SessionWork.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include <algorithm>
#include <optional>

namespace vantrel::session
{
namespace
{
constexpr std::uint32_t stepsPerRun = 16;

/** The master's share of its whole run after an engine step that goes on, never below `previous`:
    a curve master's from its render search (`weight` the pre-render work against a pass), a
    plain master's from its passes against the passes its mode expects, an as-is master's from its
    one render. The pass counts go into `status`. */
double runningFraction (MasterEngine& e, double previous, double weight, WorkStatus& status) noexcept
{
    double f = previous;
    if (e.plan.asIsKind != 0)
    {
        f = e.renderProgress (previous);
        status.passesDone = status.passesExpected = 0;
    }
    else if (e.renderSearch != nullptr)
    {
        const EngineProgress p = masterProgress (e, previous, weight);
        f = p.fraction;
        // A curve master past its searches waits at 80 % for its readings; an approach counts them.
        if (! e.searchRunning() && e.renderSearch->curveRulesPresent == 0)
            f = 0.8;
        status.passesDone = p.passesDone;
        status.passesExpected = p.passesExpected;
    }
    else
    {
        const GainSearch& g = e.search;
        const std::uint64_t passes = e.searchPasses();
        double value = static_cast<double> (passes);
        if (g.state >= GainSearchState::startProbe && g.state <= GainSearchState::probeGating)
        {
            value = std::max (value - 1.0, 0.0);
            if (g.state == GainSearchState::probePass && g.phaseTotal > 0)
                value += std::clamp (static_cast<double> (g.phaseDone) / static_cast<double> (g.phaseTotal), 0.0, 1.0);
        }
        const std::uint32_t expected = expectedPasses (engineTuning()->tuning, e.plan.mode);
        f = progressFromPasses (std::max (value, 0.0), static_cast<double> (expected));
        if (g.state == GainSearchState::notStarted || g.state == GainSearchState::landed || g.state == GainSearchState::ended)
            f = std::max (f, 0.8);
        status.passesDone = static_cast<std::uint32_t> (std::min<std::uint64_t> (passes, 0xFFFFFFFFu));
        status.passesExpected = expected;
    }
    return std::max (f == f ? f : previous, previous);
}

bool measuring (const Session& s) noexcept
{
    return s.measurement != nullptr && s.measurement->state < MeasureState::Step::finished && s.measurementPasses < 2;
}

// One step of the measurement; the session counts as measured once the loudness item is settled.
void measureStep (Session& s) noexcept
{
    measureSignal (s);
    if (s.state == SessionState::measuring && s.item (AnalysisKind::loudness).state != ItemState::pending)
        s.state = SessionState::measured;
}

// The analysis run once the measurement and the waveform index have ended: one step of its
// pass, tempo first when the chain asks for tempo and not for the kind the pass stands at. A
// pass out of its range, or a run without a pass, is failed.
void analysisStep (Session& s) noexcept
{
    const AnalysisPassState* pass = s.analysisPass.get();
    if (pass == nullptr || s.analyzers == nullptr || pass->orderIndex > analysisOrderEnd
        || pass->phase < AnalysisPassState::Phase::prepare || pass->phase > AnalysisPassState::Phase::complete)
    {
        failWork (s, s.analysisId);
        return;
    }
    if ((s.chainStageBits & (std::uint32_t { 1 } << static_cast<std::uint32_t> (AnalysisKind::tempo))) != 0)
        applyTempoShortcut (s, s.chainStageBits);
    analysisPass (s);
}

// "masterPass" (202) with the number of the pass the search has reached.
void postPassNote (Session& s, std::uint32_t id, std::uint64_t pass) noexcept
{
    SessionEvent note;
    note.itemId = id;
    note.kind = EventKind::note;
    SessionEvent::setMessage (note.note, makeMessage1 (messageId::masterPass, integerArg (static_cast<std::int64_t> (pass))));
    s.appendEvent (note, s.masterStatus);
}

// The active master's step: a master waiting for analyses starts its run once they are in,
// with its plan built again from what they found.
void masterStep (Session& s) noexcept
{
    if (s.masterWaiting != 0)
    {
        if ((s.chainStageBits & ~std::uint32_t { 0x1000 }) != 0 && s.analysisId != 0)
            return;
        SessionSettings settings = s.activeRequest.settings;
        if (s.activeDocumentFlag == 0 && s.chainReady != 0)
            resolveChainStages (s, settings);
        const MasterPlan plan = planForMaster (s, s.activePayload, settings);
        if (plan.status != notRejected)
        {
            failWork (s, s.activeMasterId);
            return;
        }
        s.activeRequest.settings = settings;
        s.startMasterRun (plan);
        return;
    }
    if (s.engineHolder == nullptr)
    {
        failWork (s, s.activeMasterId);
        return;
    }
    MasterEngine& engine = s.engineHolder->engine;
    const bool searched = engine.plan.asIsKind == 0;
    const std::uint64_t passBefore = searched ? engine.searchPasses() : 0;
    // While the landing report is built the engine is done and is not stepped again.
    const std::int32_t r = s.landingInProgress != 0 ? 1 : engine.step (1024);
    ++s.engineStepCount;
    const std::uint32_t id = s.activeMasterId;

    SessionEvent progress;
    progress.itemId = id;
    progress.kind = EventKind::progress;
    if (r == 0)
    {
        const auto& master = config::builtInLoaded().tuning.progress.master;
        const double weight = master.passWeight > 0.0 ? master.measureWeight / master.passWeight : 0.0;
        s.masterStatus.phase = WorkPhase::rendering;
        s.masterStatus.fraction = std::min (runningFraction (engine, s.masterStatus.fraction, weight, s.masterStatus), 0.999999);
        const std::optional<double> value = engine.resultValue();
        s.masterStatus.detail = value.value_or (0.0);
        s.masterStatus.hasDetail = value.has_value() ? 1 : 0;
    }
    else
    {
        s.masterStatus.phase = WorkPhase::done;
        s.masterStatus.fraction = 1.0;
        s.masterStatus.detail = 0.0;
        s.masterStatus.hasDetail = 0;
    }
    progress.status = s.masterStatus;
    s.postEvent (progress);
    // Each new pass of the search is told once, with its number.
    if (searched && engine.searchPasses() != passBefore)
        postPassNote (s, id, engine.searchPasses());
    if (r == 0)
        return;

    if (! searched)
    {
        if (r == 2)
            failWork (s, id);
        else
            s.finishAsIsMaster();
        return;
    }

    // A searched master finishes, landed or not, once its landing report is complete.
    MasterRun& run = s.runs[s.masterCount];
    if (s.landingInProgress == 0)
    {
        // A second landing's records follow those of the first search.
        const FirstLanding& first = engine.firstLanding;
        GrowBuffer<PassRecord>& records = run.buffers.passRecords;
        const bool firstFits = first.recordCount <= records.length();
        if (firstFits && first.recordCount > 0)
            std::copy (first.records.begin(), first.records.begin() + first.recordCount, records.data());
        if (! firstFits || ! beginLandingReport (engine.search, first.recordCount, first.work, run, s.landingReport))
        {
            failWork (s, id);
            return;
        }
        s.landingCounter = 0;
        s.landingInProgress = 1;
        s.landingEngineResult = r;
    }
    const std::uint64_t before = s.landingCounter;
    if (stepLandingReport (engine.search, run, s.landingReport, s.landingCounter, landingReportStepItems))
        s.finishMaster (s.landingEngineResult);
    else if (s.landingCounter == before)
        failWork (s, id);
}

// The first pending work in the fixed order, one bounded step of it.
void workStep (Session& s) noexcept
{
    if (s.canStartNextMaster())
        s.startNextMaster();
    // What finishes the earlier masters comes before the analyses; a new master stops it.
    else if (s.masterActive == 0 && s.deliveryRender != nullptr)
        s.renderDelivery();
    else if (s.masterActive == 0 && s.reportRowsPending != 0)
        s.refreshReportRows();
    else if (s.excursionId != 0)
    {
        // A run whose item is no longer pending would be stepped for ever without moving.
        if (s.item (AnalysisKind::excursions).state != ItemState::pending)
            failWork (s, s.excursionId);
        else
            runExcursions (s);
    }
    else if (measuring (s))
        measureStep (s);
    else if (s.envelope != nullptr && s.envelope->done == 0)
        buildEnvelopeIndex (s);
    else if (s.analysisId != 0)
        analysisStep (s);
    else if (s.masterActive != 0)
        masterStep (s);
    else if (s.deliveryCount != 0 && (s.activeDeliveryId != 0 || s.startDelivery()))
        s.stepDelivery();
}
} // namespace

bool Session::hasWork() const noexcept
{
    return analysisId != 0 || masterActive != 0 || excursionId != 0 || deliveryRender != nullptr || reportRowsPending != 0
           || canStartNextMaster() || deliveryCount != 0;
}

RunResult Session::run (std::uint32_t n) noexcept
{
    clearEvents();
    if (! hasWork())
        return { 1, 0, 0 };

    if (checkFloatEnvironment())
    {
        SessionEvent e;
        e.kind = EventKind::failed;
        e.itemId = activeMasterId != 0 ? activeMasterId : excursionId != 0 ? excursionId : analysisId;
        e.failureClass = 2;
        e.failureScope = 2;
        SessionEvent::setMessage (e.failure, makeMessage (messageId::sessionRefusal));
        postEvent (e);
        return { static_cast<std::uint8_t> (hasWork() ? 0 : 1), 0, 1 };
    }

    const std::uint32_t budget = std::min (n, stepsPerRun);
    std::uint32_t steps = 0;
    while (steps < budget && hasWork())
    {
        workStep (*this);
        ++steps;
    }
    resolveChain (*this);
    return { static_cast<std::uint8_t> (hasWork() ? 0 : 1), steps, 0 };
}
} // namespace vantrel::session
