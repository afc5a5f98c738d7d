#include "core/chain/BandSettings.h"

#include <cmath>

namespace vantrel::session
{
void initBandStageSettings (std::span<BandSettings, bandCount> bands) noexcept
{
    for (auto& band : bands)
        initBandStage (band);
}

void initBandStage (BandSettings& band) noexcept
{
    band = BandSettings {};
}

std::int32_t activeBandSlots (std::span<const BandSettings, bandCount> bands) noexcept
{
    std::int32_t slots = 0;
    for (const BandSettings& band : bands)
        // A NaN range is no range: the comparison keeps such a band out.
        if (band.dynamic != 0 && std::fabs (band.depthDb) > 0.0)
            for (const BandSlot& slot : band.slots)
                slots += slot.on != 0 ? 1 : 0;
    return slots;
}
} // namespace vantrel::session
