#include "brimvale/desk/runner/SourceSamples.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace tamblet::brimvale
{
namespace
{
/** The frames from `first` up to `count` more, cut to [0, length); empty when nothing is left. */
struct Span
{
    std::int64_t from = 0;
    std::int64_t to = 0;
};

Span spanOf (std::int64_t first, std::int64_t count, std::int64_t length) noexcept
{
    if (count <= 0 || first >= length)
        return {};
    // first + count may not fit in 64 bits; before the first frame it does, and past it the
    // distance to the end does.
    const std::int64_t to = first < 0 ? std::min (first + count, length)
                                      : (count >= length - first ? length : first + count);
    if (to <= 0)
        return {};
    return { std::max<std::int64_t> (first, 0), to };
}
} // namespace

SourceSamples::SourceSamples (std::shared_ptr<const SourceAudio> a) : audio (std::move (a)) {}

double SourceSamples::sampleRate() const
{
    return audio != nullptr ? audio->sampleRate : 0.0;
}

int SourceSamples::channels() const
{
    return audio != nullptr ? static_cast<int> (std::min<std::size_t> (audio->channels.size(), 2)) : 0;
}

std::int64_t SourceSamples::length() const
{
    const int shown = channels();
    if (shown == 0)
        return 0;
    // The channels are meant to be of one length; should they not be, nothing past the shorter
    // one is ever read.
    std::size_t frames = audio->channels[0].size();
    if (shown == 2)
        frames = std::min (frames, audio->channels[1].size());
    return static_cast<std::int64_t> (frames);
}

dorvel::SampleRange SourceSamples::minMax (std::int64_t first, std::int64_t count)
{
    const Span span = spanOf (first, count, length());
    if (span.from >= span.to)
        return {};

    const auto from = static_cast<std::size_t> (span.from);
    const auto to = static_cast<std::size_t> (span.to);
    const float* left = audio->channels[0].data();
    float lowest = std::numeric_limits<float>::max();
    float highest = -std::numeric_limits<float>::max();

    if (channels() == 1)
    {
        // The channel's own extremes: (x + x) × 0.5 would be x again, short of overflow.
        for (std::size_t k = from; k < to; ++k)
        {
            lowest = std::min (lowest, left[k]);
            highest = std::max (highest, left[k]);
        }
        return { lowest, highest };
    }

    const float* right = audio->channels[1].data();
    std::size_t k = from;
    // Four frames a step keep four independent mid values in flight for the compiler to pair up.
    for (; to - k >= 4; k += 4)
    {
        const float m0 = (left[k] + right[k]) * 0.5f;
        const float m1 = (left[k + 1] + right[k + 1]) * 0.5f;
        const float m2 = (left[k + 2] + right[k + 2]) * 0.5f;
        const float m3 = (left[k + 3] + right[k + 3]) * 0.5f;
        lowest = std::min (lowest, std::min (std::min (m0, m1), std::min (m2, m3)));
        highest = std::max (highest, std::max (std::max (m0, m1), std::max (m2, m3)));
    }
    for (; k < to; ++k)
    {
        const float m = (left[k] + right[k]) * 0.5f;
        lowest = std::min (lowest, m);
        highest = std::max (highest, m);
    }
    return { lowest, highest };
}

std::int64_t SourceSamples::read (std::int64_t first, std::int64_t count, float* left, float* right)
{
    if (first < 0 || left == nullptr || right == nullptr)
        return 0;
    const Span span = spanOf (first, count, length());
    if (span.from >= span.to)
        return 0;

    const auto frames = static_cast<std::size_t> (span.to - span.from);
    const auto from = static_cast<std::size_t> (span.from);
    const auto& channel = audio->channels;
    std::memcpy (left, channel[0].data() + from, frames * sizeof (float));
    std::memcpy (right, channel[channels() == 2 ? 1 : 0].data() + from, frames * sizeof (float));
    return span.to - span.from;
}
} // namespace tamblet::brimvale
