#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The sift step of a binary max-heap of 32-bit indices ordered by the float values they index:
    the larger value first and, between equal values, the smaller index first. Moves the hole at
    `hole` down to a leaf of the first `length` entries, then lifts `index` from there to its
    place. Nothing happens when a pointer is null or the hole lies outside the heap. */
void indexHeapSift (std::uint32_t* heap, std::uint64_t hole, std::uint64_t length, std::uint32_t index,
                    const float* values) noexcept;
} // namespace vantrel::session
