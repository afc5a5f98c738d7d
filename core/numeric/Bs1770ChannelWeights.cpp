#include "core/numeric/Bs1770ChannelWeights.h"

#include <algorithm>

namespace tamblet
{
std::array<double, 16> bs1770ChannelWeights (int channels, const ChannelRoles& roles) noexcept
{
    std::array<double, 16> weights;
    weights.fill (1.0);
    // BS.1770 gives weights for the five main channels of a 5.1 layout; any other count has no
    // layout the meter could trust, so its channels count alike, as they always have.
    if (channels != 6)
        return weights;

    using enum ChannelRole;
    // A 5.1 source that names no roles is in the order of the WAV channel mask and of FLAC.
    constexpr ChannelRoles standard { front, front, front, lowFrequency, surround, surround };
    const bool named = std::any_of (roles.begin(), roles.begin() + 6, [] (ChannelRole r) { return r != unknown; });
    const ChannelRoles& given = named ? roles : standard;
    for (std::size_t c = 0; c < 6; ++c)
    {
        // BS.1770 leaves the LFE out of the sum and gives the surround channels G = 1.41 (+1.5 dB).
        if (given[c] == lowFrequency)
            weights[c] = 0.0;
        else if (given[c] == surround)
            weights[c] = 1.41;
    }
    return weights;
}
} // namespace tamblet
