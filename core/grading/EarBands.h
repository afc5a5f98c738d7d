#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The critical bands of the ear model: 109 bands of 0.25 Bark from 80 Hz to 18000 Hz. */
constexpr std::int32_t earBandCount = 109;

/** The lower edge of every band in Hz; the first is 80 Hz, and each band's upper edge is the next
    band's lower edge. */
extern const double earBandLowerHz[earBandCount];

/** The centre of every band in Hz, from 91.708 Hz to 17690.045 Hz. */
extern const double earBandCentreHz[earBandCount];

/** The upper edge of every band in Hz; the last is 18000 Hz. */
extern const double earBandUpperHz[earBandCount];
} // namespace vantrel::session
