#include "core/engine/PassNumerics.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
float quantiseToBits (float x, std::int32_t bits) noexcept
{
    if (! std::isfinite (x) || (bits != 16 && bits != 20 && bits != 24))
        return x;
    const double s = std::ldexp (1.0, bits - 1);
    const double level = std::clamp (std::floor (static_cast<double> (x) * s + 0.5), -s, s - 1.0);
    return static_cast<float> (level / s);
}

std::int64_t grWindowFrames (double rate) noexcept
{
    // Beyond any rate the engine serves, and far inside what a 64-bit frame count holds.
    if (! (rate > 0.0) || ! std::isfinite (rate) || rate > 1e12)
        return 1;
    return std::max<std::int64_t> (1, static_cast<std::int64_t> (std::floor (rate * 0.004 + 0.5)));
}
} // namespace vantrel::session
