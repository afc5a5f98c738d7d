/*
 * Refills a hole in a heap of indices: larger children move up until the hole is a leaf, then the
 * new index climbs back to its place.
 */
#include "core/numeric/IndexHeapSift.h"

namespace vantrel::session
{
namespace
{
bool comesFirst (std::uint32_t a, std::uint32_t b, const float* values) noexcept
{
    const float va = values[a];
    const float vb = values[b];
    // The tie-break on the index makes the order of equal values independent of how the heap was
    // built.
    return va > vb || (va == vb && a < b);
}
} // namespace

void indexHeapSift (std::uint32_t* heap, std::uint64_t hole, std::uint64_t length, std::uint32_t index,
                    const float* values) noexcept
{
    if (heap == nullptr || values == nullptr || hole >= length)
        return;

    // Floyd's sift: the hole goes all the way down, which halves the comparisons of a pop.
    std::uint64_t at = hole;
    // An entry has a left child exactly when at < length / 2; with 4 entries, entry 1 has only
    // child 3.
    while (at < length / 2)
    {
        std::uint64_t child = 2 * at + 1;
        if (child + 1 < length && comesFirst (heap[child + 1], heap[child], values))
            ++child;
        heap[at] = heap[child];
        at = child;
    }
    while (at > hole)
    {
        const std::uint64_t parent = (at - 1) / 2;
        if (! comesFirst (index, heap[parent], values))
            break;
        heap[at] = heap[parent];
        at = parent;
    }
    heap[at] = index;
}
} // namespace vantrel::session
