#include "core/measure/PeakDetector.h"

#include <cstring>
#include <vector>

namespace vantrel::session
{
namespace
{
// Each channel's doubled history of `length` values a channel, read as the window from its
// write position: what the next output is computed from.
bool sameWindows (const std::vector<float>& a, const std::vector<int>& aAt, const std::vector<float>& b, const std::vector<int>& bAt,
                  int length, int channels) noexcept
{
    const auto doubled = static_cast<std::size_t> (2 * length);
    if (a.size() != b.size() || aAt.size() != bAt.size() || a.size() < doubled * static_cast<std::size_t> (channels)
        || aAt.size() < static_cast<std::size_t> (channels))
        return false;
    for (int c = 0; c < channels; ++c)
    {
        const int p = aAt[static_cast<std::size_t> (c)];
        const int q = bAt[static_cast<std::size_t> (c)];
        if (p < 0 || q < 0 || p >= length || q >= length)
            return false;
        const float* x = a.data() + doubled * static_cast<std::size_t> (c) + static_cast<std::size_t> (p);
        const float* y = b.data() + doubled * static_cast<std::size_t> (c) + static_cast<std::size_t> (q);
        if (std::memcmp (x, y, sizeof (float) * static_cast<std::size_t> (length)) != 0)
            return false;
    }
    return true;
}
} // namespace

bool PeakDetector::sameState (const PeakDetector& other) const noexcept
{
    if (mode != other.mode)
        return false;
    if (mode == 0)
    {
        const PolyphaseResampler& a = resampler;
        const PolyphaseResampler& b = other.resampler;
        return a.factor == b.factor && a.channels == b.channels && a.rowLength == b.rowLength && a.paddedTaps == b.paddedTaps
               && sameWindows (a.upHistories, a.upPositions, b.upHistories, b.upPositions, a.rowLength, a.channels)
               && sameWindows (a.downHistories, a.downPositions, b.downHistories, b.downPositions, a.paddedTaps, a.channels);
    }
    if (cascade == nullptr || other.cascade == nullptr)
        return cascade == other.cascade;
    // Compared as they lie: equal bits are the same state, and a cascade counted from another
    // start merely reads as different, which costs a rerun and never a wrong answer.
    const std::vector<float>& a = cascade->state;
    const std::vector<float>& b = other.cascade->state;
    return cascade->channels == other.cascade->channels && a.size() == b.size()
           && std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0 && cascade->positions == other.cascade->positions;
}

void PeakDetector::process (const float* const* input, int channelCount, int frames, float* const* output) noexcept
{
    if (mode == 0)
        resampler.downsample (input, channelCount, frames, output);
    else if (cascade != nullptr)
        cascade->downsample (input, channelCount, frames, output);
}

void PeakDetector::reset() noexcept
{
    if (mode == 0)
        resampler.reset();
    else if (cascade != nullptr)
        cascade->reset();
}
} // namespace vantrel::session
