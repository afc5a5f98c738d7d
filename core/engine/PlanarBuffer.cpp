#include "core/engine/PlanarBuffer.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace vantrel::session
{
bool PlanarBuffer::prepare (std::int32_t channels, std::int64_t frameCount) noexcept
{
    filled = 0;
    if (channels < 1 || channels > 16 || frameCount < 1
        || static_cast<std::uint64_t> (frameCount) > UINT64_MAX / (4u * static_cast<std::uint64_t> (channels)))
        return false;
    const std::uint64_t floats = static_cast<std::uint64_t> (frameCount) * static_cast<std::uint64_t> (channels);
    if (floats > capacity || storage == nullptr)
    {
        storage.reset();
        capacity = 0;
        storage.reset (new (std::nothrow) float[floats]);
        if (storage == nullptr)
            return false;
        capacity = floats;
    }
    // Cleared, so that frames a pass reads before any were written hold silence rather than
    // whatever the memory held: the same master then renders the same samples every time.
    std::fill (storage.get(), storage.get() + floats, 0.0f);
    frames = static_cast<std::uint64_t> (frameCount);
    for (int i = 0; i < 16; ++i)
        channelPointers[static_cast<std::size_t> (i)] = i < channels ? storage.get() + static_cast<std::uint64_t> (i) * frames : nullptr;
    return true;
}
} // namespace vantrel::session
