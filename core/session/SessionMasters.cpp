/*
 * Keeps the session's bookkeeping for masters and deliveries. Waiting masters and their statuses
 * live in fixed arrays with a count beside them, which the drop functions keep gap-free and in
 * order, while finished records and their runs sit in owned arrays. Index lookups return the count
 * for an unknown id, so a caller has to compare before it indexes. A delivered output that is
 * still held keeps the next master from starting until takeDeliveredPcm hands it over or
 * clearMasters discards it.
 */
#include "core/session/Session.h"

#include "core/chain/TargetParams.h"
#include "core/session/BuildIdentity.h"
#include "core/session/EngineHolder.h"
#include "core/session/GradingHolder.h"

#include "core/session/RefusalTable.h"

#include <cmath>

namespace vantrel::session
{
void Session::setOptionalLimit (double x) noexcept
{
    // Infinities become NaN as well as NaN itself, so a reader has one kind of non-finite value to
    // test for.
    optionalLimit = std::isfinite (x) ? x : std::numeric_limits<double>::quiet_NaN();
}

TargetClassAndLufs Session::targetClassAndLufs() const noexcept
{
    const TargetParams row = readTargetParams (*engineTuning(), settings.targetIndex);
    return { row.targetClass, row.lufs.toDouble() };
}

void Session::resetLandingReport() noexcept
{
    landingReport = LandingReport {};
    landingCounter = 0;
    landingInProgress = 0;
    landingEngineResult = 0;
}

void Session::clearMasters() noexcept
{
    engineHolder.reset();
    masterEngineBytes = 0;
    resetLandingReport();
    masterActive = 0;
    activeMasterId = 0;
    engineStepCount = 0;
    activeRequest = MasterRequestCopy {};
    activePayload = MasterPayload {};
    masterWaiting = 0;
    keptForceChain = 0;
    keptHasBudgetResolution = 0;
    keptBudgetResolution = 0.0;
    activeDocumentFlag = 0;
    for (QueuedMaster& entry : queue)
        entry = QueuedMaster {};
    queuedMasterCount = 0;
    for (MasterStatusSlot& slot : statusSlots)
        slot = {};
    statusSlotCount = 0;
    masters.reset();
    spareMasters.reset();
    runs.reset();
    masterCount = 0;
    masterCapacity = 0;
    masterStatus = {};
    // The returned pointer is dropped at once, which frees the buffer; the call also clears the
    // held flag and the delivered key.
    takeDeliveredPcm();
    gradingHolder.reset();
    deliveryRender.reset();
    deliveryRenderMasterId = 0;
    deliveryEngineBytes = 0;
    reportRowCursor = 0;
    reportRowsPending = 0;
    reportRowFailure = MeasureReason::none;
    activeDeliveryId = 0;
    activeDeliveryBytes = 0;
    deliveryStatus = {};
    for (DeliveryRow& row : deliveries)
        row = {};
    deliveryCount = 0;
}

bool Session::isQueuedMaster (std::uint32_t id) const noexcept
{
    if (id == 0)
        return false;
    for (std::uint32_t i = 0; i < queuedMasterCount; ++i)
        if (queue[i].id == id)
            return true;
    return false;
}

void Session::dropQueuedMaster (std::uint32_t id) noexcept
{
    if (id == 0)
        return;
    for (std::uint32_t i = 0; i < queuedMasterCount; ++i)
    {
        if (queue[i].id != id)
            continue;
        // Shifting down keeps the order of waiting: dropping 7 from 5, 7, 9 leaves 5, 9, and the
        // vacated third entry is reset.
        for (std::uint32_t j = i + 1; j < queuedMasterCount; ++j)
            queue[j - 1] = queue[j];
        --queuedMasterCount;
        queue[queuedMasterCount] = QueuedMaster {};
        return;
    }
}

void Session::setMasterStatus (std::uint32_t id, MasterSlotStatus status) noexcept
{
    if (id == 0)
        return;
    for (std::uint32_t i = 0; i < statusSlotCount; ++i)
    {
        if (statusSlots[i].id == id)
        {
            statusSlots[i].status = status;
            return;
        }
    }

    if (statusSlotCount >= masterStatusSlotCount)
    {
        // Make room: the first finished or cancelled master's slot, else the oldest.
        std::uint32_t victim = 0;
        for (std::uint32_t i = 0; i < masterStatusSlotCount; ++i)
        {
            // This relies on enumerator order: a status placed after begun can be evicted, one up
            // to begun goes only when no slot qualifies and index 0 is taken.
            if (statusSlots[i].status > MasterSlotStatus::begun)
            {
                victim = i;
                break;
            }
        }
        for (std::uint32_t i = victim + 1; i < masterStatusSlotCount; ++i)
            statusSlots[i - 1] = statusSlots[i];
        statusSlotCount = masterStatusSlotCount - 1;
    }
    statusSlots[statusSlotCount] = MasterStatusSlot {};
    statusSlots[statusSlotCount].id = id;
    statusSlots[statusSlotCount].status = status;
    ++statusSlotCount;
}

void Session::dropMasterStatus (std::uint32_t id) noexcept
{
    for (std::uint32_t i = 0; i < statusSlotCount; ++i)
    {
        if (statusSlots[i].id != id)
            continue;
        for (std::uint32_t j = i + 1; j < statusSlotCount; ++j)
            statusSlots[j - 1] = statusSlots[j];
        --statusSlotCount;
        statusSlots[statusSlotCount] = MasterStatusSlot {};
        return;
    }
}

std::uint32_t Session::deliveryIndex (std::uint32_t id) const noexcept
{
    for (std::uint32_t i = 0; i < deliveryCount; ++i)
        if (deliveries[i].id == id)
            return i;
    return deliveryCount;
}

std::uint64_t Session::masterIndex (std::uint32_t id) const noexcept
{
    if (masters == nullptr)
        return masterCount;
    for (std::uint64_t i = 0; i < masterCount; ++i)
        if (masters[i].id == id)
            return i;
    return masterCount;
}

void Session::requestReportRows (MeasureReason reason) noexcept
{
    reportRowCursor = 0;
    reportRowFailure = reason;
    reportRowsPending = masterCount != 0 ? 1 : 0;
}

// Starts again from the first row but, unlike requestReportRows, leaves the stored failure reason
// as it was.
void Session::resumeReportRows() noexcept
{
    reportRowCursor = 0;
    reportRowsPending = masterCount != 0 ? 1 : 0;
}

// The pointer borrows from the runs array and dangles once clearMasters has reset it.
const MasterRun* Session::masterRun (std::uint64_t i) const noexcept
{
    return runs != nullptr && i < masterCount ? &runs[i] : nullptr;
}

bool Session::loudnessMissing() const noexcept
{
    return analysisPass != nullptr && item (AnalysisKind::loudness).state != ItemState::pending
           && ! hasLoudnessReadings();
}

bool Session::canStartNextMaster() const noexcept
{
    if (masterActive != 0 || queuedMasterCount == 0 || deliveredOutputHeld)
        return false;
    const std::uint8_t p = phase();
    // A refusal from the table does not hold the queue back when the loudness item has left
    // pending without readings, or when the phase is 6.
    return refusalCode (static_cast<std::uint8_t> (RequestKind::master), p) == notRejected || loudnessMissing() || p == 6;
}

// Ownership passes to the caller and the member becomes null, so a second call returns null.
std::unique_ptr<float[]> Session::takeDeliveredPcm() noexcept
{
    deliveredOutputHeld = false;
    for (std::uint64_t& word : deliveredKey)
        word = 0;
    return std::move (deliveredPcm);
}

WorkStatus deliveryStatusStart (const Session& session) noexcept
{
    WorkStatus status;
    status.phase = WorkPhase::grading;
    status.stamp = coreBuildIdentity().first;
    // Rounds up without adding to frames, which could overflow: 2500 frames give 2 whole blocks
    // plus 1, so 3 blocks and 26 units.
    const std::uint64_t blocks = session.frames / 1024 + (session.frames % 1024 != 0 ? 1 : 0);
    // The limit is tested before multiplying, so up to 2147483637 blocks fit in 32 bits and a
    // larger count saturates where the cast would wrap.
    const std::uint64_t units = blocks > (0xFFFFFFFFull - 20) / 2 ? 0xFFFFFFFFull : blocks * 2 + 20;
    status.unitsTotal = static_cast<std::uint32_t> (units);
    return status;
}
} // namespace vantrel::session
