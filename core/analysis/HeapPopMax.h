#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Appends `value` to the binary max-heap of the first `count` values at `first` (which must
    have room for one more) and moves it up while it is larger than its parent. */
void heapPushMax (double* first, std::uint64_t count, double value) noexcept;

/** Moves the largest value of the max-heap [first, last) to last - 1 and restores the heap on
    [first, last - 1): the hole left at the root moves down along the larger child (the right one
    on a tie) to a leaf, takes the former last value, which then moves up again. Nothing when
    the heap holds fewer than two values. */
void heapPopMax (double* first, double* last) noexcept;
} // namespace vantrel::session
