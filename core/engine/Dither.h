#pragma once

#include "core/chain/DitherSettings.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** One channel of the dither: its PCG32 generator and its noise-shaping memory. */
struct DitherChannel
{
    std::uint64_t state = 0;                   ///< the generator's state
    std::uint64_t increment = 0;               ///< the generator's stream, odd once seeded
    std::array<double, 9> errors {};           ///< quantisation errors in steps, newest first
    std::int32_t silentRun = 0;                ///< zero samples in a row
};

// Not the master files' Quantizer (brimvale/shared): this stage shapes its noise per channel from
// seeded PCG32 streams inside the engine's passes, whose bits the renders and gradings are pinned
// to, where a file write only rounds a finished master once with plain TPDF from one 48-bit stream.
/** The chain's last stage: TPDF dither with error-feedback noise shaping to the output bit
    depth. A new record is off, for 48000 Hz and 2 channels, with its default set and the values
    that set prepares already in place: 24 bits with the two-tap shaper, so that preparing the
    default set changes nothing. */
struct Dither
{
    static constexpr int maxChannels = 16;

    std::int32_t liveChannels = 0;             ///< channels of the last block
    double rate = 48000.0;
    std::int32_t channels = 2;
    std::uint8_t ready = 0;                    ///< set by the chain's preparation
    DitherSettings settings;                   ///< as last applied

    std::int32_t bits = 24;                    ///< unlimited; 32 or more passes samples unchanged
    std::int32_t taps = 2;                     ///< shaping taps: 0, 2 or 9
    double scale = 8388608.0;                  ///< 2^(bits - 1)
    double step = 1.0 / 8388608.0;             ///< one code's value
    std::int64_t lowestCode = -8388608;
    std::int64_t highestCode = 8388607;
    std::array<double, 9> coefficients { 1.5, -0.5 }; ///< the shaping filter, newest error first
    std::uint8_t autoBlank = 1;
    std::int32_t autoBlankSamples = 4096;

    std::array<DitherChannel, maxChannels> channelStates {};

    /** The chain's preparation of the stage: for 1..16 channels at a rate (48000 Hz when not
        above 0) it applies the stored settings, seeds the generators and marks the stage ready.
        False, with the stage not ready, for another channel count. */
    bool prepare (double sampleRate, int channelCount) noexcept;

    /** Applies a settings record: bit depth (unlimited, the grid of 2..31 bits), auto-blank (at
        least one sample) and shaping; a shaping value other than 0, 1 or 2 keeps the taps in
        use. The record is kept as the settings last applied. */
    void set (const DitherSettings& newSettings) noexcept;

    /** Seeds every channel's generator from the settings' seed, the same way every time, and
        clears the error histories and silent runs, so that every pass dithers with the same
        noise. */
    void seed() noexcept;
};

/** Quantises a block in place to the dither's bit depth with TPDF noise and the noise shaping in
    use; the outputs are integer codes times the step. Non-finite samples are dithered as 0.
    False, touching nothing, for negative counts, a stage that is not ready or more channels than
    it was prepared for; 0 frames and 32 bits or more leave the block as it is. */
bool ditherBlock (Dither& dither, float* const* channels, int channelCount, int frames) noexcept;
} // namespace vantrel::session
