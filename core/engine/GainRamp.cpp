/*
 * Scales audio blocks by a gliding gain and turns decibel settings into linear factors. Setting a
 * target only stores the ramp's course; the block calls then use up its samples, carrying the
 * position from one block to the next.
 */
#include "core/engine/GainRamp.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
void gainRamp (float* const* channels, int channelCount, int frames, GainRamp& ramp) noexcept
{
    if (channels == nullptr || channelCount <= 0 || frames <= 0)
        return;

    if (ramp.remaining <= 0)
    {
        if (ramp.target == 1.0f)
            return;
        for (int c = 0; c < channelCount; ++c)
            if (float* x = channels[c])
                for (int i = 0; i < frames; ++i)
                    x[i] *= ramp.target;
        return;
    }

    double current = ramp.current;
    std::int32_t remaining = ramp.remaining;
    for (int c = 0; c < channelCount; ++c)
    {
        // Without this rewind the second channel would carry on where the first one ended.
        current = ramp.current;
        remaining = ramp.remaining;
        float* x = channels[c];
        for (int i = 0; i < frames; ++i)
        {
            if (remaining > 0)
            {
                // The last step lands on the target itself, not on the sum of the steps.
                current = remaining == 1 ? static_cast<double> (ramp.target) : current + ramp.step;
                --remaining;
            }
            // A null channel still runs the counter, so the state stored below is right even when
            // the last channel is null.
            if (x != nullptr)
                x[i] *= static_cast<float> (current);
        }
    }
    ramp.current = current;
    ramp.remaining = remaining;
}

void setGainTarget (GainRamp& ramp, float target, int rampLength, bool atOnce) noexcept
{
    if (atOnce || rampLength <= 0)
    {
        ramp.current = target;
        ramp.target = target;
        ramp.step = 0.0;
        ramp.remaining = 0;
        return;
    }
    if (target == ramp.target)
        return;
    ramp.target = target;
    ramp.remaining = rampLength;
    // From 1.0 to 0.5 over 100 samples this is -0.005 per sample.
    ramp.step = (static_cast<double> (target) - ramp.current) / rampLength;
}

float gainFromDb (double db) noexcept
{
    // NaN is caught first because a clamp would let it through.
    const double limited = std::isnan (db) ? 0.0 : std::clamp (db, -60.0, 60.0);
    return static_cast<float> (std::pow (10.0, limited / 20.0));
}
} // namespace vantrel::session
