/*
 * Copies planar float samples out of memory block by block, advancing one read position shared by
 * the channels until the frame count is used up.
 */
#include "core/measure/PcmSource.h"

#include <algorithm>
#include <cstring>

namespace tamblet
{
PcmSource::PcmSource (double rate, std::vector<const float*> channels, std::int64_t frameCount)
    : sampleRate (rate), channelData (std::move (channels)), frames (std::max<std::int64_t> (frameCount, 0))
{
}

SourceFormat PcmSource::format() const
{
    return { sampleRate, static_cast<int> (channelData.size()), frames };
}

int PcmSource::read (float* const* channels, int maxFrames)
{
    // With 1000 frames and position 900, a request for 256 gives 100; a negative request gives 0.
    const auto n = static_cast<int> (std::min<std::int64_t> (std::max (maxFrames, 0), std::max<std::int64_t> (frames - position, 0)));
    if (n > 0)
        for (std::size_t c = 0; c < channelData.size(); ++c)
            std::memcpy (channels[c], channelData[c] + position, static_cast<std::size_t> (n) * sizeof (float));
    position += n;
    return n;
}
} // namespace tamblet
