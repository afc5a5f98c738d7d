/*
 * Drives the switch between a stage's output and its delayed input through a small state machine
 * held in state and count. The chain calls change at the start of a block whose bypass flag moved,
 * resets the stage if told to, runs it unless the state is off, then calls advance to blend the
 * block. Both calls need the same fadeFrames, because count is read against it in each.
 */
#include "core/engine/BypassCrossfade.h"

namespace vantrel::session
{
bool BypassCrossfade::change (bool bypassed, bool atOnce, int fadeFrames) noexcept
{
    if (atOnce)
    {
        state = bypassed ? CrossfadeState::off : CrossfadeState::on;
        count = 0;
        return true;
    }
    // Being already off or fading out falls to the default, so a repeated request doesn't restart
    // the fade.
    if (bypassed)
    {
        switch (state)
        {
            case CrossfadeState::on:
                state = CrossfadeState::fadingOut;
                count = 0;
                break;
            case CrossfadeState::fadingIn:
                // The fade turns round at the mix it has reached.
                state = CrossfadeState::fadingOut;
                // Mirroring count keeps the mix continuous: with fadeFrames 480, a fade-in at
                // count 120 has mix 0.25, and fading out from 360 gives 1 - 360/480 = 0.25 as
                // well.
                count = fadeFrames - count;
                break;
            case CrossfadeState::waiting:
                // A waiting stage is unheard, so it can drop to off without a fade.
                state = CrossfadeState::off;
                count = 0;
                break;
            default:
                break;
        }
        return false;
    }
    switch (state)
    {
        case CrossfadeState::off:
            state = CrossfadeState::waiting;
            count = 0;
            return true;
        case CrossfadeState::fadingOut:
            // The stage kept running during its fade-out, so its histories are current and false
            // is returned: no reset.
            state = CrossfadeState::fadingIn;
            count = fadeFrames - count;
            break;
        default:
            break;
    }
    return false;
}

void BypassCrossfade::advance (float* const* channels, const float* const* dry, int channelCount, int frames, int fadeFrames,
                               int window) noexcept
{
    const float length = static_cast<float> (fadeFrames);
    for (int i = 0; i < frames; ++i)
    {
        float c = 1.0f;
        switch (state)
        {
            case CrossfadeState::fadingOut:
                ++count;
                // With fadeFrames of 0 or less the first frame ends the fade, so the division by
                // length isn't reached.
                if (count < fadeFrames)
                {
                    c = 1.0f - static_cast<float> (count) / length;
                }
                else
                {
                    state = CrossfadeState::off;
                    count = 0;
                    c = 0.0f;
                }
                break;
            case CrossfadeState::waiting:
                ++count;
                // The frame that completes the window is still dry; fading in starts on the next
                // one, even in mid-block.
                if (count >= window)
                {
                    state = CrossfadeState::fadingIn;
                    count = 0;
                }
                c = 0.0f;
                break;
            case CrossfadeState::off:
                c = 0.0f;
                break;
            case CrossfadeState::fadingIn:
                ++count;
                if (count < fadeFrames)
                {
                    c = static_cast<float> (count) / length;
                }
                else
                {
                    state = CrossfadeState::on;
                    count = 0;
                    c = 1.0f;
                }
                break;
            default:
                break;
        }
        if (c >= 1.0f)
            continue;
        for (int ch = 0; ch < channelCount; ++ch)
        {
            const float d = dry[ch] != nullptr ? dry[ch][i] : 0.0f;
            // At c = 0 the dry sample is assigned rather than mixed, since 0 times a non-finite
            // stage sample would be NaN.
            channels[ch][i] = c > 0.0f ? channels[ch][i] * c + d * (1.0f - c) : d;
        }
    }
}
} // namespace vantrel::session
