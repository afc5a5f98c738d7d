/*
 * Grades masters one at a time from a queue of delivery rows, in small steps. queueDelivery
 * appends a row, startDelivery settles the memory for row 0 and creates the grading holder,
 * stepDelivery prepares and then advances the grader, and finishDelivery records the outcome,
 * posts it and removes the row. They share the running job through activeDeliveryId, gradingHolder
 * and deliveryStatus, where an id of 0 means that none runs. suspendDelivery puts the running row
 * back to unstarted, while dropDeliveries ends every row.
 */
#include "core/session/Session.h"

#include "core/session/GradingHolder.h"
#include "core/session/MasterRun.h"
#include "core/session/ResultNotes.h"

#include <algorithm>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr std::int64_t framesPerStep = 1024;

void postProgress (Session& s, std::uint32_t id, const WorkStatus& status) noexcept
{
    SessionEvent progress;
    progress.itemId = id;
    progress.kind = EventKind::progress;
    progress.status = status;
    s.appendEvent (progress, status);
}
} // namespace

// The master's grading turns pending at once, and a deliveryFinished event with state 0 tells so.
// A master that is not found still gets a row, which startDelivery ends when its turn comes.
std::uint32_t Session::queueDelivery (std::uint32_t masterId) noexcept
{
    const std::uint32_t id = ++idCounter;
    DeliveryRow& row = deliveries[deliveryCount++];
    row = DeliveryRow {};
    row.id = id;
    row.masterId = masterId;
    row.status = deliveryStatusStart (*this);
    const std::uint64_t m = masterIndex (masterId);
    if (m < masterCount)
        masters[m].result.grading = { 0, MeasureReason::pending };

    SessionEvent queued;
    queued.itemId = id;
    queued.kind = EventKind::deliveryFinished;
    queued.deliveryMasterId = masterId;
    queued.deliveryState = 0;
    queued.deliveryReason = MeasureReason::pending;
    appendEvent (queued, row.status);
    return id;
}

// True only when row 0 has become the running delivery. False means that there was nothing to
// start, or that row 0 was ended and removed here and the next row must wait for another call.
bool Session::startDelivery() noexcept
{
    if (activeDeliveryId != 0 || deliveryCount == 0)
        return false;
    DeliveryRow& row = deliveries[0];
    const std::uint64_t m = masterIndex (row.masterId);
    const MasterRun* run = masterRun (m);
    if (m >= masterCount || run == nullptr || run->grading.present == 0)
    {
        // A row whose master or grading set-up went cannot be graded.
        finishDelivery (0, MeasureReason::unsupported, false);
        return false;
    }

    // The grading's memory goes through the budget first: with its renders whole when the owner
    // allows them and they fit beside everything else, else with batches of them, else with
    // neither (the renders made twice, the windows in one run).
    const DamagePlan& damage = run->grading.damage;
    const std::uint64_t base = gradingBytes (damage);
    const std::uint64_t wholeBytes = run->grading.outputCopyBytes;
    const auto fits = [this, base] (std::uint64_t copy) {
        RequestVerdict verdict;
        verdict.extraMemory = base + copy;
        return checkMemoryBudget (verdict).status == requestAccepted;
    };
    std::uint64_t granted = 0;
    bool batches = false;
    // With wholeBytes 400 and batchRendersBytes 50, an allowance of 300 rules out whole renders;
    // if base + 50 fits, granted is 50 with batches set, otherwise it stays 0.
    if (wholeBytes != 0 && wholeBytes <= wholeRendersAllowance && fits (wholeBytes))
        granted = wholeBytes;
    else if (damage.batchRendersBytes != 0 && damage.batchRendersBytes < wholeBytes && fits (damage.batchRendersBytes))
    {
        granted = damage.batchRendersBytes;
        batches = true;
    }
    // A grant of 0 has not been tested yet, so a base that does not fit even alone ends the
    // delivery here.
    if (! fits (granted))
    {
        finishDelivery (0, MeasureReason::memory, true);
        return false;
    }

    gradingHolder.reset();
    gradingHolder.reset (new (std::nothrow) GradingHolder());
    if (gradingHolder == nullptr)
    {
        finishDelivery (0, MeasureReason::memory, true);
        return false;
    }
    gradingHolder->masterId = row.masterId;
    gradingHolder->keepsOutputCopy = granted != 0 && ! batches ? 1 : 0;
    gradingHolder->batchesRenders = granted != 0 && batches ? 1 : 0;
    gradingHolder->damage = damage;
    gradingHolder->referenceStages = run->grading.referenceStages;

    // Set only once the holder exists: in the failures above the row is still unstarted, so
    // finishDelivery does not take it for the running one.
    activeDeliveryId = row.id;
    activeDeliveryBytes = base + granted;
    deliveryStatus = deliveryStatusStart (*this);
    row.status = deliveryStatus;
    row.started = 1;
    return true;
}

// The first call after a start only prepares the grader; later ones step it. Row 0 is the running
// row, because startDelivery takes that one and queueDelivery appends behind it.
void Session::stepDelivery() noexcept
{
    if (gradingHolder == nullptr || deliveryCount == 0)
        return;
    GradingHolder& h = *gradingHolder;
    bool done = false;
    if (h.prepared == 0)
    {
        // Set before the attempt, so preparation is tried once; a failure sets done and ends the
        // delivery in this same call.
        h.prepared = 1;
        h.grader.team = team;
        h.grader.batchRenders = h.batchesRenders != 0;
        const auto sourceFrames = static_cast<std::int64_t> (frames);
        h.source = sourceChannels();
        const bool failed = ! holdsWholeSource() || channels == 0 || channels > 2
                            || ! h.grader.prepare (h.damage, h.chain, h.referenceStages, h.source.data(), sourceFrames,
                                                   static_cast<std::int32_t> (channels), h.keepsOutputCopy != 0);
        h.prepareFailed = failed ? 1 : 0;
        done = failed;
    }
    else
        done = h.grader.step (framesPerStep);

    ++h.steps;
    WorkStatus& status = deliveryStatus;
    status.unitsDone = h.steps;
    // The total stays at least one step ahead of the count until the grader is done. From a
    // starting total of at most 2, step 1 gives 1/2 = 0.5 and step 3 gives 3/4 = 0.75; step 199
    // would give 0.995 and is held at 0.99. The largest 32-bit count is left as it is, since
    // adding 1 would wrap it to 0.
    status.unitsTotal = std::max (status.unitsTotal, h.steps == 0xFFFFFFFFu ? h.steps : h.steps + 1);
    status.fraction = std::min (static_cast<double> (h.steps) / static_cast<double> (status.unitsTotal), 0.99);
    status.phase = h.grader.state == DamageGrader::State::rendering || h.grader.state == DamageGrader::State::measuring ? WorkPhase::grading
                                                                                                             : WorkPhase::gradingWindows;
    const OptionalNumber detail = h.grader.progress();
    status.detail = detail.present ? detail.value : 0.0;
    status.hasDetail = detail.present ? 1 : 0;
    deliveries[0].status = status;

    const std::uint32_t id = activeDeliveryId;
    if (! done)
    {
        postProgress (*this, id, status);
        return;
    }
    status.phase = WorkPhase::done;
    status.fraction = 1.0;
    status.stamp = deliveryStatusStart (*this).stamp;
    status.unitsDone = h.steps;
    status.unitsTotal = h.steps;
    status.detail = 0.0;
    status.hasDetail = 0;
    deliveries[0].status = status;
    ++generation;
    postProgress (*this, id, status);
    // A failed preparation also comes here with reason none, and finishDelivery tells it by
    // prepareFailed. The call frees the holder and clears deliveryStatus, so h and status must not
    // be used after it.
    finishDelivery (0, MeasureReason::none, true);
}

void Session::finishDelivery (std::uint32_t index, MeasureReason reason, bool postNote) noexcept
{
    if (index >= deliveryCount)
        return;
    DeliveryRow& row = deliveries[index];
    // Only the row that owns the shared running state may clear it below; ending a waiting row
    // leaves that state alone.
    const bool active = row.started == 1 && row.id == activeDeliveryId && activeDeliveryId != 0;
    const WorkStatus status = active ? deliveryStatus : row.status;

    SessionEvent finished;
    finished.itemId = row.id;
    finished.kind = EventKind::deliveryFinished;
    finished.deliveryMasterId = row.masterId;
    // These values stand when the master is not found; otherwise the record's state and reason
    // replace them.
    finished.deliveryState = 3;
    finished.deliveryReason = reason;

    const std::uint64_t m = masterIndex (row.masterId);
    if (m < masterCount)
    {
        MasterRecord& record = masters[m];
        // A refused start becomes { 3, unsupported }, while a failed preparation, which arrives
        // with none, becomes { 2, unsupported }.
        if (reason == MeasureReason::memory)
            record.result.grading = { 2, MeasureReason::memory };
        else if (reason != MeasureReason::none)
            record.result.grading = { 3, reason };
        else if (! active || gradingHolder == nullptr || gradingHolder->prepareFailed != 0)
            record.result.grading = { 2, MeasureReason::unsupported };
        else
        {
            // The result must be read before the holder is released further down.
            record.result.grade = gradingHolder->grader.result();
            record.result.grading = { static_cast<std::uint8_t> (record.result.grade.status), record.result.grade.reason };
        }
        // The event tells what the record now holds.
        finished.deliveryState = record.result.grading.state;
        finished.deliveryReason = record.result.grading.reason;
        if (postNote)
        {
            // A grading that did not complete is told by its state and reason alone.
            GradeResult told;
            if (reason == MeasureReason::none && static_cast<GradeStatus> (record.result.grading.state) == GradeStatus::graded)
                told = record.result.grade;
            else
            {
                told.status = static_cast<GradeStatus> (record.result.grading.state);
                told.reason = record.result.grading.reason;
            }
            SessionEvent note;
            note.itemId = row.id;
            note.kind = EventKind::note;
            SessionEvent::setMessage (note.note, damageMessage (told));
            appendEvent (note, status);
        }
    }
    appendEvent (finished, status);

    if (active)
    {
        gradingHolder.reset();
        activeDeliveryId = 0;
        activeDeliveryBytes = 0;
        deliveryStatus = WorkStatus {};
    }
    // Ending row 0 of 3 moves rows 1 and 2 to 0 and 1 in order, then clears slot 2. The events are
    // posted before this, because the move overwrites what row refers to.
    for (std::uint32_t i = index + 1; i < deliveryCount; ++i)
        deliveries[i - 1] = deliveries[i];
    --deliveryCount;
    deliveries[deliveryCount] = DeliveryRow {};
}

// The row stays queued and the master's grading is not touched, but the grader's progress is lost:
// startDelivery later begins the row again from preparation.
void Session::suspendDelivery() noexcept
{
    if (activeDeliveryId == 0)
        return;
    gradingHolder.reset();
    activeDeliveryBytes = 0;
    deliveryStatus = WorkStatus {};
    const std::uint32_t id = activeDeliveryId;
    if (deliveryCount != 0 && deliveries[0].id == id)
    {
        deliveries[0].started = 0;
        deliveries[0].status = deliveryStatusStart (*this);
        postProgress (*this, id, deliveries[0].status);
    }
    activeDeliveryId = 0;
}

void Session::dropDeliveries() noexcept
{
    // Each call removes one row, which ends the loop, and posts its finished event without a note.
    while (deliveryCount != 0)
        finishDelivery (0, MeasureReason::masterForgotten, false);
    restampFrom = eventCount();
}
} // namespace vantrel::session
