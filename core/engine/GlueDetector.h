#pragma once

#include "core/chain/TuningLaws.h"

#include <cstdint>

namespace vantrel::session
{
/** The glue compressor's side chain: a level envelope of the key (peak, or RMS on squared
    values), the static gain curve and a smoothing of the gain in dB. A new detector is a peak
    detector with a neutral curve at 48000 Hz whose coefficients are 0 (it follows at once) until
    `configure` computes them for a rate. */
struct GlueDetector
{
    double sampleRate = 48000.0;
    float envelopeAttack = 0.0f;           ///< one-pole coefficient of the level envelope
    float envelopeRelease = 0.0f;
    float envelope = 0.0f;                 ///< a squared level in RMS mode
    std::int32_t mode = 0;                 ///< the law in use: 1 RMS, any other value peak
    std::int32_t detectorMode = 0;         ///< the law the settings ask for; `configure` switches to it
    std::uint8_t powerLink = 0;            ///< several channels: their power mean, else their largest magnitude
    double rmsWindowMs = 5.0;
    std::int32_t kind = 0;                 ///< the gain curve's kind, as `config::CompressorMode`
    double thresholdDb = 0.0;
    double ratio = 1.0;
    double kneeDb = 0.0;
    double rangeDb = 0.0;
    double attackMs = 10.0;
    double releaseMs = 100.0;
    float gainAttack = 0.0f;               ///< one-pole coefficients of the gain smoothing
    float gainRelease = 0.0f;
    float gainDb = 0.0f;                   ///< the smoothed gain, dB
    GainComputer curve;                    ///< the static curve `configure` derived

    /** Switches between the RMS law (1) and the peak law without a jump: the envelope is squared
        or takes its square root (0 when that is not finite or not defined). Nothing when the mode
        is unchanged. */
    void setMode (std::int32_t newMode) noexcept;

    /** Applies the copied settings: a non-finite threshold is 0, a ratio that is not above 1 is
        1, a knee or range that is not above 0 is 0 (the range at most 400 dB); the coefficients
        are computed for the rate, the law switched to `detectorMode`, and the envelope follows the RMS window in
        RMS mode and at once otherwise. */
    void configure() noexcept;

    /** The gain in dB for one frame of the key: the level across the key's channels, the
        envelope, the curve and the smoothing. Non-finite key samples count as 0 and every sample
        is limited to +-1e6. */
    float gainAt (const float* const* key, int keyChannels, int frame) noexcept;

    /** The gain in dB for a single key sample. */
    float gainOf (float x) noexcept;

    /** Moves the detector as `frames` zero key samples would, bit for bit, stopping as soon as it
        no longer changes. */
    void advanceSilence (std::int64_t frames) noexcept;

    /** Sets an envelope or gain that is not finite or too small to matter to 0. */
    void flush() noexcept;

private:
    float step (float a) noexcept;
    float targetAt (float level) const noexcept;
};
} // namespace vantrel::session
