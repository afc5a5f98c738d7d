#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The bits of the named mono-bass zones. */
namespace monoBassZone
{
inline constexpr std::uint8_t club = 1;   ///< "monoBass.zones.club"
inline constexpr std::uint8_t vinyl = 2;  ///< "monoBass.zones.vinyl"
} // namespace monoBassZone

/** The zones of the built-in tuning whose fromHz..toHz, both inclusive, hold the crossover; 0
    for none or NaN. A missing zone key stops the program. */
std::uint8_t monoBassZones (double crossoverHz) noexcept;
} // namespace vantrel::session
