#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The refusal code of a whole request kind in a session phase (0..14): 0 lets the request
    through to its own checks. A kind above 12 or a phase above 14 has no entry and answers the
    contract refusal 31, so the table is never read outside its bounds. */
std::uint8_t refusalCode (std::uint8_t kind, std::uint8_t phase) noexcept;
} // namespace vantrel::session
