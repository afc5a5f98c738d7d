/*
 * Keeps recent input in one ring per channel and copies the delayed frames into separate rows, so
 * a stage may overwrite its buffers in place while the dry signal stays readable. The chain calls
 * process before the stage runs and reads output afterwards.
 */
#include "core/engine/ChainDelayLine.h"

#include <algorithm>
#include <new>

namespace vantrel::session
{
bool ChainDelayLine::prepare (int channels, int block, int ringLength) noexcept
{
    const int c = std::max (1, channels);
    const int n = std::max (2, ringLength);
    const int b = std::max (1, block);
    // Zeroed before allocating, so after a failure process returns early and output gives null.
    maxChannels = maxFrames = length = writePosition = 0;
    try
    {
        ring.assign (static_cast<std::uint64_t> (c) * static_cast<std::uint64_t> (n), 0.0f);
        rows.assign (static_cast<std::uint64_t> (c) * static_cast<std::uint64_t> (b), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    maxChannels = c;
    length = n;
    maxFrames = b;
    return true;
}

void ChainDelayLine::process (const float* const* channels, int channelCount, int frames, int delay) noexcept
{
    if (length < 2)
        return;
    const int count = std::clamp (channelCount, 0, maxChannels);
    const int n = std::clamp (frames, 0, maxFrames);
    // A delay equal to length would land on the slot just written, hence the limit of length - 1.
    const int d = std::clamp (delay, 0, length - 1);
    for (int c = 0; c < count; ++c)
    {
        const float* in = channels[c];
        float* r = ring.data() + static_cast<std::int64_t> (c) * length;
        float* out = rows.data() + static_cast<std::int64_t> (c) * maxFrames;
        int h = writePosition;
        for (int j = 0; j < n; ++j)
        {
            // Writing before reading is what lets a delay of 0 return the current frame.
            r[h] = in[j];
            const int from = h - d;
            // With length 8, h = 2 and d = 5, from is -3 and wraps to slot 5.
            out[j] = r[from < 0 ? from + length : from];
            h = h + 1 == length ? 0 : h + 1;
        }
    }
    // Moved once after the loop, so every channel starts at the same slot; the modulo also covers
    // blocks longer than the ring.
    writePosition = static_cast<std::int32_t> ((static_cast<std::int64_t> (writePosition) + n) % length);
}

const float* ChainDelayLine::output (int c) const noexcept
{
    if (c < 0 || c >= maxChannels)
        return nullptr;
    // Rows are spaced by maxFrames, whatever the last call's frame count.
    return rows.data() + static_cast<std::int64_t> (c) * maxFrames;
}

void ChainDelayLine::clear() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (rows.begin(), rows.end(), 0.0f);
    writePosition = 0;
}
} // namespace vantrel::session
