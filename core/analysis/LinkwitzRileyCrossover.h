#pragma once

#include "core/numeric/SvfSection.h"

#include <cstdint>

namespace vantrel::session
{
/** Splits a signal of up to 16 channels at one frequency into a low and a high band, each a
    fourth-order Linkwitz-Riley response: two identical Butterworth state-variable sections per
    band, designed with the core's own tangent. Both bands are 6 dB down at the crossover. A
    crossover that was never prepared passes every sample through unchanged. */
struct LinkwitzRileyCrossover
{
    float frequency = 1000.0f; ///< the design always uses this single-precision value
    SvfSection low1, low2, high1, high2;

    /** Prepares the four sections for a rate and channel count (clamped to 1..16), clearing
        their states, and designs them for the current frequency. */
    void prepare (double sampleRate, std::int32_t channels) noexcept;

    /** Stores the frequency and designs the four sections for it, each at its own rate, between
        1 Hz and 0.49 of that rate. States are kept, so the frequency may move while running. */
    void setFrequency (float hz) noexcept;

    /** Clears every state of the four sections; the design stays. */
    void reset() noexcept;

    /** One sample of a channel through the low band (low1, then low2). Defined here, as the
        sections' tick is, so that a caller's sample loop runs without calls. */
    float lowSample (int channel, float x) noexcept { return svfTick (low2, channel, svfTick (low1, channel, x)); }

    /** One sample of a channel through the high band (high1, then high2). */
    float highSample (int channel, float x) noexcept { return svfTick (high2, channel, svfTick (high1, channel, x)); }
};
} // namespace vantrel::session
