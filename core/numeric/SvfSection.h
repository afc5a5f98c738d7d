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

/** One sample of channel `channel` through the section. A channel outside 0..15 touches no
    state and returns the input. */
float svfTick (SvfSection& section, int channel, float x) noexcept;

/** For every channel of the section: both states become 0 when either is NaN or infinite;
    otherwise each state below 1e-15 in magnitude becomes 0, so subnormals never build up. */
void flushFilterStates (SvfSection& section) noexcept;
} // namespace vantrel::session
