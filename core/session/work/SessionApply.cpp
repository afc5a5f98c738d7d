/*
 * Carries out one request on the session and answers it. Session::apply first checks the request,
 * reads a source or settings document onto locals, and sends refusals through reject; only after
 * that do the helpers above it change settings, queue, masters or deliveries. Accepted changes
 * then share one tail, which resolves the chain, updates the EQ curves, raises the generation and
 * stamps the posted events with it. Requests that change nothing and analysis restarts return
 * before that tail.
 */
#include "core/session/Session.h"

#include "core/chain/KnobDomains.h"
#include "core/chain/TargetParams.h"
#include "core/chain/SettingsDocument.h"
#include "core/chain/session/ChainResolver.h"
#include "core/chain/session/SessionChain.h"
#include "core/messages/MeasureReason.h"
#include "core/measure/steps/ExcursionSteps.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MeasureReasonMessage.h"
#include "core/messages/MessageIds.h"
#include "core/session/work/LoadSource.h"
#include "core/session/work/SessionWork.h"

#include <algorithm>

namespace vantrel::session
{
namespace
{

bool isKind (const SessionRequest& r, RequestKind kind) noexcept
{
    return r.kind == kind;
}

// The value and domain of a refused level or knob, for `rejectedNotOneOf` and
// `rejectedOutOfDomain`.
void fillDomainDetails (const Session& s, const SessionRequest& r, SessionResult& result) noexcept
{
    if (result.code != rejectedNotOneOf && result.code != rejectedOutOfDomain)
        return;
    const EngineTuning& tuning = *engineTuning();
    const auto rate = static_cast<std::uint32_t> (s.sampleRate);
    Rejection rejection;
    rejection.reason = static_cast<RefusalCode> (result.code);
    rejection.knob = result.detail;
    // For levels, detail 0 stands for the loudness value and 1 for the peak value; with any other
    // detail the value and its bounds stay marked as absent.
    if (isKind (r, RequestKind::setLevels))
    {
        if (result.detail == 0)
            noteDomainRejection (rejection, tuning.domainOf (KnobSlot::targetLufs), r.levels.lufs, rate);
        else if (result.detail == 1)
            noteDomainRejection (rejection, tuning.domainOf (KnobSlot::targetTp), r.levels.dbtp, rate);
    }
    else if (isKind (r, RequestKind::setStage))
        noteStageRejection (r.stage, tuning, rejection, rate);
    result.value = rejection.value.value;
    // The flags tell a real 0 from a missing value, so they must be read before the numbers beside
    // them.
    result.hasValue = rejection.value.present ? 1 : 0;
    result.low = rejection.low.value;
    result.hasLow = rejection.low.present ? 1 : 0;
    result.high = rejection.high.value;
    result.hasHigh = rejection.high.present ? 1 : 0;
}

// The delivery format of the target, for `rejectedDeliveryFormat`: its bit depth and rate (the
// session's rate when the row keeps the source's).
void fillDeliveryFormat (const Session& s, SessionResult& result) noexcept
{
    if (result.code != rejectedDeliveryFormat)
        return;
    const EngineTuning& tuning = *engineTuning();
    if (s.settings.targetIndex >= tuning.targetCount)
        return;
    const TargetParams row = readTargetParams (tuning, s.settings.targetIndex);
    // Clamping comes before the narrowing cast, which would otherwise wrap: a depth of 256 would
    // turn into 0.
    result.deliveryBits = static_cast<std::uint8_t> (std::clamp (row.bitDepth, 0, 255));
    // A row rate of 0 or less means the source's rate is kept: with a session at 44100 Hz, a row
    // rate of 0 gives 44100.
    result.deliveryRate = row.sampleRate > 0 ? static_cast<std::uint32_t> (row.sampleRate)
                                             : static_cast<std::uint32_t> (std::clamp (s.sampleRate, 0.0, 4294967295.0));
}

// Requests that answer accepted without changing anything.
bool changesNothing (const Session& s, const SessionRequest& r) noexcept
{
    // Only kinds that can arrive empty are looked at; every other kind counts as a change, even
    // when it sets a value the session already has.
    switch (r.kind)
    {
        case RequestKind::setLevels:
        {
            const SetLevelsPayload& l = r.levels;
            return l.setLufs == 0 && l.setDbtp == 0 && l.setMode == 0 && l.clearLufs == 0 && l.clearDbtp == 0
                   && l.clearMode == 0;
        }
        case RequestKind::setStage:
            return isEmptyStageSetting (r.stage);
        case RequestKind::clearStage:
        {
            // The high-pass and mono-bass stages have three values: flags past them clear nothing.
            if (r.clear.stage == StageKind::hpf || r.clear.stage == StageKind::monoBass)
                return ! r.clear.flags[0] && ! r.clear.flags[1] && ! r.clear.flags[2];
            return isEmptyStageClear (r.clear);
        }
        case RequestKind::dropSettingsDocument:
            // Without a loaded document there is nothing to drop.
            return s.settingsDocumentLoaded == 0;
        default:
            return false;
    }
}

// A value set by hand: -0 and NaN are kept as +0, so that they key the chain as +0 does.
double handValue (double v) noexcept
{
    // Only NaN differs from itself, and -0 compares equal to 0.0, so both end up in the first
    // branch.
    return v == 0.0 || v != v ? 0.0 : v;
}

// Sets run before clears, so if a request carries both for one value, the clear wins. A clear
// drops only the present flag and leaves the old number in place, which means the number may be
// read only while the flag is set.
void applyLevels (SessionSettings& settings, const SetLevelsPayload& l) noexcept
{
    if (l.setLufs != 0)
        settings.lufsOverride = { handValue (l.lufs), true };
    if (l.setDbtp != 0)
        settings.tpOverride = { handValue (l.dbtp), true };
    if (l.setMode != 0)
        settings.modeOverride = { l.loudnessMode, true };
    if (l.clearLufs != 0)
        settings.lufsOverride.present = false;
    if (l.clearDbtp != 0)
        settings.tpOverride.present = false;
    if (l.clearMode != 0)
        settings.modeOverride.present = false;
}

void setTarget (Session& s, std::string_view key) noexcept
{
    // The lookup result is used directly, so the key must already be known to name a target when
    // this is called.
    s.settings.targetIndex = *engineTuning()->targetIndexOf (key);
    // Overrides, hand settings and document rows go with the former target, so the new one starts
    // from its own values.
    s.settings.lufsOverride.present = false;
    s.settings.tpOverride.present = false;
    s.settings.modeOverride.present = false;
    s.settings.clearHands();
    s.settingsDocumentLoaded = 0;
    s.documentRowCount = 0;
    // The stages are resolved after the clearing, so that they see the new target without the old
    // overrides; until the chain is ready this step is skipped.
    if (s.chainReady != 0)
        resolveChainStages (s, s.settings);
}

void cancel (Session& s, std::uint32_t id) noexcept
{
    // What the id stands for, and its status, are read before anything is cancelled, because the
    // steps below change the very fields they come from.
    const bool activeMaster = s.masterActive != 0 && id == s.activeMasterId;
    // An index of deliveryCount or more means the id is no delivery.
    const std::uint32_t row = s.deliveryIndex (id);
    const bool delivery = row < s.deliveryCount;
    const WorkStatus status = activeMaster ? s.masterStatus
                              : delivery   ? (id == s.activeDeliveryId ? s.deliveryStatus : s.deliveries[row].status)
                              : id == s.excursionId ? s.excursionStatus
                                                    : s.analysisStatus;
    const bool analysis = id == s.analysisId;
    // A delivery row is ended after its note, below.
    if (s.isQueuedMaster (id))
    {
        s.dropQueuedMaster (id);
        s.setMasterStatus (id, MasterSlotStatus::cancelledWaiting);
    }
    else if (! delivery)
        cancelWork (s, id);
    // The active master gets the same slot status as one cancelled while it waited.
    if (activeMaster)
        s.setMasterStatus (id, MasterSlotStatus::cancelledWaiting);
    SessionEvent note;
    note.itemId = id;
    note.kind = EventKind::note;
    SessionEvent::setMessage (note.note, makeMessage (analysis ? measureReasonMessageId (static_cast<std::uint8_t> (MeasureReason::cancelled))
                                                               : messageId::cancelled));
    // The note carries the status saved above, from before the cancellation.
    s.appendEvent (note, status);
    if (delivery)
        s.finishDelivery (row, MeasureReason::cancelled, true);
}

// Queues a master that must wait, else begins it; the id it answers with either way.
std::uint32_t master (Session& s, const SessionRequest& r) noexcept
{
    if (s.mustQueueMaster (r))
    {
        // The queued path takes the next id at once, so the caller can name the master before it
        // begins.
        const std::uint32_t id = ++s.idCounter;
        QueuedMaster& entry = s.queue[s.queuedMasterCount++];
        entry.id = id;
        entry.request = r.master;
        // The expected source key and generation are not carried into the queue: apply raises the
        // generation right after this call, so a generation expected now would no longer match
        // when the entry's turn comes.
        entry.request.expectedSourceKey = 0;
        entry.request.expectedGeneration = 0;
        // The entry keeps the settings as they stand at the request, so later changes to the
        // session do not reach a master already waiting.
        entry.settings = s.settings;
        entry.settingsDocumentFlag = s.settingsDocumentLoaded;
        s.setMasterStatus (id, MasterSlotStatus::queued);
        return id;
    }
    // The id is worked out before the start: with the counter at 7 the answer is 8. This relies on
    // beginMaster taking exactly the next number.
    const std::uint32_t id = s.idCounter + 1;
    s.beginMaster (r.master, s.settings, s.settingsDocumentLoaded, 0);
    // A start can end without an active master, and then there is no slot to mark.
    if (s.masterActive != 0)
        s.setMasterStatus (s.activeMasterId, MasterSlotStatus::begun);
    return id;
}

// Forgets a queued master, or removes a finished one with its run record.
void dropMaster (Session& s, std::uint32_t id) noexcept
{
    // A queued master has no record or run yet, so its queue entry and status are all there is to
    // forget.
    if (s.isQueuedMaster (id))
    {
        s.dropQueuedMaster (id);
        s.dropMasterStatus (id);
        return;
    }
    s.dropMasterStatus (id);
    std::uint64_t index = 0;
    while (index < s.masterCount && s.masters[index].id != id)
        ++index;
    // An id found in neither place ends here, with nothing but its status dropped.
    if (index == s.masterCount)
        return;
    // A delivery render of this master is stopped before the records shift, while its master is
    // still in place.
    if (s.deliveryRender != nullptr && s.deliveryRenderMasterId == id)
        s.stopDeliveryRender (MeasureReason::masterForgotten, false);
    // Its delivery goes with it.
    for (std::uint32_t row = 0; row < s.deliveryCount; ++row)
        if (s.deliveries[row].masterId == id)
        {
            // The search ends with the first match, so a master is taken to have at most one
            // delivery.
            s.finishDelivery (row, MeasureReason::masterForgotten, false);
            break;
        }
    // Later records move down one place, which keeps their order; the freed last place is then
    // reset so that no second copy of a record stays behind.
    for (std::uint64_t i = index + 1; i < s.masterCount; ++i)
        s.masters[i - 1] = s.masters[i];
    s.masters[s.masterCount - 1] = MasterRecord {};
    // The active master's run record follows the finished ones and moves down with them.
    const std::uint64_t runsInUse = std::min (s.masterCount + (s.masterActive != 0 ? 1 : 0), s.masterCapacity);
    // With 3 masters, one active and room for 8, runsInUse is 4. Dropping index 1 moves run 2 to 1
    // and the active run 3 to 2, and then clears run 3.
    for (std::uint64_t i = index + 1; i < runsInUse; ++i)
        MasterRun::moveFrom (s.runs[i - 1], s.runs[i]);
    s.runs[runsInUse - 1] = MasterRun {};
    // The count falls last, since the loops above still work with the old one.
    --s.masterCount;
}

// Restarts a stopped analysis (raising the generation itself) and reports it either way.
std::uint32_t restartAnalysis (Session& s) noexcept
{
    const std::uint32_t id = beginAnalysisRun (s);
    SessionEvent progress;
    progress.itemId = id;
    progress.kind = EventKind::progress;
    progress.status = s.analysisStatus;
    s.postEvent (progress);
    return id;
}

// The session takes the document's settings and keeps its machine differences, telling how many.
void adoptSettingsDocument (Session& s, const SettingsDocumentResult& document) noexcept
{
    // Settings are replaced as a whole, not merged, so hand-set values from before the document do
    // not survive unless it carries them.
    s.settings = document.settings;
    s.settingsDocumentLoaded = 1;
    const auto rows = document.machineDifferences();
    s.documentRowCount = static_cast<std::uint32_t> (rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        s.documentRows[i] = rows[i];
    // A document without machine differences is adopted without a note.
    if (rows.empty())
        return;
    SessionEvent note;
    note.kind = EventKind::note;
    SessionEvent::setMessage (note.note, makeMessage1 (messageId::machineDifferences, integerArg (static_cast<std::int64_t> (rows.size()))));
    s.postEvent (note);
}
} // namespace

SessionResult Session::apply (const SessionRequest& request) noexcept
{
    // Each request starts with an empty event list, so what it holds afterwards belongs to this
    // request.
    clearEvents();
    SessionResult result;
    result.tag = request.tag;

    // A kind past the last one names no table row: it is refused before anything is looked up.
    if (! knownRequestKind (request.kind))
    {
        result.code = rejectedContract;
        return reject (result);
    }

    RequestVerdict verdict = validate (request);
    // A master that can begin now is checked against the current settings; one that must queue
    // skips this check here.
    if (verdict.status == requestAccepted && isKind (request, RequestKind::master) && ! mustQueueMaster (request))
        verdict = checkMaster (request.master, settings, 0);
    // The memory budget comes last and is asked only about a request that passed everything before
    // it.
    if (verdict.status == requestAccepted)
        verdict = checkMemoryBudget (verdict);
    if (verdict.status != requestAccepted)
    {
        // The status packs two bytes, the code in the low one and the detail above it: 0x0103
        // gives code 3 and detail 1.
        result.code = static_cast<std::uint8_t> (verdict.status & 0xFF);
        result.detail = static_cast<std::uint8_t> (verdict.status >> 8);
        result.memoryNeeded = verdict.memoryNeeded;
    }

    SourceScan scan;
    if (result.code == notRejected && isKind (request, RequestKind::loadSource))
    {
        // The scan comes before any change to the session, so a source it turns down leaves the
        // loaded one alone. Its key is handed to loadSource further down.
        scan = scanSource (request.load);
        result.code = scan.code;
    }
    // The document is read onto copies; only an accepted one is adopted below.
    SettingsDocumentResult document;
    if (result.code == notRejected && isKind (request, RequestKind::settingsDocument))
    {
        SessionTuning tuning;
        sessionTuning (*this, settings, tuning);
        document = readSettingsDocument (request.settingsText, tuning, settings);
        result.code = document.status;
        result.problemLine = document.line;
        result.problemColumn = document.column;
        result.problemStage = document.stage;
        result.problemStageLocated = document.stageLocated ? 1 : 0;
        result.detail = document.knob;
    }
    // Both calls return at once unless the code is one of theirs. They must follow the last step
    // that can set result.code, and come before reject, which builds its note from the delivery
    // fields.
    fillDomainDetails (*this, request, result);
    fillDeliveryFormat (*this, result);
    if (result.code != notRejected)
        return reject (result);

    // An empty request is accepted with the current generation and no id, and the chain is not
    // resolved again.
    if (changesNothing (*this, request))
    {
        result.generation = generation;
        return result;
    }

    std::uint32_t id = 0;
    switch (request.kind)
    {
        case RequestKind::loadSource:
        {
            double bytesNeeded = 0.0;
            const RefusalCode code = loadSource (*this, request.load, scan.sourceKey, id, bytesNeeded);
            // Loading can still fail after all checks have passed; the bytes it asked for go into
            // the answer.
            if (code != notRejected)
            {
                result.code = code;
                result.memoryNeeded = bytesNeeded;
                return reject (result);
            }
            break;
        }
        case RequestKind::setTarget:
            setTarget (*this, request.targetKey);
            break;
        case RequestKind::setLevels:
            applyLevels (settings, request.levels);
            break;
        case RequestKind::setStage:
            applyStageSetting (request.stage, settings.stages);
            break;
        case RequestKind::clearStage:
            clearStageSetting (request.clear, settings.stages);
            break;
        case RequestKind::setHold:
            settings.sessionFlag = request.hold;
            break;
        case RequestKind::master:
            id = master (*this, request);
            break;
        case RequestKind::cancel:
            cancel (*this, request.jobId);
            break;
        case RequestKind::dropMaster:
            dropMaster (*this, request.masterId);
            break;
        case RequestKind::deliver:
            id = queueDelivery (request.masterId);
            break;
        case RequestKind::restartAnalysis:
            // A restart raises the generation only when it restarts, which it has then done.
            result.id = restartAnalysis (*this);
            // Returning here skips the shared tail, which would raise the generation a second
            // time.
            result.generation = generation;
            return result;
        case RequestKind::settingsDocument:
            adoptSettingsDocument (*this, document);
            break;
        case RequestKind::dropSettingsDocument:
            // Today's machine values replace those the document brought.
            resolveChainStages (*this, settings);
            settingsDocumentLoaded = 0;
            documentRowCount = 0;
            break;
        default:
            break;
    }

    // These three kinds can change the target or its level overrides; stage requests touch only
    // the stages and skip this step.
    if (isKind (request, RequestKind::setTarget) || isKind (request, RequestKind::setLevels)
        || isKind (request, RequestKind::settingsDocument))
        excursionsFor (*this);
    // This runs for every kind that gets this far, even one that left the settings alone, such as
    // a cancel. The curves follow the chain so that they are updated after it is resolved.
    resolveChain (*this);
    updateEqCurves (*this);

    ++generation;
    SessionEvent* list = eventList.get();
    // Events posted by the steps above came before the raise, so those from restampFrom on are
    // given the new number: if the generation went from 12 to 13, they leave with 13. Earlier
    // entries keep theirs.
    for (std::uint32_t i = restampFrom; i < eventsPosted; ++i)
    {
        list[i].generation = generation;
        // A finished analysis carries a second generation for its item, which has to agree with
        // the event's own.
        if (list[i].kind == EventKind::analysisFinished)
            list[i].itemGeneration = generation;
    }
    result.generation = generation;
    result.id = id;
    return result;
}

SessionResult Session::reject (SessionResult result) noexcept
{
    // Events posted before the refusal are dropped, so the caller sees only those of the refusal
    // itself.
    clearEvents();
    // A refusal does not raise the generation; the answer reports the one in force.
    result.generation = generation;
    if (result.code == rejectedMemory)
    {
        SessionEvent failure;
        failure.kind = EventKind::failed;
        failure.failureClass = 3;
        failure.bytesNeeded = result.memoryNeeded;
        SessionEvent::setMessage (failure.failure, makeMessage (messageId::sessionMemory));
        postEvent (failure);
    }
    if (result.code == rejectedDeliveryFormat)
    {
        SessionEvent note;
        note.kind = EventKind::note;
        SessionEvent::setMessage (note.note, makeMessage2 (messageId::rejectedDeliveryFormat,
                                                           integerArg (result.deliveryBits),
                                                           numberArg (static_cast<double> (result.deliveryRate), MessageUnit::hz, 0)));
        postEvent (note);
    }
    // The answer is posted after the failure or format note, so a reader going through the list in
    // order has the reason before the code.
    SessionEvent answer;
    answer.kind = EventKind::answered;
    answer.answerTag = result.tag;
    answer.answerCode = result.code;
    postEvent (answer);
    return result;
}
} // namespace vantrel::session
