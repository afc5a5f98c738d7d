#pragma once

#include "core/tuning/RefusalCode.h"

#include <cstdint>

namespace vantrel::session
{
/** The refusal code of a whole request kind in a session phase (0..14): `notRejected` lets the
    request through to its own checks. A kind above 12 or a phase above 14 has no entry and
    answers `rejectedContract`, so the table is never read outside its bounds. */
RefusalCode refusalCode (std::uint8_t kind, std::uint8_t phase) noexcept;
} // namespace vantrel::session
