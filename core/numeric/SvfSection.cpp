#include "core/numeric/SvfSection.h"

#include <cmath>

namespace vantrel::session
{
void SvfSection::prepare (double rate, std::int32_t channelCount) noexcept
{
    sampleRate = rate;
    channels = channelCount < 1 ? 1 : (channelCount > 16 ? 16 : channelCount);
    for (int c = 0; c < 16; ++c)
        ic1eq[c] = ic2eq[c] = 0.0f;
}

void flushFilterStates (SvfSection& s) noexcept
{
    const int n = s.channels < 0 ? 0 : (s.channels > 16 ? 16 : s.channels);
    for (int c = 0; c < n; ++c)
    {
        float& u = s.ic1eq[c];
        float& v = s.ic2eq[c];
        if (! std::isfinite (u) || ! std::isfinite (v))
        {
            u = v = 0.0f;
            continue;
        }
        if (std::fabs (static_cast<double> (u)) < 1e-15)
            u = 0.0f;
        if (std::fabs (static_cast<double> (v)) < 1e-15)
            v = 0.0f;
    }
}
} // namespace vantrel::session
