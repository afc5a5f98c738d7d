#pragma once

#include "core/engine/BandProcessor.h"
#include "core/engine/BandState.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::session
{
/** The chain's equaliser: 24 bands run in list order over every block, each with its filter
    half and its dynamics half, and a copy of the block as it entered the equaliser that every
    band's detectors listen to. Prepared once for a rate, a block and a channel count; after
    that nothing allocates. */
struct BandBank
{
    double sampleRate = 44100.0;
    std::int32_t channels = 2;
    std::int32_t block = 0;                     ///< the most frames the key copy holds
    std::uint8_t ready = 0;
    std::array<BandState, bandCount> bands {};
    std::array<BandProcessor, bandCount> processors {};
    std::vector<float> key;                     ///< channels x block
    std::array<float*, 16> keyRows {};

    /** Sizes the key copy and prepares every band (all are tried even after one fails), then
        resets. False, not ready, for a rate that is not finite, above 3 MHz or too low for a
        10 Hz band, channels outside 1..16, or a band that would not prepare. */
    bool prepare (double rate, int blockFrames, int channelCount);

    /** Clears every filter state and detector, the ramps on their settings' values and the
        cascades designed from them, as before the first block. */
    void reset() noexcept;

    /** Hands the 24 bands their new settings: each band's filter half and then its detectors. */
    void apply (std::span<const BandSettings, bandCount> settings) noexcept;

    /** Runs the 24 bands in order over a block in place, in stretches of at most the prepared
        block so the key copy always holds the stretch. False when the bank is not ready, the
        counts are negative or beyond what it was prepared for, or a band refuses the block
        (the later bands still run). */
    bool process (float* const* channelData, int channelCount, int frames) noexcept;

    /** Band b's slot s dynamic gain in dB at b x 5 + s, as the trace keeps them. */
    void dynamicGains (std::span<float, bandCount * bandSlotCount> out) const noexcept;
};
} // namespace vantrel::session
