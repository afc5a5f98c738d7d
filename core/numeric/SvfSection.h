#pragma once

#include <cstdint>

namespace vantrel::session
{
/** One topology-preserving state-variable filter section for up to 16 channels. The
    coefficients and the output mix (of the input, the band-pass and the low-pass state) are set
    by the section's owner; the default section passes its input unchanged. States are floats,
    every tick computes in doubles. */
struct SvfSection
{
    double sampleRate = 44100.0;
    std::int32_t channels = 2;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;
    float ic1eq[16] {};
    float ic2eq[16] {};

    /** Stores the rate, limits the channels to 1..16 and clears every state; the coefficients
        and the mix stay as they are. */
    void prepare (double rate, std::int32_t channelCount) noexcept;
};

/** One sample through the section's coefficients and mix with the states `ic1` and `ic2` of one
    channel held by the caller, which may keep them in registers over a run of samples; the
    same operations as `svfTick`. */
inline float svfStep (const SvfSection& s, float& ic1, float& ic2, float input) noexcept
{
    const double x = input;
    const double s1 = ic1;
    const double s2 = ic2;
    const double d = x - s2;
    const double band = s.a1 * s1 + s.a2 * d;
    const double low = (s.a2 * s1 + s2) + s.a3 * d;
    ic1 = static_cast<float> ((band + band) - s1);
    ic2 = static_cast<float> ((low + low) - s2);
    return static_cast<float> ((s.m0 * x + s.m1 * band) + s.m2 * low);
}

/** One sample of channel `channel` through the section. A channel outside 0..15 touches no
    state and returns the input. Defined here so that a filter run keeps the states and the
    coefficients in registers instead of calling out for every sample. */
inline float svfTick (SvfSection& s, int channel, float input) noexcept
{
    if (channel < 0 || channel >= 16)
        return input;
    return svfStep (s, s.ic1eq[channel], s.ic2eq[channel], input);
}

/** For every channel of the section: both states become 0 when either is NaN or infinite;
    otherwise each state below 1e-15 in magnitude becomes 0, so subnormals never build up. */
void flushFilterStates (SvfSection& section) noexcept;
} // namespace vantrel::session
