#include "core/measure/PeakDetector.h"

namespace vantrel::session
{
void PeakDetector::process (const float* const* input, int channelCount, int frames, float* const* output) noexcept
{
    if (mode == 0)
        resampler.downsample (input, channelCount, frames, output);
    else if (cascade != nullptr)
        cascade->downsample (input, channelCount, frames, output);
}

void PeakDetector::reset() noexcept
{
    if (mode == 0)
        resampler.reset();
    else if (cascade != nullptr)
        cascade->reset();
}
} // namespace vantrel::session
