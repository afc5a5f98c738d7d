#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** Planar float storage of up to 16 channels, one block of `frames` per channel: the gain
    search's pre-limiter cache. Its storage only grows. */
struct PlanarBuffer
{
    std::unique_ptr<float[]> storage;
    std::uint64_t capacity = 0;                      ///< floats in storage
    std::array<float*, 16> channelPointers {};       ///< channel i at storage + i x frames; null past the channels
    std::uint64_t frames = 0;
    std::uint8_t filled = 0;                         ///< what the buffer holds is usable; every prepare clears it

    /** Sizes the buffer for 1..16 channels of `frames` (at least 1) frames, allocating only when
        the storage holds fewer floats. False for channels or frames out of range, a size that
        overflows, or storage that cannot be had (the old storage is then gone). */
    bool prepare (std::int32_t channels, std::int64_t frames) noexcept;
};
} // namespace vantrel::session
