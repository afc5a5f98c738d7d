#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Where a switchable stage stands between its own output and its delayed input. */
enum class CrossfadeState : std::uint8_t
{
    on = 0,             ///< the stage's output
    fadingOut = 1,      ///< from the stage's output to the delayed input
    off = 2,            ///< the delayed input; the stage is not run
    waiting = 3,        ///< the delayed input while the freshly reset stage runs unheard
    fadingIn = 4        ///< from the delayed input to the stage's output
};

/** The click-free switch of the saturation or the limiter: a stage taken out fades to its input
    delayed by its latency; a stage put back is reset, runs unheard until its histories are full
    again and then fades in. */
struct BypassCrossfade
{
    CrossfadeState state = CrossfadeState::on;
    std::int32_t count = 0;             ///< frames into the current state

    /** Moves the state at the start of a block whose stage bypass flag changed. At once, the
        stage lands off or on directly; otherwise a fade turns round where it is, a stage being
        bypassed fades out (or stops waiting) and a stage put back waits. Returns true when the
        stage must be reset before it runs. */
    bool change (bool bypassed, bool atOnce, int fadeFrames) noexcept;

    /** Mixes one block of the stage's output with its delayed input (`dry`, one row per channel)
        frame by frame and advances the state; `window` is the frames a put-back stage waits
        before it fades in. Frames in state on are left as they are. */
    void advance (float* const* channels, const float* const* dry, int channelCount, int frames, int fadeFrames,
                  int window) noexcept;
};
} // namespace vantrel::session
