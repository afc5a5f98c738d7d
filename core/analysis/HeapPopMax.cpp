/*
 * Keeps a binary max-heap in a plain array of doubles, where the children of slot i are 2i + 1 and
 * 2i + 2. Both operations leave a hole, fill it and let siftUp restore the order.
 */
#include "core/analysis/HeapPopMax.h"

namespace vantrel::session
{
namespace
{
void siftUp (double* heap, std::uint64_t at) noexcept
{
    const double value = heap[at];
    while (at > 0)
    {
        const std::uint64_t parent = (at - 1) / 2;
        if (! (value > heap[parent]))
            break;
        heap[at] = heap[parent];
        at = parent;
    }
    heap[at] = value;
}
} // namespace

void heapPushMax (double* first, std::uint64_t count, double value) noexcept
{
    if (first == nullptr)
        return;
    first[count] = value;
    siftUp (first, count);
}

void heapPopMax (double* first, double* last) noexcept
{
    if (first == nullptr || last == nullptr || last - first < 2)
        return;

    const auto n = static_cast<std::uint64_t> (last - first);
    const std::uint64_t live = n - 1;
    const double top = first[0];
    const double moved = first[live];

    // From 9, 7, 8, 3 the root takes 8, the hole stops at slot 2 and receives 3, and 9 goes last:
    // 8, 7, 3, 9.
    std::uint64_t hole = 0;
    while (2 * hole + 1 < live)
    {
        const std::uint64_t left = 2 * hole + 1;
        const std::uint64_t right = left + 1;
        const std::uint64_t child = right < live && first[right] >= first[left] ? right : left;
        first[hole] = first[child];
        hole = child;
    }
    first[hole] = moved;
    siftUp (first, hole);
    first[live] = top;
}
} // namespace vantrel::session
