#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vantrel::session
{
/** Bands in the equaliser's band list, and slots a band can be placed in. */
inline constexpr int bandCount = 24;
inline constexpr int bandSlotCount = 5;

/** The filter shapes of a band. The curve draws bell, shelves, high-pass and tilt; the others
    only the engine's state-variable path runs. */
namespace bandType
{
inline constexpr std::int32_t bell = 0;
inline constexpr std::int32_t lowShelf = 1;
inline constexpr std::int32_t highShelf = 2;
inline constexpr std::int32_t highPass = 3;
inline constexpr std::int32_t lowPass = 4;
inline constexpr std::int32_t bandPass = 5;
inline constexpr std::int32_t notch = 6;
inline constexpr std::int32_t allPass = 7;
inline constexpr std::int32_t tilt = 8;
} // namespace bandType

/** One placement of a band's filter: slot 0 on all channels, 1 left, 2 right, 3 mid, 4 side.
    A slot runs when its band is on and not suspended, and the slot is on and not off. */
struct BandSlot
{
    std::uint8_t on = 0;
    double hz = 1000.0;
    double q = 1.0;
    double gainDb = 0.0;
    std::int32_t slope = 12;    ///< high-pass slope in dB per octave, a multiple of 6; 6 makes a tilt first-order
    std::uint8_t off = 0;       ///< set up but not running
};

/** One equaliser band: its shape, its dynamic behaviour and its five slots. The defaults are
    those of an empty band list: off, a bell, slot 0 on, every slot at 1000 Hz, q 1, 0 dB. */
struct BandSettings
{
    std::uint8_t on = 0;
    std::int32_t type = bandType::bell;
    std::uint8_t svfOnly = 0;       ///< run the band as one state-variable filter
    std::uint8_t suspended = 0;     ///< the band stays in the list but does not run
    std::uint8_t dynamic = 0;       ///< the band has detectors
    double depthDb = 0.0;           ///< the dynamic range, its sign the direction
    double thresholdDb = -24.0;
    std::uint8_t autoThreshold = 1; ///< the detectors use threshold 0 instead of thresholdDb
    double attack = 0.5;            ///< share 0..1
    double release = 0.5;           ///< share 0..1
    std::array<BandSlot, bandSlotCount> slots { BandSlot { .on = 1 }, BandSlot {}, BandSlot {}, BandSlot {}, BandSlot {} };
};

/** The equaliser's 24 bands in list order. */
using BandList = std::array<BandSettings, bandCount>;

/** Sets every band of the list to the defaults: the band stages of a chain start here. */
void initBandStageSettings (std::span<BandSettings, bandCount> bands) noexcept;

/** Sets one band to the defaults, as the equaliser's band design starts it. */
void initBandStage (BandSettings& band) noexcept;

/** The filter slots that run dynamics: the slots on of every band whose dynamics are on with a
    range other than 0 (at most 120). */
std::int32_t activeBandSlots (std::span<const BandSettings, bandCount> bands) noexcept;
} // namespace vantrel::session
