/*
 * Turns a time constant and a sample rate into a bounded one-pole coefficient.
 */
#include "core/engine/SmoothingCoefficient.h"

#include <cmath>

namespace vantrel::session
{
float smoothingCoefficient (double rate, double ms) noexcept
{
    const double t = ms * 0.001;
    if (! (std::isfinite (t) && t > 0.0) || ! (std::isfinite (rate) && rate > 0.0))
        return 0.0f;
    const float c = static_cast<float> (std::exp (-1.0 / (rate * t)));
    if (c < 1e-15f)
        return 0.0f;
    // A coefficient of exactly 1 would make a one-pole filter hold its value for ever.
    return c < 1.0f ? c : 0.99999994f;
}
} // namespace vantrel::session
