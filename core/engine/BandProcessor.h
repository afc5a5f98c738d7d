#pragma once

#include "core/engine/BandDetector.h"
#include "core/engine/BandState.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The dynamics half of one equaliser band: a detector per slot listening to the bank's input
    (the key), which every 16 frames sets the gain of each running slot's dynamic bell, and the
    fade that glides the gains back to 0 when the dynamics are switched off. It drives the band's
    filter half (`BandState`) over each block. The defaults are those of a new band before the
    chain prepares it.

    Under the other names this half is a band's `BandState` (here the filter half has that
    name); its slot records are the `BandDetector`s and its level tracker the `LevelFollower`. */
struct BandProcessor
{
    static constexpr int stretch = 16;          ///< frames between gain updates

    double sampleRate = 48000.0;
    std::int32_t channels = 2;
    std::uint8_t prepared = 0;
    std::uint8_t dynamic = 0;                   ///< the band's dynamic members as last set up
    double depthDb = 0.0;
    double thresholdDb = -24.0;
    std::uint8_t autoThreshold = 1;
    double attack = 0.5;
    double release = 0.5;
    double setupAttack = 0.5;                   ///< the shares the detectors were set up with
    double setupRelease = 0.5;
    float direction = 1.0f;                     ///< +1 cuts as the band grows louder (negative depth), -1 boosts
    std::uint8_t engaged = 0;                   ///< the dynamics ran since they were last cleared
    std::uint8_t fadeOut = 0;                   ///< dynamics switched off glide out instead of stopping
    std::uint8_t fading = 0;
    std::int32_t detectorChannels = 0;
    std::array<BandDetector, bandSlotCount> detectors {};

    /** Prepares every detector for the rate and channels: 2 ms envelopes following the
        magnitude, ratio 4, threshold 0, the follower restarted. False for a rate that is not
        finite, above 3 MHz or too low for a 10 Hz band, or channels outside 1..16. */
    bool prepare (double rate, int channelCount) noexcept;

    /** Clears every detector's envelope, gain and states, restarts the followers and ends a fade. */
    void reset() noexcept;

    /** Sets the five detectors up from the band's (normalised) settings; a change of the
        automatic threshold returns every gain to 0. */
    void update (const BandSettings& band) noexcept;

    /** Runs the band over a block with the key (the bank's input, one row per channel of the
        block; null for none). With the dynamics on, a depth and a key, the block goes in stretches
        of 16 frames: the band filters a stretch with the gains found so far, then the detectors
        listen to the same stretch of the key. Otherwise a fade under way goes on, the band
        filters the block and the idle slots count their pause. False when the band refuses the
        block. */
    bool process (BandState& band, float* const* channelData, int channelCount, int frames, const float* const* key) noexcept;

    /** The detectors over frames [start, start + frames) of the key (zeros when null); with
        `releasing` every gain heads for 0. Hands each slot's gain to the band. */
    void detect (BandState& band, const float* const* key, int channelCount, int start, int frames, bool releasing) noexcept;

    /** Every detector cleared and every slot's dynamic gain 0. */
    void clearDynamics (BandState& band) noexcept;

private:
    bool busy (const BandState& band) noexcept;
    bool fadeOutBlock (BandState& band, float* const* channelData, int channelCount, int frames, const float* const* key) noexcept;
};
} // namespace vantrel::session
