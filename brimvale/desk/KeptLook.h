#pragma once

#include <array>
#include <cstdint>

namespace tamblet::brimvale
{
/** Where a lane's traces are drawn: nowhere, inside the blocks, or in a lane of their own. */
enum class LanePlace : std::int32_t
{
    off = 0,
    inBlocks = 1,
    lane = 2
};

/** What the lanes show while the original is active. */
enum class LanesOnOriginal : std::int32_t
{
    empty = 0,
    lastMaster = 1
};

/** Where playback goes when the user switches blocks. */
enum class OnSwitch : std::int32_t
{
    follow = 0, ///< it stays where it is
    cue = 1     ///< it goes to the cue, less the pre-roll
};

/** The flags of the screen's look that a project keeps, one row of its view: the desk's look and
    the store's row are these, and differ only in how they hold the listen mode. */
struct KeptLook
{
    bool originalHidden = false;
    bool originalWave = true;
    /** Shown traces, by index: 0 short-term, 1 momentary, 2 glue, 3 saturation, 4 limiter,
        5 cut peaks. */
    std::array<bool, 6> traces { true, true, true, true, true, true };
    /** Lane index 0 wherever an operation takes one. */
    LanePlace grPlace = LanePlace::off;
    /** Lane index 1. */
    LanePlace deltaPlace = LanePlace::off;
    LanesOnOriginal lanesOnOriginal = LanesOnOriginal::empty;
    /** The last master made active; 0 none. */
    std::int32_t chosenMaster = 0;
    /** The gain-reduction lane's scale, dB; 0 is automatic. */
    std::int32_t grScaleDb = 0;
    /** Pixels, kept within 60..600. */
    std::int32_t leastHeight = 66;
    /** Blocks keep the least height instead of filling the stack. */
    bool fixedHeight = false;
    bool drawerOpen = true;
    OnSwitch onSwitch = OnSwitch::follow;
    /** Seconds before the cue that a switch plays from, 0..15. */
    std::int32_t preRollSeconds = 0;

    bool operator== (const KeptLook&) const = default;
};
} // namespace tamblet::brimvale
