#pragma once

#include "core/chain/BandSettings.h"

#include <array>
#include <cstdint>
#include <span>

namespace vantrel::session
{
/** How a probe pass treats each (band, slot) of its chain: measured, or why not; with the
    measured pairs in band and slot order. */
struct BandSlotStatus
{
    /** Values of `status`. */
    enum Status : std::uint8_t
    {
        measured = 0,
        notDynamic = 1,
        noDepth = 2,            ///< |depthDb| not above 0, or not a number
        slotOff = 3
    };

    /** One measured pair. */
    struct Pair
    {
        std::int32_t band = 0;
        std::int32_t slot = 0;
    };

    std::array<std::array<std::uint8_t, bandSlotCount>, bandCount> status {};
    std::array<Pair, bandCount * bandSlotCount> active {};
    std::int32_t activeCount = 0;
};

/** Sorts every band's slots of `bands`: a band without dynamics gives its five slots status 1,
    a dynamic band without depth status 2; otherwise a slot that is on is measured and joins the
    active pairs, and one that is not gives 3. The active count is `activeBandSlots (bands)`. */
BandSlotStatus bandSlotStatus (std::span<const BandSettings, bandCount> bands) noexcept;
} // namespace vantrel::session
