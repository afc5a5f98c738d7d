/*
 * Starts, stops and fails the session's work by id. A stop records the interrupted state and marks
 * the pending items stopped; a later start restores that state, makes those items pending again
 * and resolves the chain. Failing is a cancel followed by an event with the status the work had
 * before it.
 */
#include "core/session/work/SessionWork.h"

#include "core/chain/session/ChainResolver.h"
#include "core/messages/MeasureReason.h"
#include "core/measure/steps/ExcursionSteps.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MessageIds.h"
#include "core/session/FloatEnvironment.h"

#include <algorithm>
#include <iterator>

namespace vantrel::session
{
namespace
{
constexpr ItemState pendingState = ItemState::pending;
constexpr ItemState stoppedState = ItemState::stopped;
// The excursions run under their own id, so the loops over the analysis items skip them.
constexpr std::size_t excursionIndex = static_cast<std::size_t> (AnalysisKind::excursions);

// The status a work item's events carry, looked up before anything about the item changes.
WorkStatus statusOf (const Session& s, std::uint32_t id) noexcept
{
    // Idle ids are 0 as well, so a zero would otherwise match one of them.
    if (id == 0)
        return {};
    if (id == s.activeMasterId)
        return s.masterStatus;
    if (id == s.excursionId)
        return s.excursionStatus;
    if (id == s.analysisId)
        return s.analysisStatus;
    return {};
}
} // namespace

// Returns the new id, or 0 with nothing changed when there is no source, an analysis already runs
// or is complete, or no id can be given.
std::uint32_t beginAnalysisRun (Session& s) noexcept
{
    if (s.channels == 0 || s.analysisId != 0 || s.state == SessionState::analysed || s.idCounter == 0xFFFFFFFFu || checkFloatEnvironment())
        return 0;
    if (s.state == SessionState::analysisStopped)
        s.state = s.stateBeforeStop;
    s.analysisId = ++s.idCounter;
    for (std::size_t k = 0; k < analysisKindCount; ++k)
        if (k != excursionIndex && s.items[k].state == stoppedState)
        {
            // Only stopped items go back to pending; finished ones keep their results.
            s.items[k].state = pendingState;
            s.items[k].reason = MeasureReason::pending;
        }
    ++s.generation;
    resolveChain (s);
    return s.analysisId;
}

void cancelWork (Session& s, std::uint32_t id) noexcept
{
    if (id == 0)
        return;
    if (s.deliveryRender != nullptr && id == s.deliveryRenderMasterId)
    {
        s.stopDeliveryRender (MeasureReason::cancelled, false);
        return;
    }
    if (s.masterActive != 0 && id == s.activeMasterId)
    {
        s.cancelMaster();
        return;
    }
    if (id == s.excursionId)
    {
        clearExcursions (s);
        AnalysisItem& item = s.item (AnalysisKind::excursions);
        item.state = stoppedState;
        item.reason = MeasureReason::cancelled;
        return;
    }
    if (id == s.analysisId)
    {
        // Saved before the state is overwritten: `beginAnalysisRun` restores it and `phase` reads
        // it.
        s.stateBeforeStop = s.state;
        s.analysisId = 0;
        s.state = SessionState::analysisStopped;
        // Items already done stay as they are, so a restart need not repeat them.
        for (std::size_t k = 0; k < analysisKindCount; ++k)
            if (k != excursionIndex && s.items[k].state == pendingState)
            {
                s.items[k].state = stoppedState;
                s.items[k].reason = MeasureReason::cancelled;
            }
        // Masters waiting for their report rows learn that the crest analysis will not come.
        if (s.item (AnalysisKind::crest).state == ItemState::done)
            s.resumeReportRows();
        else
            s.requestReportRows (MeasureReason::cancelled);
        // A master still waiting for more than the excursions cannot begin without the analysis.
        if (s.masterActive != 0 && s.masterWaiting != 0 && (s.chainStageBits & ~std::uint32_t { 0x1000 }) != 0)
        {
            // The id is read and the note appended before the master is cancelled, so the event
            // still carries the status of the waiting master.
            const std::uint32_t master = s.activeMasterId;
            SessionEvent note;
            note.itemId = master;
            note.kind = EventKind::note;
            SessionEvent::setMessage (note.note, makeMessage (messageId::cancelled));
            s.appendEvent (note, s.masterStatus);
            s.cancelMaster();
            s.setMasterStatus (master, MasterSlotStatus::cancelledWaiting);
        }
    }
}

void failWork (Session& s, std::uint32_t id) noexcept
{
    // Must come before `cancelWork`, which clears the id that the lookup compares.
    const WorkStatus status = statusOf (s, id);
    SessionEvent e;
    e.itemId = id;
    e.kind = EventKind::failed;
    e.failureClass = 1;
    SessionEvent::setMessage (e.failure, makeMessage (messageId::sessionContract));
    cancelWork (s, id);
    ++s.generation;
    s.appendEvent (e, status);
}

void clearMasters (Session& s) noexcept
{
    s.clearMasters();
}
} // namespace vantrel::session
