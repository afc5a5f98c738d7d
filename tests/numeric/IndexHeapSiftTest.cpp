/*
 * Checks a sift that fills a hole in a heap of indices ordered by an outside value array. One
 * helper uses it both to build the heap and to pop it, so the popped order tests both uses.
 */
#include "core/numeric/IndexHeapSift.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel::session;

namespace
{
// Builds the heap bottom-up with the sift, then pops it by moving the last entry into the hole.
std::vector<std::uint32_t> heapOrder (const std::vector<float>& values)
{
    std::vector<std::uint32_t> heap (values.size());
    for (std::uint32_t i = 0; i < heap.size(); ++i)
        heap[i] = i;
    // Starts at the last parent, entry 1 of 5, and works back to the root. The index is signed
    // because the loop ends at -1, which is also where 0 or 1 values start.
    for (auto i = static_cast<std::int64_t> (heap.size() / 2) - 1; i >= 0; --i)
        indexHeapSift (heap.data(), static_cast<std::uint64_t> (i), heap.size(), heap[static_cast<size_t> (i)], values.data());

    std::vector<std::uint32_t> order;
    for (auto n = heap.size(); n > 0; --n)
    {
        order.push_back (heap[0]);
        // The size passed is the one after the pop. At n = 1 the hole lies outside an empty heap
        // and the call does nothing.
        indexHeapSift (heap.data(), 0, n - 1, heap[n - 1], values.data());
    }
    return order;
}
} // namespace

TEST (IndexHeapSift, LargerValueFirstThenSmallerIndex)
{
    EXPECT_EQ (heapOrder ({ 3.0f, 5.0f, 5.0f, 1.0f }), (std::vector<std::uint32_t> { 1, 2, 0, 3 }));
    EXPECT_EQ (heapOrder ({ 2.0f, 2.0f, 2.0f, 2.0f, 2.0f }), (std::vector<std::uint32_t> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (heapOrder ({ 0.5f, 9.0f, -1.0f, 9.0f, 4.0f, 0.5f, 7.0f }), (std::vector<std::uint32_t> { 1, 3, 6, 4, 0, 5, 2 }));
}

TEST (IndexHeapSift, IgnoresAHoleOutsideTheHeap)
{
    std::vector<std::uint32_t> heap { 0, 1 };
    const float values[] = { 1.0f, 2.0f };
    indexHeapSift (heap.data(), 2, 2, 1, values);
    indexHeapSift (nullptr, 0, 2, 1, values);
    indexHeapSift (heap.data(), 0, 2, 1, nullptr);
    EXPECT_EQ (heap, (std::vector<std::uint32_t> { 0, 1 }));
}
