/*
 * Filters audio in place through a fixed series of bands, cutting each call into stretches that
 * fit the prepared block. Each stretch is copied to the key rows before a band touches it, so the
 * detectors hear the unfiltered input while the bands change the channels one after another.
 * prepare has to succeed before process accepts audio; apply passes settings on, and dynamicGains
 * reads back the detectors' latest gains.
 */
#include "core/engine/BandBank.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
bool BandBank::prepare (double rate, int blockFrames, int channelCount)
{
    // Cleared first and set again only at the very end, so a failed prepare leaves a bank that
    // refuses audio.
    ready = 0;
    if (! std::isfinite (rate) || 0.49 * rate < 10.0 || rate > 3000000.0 || channelCount < 1 || channelCount > BandState::maxChannels)
        return false;
    sampleRate = rate;
    channels = channelCount;
    block = std::max (blockFrames, 0);
    key.assign (static_cast<size_t> (channelCount) * static_cast<size_t> (block), 0.0f);
    keyRows = {};
    // The rows point into the storage of key, so they must be rebuilt whenever that vector is
    // assigned anew.
    if (block > 0)
        for (int c = 0; c < channelCount; ++c)
            keyRows[static_cast<size_t> (c)] = key.data() + static_cast<size_t> (c) * static_cast<size_t> (block);
    bool ok = true;
    for (int b = 0; b < bandCount; ++b)
    {
        // The call stands left of the && because the other order would skip the remaining bands
        // after a failure.
        ok = bands[static_cast<size_t> (b)].prepare (rate, channelCount) && ok;
        ok = processors[static_cast<size_t> (b)].prepare (rate, channelCount) && ok;
        // Dynamics that are switched off glide out rather than stop.
        processors[static_cast<size_t> (b)].fadeOut = 1;
    }
    if (! ok)
        return false;
    reset();
    ready = 1;
    return true;
}

void BandBank::reset() noexcept
{
    for (int b = 0; b < bandCount; ++b)
    {
        BandState& band = bands[static_cast<size_t> (b)];
        band.clear();
        // Ramps and dynamic gains are settled before the two redesigns, so the filters are not
        // designed from values left over from earlier audio.
        band.jumpRamps();
        for (BandSlotFilter& slot : band.slots)
            slot.dynamicGainDb = 0.0;
        band.redesign();
        band.redesignDynamic();
        band.redesignPending = 0;
        band.dynamicRunning = 0;
        processors[static_cast<size_t> (b)].reset();
    }
}

void BandBank::apply (std::span<const BandSettings, bandCount> settings) noexcept
{
    for (int b = 0; b < bandCount; ++b)
    {
        BandState& band = bands[static_cast<size_t> (b)];
        band.update (settings[static_cast<size_t> (b)]);
        // The processor receives the settings as the band holds them after its own update, so the
        // band has to go first.
        processors[static_cast<size_t> (b)].update (band.settings);
    }
}

bool BandBank::process (float* const* ch, int n, int frames) noexcept
{
    if (ready == 0 || n < 0 || frames < 0 || n > channels || (n > 0 && frames > 0 && ch == nullptr))
        return false;
    bool ok = true;
    // A block of 0 has no key storage and would never advance the loop below, so real frames are
    // refused here.
    if (frames == 0 || block <= 0)
    {
        // Nothing to filter; the bands still check the block.
        for (int b = 0; b < bandCount; ++b)
            ok = processors[static_cast<size_t> (b)].process (bands[static_cast<size_t> (b)], ch, n, 0, nullptr) && ok;
        return ok && frames == 0;
    }
    for (int done = 0; done < frames; done += block)
    {
        // With a block of 512, a call of 1200 frames runs as 512, 512 and 176.
        const int count = std::min (block, frames - done);
        std::array<float*, 16> rows {};
        for (int c = 0; c < n; ++c)
        {
            rows[static_cast<size_t> (c)] = ch[c] + done;
            std::copy (rows[static_cast<size_t> (c)], rows[static_cast<size_t> (c)] + count, keyRows[static_cast<size_t> (c)]);
        }
        for (int b = 0; b < bandCount; ++b)
            ok = processors[static_cast<size_t> (b)].process (bands[static_cast<size_t> (b)], rows.data(), n, count, keyRows.data()) && ok;
    }
    return ok;
}

void BandBank::dynamicGains (std::span<float, bandCount * bandSlotCount> out) const noexcept
{
    // Slot 2 of band 3 lands at index 3 x 5 + 2 = 17.
    for (int b = 0; b < bandCount; ++b)
        for (int s = 0; s < bandSlotCount; ++s)
            out[static_cast<size_t> (b * bandSlotCount + s)] = static_cast<float> (processors[static_cast<size_t> (b)].detectors[static_cast<size_t> (s)].lastGainDb);
}
} // namespace vantrel::session
