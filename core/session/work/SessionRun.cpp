#include "core/session/Session.h"

#include "core/analysis/plan/AnalysisPassState.h"
#include "core/chain/session/ChainResolver.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/MeasureSignal.h"
#include "core/measure/steps/ExcursionSteps.h"
#include "core/measure/steps/MeasureSteps.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MessageIds.h"
#include "core/session/EngineHolder.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/work/DeliveryRender.h"
#include "core/session/work/MasterFinish.h"
#include "core/session/work/MasterPlanBuilder.h"
#include "core/session/work/SessionWork.h"

#include <algorithm>

namespace vantrel::session
{
namespace
{
constexpr std::uint32_t stepsPerRun = 16;
constexpr std::uint8_t measurementEnd = 9;

bool measuring (const Session& s) noexcept
{
    return s.measurement != nullptr && s.measurement->state < measurementEnd && s.measurementPasses < 2;
}

// One step of the measurement; the session counts as measured once the loudness item is settled.
void measureStep (Session& s) noexcept
{
    measureSignal (s);
    if (s.state == 1 && s.item (AnalysisKind::loudness).state != static_cast<std::uint8_t> (ItemState::pending))
        s.state = 2;
}

// The analysis run once the measurement and the waveform index have ended: one step of its
// pass, tempo first when the chain asks for tempo and not for the kind the pass stands at. A
// pass out of its range, or a run without a pass, is failed.
void analysisStep (Session& s) noexcept
{
    const AnalysisPassState* pass = s.analysisPass.get();
    if (pass == nullptr || s.analyzers == nullptr || pass->orderIndex > analysisOrderEnd || pass->phase < 0
        || pass->phase > AnalysisPassState::complete)
    {
        failWork (s, s.analysisId);
        return;
    }
    if ((s.chainStageBits & (std::uint32_t { 1 } << static_cast<std::uint32_t> (AnalysisKind::tempo))) != 0)
        applyTempoShortcut (s, s.chainStageBits);
    analysisPass (s);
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
        if (plan.status != 0)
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
    ++s.engineStepCount;
    MasterEngine& engine = s.engineHolder->engine;
    const bool searched = engine.plan.asIsKind == 0;
    const std::uint64_t passBefore = searched ? engine.search.passesRun : 0;
    const std::int32_t r = engine.step (1024);
    const std::uint32_t id = s.activeMasterId;
    if (r == 2)
    {
        failWork (s, id);
        return;
    }
    SessionEvent progress;
    progress.itemId = id;
    progress.kind = EventKind::progress;
    if (r == 0)
    {
        s.masterStatus.fraction = std::min (engine.phaseFraction().value_or (s.masterStatus.fraction), 0.999999);
        progress.status = s.masterStatus;
        s.postEvent (progress);
        // Each new pass of the search is told once, with its number.
        if (searched && engine.search.passesRun != passBefore)
        {
            SessionEvent pass;
            pass.itemId = id;
            pass.kind = EventKind::note;
            SessionEvent::setMessage (pass.note, makeMessage1 (messageId::masterPass,
                                                               integerArg (static_cast<std::int64_t> (engine.search.passesRun))));
            s.appendEvent (pass, s.masterStatus);
        }
        return;
    }
    WorkStatus last = s.masterStatus;
    const std::uint8_t asIsKind = engine.plan.asIsKind;
    // The notes are read from the engine before it goes with the master's completion.
    const EngineMessage asIsNote = asIsKind != 0 ? asIsDeliveryNote (engine.plan) : EngineMessage {};
    const MasterResultNotes results = asIsKind == 0 ? masterResultNotes (engine) : MasterResultNotes {};
    // A finished master's PCM is kept for its delivery render before the output is taken.
    const bool kept = engine.keepMasterPcm();
    const MasterCrestResult crest = crestResultOf (engine.results.delivery);
    // The rendered output becomes the delivered output before the engine goes.
    if (engine.output != nullptr)
    {
        s.deliveredPcm = std::move (engine.output);
        s.deliveredChannels = static_cast<std::uint32_t> (engine.channels);
        s.deliveredFrames = engine.outFrames;
        s.deliveredRate = engine.chainRate;
        s.deliveredKey[0] = s.sourceKey;
        s.deliveredKey[1] = s.generation;
        s.deliveredKey[2] = id;
        s.deliveredKey[3] = id;
        s.deliveredOutputHeld = true;
    }
    if (! s.completeMaster (id))
    {
        failWork (s, id);
        return;
    }
    keepFinishedCrest (s, crest, asIsKind == 0);
    s.handOverEngine (id, r, kept);
    last.phase = 7;
    last.fraction = 1.0;
    last.hasDetail = 0;
    progress.status = last;
    s.postEvent (progress);
    SessionEvent note;
    note.itemId = id;
    note.kind = EventKind::note;
    if (asIsKind != 0)
    {
        // A source delivered as it is says how: by its level rule, unchanged, or with its gain
        // and peak ceiling.
        SessionEvent::setMessage (note.note, asIsNote);
        s.appendEvent (note, last);
    }
    for (std::uint8_t i = 0; i < results.count; ++i)
    {
        SessionEvent::setMessage (note.note, results.messages[i]);
        s.appendEvent (note, last);
    }
    if (s.deliveredOutputHeld)
    {
        SessionEvent::setMessage (note.note, makeMessage (messageId::masterReady));
        s.appendEvent (note, last);
    }
    SessionEvent finished;
    finished.itemId = id;
    finished.kind = EventKind::masterFinished;
    finished.masterId = id;
    s.appendEvent (finished, last);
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
        if (s.item (AnalysisKind::excursions).state != static_cast<std::uint8_t> (ItemState::pending))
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
