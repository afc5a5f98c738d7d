#pragma once

#include "core/engine/DeliveryStats.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/MasterMessages.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>

namespace vantrel::session
{
/** Where a finished master's crest stands: what its delivery render measured of the delivered
    master and, once the report rows are copied, the source's floor rows beside it. */
struct MasterCrestResult
{
    CrestState state = CrestState::pending;       ///< pending while the rows are still to copy
    MeasureReason reason = MeasureReason::none;
    /** The delivered crest figures as the delivery render left them; its row pointers point
        into the master's run record, which owns the rows. */
    DeliveryStats delivered;
    std::uint32_t rate = 0;             ///< Hz, the rate the delivered crest was measured at
    std::uint64_t rowCount = 0;         ///< statistics rows of the delivered crest
    const double* rows = nullptr;       ///< the copied report rows, once all are copied
    std::uint64_t rowValues = 0;        ///< rows x 5

    /** The crest record the messages word. */
    CrestResult message() const noexcept
    {
        return { state, rate, delivered.rateDiffers != 0 };
    }
};

/** The crest note of a master: 19 pending, 18 or 22 with the rate when known, 20 otherwise. */
inline EngineMessage crestMessageOf (const MasterCrestResult& crest) noexcept
{
    return crestMessage (crest.message());
}

/** The crest result an engine's delivery statistics stand for: not made yet is pending, made is
    known, failed is unavailable with the statistics' reason; the rate is theirs. */
inline MasterCrestResult crestResultOf (const DeliveryStats& stats) noexcept
{
    MasterCrestResult crest;
    crest.state = stats.status == DeliveryStatus::notMade ? CrestState::pending
                  : stats.status == DeliveryStatus::made  ? CrestState::known
                                                          : CrestState::unavailable;
    crest.reason = static_cast<MeasureReason> (stats.reason);
    crest.delivered = stats;
    crest.rate = stats.sourceRate;
    crest.rowCount = stats.statisticsDoubles / 10;
    return crest;
}
} // namespace vantrel::session
