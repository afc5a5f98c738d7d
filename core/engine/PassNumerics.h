#pragma once

#include <cstdint>

namespace vantrel::session
{
/** A delivered sample on the grid of a 16, 20 or 24-bit integer format: floor(x s + 0.5)
    limited to -s .. s - 1 over s = 2^(bits - 1), in single precision. Any other bit count, and a
    sample that is NaN or infinite, is returned unchanged. */
float quantiseToBits (float x, std::int32_t bits) noexcept;

/** The frames of the 4 ms gain-reduction window at a rate: max(1, floor(rate x 0.004 + 0.5)),
    and 1 for a rate that is not a positive number. */
std::int64_t grWindowFrames (double rate) noexcept;
} // namespace vantrel::session
