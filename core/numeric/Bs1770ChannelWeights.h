#pragma once

#include "core/numeric/ChannelRole.h"

#include <array>

namespace tamblet
{
/** The weight of each of up to 16 channels in a BS.1770 loudness sum. A 5.1 programme (six
    channels) weighs its channels by role: front 1.0, low-frequency effects 0, surround 1.41; with
    no role known the six are taken in the order L R C LFE Ls Rs. Every other channel count, and
    every channel past the sixth, weighs 1.0. */
std::array<double, 16> bs1770ChannelWeights (int channels, const ChannelRoles& roles = {}) noexcept;
} // namespace tamblet
