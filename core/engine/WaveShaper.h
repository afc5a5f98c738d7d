#pragma once

#include "core/chain/CompressorBlock.h"
#include "core/engine/ShaperCurve.h"
#include "core/measure/PeakDetector.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** One channel's dry delay line, which lines the dry signal up with the oversampled wet one. */
struct ShaperDelay
{
    std::unique_ptr<float[]> buffer;
    std::int32_t length = 0;
    std::int32_t delay = 0;
    std::int32_t writePosition = 0;
};

/** The chain's saturation stage: an oversampled static curve with makeup, dry mix and output
    gain. A new record holds the chain's default saturation block, a fresh curve, unit gains and
    cleared states; it allocates nothing until it is prepared.

    The settings block's fields are, in order, the curve, the drive (`liftDb`), the bias of
    "asym", the wet share, the output gain in dB (`outputGainDb`), the makeup exponent (`autoComp`:
    how much of the curve's small-signal gain is taken back) and the DC blocker's corner. A change
    of curve takes effect at once; the five level values glide over 64-frame segments. */
struct WaveShaper
{
    /** The curve, gains and levels that five ramp values (drive dB, bias, makeup exponent, mix,
        output dB) give. */
    struct Values
    {
        ShaperCurve curve;
        float makeup = 1.0f;
        float mix = 1.0f;
        float outputGain = 1.0f;
    };

    static constexpr int segmentFrames = 64;

    SaturationBlock settings;                  ///< the parameter set in force

    ShaperCurve curve;

    PeakDetector oversampler;                  ///< its mode: 0 the polyphase resampler, else the half-band cascade

    double rate = 0.0;
    std::int32_t maxFrames = 0;                ///< the chunk length
    std::int32_t maxChannels = 0;
    std::int32_t factor = 1;                   ///< 1 when not oversampling

    float makeup = 1.0f;
    float dcCoefficient = 0.0f;
    float mix = 1.0f;
    float outputGain = 1.0f;
    float lowSplitCoefficient = 0.0f;
    std::uint8_t dcBlockOn = 0;
    std::uint8_t lowSplitOn = 0;
    std::uint8_t emphasisOn = 0;
    std::array<float, 3> preEmphasis { 1.0f, 0.0f, 0.0f };  ///< b0, b1, a1
    std::array<float, 3> deEmphasis { 1.0f, 0.0f, 0.0f };   ///< b0, b1, a1

    std::uint8_t prepared = 0;
    std::int32_t segmentPosition = 0;          ///< 0..63 within a ramp segment
    double rampMs = 30.0;
    std::int32_t segments = 0;
    std::int32_t segmentsLeft = 0;
    std::uint8_t immediate = 0;
    std::uint8_t rampPending = 0;
    std::uint8_t rampActive = 0;

    /** Drive, bias, makeup exponent, mix and output gain, in that order. */
    std::array<double, 5> rampValues {};
    std::array<double, 5> rampIncrements {};
    std::array<float, 5> rampTargets {};

    /** k, bias, offset, norm, makeup, mix and output gain at a segment's start and end. */
    std::array<float, 7> segmentStart { 1.0f, 0.0f, 0.0f, 1.3130352f, 1.0f, 1.0f, 1.0f };
    std::array<float, 7> segmentEnd { 1.0f, 0.0f, 0.0f, 1.3130352f, 1.0f, 1.0f, 1.0f };
    /** Per-sample steps: k, bias, offset, the start of 1 / norm and its step, makeup, mix and
        output gain. */
    std::array<float, 8> sampleSteps {};

    std::int32_t liveChannels = 0;
    std::int32_t liveDcChannels = 0;
    std::int32_t liveFilterChannels = 0;
    std::int32_t filterCurve = 0;              ///< the curve the filter states belong to

    std::unique_ptr<float[]> oversampled;      ///< channels x maxFrames x factor
    std::unique_ptr<float[]> downsampled;      ///< channels x maxFrames
    std::unique_ptr<float*[]> oversampledChannels;
    std::unique_ptr<float*[]> downsampledChannels;
    std::unique_ptr<float[]> dcLastInput;
    std::unique_ptr<float[]> dcLastOutput;
    std::unique_ptr<float[]> filterStates;     ///< two per channel
    std::unique_ptr<ShaperDelay[]> dryDelays;

    /** Sizes every buffer from the oversampler footprint plan for a rate, a chunk length, a
        channel count, a factor (1 for none), taps per phase and an oversampler kind (0 the
        polyphase resampler), and takes the settings at once. False, with the stage unprepared,
        when the plan, the oversampler or the memory cannot be had. */
    bool prepare (double sampleRate, int maxFrameCount, int maxChannelCount, int oversamplingFactor, int tapsPerPhase,
                  int oversamplerKind) noexcept;

    /** Takes new settings: at once right after a preparation or reset, on a change of curve or
        without ramp segments; otherwise the level values glide from where they are. */
    void setSettings (const SaturationBlock& newSettings) noexcept;

    /** Saturates a block of planar channels in place. Non-finite samples become 0 and the rest
        is held to ±1e6 before shaping. A channel that drops out and comes back starts from
        silence. False, touching nothing, for negative counts, an unprepared stage or more
        channels than prepared. */
    bool process (float* const* channels, int channelCount, int frames) noexcept;

    /** Clears the signal state for a new pass and makes the next settings take effect at once. */
    void reset() noexcept;

    /** Base-rate frames of delay through the oversampler round trip; the dry signal is delayed by
        as much. */
    int latency() const noexcept;

    /** Recomputes the curve and the gains from the settings, then the filters. */
    void updateMakeup() noexcept;

    /** Recomputes the DC blocker, the low split and the emphasis filters from settings and rate. */
    void updateFilters() noexcept;

    /** The five sanitised ramp values of a settings block: drive dB, bias, makeup exponent, mix
        and output dB; the two gains are held to -60..60 dB. */
    static std::array<float, 5> rampTarget (const SaturationBlock& s) noexcept;

    /** Ends any glide: the ramp values stand at the settings' targets. */
    void resetRamp() noexcept;

    /** The curve and gains of a curve at five ramp values. */
    static Values curveParams (std::int32_t curveKind, const std::array<double, 5>& values) noexcept;

    /** One sample through a curve without memory ("transformer" and "tape" as plain tanh). */
    static float shapeSample (const ShaperCurve& curve, float x) noexcept;

private:
    void resetChannels (int channelCount) noexcept;
    void processChunk (float* const* channels, int channelCount, int offset, int frames) noexcept;
    void advanceSegment() noexcept;
    template <bool ramped>
    void processOversampled (float* const* channels, int channelCount, int offset, int frames) noexcept;
};
} // namespace vantrel::session
