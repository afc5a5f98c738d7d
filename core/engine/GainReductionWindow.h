#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The frames of the 4 ms gain-reduction window at a rate: max(1, floor(rate x 0.004 + 0.5)),
    and 1 for a rate that is not a positive number. */
std::int64_t grWindowFrames (double rate) noexcept;
} // namespace vantrel::session
