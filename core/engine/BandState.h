#pragma once

#include "core/chain/BandSettings.h"
#include "core/engine/BiquadSection.h"
#include "core/engine/Smoother.h"
#include "core/numeric/SvfSection.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** One slot of a running band: its three parameter ramps, its cascade of up to eight sections
    (the same coefficients for every channel, two float states per channel and section), what it
    was designed with, and the dynamic bell that follows the cascade in a dynamic band. */
struct BandSlotFilter
{
    static constexpr int maxChannels = 16;

    Smoother hz;                    ///< the ramps glide every 64 frames
    Smoother q;
    Smoother gainDb;
    SectionCascade cascade;
    std::array<std::array<std::array<float, 2>, SectionCascade::capacity>, maxChannels> states {};
    std::int32_t designedCount = 1;
    std::uint8_t ranWhenDesigned = 0;
    SvfSection dynamicBell;         ///< all channels for slot 0, one for the others
    double dynamicGainDb = 0.0;     ///< set by the band's detectors
    double dynamicHz = std::numeric_limits<double>::quiet_NaN();    ///< what the bell was designed for
    double dynamicQ = std::numeric_limits<double>::quiet_NaN();
    double dynamicDb = std::numeric_limits<double>::quiet_NaN();
};

/** The filter half of one equaliser band: the settings it runs, its five slots and the single
    state-variable filter of the `svfOnly` path. Settings arrive through `update`; every 64
    frames `advanceRamps` glides the slots and redesigns what moved; `runSlots` filters a stretch
    in place; `process` runs a whole block on the 64-frame grid. Nothing here allocates.

    Also called `DynamicBand`, the filter half of a band processor, whose `applySettings`,
    `tick64` and `kernel` are `update`, `advanceRamps` and `runSlots` here; its parameter ramps
    (`ParamRamp`) are the engine's `Smoother`s. */
struct BandState
{
    static constexpr int maxChannels = BandSlotFilter::maxChannels;
    static constexpr int grid = 64;             ///< frames between ramp steps and redesigns
    static constexpr double rampMs = 30.0;

    BandSettings settings;                      ///< as normalised and applied
    double sampleRate = 44100.0;
    std::int32_t channels = 2;                  ///< the most a block may have
    std::array<BandSlotFilter, bandSlotCount> slots {};
    SvfSection single;                          ///< slot 0 when the band runs as one state-variable filter
    std::int32_t designedType = 0;
    std::uint8_t designedSingle = 0;
    std::uint8_t prepared = 0;
    std::uint8_t initialised = 0;               ///< the first settings arrived
    std::uint8_t redesignPending = 1;
    std::int32_t phase = 0;                     ///< frame within the 64-frame grid
    std::int32_t activeChannels = 0;            ///< channels of the last block
    std::uint32_t designs = 0;                  ///< cascade designs so far
    std::uint8_t dynamicRunning = 0;            ///< the last block ran the dynamic bells
    std::array<std::uint8_t, bandSlotCount> ranLastBlock {};  ///< slots 1 to 4 ran in the last block

    /** Sets the rate and the channel capacity (1..16), prepares the ramps for 30 ms and the
        state-variable sections, clears every state and designs from the current settings with
        the ramps on their values. False, leaving the band unprepared, for a rate that is not
        finite, above 3 MHz or too low for a 10 Hz band, or channels outside 1..16. */
    bool prepare (double rate, int channelCount) noexcept;

    /** Clears every filter state and the grid phase; settings, ramps and coefficients stay. */
    void clear() noexcept;

    /** Takes new settings: normalised, then applied. The first settings jump every ramp; later
        ones that differ glide the slots that ran and still run and jump the others, and ask for
        a redesign when the structure, a slot's switches or slope, or a running slot changed. */
    void update (const BandSettings& next) noexcept;

    /** Every ramp's value and target become the current settings' values. */
    void jumpRamps() noexcept;

    /** One 64-frame step: the ramps advance, the cascades are redesigned while a running slot
        moves and once more after, the dynamic bells follow their gains in a dynamic band, and
        with `apply` the filter states are cleaned of non-finite and tiny values. */
    void advanceRamps (bool apply) noexcept;

    /** Designs the cascades of slots 0 to 4 from the ramps' values; a slot whose section count,
        running flag or band type changed (slot 0: or its single-filter path) starts from
        cleared states. Slots that do not run become pass-through. */
    void redesign() noexcept;

    /** Designs the dynamic bells whose gain, frequency or q changed since their last design. */
    void redesignDynamic() noexcept;

    /** Filters frames [start, start + frames) of the channels in place, frames at most 64:
        slot 0 on every channel, then with exactly two channels slot 1 on the left, slot 2 on the
        right, the mid slot and the side slot, each adding only its change back. `runs` says
        which slots run; `dynamic` adds each slot's dynamic bell after its cascade. */
    void runSlots (float* const* channelData, int channelCount, int start, int frames, const std::array<bool, bandSlotCount>& runs,
                   bool dynamic) noexcept;

    /** Runs the band over a block on the 64-frame grid: a pending redesign first, the dynamic
        bells (when `dynamic`) from the detectors' latest gains, then `runSlots` in stretches
        that end on the grid with `advanceRamps` at every grid point, and the states cleaned of
        non-finite values at the end. False for negative counts, an unprepared band or more
        channels than it was prepared for. */
    bool process (float* const* channelData, int channelCount, int frames, bool dynamic) noexcept;

    /** Which slots run on a block of this many channels (slots 1 to 4 need two). */
    std::array<bool, bandSlotCount> runningSlots (int channelCount) const noexcept;

    /** The states in use cleaned: a pair with a NaN or infinite member becomes (0, 0), and with
        `tiny` a member below 1e-15 in magnitude becomes 0; the dynamic bells too with
        `dynamic`. */
    void cleanStates (bool tiny, bool dynamic) noexcept;
};

/** A slot's cascade for the band's shape with this frequency, q and gain and the slot's slope,
    through `designFilter` (the platform's maths). */
SectionCascade designBandSections (const BandSettings& band, int slot, double hz, double q, double gainDb, bool singleFilter,
                                   double sampleRate) noexcept;
} // namespace vantrel::session
