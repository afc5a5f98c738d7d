#pragma once

#include <array>
#include <cstdint>

namespace tamblet
{
/** What a channel carries, as far as ITU-R BS.1770's channel weights tell channels apart. */
enum class ChannelRole : std::uint8_t
{
    unknown = 0,  ///< the source says nothing about it
    front,        ///< a front speaker: left, right, centre, left or right of centre, wide
    lowFrequency, ///< a low-frequency effects channel
    surround,     ///< a surround, side or rear left or right speaker
    other         ///< a discrete channel, a height or a back-centre speaker
};

/** The roles of up to 16 channels, channel 0 first; all unknown unless a source says otherwise. */
using ChannelRoles = std::array<ChannelRole, 16>;
} // namespace tamblet
