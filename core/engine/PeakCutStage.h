#pragma once

#include "core/engine/ChainDelayLine.h"
#include "core/measure/PeakDetector.h"
#include "core/numeric/GrowBuffer.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The chain's first peak cut: the block is oversampled, every oversampled frame whose peak
    across the channels is above the ceiling is scaled down to it on all channels at once, and
    the block returns to the base rate. It counts what it cut (frames examined and cut, the
    highest peak, the largest excess and a histogram of excesses in 0.1 dB bins). Bypassed, it
    gives its input delayed by the oversampler's latency, so switching never shifts the signal. */
struct PeakCutStage
{
    static constexpr int maxChannels = 16;
    static constexpr int histogramBins = 128;

    PeakDetector oversampler;
    GrowBuffer<float> oversampled;              ///< channels x block x factor
    ChainDelayLine delay;
    std::int32_t block = 0;
    std::int32_t factor = 0;
    std::int32_t channels = 0;
    std::int32_t latency = 0;                   ///< base-rate frames through the oversampler

    std::uint8_t bypass = 0;
    std::uint8_t cutOn = 0;
    double ceilingDb = 0.0;
    float ceiling = 0.0f;                       ///< linear; infinity when the ceiling is not finite

    float highestPeak = 0.0f;
    std::uint64_t framesExamined = 0;
    std::uint64_t framesCut = 0;
    double largestExcessDb = 0.0;
    std::array<std::uint64_t, histogramBins> excessHistogram {};

    /** Plans and builds the polyphase oversampler, the oversampled buffer and the delay line for
        a rate, a block, 1..16 channels, a factor and taps per phase, then resets. False, with the
        stage unprepared, when any of them cannot be had. */
    bool prepare (double sampleRate, int maxBlock, int channelCount, int oversamplingFactor, int tapsPerPhase) noexcept;

    /** Takes the bypass flag and the ceiling (dB, NaN for none): the cut is on exactly when the
        ceiling is finite. */
    void setSettings (bool bypassed, double newCeilingDb) noexcept;

    /** Cuts the block in place; see the type's description. Counts are limited to what the stage
        was prepared for; an unprepared stage leaves the block alone. */
    void process (float* const* channelData, int channelCount, int frames) noexcept;

    /** The cut itself on oversampled frames: tracks the highest peak and, with the cut on, scales
        each frame whose peak p is above the linear ceiling c by the float c / p on every channel
        and counts it, its excess going to bin trunc (excess / 0.1 dB), at most the last bin. */
    void cutOversampled (float* const* oversampledData, int channelCount, int samples) noexcept;

    /** Clears the oversampler's histories, the delay line, the oversampled buffer and every
        statistic; the settings stay. */
    void reset() noexcept;
};
} // namespace vantrel::session
