#include "core/engine/GainRamp.h"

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
            if (x != nullptr)
                x[i] *= static_cast<float> (current);
        }
    }
    ramp.current = current;
    ramp.remaining = remaining;
}
} // namespace vantrel::session
