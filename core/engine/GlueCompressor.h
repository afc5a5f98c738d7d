#pragma once

#include "core/chain/CompressorBlock.h"
#include "core/engine/GlueDetector.h"
#include "core/numeric/GrowBuffer.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** What the glue compressor is configured with: the plan's compressor block and the look-ahead
    of the chain's layout. */
struct GlueSettings
{
    CompressorBlock curve;
    double lookaheadMs = 1.0;       ///< 0..250 ms
};

/** The chain's bus compressor: a feed-forward compressor whose detector follows a key signal
    and whose gain, with a makeup that ramps over 30 ms, multiplies the audio delayed by the
    look-ahead, so the gain is already down when a transient arrives. Prepared once for a rate, a
    block, a channel count and the longest look-ahead; processing never allocates. */
struct GlueCompressor
{
    static constexpr int maxChannelCount = 16;

    double sampleRate = 48000.0;
    GlueDetector detector;
    GlueSettings settings;                     ///< as last configured

    GrowBuffer<float> rings;                   ///< one ring of ringLength floats per channel
    std::int32_t capacity = 0;                 ///< the longest look-ahead prepared, frames
    std::int32_t ringLength = 0;               ///< capacity + 1
    std::array<std::int32_t, maxChannelCount> delays {};
    std::array<std::int32_t, maxChannelCount> positions {};
    std::int32_t lookaheadInUse = -1;          ///< frames; -1 before the first configuration
    std::int32_t channelsInUse = 0;
    std::int32_t maxChannels = 0;

    double makeupCurrent = 0.0;                ///< dB
    double makeupStep = 0.0;
    double makeupTarget = 0.0;
    std::int32_t makeupRemaining = 0;
    std::int32_t makeupLength = 1;

    std::uint8_t prepared = 0;
    std::uint8_t firstApply = 1;               ///< the next configuration sets the makeup at once

    /** Sizes the look-ahead rings for `lookaheadMs` (0..250) at the rate, computes the detector's
        coefficients, configures with the stored settings and resets. False, with the compressor
        unprepared, for a rate that is not finite in (0, 3000000], a block below 1, channels
        outside 1..16, a look-ahead out of range or memory that cannot be had. */
    bool prepare (double rate, int block, int channels, double lookaheadMs) noexcept;

    /** Applies a settings record: the detector's settings, the look-ahead (0 for a value that is
        not finite or negative, at most what was prepared; a change clears the rings) and the
        makeup target, the makeup dB plus, with automatic makeup, half of what the curve takes
        from a full-scale input. The makeup ramps to a new target, except right after a
        preparation or reset. */
    void configure (const GlueSettings& newSettings) noexcept;

    /** Clears the rings, the detector's envelope and gain and the channels in use, and puts the
        makeup on its target; the next configuration sets the makeup at once. */
    void reset() noexcept;

    /** Compresses `frames` frames of the audio channels in place, keyed by the key channels when
        there are any and by the audio itself otherwise; without audio channels only the detector
        and the makeup move. The trace, when given, receives the detector's gain in dB of every
        frame. False, touching nothing, for negative counts, an unprepared compressor, more
        channels than prepared, missing channel pointers or a trace shorter than the frames. */
    bool process (float* const* audio, int channelCount, int frames, const float* const* key, int keyChannels, float* trace,
                  std::int64_t traceCapacity) noexcept;

    /** Frames of delay through the compressor: the look-ahead in use. */
    int latency() const noexcept { return lookaheadInUse > 0 ? lookaheadInUse : 0; }

private:
    void clearRing (int channel) noexcept;
    double stepMakeup() noexcept;
};
} // namespace vantrel::session
