/*
 * Moves a setting exponentially towards its target in steps of any positive sample count.
 */
#include "core/engine/Smoother.h"

#include <cmath>

namespace vantrel::session
{
void Smoother::prepare (double rate, double ms) noexcept
{
    sampleRate = rate;
    coefficient = ms > 0.0 && rate > 0.0 ? std::exp (-1.0 / (ms * 0.001 * rate)) : 0.0;
    current = target = 0.0;
    // Steps use counts above 0, so the next one must recompute the power with the new coefficient.
    cachedCount = 0;
    cachedPower = 1.0;
}

double Smoother::step (int n) noexcept
{
    if (n <= 0 || current == target)
        return current;
    if (n != cachedCount)
    {
        cachedCount = n;
        cachedPower = std::pow (coefficient, static_cast<double> (n));
    }
    const double d = (current - target) * cachedPower;
    const double next = target + d;
    // Landing exactly lets the equality test above skip later work.
    current = std::fabs (d) < 1e-15 || next == current ? target : next;
    return current;
}
} // namespace vantrel::session
