#pragma once

#include "core/tuning/AnalyzerSettings.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** Whether the delivery statistics were made; the session reads the number. */
enum class DeliveryStatus : std::uint8_t
{
    notMade = 0,
    made = 1,
    failed = 2,
};

/** Why the delivery statistics are as they are; the numbers are measure reason codes, which a
    reading waiting on the statistics takes over, and a failed floor report stores its own. */
enum class DeliveryReason : std::uint8_t
{
    none = 0,
    noFloorKnown = 1,    ///< with not made: no programme floor is known
    notPrepared = 3,     ///< the chain, the statistics or the programme floor could not be set up
    noRoom = 4,          ///< no room for the rows, or the statistics' first failure kind
    renderFailed = 5,
    noTracePass = 8,     ///< no trace pass followed the landing
};

/** The delivery statistics of a master, read whole by the session when the delivery render ends:
    how they went, the source they describe, and the statistics and programme-floor rows (the
    rows belong to the run record). */
struct DeliveryStats
{
    DeliveryStatus status = DeliveryStatus::notMade;
    DeliveryReason reason = DeliveryReason::none;
    std::uint32_t sourceRate = 0;
    std::uint32_t sectionCount = 0;        ///< of the level statistics
    std::array<double, 4> setup {};        ///< the plan's statistics set-up, as `deliverySetupOf` gives it
    std::int64_t sourceFrames = 0;
    std::uint8_t noFrameLeftOut = 0;
    std::uint8_t rateDiffers = 0;
    const double* statisticsRows = nullptr;
    std::uint64_t statisticsDoubles = 0;   ///< 10 per row
    const double* floorRows = nullptr;     ///< null when the programme floor does not apply
    std::uint64_t floorDoubles = 0;        ///< 5 per row

    /** Marks the statistics as `s` for the reason `r`. */
    void mark (DeliveryStatus s, DeliveryReason r) noexcept
    {
        status = s;
        reason = r;
    }
};
/** What the delivery statistics keep of a statistics set-up: its lowest and highest band edge
    (Hz), its sections per window and its band-share floor (dB); 120, 6000, 4 and -40 for the
    built-in set-up. */
inline std::array<double, 4> deliverySetupOf (const CrestSettings& setup) noexcept
{
    return { setup.bandEdgesHz[0], setup.bandEdgesHz[2], static_cast<double> (setup.blockHops), setup.bandShareFloorDb };
}
} // namespace vantrel::session
