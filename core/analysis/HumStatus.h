#pragma once

#include <cstdint>

namespace vantrel::session
{
/** A channel's hum verdict code, and the status of its verdict as the readings carry it (the
    reading "reason" and the detail of the tone readings). */
enum class HumStatus : std::uint8_t
{
    decided = 0,              ///< a candidate confirmed, or nothing found and nothing derived
    noSuchChannel = 1,        ///< the verdict's status only
    notFinished = 2,          ///< the verdict's status only
    tooCoarse = 3,            ///< the bins are wider than 10/27 Hz
    noWindow = 4,
    noUsableWindow = 5,
    noStretch = 6,
    oneStretch = 7,
    fewEligibleStretches = 8, ///< fewer than two
    unstable = 9,             ///< found, none confirmed, some found candidate not stable
    derivedOnly = 10,         ///< nothing found, some candidate derived from its harmonics
    unconfirmed = 11          ///< found and stable, none confirmed
};
} // namespace vantrel::session
