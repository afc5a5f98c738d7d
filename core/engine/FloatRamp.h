#pragma once

#include <cstdint>

namespace vantrel::session
{
/** A linear single-precision ramp of the stereo stage: the value moves towards its target by a
    fixed step per frame and lands exactly on it with its last frame. Idle when no frames are
    left. */
struct FloatRamp
{
    float value = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    std::int32_t remaining = 0;     ///< frames left
    std::int32_t length = 0;        ///< frames a new target takes

    /** One frame: the value after it. */
    float advance() noexcept
    {
        if (remaining > 0)
        {
            --remaining;
            value = remaining == 0 ? target : value + step;
        }
        return value;
    }

    /** True when no frames are left. */
    bool idle() const noexcept { return remaining <= 0; }

    /** Value and target become v at once, with nothing left to ramp. */
    void settle (float v) noexcept
    {
        value = target = v;
        step = 0.0f;
        remaining = 0;
    }
};

/** Gives a ramp a new target: a change within float rounding of the stored target is ignored;
    otherwise the ramp starts over its length, or jumps when its length is not above 0. */
void setFloatRampTarget (FloatRamp& ramp, float target) noexcept;
} // namespace vantrel::session
