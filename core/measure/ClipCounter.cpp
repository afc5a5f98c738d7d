#include "core/measure/ClipCounter.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
// 32767/32768: a 16-bit file's extreme codes both reach it.
constexpr float fullScale = 0.999969482421875f;
} // namespace

void ClipCounter::prepare (int channels)
{
    runs.assign (channels > 0 ? static_cast<size_t> (channels) : 0u, 0);
    clipRuns = 0;
}

void ClipCounter::process (const float* const* channelData, int frames) noexcept
{
    for (size_t c = 0; c < runs.size(); ++c)
    {
        const float* data = channelData[c];
        int run = runs[c];
        for (int i = 0; i < frames; ++i)
        {
            if (std::fabs (data[i]) < fullScale)
            {
                run = 0;
            }
            else if (++run == 3)
            {
                ++clipRuns;
            }
        }
        runs[c] = run;
    }
}
} // namespace vantrel::session
