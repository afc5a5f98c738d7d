#pragma once

#include <cstdint>

namespace vantrel::session
{
/** How far a low-end analyser's energy or band results got; the number is recorded as the detail
    of the readings that depend on them. */
enum class LowEndStatus : std::uint8_t
{
    ready = 0,
    pending = 1,
    noFiniteSample = 2,   ///< energy only
    noEnergy = 3,         ///< no low-band energy, or no energy in the note bands
    noWindow = 4,         ///< bands only: no spectrum window completed
    noUsableWindow = 5,   ///< bands only
    notFinite = 6         ///< bands only: a band result is not finite
};
} // namespace vantrel::session
