#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The outcome of a search for a spectral wall; the number is the reading "wall.reason" (and its
    kin) and the detail of "wall.cutoffHz". */
enum class WallStatus : std::uint8_t
{
    found = 0,
    pending = 1,          ///< not searched yet
    notRun = 2,           ///< the analyser did not run
    tooShort = 3,         ///< no complete spectrum window
    noUsableWindow = 4,
    noPower = 5,          ///< the averaged spectrum holds no power
    noRoom = 6,           ///< the spectrum ends below the search's first cell, or no room above the first wall
    noEdge = 7,           ///< no cell qualifies as the edge of a wall
    dropTooSmall = 8,
    notEmptyToTop = 12    ///< the empty-above search only: no quiet run of bins reaches the top
};
} // namespace vantrel::session
