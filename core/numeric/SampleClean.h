#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vantrel::session
{
/** A sample as the processing stages take it: NaN and infinities (all exponent bits set) become
    silence, the rest is held to ±1e6 so that one wild sample cannot swamp a filter's history.
    The exponent is tested on the bits, so no compiler setting can fold the test away. */
inline float cleanSample (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    if ((bits & 0x7f800000u) == 0x7f800000u)
        return 0.0f;
    return std::clamp (x, -1000000.0f, 1000000.0f);
}
} // namespace vantrel::session
