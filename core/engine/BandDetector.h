#pragma once

#include "core/chain/BandSettings.h"
#include "core/chain/TuningLaws.h"
#include "core/engine/LevelFollower.h"
#include "core/numeric/SvfSection.h"

#include <cstdint>

namespace vantrel::session
{
/** How a dynamic band's gain times follow from its frequency, q and the two shares: the attack
    base is a number of cycles of the frequency or a share of the band-pass's ring time, within
    bounds; the release base a ratio of it; each share scales its time by 2^((share - 0.5) x
    share range) within outer limits. The defaults are the equaliser's fixed profile. */
struct DetectorTiming
{
    double cycles = 2.5;
    double ringShare = 0.35;
    double releaseRatio = 3.0;
    double attackLowMs = 1.0, attackHighMs = 300.0;
    double releaseLowMs = 12.0, releaseHighMs = 500.0;
    double attackMinMs = 0.2, attackMaxMs = 1000.0;
    double releaseMinMs = 3.0, releaseMaxMs = 1000.0;
    double shareRange = 4.0;
};

/** A gain's attack and release time in ms. */
struct DetectorTimes
{
    double attackMs = 0.0;
    double releaseMs = 0.0;
};

/** The profile made usable: cycles, ring share and share range at least 0, the release ratio
    at least 1, lower bounds at least 0.001 ms, each upper bound at least its lower one, each
    outer lower limit between 0.001 ms and its inner lower bound and each outer upper limit at
    least its inner upper bound; a NaN takes the default. */
DetectorTiming normaliseTiming (const DetectorTiming& timing) noexcept;

/** The attack and release of a dynamic band's gain at rate fs for a band at f with this q and
    the two shares (0..1, NaN 0.5). An invalid fs counts as 48000, a NaN f as 1000 (then 1 Hz ..
    0.49 fs) and a NaN q as 1 (then 0.05..100). The release is never shorter than the attack.
    (Also called `detectorTimes`; this is the one rule.) */
DetectorTimes dynamicTimes (double fs, double f, double q, double attackShare, double releaseShare,
                            const DetectorTiming& timing = {}) noexcept;

/** 20 log10 of a positive level by a short single-precision series on its float exponent and
    mantissa, as the detectors read their levels; good to about 1e-4 dB. */
float fastLevelDb (float level) noexcept;

/** One slot's detector of a dynamic band: a band-pass at the slot's frequency, an envelope, the
    level follower an automatic threshold measures against, the gain computer and the smoothed
    gain handed to the slot's dynamic bell. The defaults are those of a new detector before its
    band is prepared. */
struct BandDetector
{
    double sampleRate = 44100.0;
    std::int32_t channels = 2;                  ///< detector channels: the block's for slot 0, 1 for the others
    double setupHz = -1.0;                      ///< the slot frequency and q the band-pass was set up for
    double setupQ = -1.0;
    double setupAttack = 0.5;                   ///< the shares the gain times were made for
    double setupRelease = 0.5;
    SvfSection bandPass;                        ///< passes its input until set up
    double envelopeRate = 48000.0;
    double envelopeAttackMs = 10.0;
    double envelopeReleaseMs = 100.0;
    float envelopeAttack = 0.0f;                ///< one-pole coefficients, set when the band is prepared
    float envelopeRelease = 0.0f;
    float envelope = 0.0f;
    std::int32_t law = 1;                       ///< 1 follows the power, any other value the magnitude
    LevelFollower follower;
    double windowMs = 500.0;                    ///< the follower's speed-up after a pause
    std::int32_t windowFrames = 0;
    GainComputer computer { -18.0, 2.0, 0.0, 24.0, config::CompressorMode::downCompress };
    double marginDb = 3.0;                      ///< an automatic threshold lies this far above the programme level
    double gainRate = 48000.0;
    double attackMs = 10.0;
    double releaseMs = 100.0;
    float attack = 0.0f;
    float release = 0.0f;
    float gainDb = 0.0f;                        ///< the working gain
    double lastGainDb = 0.0;                    ///< the gain after the last stretch, as traced
    std::int64_t holdFrames = 0;                ///< frames since the slot last ran, up to 2^52
    std::uint8_t running = 0;

    /** Sets the detector up for slot `slot` of a band: the band-pass when its frequency or q
        changed, the gain times when they or the shares changed, and always the range, knee,
        margin and threshold from the band's dynamic members. */
    void update (const BandSettings& band, int slot) noexcept;

    /** Envelope, gain and band-pass states to 0, not running; the set-up stays. */
    void reset() noexcept;
};
} // namespace vantrel::session
