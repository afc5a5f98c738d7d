#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Why a landed master's limiter worked as it did, or which figure of the landing explains a
    missed target: the search's causes first, then two figures of the landing. The master record
    keeps the number, and the master's notes pick their hint by it. */
enum class CauseKind : std::uint8_t
{
    none = 0,
    lowEnd = 1,              ///< the low end drives the limiter
    peaks = 2,               ///< peaks drive the limiter
    dull = 3,                ///< the master is dull in the 2-8 kHz band
    otherwise = 4,           ///< none of these
    chosenGain = 5,          ///< the chosen probe's gain
    keptTruePeak = 6         ///< the kept render's true peak
};
} // namespace vantrel::session
