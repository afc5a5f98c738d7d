#include "core/engine/QuantiseToBits.h"

#include <cmath>
#include <cstdint>

namespace vantrel::session
{
namespace
{
// The integer formats a master is delivered in, by their bits per sample.
constexpr std::int32_t pcm16 = 16;
constexpr std::int32_t pcm20 = 20;
constexpr std::int32_t pcm24 = 24;
} // namespace

float quantiseToBits (float x, std::int32_t bits) noexcept
{
    // Every delivered sample passes here: the grid's scale is a constant and the floor is taken
    // inline, both exactly what ldexp and floor give, without a library call per sample.
    double s = 0.0;
    switch (bits)
    {
        case pcm16: s = 32768.0; break;
        case pcm20: s = 524288.0; break;
        case pcm24: s = 8388608.0; break;
        default: return x;
    }
    if (! std::isfinite (x))
        return x;
    const double v = static_cast<double> (x) * s + 0.5;
    double level = s - 1.0;
    if (v < -s)
        level = -s;
    else if (v < s)
    {
        // |v| <= 2^23 here, so the conversion is exact; it truncates, which is the floor for v >= 0.
        level = static_cast<double> (static_cast<std::int64_t> (v));
        if (level > v)
            level -= 1.0;
    }
    return static_cast<float> (level / s);
}
} // namespace vantrel::session
