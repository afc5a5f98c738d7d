#pragma once

#include "core/chain/CompressorBlock.h"
#include "core/numeric/HalfbandCascade.h"
#include "core/numeric/PolyphaseResampler.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The shaper's working curve: its shape, drive, offset and the normalisation by its peak. A new
    record is tanh at drive 1, so its norm is 1 / tanh (1). */
struct ShaperCurve
{
    std::int32_t curve = 0;
    float k = 1.0f;
    float bias = 0.0f;
    float offset = 0.0f;
    float norm = 1.3130352f;
};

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
    cleared states; it allocates nothing until it is prepared. */
struct WaveShaper
{
    SaturationBlock settings;                  ///< the parameter set in force

    ShaperCurve curve;

    std::int32_t oversamplerKind = 0;          ///< 0 the polyphase resampler, else the half-band cascade
    PolyphaseResampler resampler;
    HalfbandCascade cascade;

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
};
} // namespace vantrel::session
