#pragma once

#include "core/numeric/HalfbandCascade.h"
#include "core/numeric/PolyphaseResampler.h"

#include <memory>

namespace vantrel::session
{
/** The oversampler pair of the limiter and the saturation stage: it interpolates the signal for
    peak cutting and brings the processed signal back to the base rate, through either the
    polyphase resampler (mode 0) or the half-band cascade (any other mode). */
struct PeakDetector
{
    /** Brings factor × frames oversampled samples per channel back to `frames` samples. */
    void process (const float* const* input, int channelCount, int frames, float* const* output) noexcept;

    /** Clears every history and write position of the oversampler in use; coefficients stay. */
    void reset() noexcept;

    /** True when `other`, built alike, holds the same histories: those of the polyphase
        resampler compared as the windows its next outputs read, from each write position; those
        of the cascade as they lie. Two detectors fed the same last inputs from different starts
        then give the same outputs. */
    bool sameState (const PeakDetector& other) const noexcept;

    int mode = 0;
    PolyphaseResampler resampler;
    std::unique_ptr<HalfbandCascade> cascade;
};
} // namespace vantrel::session
