/*
 * Retargets a linear ramp from wherever its value stands, so a change in mid-ramp causes no jump.
 */
#include "core/engine/FloatRamp.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
void setFloatRampTarget (FloatRamp& ramp, float target) noexcept
{
    const float old = ramp.target;
    if (old == target)
        return;
    if (std::isfinite (old) && std::isfinite (target))
    {
        const float difference = std::fabs (target - old);
        const float larger = std::max (std::fabs (target), std::fabs (old));
        // Near a target of 1 the relative limit is about 1.2e-7; the absolute one covers targets
        // close to zero.
        if (difference <= 0x1p-126f || difference <= 0x1p-23f * larger)
            return;
    }
    ramp.target = target;
    if (ramp.length > 0)
    {
        ramp.remaining = ramp.length;
        ramp.step = (target - ramp.value) / static_cast<float> (ramp.length);
    }
    else
    {
        ramp.value = target;
        ramp.step = 0.0f;
        ramp.remaining = 0;
    }
}
} // namespace vantrel::session
