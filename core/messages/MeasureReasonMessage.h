#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The catalogue message of a measurement reason: 0 → 401, 1 → 400, 2..9 → 402..409,
    10 → 303. Any other code is a broken build and stops the program. */
std::uint16_t measureReasonMessageId (std::uint8_t reason) noexcept;
} // namespace vantrel::session
