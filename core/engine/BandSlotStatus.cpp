#include "core/engine/BandSlotStatus.h"

#include <cmath>

namespace vantrel::session
{
BandSlotStatus bandSlotStatus (std::span<const BandSettings, bandCount> bands) noexcept
{
    BandSlotStatus out;
    for (std::int32_t b = 0; b < bandCount; ++b)
    {
        const BandSettings& band = bands[static_cast<std::size_t> (b)];
        auto& row = out.status[static_cast<std::size_t> (b)];
        if (band.dynamic == 0)
        {
            row.fill (BandSlotStatus::notDynamic);
            continue;
        }
        // A NaN depth fails the comparison, so it counts as no depth.
        if (! (std::fabs (band.depthDb) > 0.0))
        {
            row.fill (BandSlotStatus::noDepth);
            continue;
        }
        for (std::int32_t s = 0; s < bandSlotCount; ++s)
        {
            if (band.slots[static_cast<std::size_t> (s)].on == 0)
            {
                row[static_cast<std::size_t> (s)] = BandSlotStatus::slotOff;
                continue;
            }
            row[static_cast<std::size_t> (s)] = BandSlotStatus::measured;
            out.active[static_cast<std::size_t> (out.activeCount++)] = { b, s };
        }
    }
    return out;
}
} // namespace vantrel::session
