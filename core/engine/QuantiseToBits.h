#pragma once

#include <cstdint>

namespace vantrel::session
{
/** A delivered sample on the grid of a 16, 20 or 24-bit integer format: floor(x s + 0.5)
    limited to -s .. s - 1 over s = 2^(bits - 1), in single precision. Any other bit count, and a
    sample that is NaN or infinite, is returned unchanged. */
float quantiseToBits (float x, std::int32_t bits) noexcept;
} // namespace vantrel::session
