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

float svfTick (SvfSection& s, int channel, float input) noexcept
{
    if (channel < 0 || channel >= 16)
        return input;
    const double x = input;
    const double s1 = s.ic1eq[channel];
    const double s2 = s.ic2eq[channel];
    const double d = x - s2;
    const double band = s.a1 * s1 + s.a2 * d;
    const double low = (s.a2 * s1 + s2) + s.a3 * d;
    s.ic1eq[channel] = static_cast<float> ((band + band) - s1);
    s.ic2eq[channel] = static_cast<float> ((low + low) - s2);
    return static_cast<float> ((s.m0 * x + s.m1 * band) + s.m2 * low);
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
