#pragma once

#include "core/tuning/AnalyzerSettings.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** Whether the delivery statistics were made. */
enum DeliveryStatus : std::uint8_t
{
    deliveryNotMade = 0,
    deliveryMade = 1,
    deliveryFailed = 2,
};

/** Why the delivery statistics are as they are; a failed floor report stores its own reason. */
enum DeliveryReason : std::uint8_t
{
    deliveryNoReason = 0,
    deliveryNoFloorKnown = 1,    ///< with not made: no programme floor is known
    deliveryNotPrepared = 3,     ///< the chain, the statistics or the programme floor could not be set up
    deliveryNoRoom = 4,          ///< no room for the rows, or the statistics' first failure kind
    deliveryRenderFailed = 5,
    deliveryNoTracePass = 8,     ///< no trace pass followed the landing
};

/** The delivery statistics of a master, read whole by the session when the delivery render ends:
    how they went, the source they describe, and the statistics and programme-floor rows (the
    rows belong to the run record). */
struct DeliveryStats
{
    std::uint8_t status = deliveryNotMade;
    std::uint8_t reason = deliveryNoReason;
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
    void mark (std::uint8_t s, std::uint8_t r) noexcept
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
