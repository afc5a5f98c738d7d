#pragma once

#include <cstdint>

namespace vantrel::session
{
/** A gain that moves linearly to a new target over a fixed number of samples instead of
    jumping. The default ramp is settled at unity. */
struct GainRamp
{
    double current = 1.0;
    double step = 0.0;              ///< per sample
    float target = 1.0f;
    std::int32_t remaining = 0;     ///< samples left; 0 or less: settled at the target
};

/** Multiplies `frames` samples of each of `channelCount` channels by the ramp's gain and
    advances the ramp by the frames. Every channel starts from the same state, so all of them
    get the same gains; the last sample of a ramp gets exactly the target. A settled ramp at
    exactly 1 leaves the block untouched; no frames or no channels leave the ramp unchanged. */
void gainRamp (float* const* channels, int channelCount, int frames, GainRamp& ramp) noexcept;

/** Gives a ramp a new target. At once (`atOnce`, or a ramp length not above 0) the ramp settles
    on it; otherwise a target equal to the stored one changes nothing and a new one starts a ramp
    of `rampLength` samples from the current gain. */
void setGainTarget (GainRamp& ramp, float target, int rampLength, bool atOnce) noexcept;

/** A settings gain as a linear factor: NaN counts as 0 dB and the gain is limited to
    -60..60 dB. */
float gainFromDb (double db) noexcept;
} // namespace vantrel::session
