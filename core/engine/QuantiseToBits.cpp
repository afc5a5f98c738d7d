#include "core/engine/QuantiseToBits.h"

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
} // namespace vantrel::session
