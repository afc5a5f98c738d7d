#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Why a stage's machine values are what they are, in its decision; a stage uses the reasons that
    fit it. */
enum class MachineWhy : std::uint8_t
{
    none = 0,
    notOffered = 1,
    monoSource = 2,
    byTarget = 3,   ///< the target rules it out: no peak clipper, a bit depth without dither
    unmeasured = 4, ///< the reading it needs is missing
    bySource = 5,   ///< the source speaks against it: anti-phase bass, needles the clipper should leave
    quietInput = 6,
    waiting = 7     ///< its analysis has not ended
};
} // namespace vantrel::session
