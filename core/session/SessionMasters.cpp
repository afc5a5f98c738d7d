#include "core/session/Session.h"

#include "core/chain/TargetParams.h"
#include "core/session/BuildIdentity.h"

#include <cmath>

namespace vantrel::session
{
void Session::setOptionalLimit (double x) noexcept
{
    optionalLimit = std::isfinite (x) ? x : std::numeric_limits<double>::quiet_NaN();
}

TargetClassAndLufs Session::targetClassAndLufs() const noexcept
{
    const TargetParams row = readTargetParams (*engineTuning(), settings.targetIndex);
    return { row.targetClass, row.lufs.toDouble() };
}

void Session::clearMasters() noexcept
{
    masterActive = 0;
    activeMasterId = 0;
    queuedMasterCount = 0;
    for (MasterStatusSlot& slot : statusSlots)
        slot = {};
    statusSlotCount = 0;
    masterCount = 0;
    masterStatus = {};
    deliveryCount = 0;
}

bool Session::isQueuedMaster (std::uint32_t id) const noexcept
{
    if (id == 0 || queuedMasterCount == 0)
        return false;
    // A waiting master's slot says queued (0) from its queueing until it begins, is refused,
    // is cancelled (each a status of its own) or is dropped with its slot.
    for (std::uint32_t i = 0; i < statusSlotCount; ++i)
        if (statusSlots[i].id == id)
            return statusSlots[i].status == 0;
    return false;
}

void Session::dropQueuedMaster (std::uint32_t id) noexcept
{
    if (isQueuedMaster (id))
        --queuedMasterCount;
}

void Session::setMasterStatus (std::uint32_t id, std::uint8_t status) noexcept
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
            if (statusSlots[i].status > 1)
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

std::uint32_t Session::deliveryIndex (std::uint32_t) const noexcept
{
    // The session keeps no delivery rows yet, so no id names one.
    return deliveryCount;
}

const MasterRun* Session::masterRun (std::uint64_t) const noexcept
{
    // No run records exist before the session runs masters.
    return nullptr;
}

WorkStatus deliveryStatusStart (const Session& session) noexcept
{
    WorkStatus status;
    status.phase = 8;
    status.stamp = coreBuildIdentity().first;
    const std::uint64_t blocks = session.frames / 1024 + (session.frames % 1024 != 0 ? 1 : 0);
    const std::uint64_t units = blocks > (0xFFFFFFFFull - 20) / 2 ? 0xFFFFFFFFull : blocks * 2 + 20;
    status.unitsTotal = static_cast<std::uint32_t> (units);
    return status;
}
} // namespace vantrel::session
