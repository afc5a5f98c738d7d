#pragma once

#include <cstdint>

namespace hashnoise
{
/** White noise in -1..1 that needs no state: sample `n` of channel `c` hashed from the two, so a
    test can build any stretch of a signal, or the same one again, in any order. */
inline double noiseAt (int c, std::int64_t n)
{
    std::uint32_t v = static_cast<std::uint32_t> (n) * 2654435761u + static_cast<std::uint32_t> (c) * 40503u;
    v ^= v >> 13;
    v *= 1274126177u;
    v ^= v >> 16;
    return static_cast<std::int32_t> (v) / 2147483648.0;
}
} // namespace hashnoise
