/*
 * Turns a finished engine run into what the session keeps: a stored result, traces, notes and,
 * when there is one, the delivered output. Both finish paths complete the active master first,
 * then fill the newest entries of `masters` and `runs`, post the result's notes, and only
 * afterwards hand over or free the engine. The note builders read the engine and the stored result
 * without changing them, so they have to run while the engine is still held. A failed completion
 * goes to `failWork` and posts nothing from here. On success the finished event is the last one
 * sent.
 */
#include "core/session/work/MasterFinish.h"

#include "core/chain/LoudnessModes.h"
#include "core/chain/ModeLaws.h"
#include "core/chain/TuningLaws.h"
#include "core/messages/MessageIds.h"
#include "core/session/EngineHolder.h"
#include "core/session/MasterCrestResult.h"
#include "core/session/MasterReadings.h"
#include "core/session/MasterTraces.h"
#include "core/session/ResultNotes.h"
#include "core/session/Session.h"
#include "core/session/work/DeliveryCrest.h"
#include "core/session/work/SessionWork.h"
#include "core/tuning/sections/EngineTuning.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vantrel::session
{
// Once 32 notes are held, further ones are dropped without a signal. Notes are added in posting
// order, so the ones lost would be the last, such as the vinyl and quiet-input notes.
void MasterResultNotes::add (const EngineMessage& message) noexcept
{
    if (count < capacity)
        messages[count++] = message;
}

namespace
{
void post (MasterResultNotes& notes, const EngineMessage& message) noexcept
{
    notes.add (message);
}

// An empty optional posts nothing, so callers can pass a message builder's answer straight on
// without testing it.
void post (MasterResultNotes& notes, const std::optional<EngineMessage>& message) noexcept
{
    if (message.has_value())
        notes.add (*message);
}

// The status is a parameter because the finish paths post after `completeMaster`, with a copy of
// the status they took before it.
void postNote (Session& s, std::uint32_t id, const EngineMessage& message, const WorkStatus& status) noexcept
{
    SessionEvent note;
    note.itemId = id;
    note.kind = EventKind::note;
    SessionEvent::setMessage (note.note, message);
    s.appendEvent (note, status);
}

// "masterReady" when an output is held for the master, then `masterFinished`.
void postEnd (Session& s, std::uint32_t id, bool ready, const WorkStatus& status) noexcept
{
    if (ready)
        postNote (s, id, makeMessage (messageId::masterReady), status);
    // This event goes out whether or not an output is held, so a listener can rely on it alone to
    // see the end of a finished master.
    SessionEvent finished;
    finished.itemId = id;
    finished.kind = EventKind::masterFinished;
    finished.masterId = id;
    s.appendEvent (finished, status);
}

// The engine's rendered output becomes the session's delivered output, in place of any earlier one.
bool keepDeliveredOutput (Session& s, MasterEngine& engine, std::uint32_t id) noexcept
{
    // Without an output nothing is changed, and an earlier delivered output keeps its buffer,
    // format and key together.
    if (engine.output == nullptr)
        return false;
    // The buffer is moved out of the engine, so any step that needs the engine's own output has to
    // come before this call.
    s.deliveredPcm = std::move (engine.output);
    s.deliveredChannels = static_cast<std::uint32_t> (engine.channels);
    s.deliveredFrames = engine.outFrames;
    s.deliveredRate = engine.chainRate;
    // The key ties the output to the source, the generation and the master it came from. The
    // master's id fills both of the last two slots.
    s.deliveredKey[0] = s.sourceKey;
    s.deliveredKey[1] = s.generation;
    s.deliveredKey[2] = id;
    s.deliveredKey[3] = id;
    // While this is set, `Builder::checkRequest` refuses to plan another master.
    s.deliveredOutputHeld = true;
    return true;
}

// A master that was rendered for grading keeps what its grading needs.
void copyGradingSetUp (const MasterEngine& engine, MasterRun& run) noexcept
{
    const DamagePlan& damage = engine.plan.damage;
    if (damage.valid == 0)
        return;
    run.grading.present = 1;
    run.grading.damage = damage;
    run.grading.outputCopyBytes = damage.keptRendersBytes + damage.keptOnTeamBytes;
    // These are the run's stages as they stand now, so `finalSettings` must already have written
    // the engine's last settings into `run.chain`. Both finish paths call it first.
    run.grading.referenceStages = run.chain.stages;
}

} // namespace

void mixGlueTrace (MasterRun& run, LandingReport& report) noexcept
{
    MasterRunBuffers& b = run.buffers;
    if (b.glueTrace.length() == 0)
        return;
    const double mix = std::clamp (run.chain.stages.glueRouting.glueMix, 0.0, 1.0);
    // The gain reduction list holds two traces back to back in equal halves: with 400 points, the
    // first summary's rows start at 0 and the second's at 200.
    const std::uint64_t bucket = b.gainReduction.length() / 2;
    const std::array<std::pair<const TraceHeader*, CopiedTracePoint*>, 4> traces { {
        { &report.outcome.summaries[0], b.gainReduction.data() },
        { &report.outcome.summaries[1], b.gainReduction.data() + bucket },
        { &run.traces.glue, b.glueTrace.data() },
        { &run.traces.saturation, b.saturationTrace.data() },
    } };
    // Values of 0 or below, and NaN, stay as they are. The others are overwritten in place, so a
    // second call on the same run would blend them twice.
    const auto mixed = [mix] (double& x) {
        if (x > 0.0)
            x = static_cast<double> (static_cast<float> (mixGainDb (x, mix)));
    };
    for (const auto& [header, rows] : traces)
    {
        // Each trace is judged by its own header, so a run may have some of its four traces mixed
        // and others left alone.
        if (header->present == 0 || header->kind != 0 || rows == nullptr)
            continue;
        // The bound is the number of rows copied, not the length of the list, so points that were
        // not filled are not touched.
        for (std::uint64_t i = 0; i < header->rowsCopied; ++i)
        {
            mixed (rows[i].minimum);
            mixed (rows[i].maximum);
            mixed (rows[i].mean);
        }
    }
}
EngineResult engineResultOf (const MasterEngine& engine) noexcept
{
    EngineResult result;
    result.block = engine.results;
    result.costs = engine.store.published;
    result.costsPresent = engine.store.publishedPresent;
    // 0 means that no final check was recorded. Otherwise the first render counts as one and
    // retries are added, so `retried` at 1 gives 2 passes.
    result.checkPasses = engine.finalCheck.recorded != 0 ? 1u + engine.finalCheck.retried : 0u;
    result.grade = engine.store.grade;
    result.shares = engine.store.shares;
    return result;
}

MasterResultNotes masterResultNotes (const MasterEngine& engine, const LandingReport& report,
                                     const EngineResult& master) noexcept
{
    MasterResultNotes notes;
    const SearchEndResults& result = master.block;
    // The tuning can be absent here. Both budgets are then NaN, and the notes are still built.
    const EngineTuning* tuning = engineTuning();
    const bool maxMode = isMaxMode (static_cast<config::LoudnessMode> (result.mode));
    const double take = engine.search.settledStatistic();
    const double modeBudget = tuning != nullptr ? maxModeBudgetDb (tuning->tuning, result.mode) : LandingFigures::nan;

    const double tolerance = engine.landingToleranceLu;
    LandingFigures figures;
    figures.budgetDb = tuning != nullptr ? limiterBudgetDb (tuning->tuning, result.target) : LandingFigures::nan;
    figures.takeDb = take;

    // A curve-4 source too hot to be delivered as it is was mastered instead.
    if (engine.plan.overLimit != 0)
        post (notes, landingNote630 (engine.plan.asIsAtLufs, engine.plan.asIsRemainderDb));

    if (maxMode)
        post (notes, maxModeMessage (result, modeBudget, take));
    else
        post (notes, landingMessage (result, report.outcome, tolerance, figures));

    // Kept in a variable because a wall note, once posted, also rules out the gap and shortfall
    // notes further down.
    const std::optional<EngineMessage> wall = landingWallDetailMessage (report.outcome);
    post (notes, wall);

    // A second landing has no cap to settle on: the limiter's take is its landing pass's P95.
    const TraceSummary& floorLimiter = engine.search.last.limiterSummary;
    // After a first landing the settled take is used. After a second one the figure comes from the
    // last search pass, and only if its statistics are present and its limiter summary is valid
    // and holds values; otherwise it is NaN.
    const double floorTake = engine.firstLanding.secondLanding == 0 ? take
                             : engine.search.last.statisticsPresent != 0 && floorLimiter.valid != 0 && floorLimiter.values > 0
                                 ? floorLimiter.p95
                                 : LandingFigures::nan;
    post (notes, maxFloorDetailMessage (result, modeBudget, floorTake, engine.firstLanding.loudness, engine.plan.floorLufs));
    post (notes, curveLimiterMessage (result));
    post (notes, curve4CeilingMessage (result));
    post (notes, peaksAboveCeilingMessage (result));

    const std::optional<EngineMessage> gate = landingGateMessage (result, tolerance, figures);
    post (notes, gate);
    // The plain gap note is a fallback: it is posted only if neither the gate nor the wall has
    // explained the landing, and not in max mode, which has its own verdict.
    if (! gate.has_value() && ! maxMode && ! wall.has_value())
        post (notes, landingGapMessage (result));
    // Unlike the gap note, the curve-4 shortfall is not held back by max mode.
    if (! gate.has_value() && ! wall.has_value())
    {
        const Curve4Shortfall shortfall = curve4ShortfallMessages (result, tolerance);
        post (notes, shortfall.cause);
        post (notes, shortfall.gap);
    }

    // Slots are tested one by one rather than up to the first empty one, so a gap between valid
    // causes loses nothing.
    for (const CauseSlot& reason : result.causes)
        if (reason.valid != 0)
            post (notes, stopReasonMessage (reason));

    // A crest already settled at the finish is told here; a pending one by its report rows.
    if (const MasterCrestResult crest = crestResultOf (engine.results.delivery); crest.state != CrestState::pending)
        post (notes, crestMessageOf (crest));

    const CostReadings& costs = master.costs;
    if (master.costsPresent != 0)
    {
        post (notes, shapeCostMessage (costs));
        post (notes, sectionCostMessage (costs));
        post (notes, sectionsCountMessage (costs));
        // The crest and band costs are told only when the whole impact loss was measured.
        if (costs[impactLossWhole].present())
        {
            post (notes, crestCostMessage (costs));
            post (notes, bandsCostMessage (costs));
        }
        if (costs[limiterPumping].present())
            post (notes, pumpingCostMessage (costs));
        post (notes, limiterCostMessage (costs));
        post (notes, activeCostMessage (costs));
        post (notes, glueCostMessage (costs));
        post (notes, saturationCostMessage (costs));
    }

    post (notes, damageMessage (master.grade));
    post (notes, lraChangeMessage (result.rangeChange));

    post (notes, vinylReadyMessage (result, engine.plan.vinyl));
    const VinylDepartures departures = vinylDepartureMessages (result, engine.plan.vinyl);
    for (std::uint8_t i = 0; i < departures.count; ++i)
        post (notes, departures.messages[i]);
    post (notes, vinylCheckedMessage (result, engine.plan.vinyl));
    post (notes, vinylUncheckableMessage (result, engine.plan.vinyl));
    post (notes, quietInputMessage (result, engine.plan.vinyl));
    return notes;
}

LandingNotes asIsDeliveryNotes (const EnginePlan& plan, double deliveredLufs) noexcept
{
    LandingNotes notes;
    // One call adds at most two notes: the quiet branch can give 631 and 632, and each other
    // branch gives exactly one.
    const auto add = [&notes] (const EngineMessage& m) { notes.messages[notes.count++] = m; };
    // A quiet landing by the approach route is still the rule's quiet case: its gain and push are
    // the plan's, and the part the limiter held back is kept as the approach's remainder.
    const bool quietApproach = plan.approach != 0 && plan.landingQuiet != 0;
    // The second half of this test is needed because the planner clears `landingDecided` when it
    // chooses an approach, although the landing may still be a quiet one.
    if ((plan.landingDecided != 0 && plan.landingQuiet != 0) || quietApproach)
    {
        add (landingNote631 (plan.landingTargetLufs, plan.asIsGainDb, plan.asIsPushDb));
        // What the file reads stands over the plan's estimate of the part held back: the final
        // check may land the master elsewhere, and the note must quote what the file measures.
        const double planned = quietApproach ? plan.approachRemainderDb : plan.asIsRemainderDb;
        const bool measured = std::isfinite (deliveredLufs) && std::isfinite (plan.landingTargetLufs);
        const double held = measured ? plan.landingTargetLufs - deliveredLufs : planned;
        // With a target of -9 and a reading of -9.3, 0.3 is held back and 632 is posted; a reading
        // of -9.03 leaves 0.03, below 0.05, and posts nothing. A master louder than its target
        // gives a negative value and no note. A planned figure, used when there is no reading,
        // only has to be above 0.
        if (measured ? held >= 0.05 : held > 0.0)
            add (landingNote632 (plan.asIsPushDb, held));
    }
    else if (plan.landingDecided != 0)
        add (landingNote627 (plan.asIsAtLufs, static_cast<DeliveryCase> (plan.asIsKind), plan.asIsPushDb, plan.asIsGainDb));
    else if (plan.asIsKind == 1)
        add (makeMessage (messageId::sourceDeliveryAsIs));
    else
        add (makeMessage2 (messageId::sourceDeliveryPeaksOnly, numberArg (plan.asIsGainDb, MessageUnit::db, 1),
                           numberArg (plan.asIsCeilingDbTp, MessageUnit::dbtp, 1)));
    return notes;
}

void Session::finishMaster (std::int32_t engineResult) noexcept
{
    // Taken before the completion, so that the failure path and the later events still name this
    // master and its last status.
    const std::uint32_t id = activeMasterId;
    const WorkStatus last = masterStatus;
    if (engineHolder == nullptr || ! completeMaster (id))
    {
        failWork (*this, id);
        return;
    }
    MasterEngine& engine = engineHolder->engine;
    // The record and the run share one index, the last, so the entry for this master must be the
    // newest in both lists.
    MasterRecord& record = masters[masterCount - 1];
    MasterRun& run = runs[masterCount - 1];

    record.result = engineResultOf (engine);
    record.hasResult = 1;
    keepFinishedCrest (*this, crestResultOf (engine.results.delivery), true);
    // Has to precede the next two calls: the trace mix reads the glue mix from `run.chain`, and
    // the grading set-up copies its stages.
    engine.finalSettings (run.chain);
    mixGlueTrace (run, landingReport);
    copyGradingSetUp (engine, run);
    // Only a landing whose engine finished its work may hand its output on.
    const bool deliver = engineResult == 1 && landingReport.deliverPcm != 0 && engine.output != nullptr;
    record.landing = landingReport;
    // The record states what was decided here, not what the landing asked for: a report that wants
    // its PCM delivered is stored with 0 when the engine did not finish with 1 or holds no output.
    record.landing.deliverPcm = deliver ? 1 : 0;
    record.hasLanding = 1;
    record.result.readings = masterReadings (record.result.block, record.landing.readingPasses, record.result.checkPasses);
    keepMasterTraces (record, run, engine, sampleRate, frames);

    const MasterResultNotes notes = masterResultNotes (engine, record.landing, record.result);
    for (std::uint8_t i = 0; i < notes.count; ++i)
        postNote (*this, id, notes.messages[i], last);
    // The notes above read this result, so its engine views are dropped only after them, and
    // before the engine is handed over.
    dropEngineViews (record.result);

    // A finished master's PCM is kept for its delivery render before the output is taken.
    const bool kept = engineResult == 1 && engine.keepMasterPcm();
    const bool ready = deliver && keepDeliveredOutput (*this, engine, id);
    // The finished engine goes on to render the master for delivery, or is freed.
    handOverEngine (id, engineResult, kept);

    // The record already has its own copy of the report, so the session's can be cleared for the
    // next master.
    resetLandingReport();
    postEnd (*this, id, ready, last);
}

void Session::finishAsIsMaster() noexcept
{
    const std::uint32_t id = activeMasterId;
    const WorkStatus last = masterStatus;
    // The finish reads the engine after the completion, so the completion must keep it.
    landingInProgress = 1;
    if (engineHolder == nullptr || ! completeMaster (id))
    {
        failWork (*this, id);
        return;
    }
    MasterEngine& engine = engineHolder->engine;
    MasterRecord& record = masters[masterCount - 1];
    MasterRun& run = runs[masterCount - 1];

    record.result = engineResultOf (engine);
    // The pass count is 0 because this path has no landing report of its own to read from.
    record.result.readings = masterReadings (record.result.block, 0, record.result.checkPasses);
    record.hasResult = 1;
    keepFinishedCrest (*this, crestResultOf (engine.results.delivery), false);

    const HeadlineReading& delivered = record.result.block.headline[SearchEndResults::loudness];
    // Without a valid loudness reading NaN is passed, which makes the note fall back on the
    // planned remainder.
    const LandingNotes notes = asIsDeliveryNotes (engine.plan, delivered.valid != 0 ? delivered.value : LandingFigures::nan);
    for (std::uint8_t i = 0; i < notes.count; ++i)
        postNote (*this, id, notes.messages[i], last);
    dropEngineViews (record.result);

    // The last peak check may have rendered the master again at a lower gain and ceiling: the
    // grading renders the master as delivered.
    engine.finalSettings (run.chain);
    copyGradingSetUp (engine, run);
    keepMasterTraces (record, run, engine, sampleRate, frames);
    const bool ready = keepDeliveredOutput (*this, engine, id);
    // `engine` refers into this holder and must not be used from here on. The notes, traces,
    // settings and output have all been taken by now.
    engineHolder.reset();
    masterEngineBytes = 0;
    resetLandingReport();
    postEnd (*this, id, ready, last);
}
} // namespace vantrel::session
