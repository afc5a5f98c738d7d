/*
 * Checks a growable array through its length, capacity and data pointer. Capacity outlives a
 * smaller length, so the tests compare the pointer before and after a resize to tell reuse from a
 * new allocation. Elements that come back into the length must hold their type's default, not what
 * was there before.
 */
#include "core/numeric/GrowBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

using namespace vantrel::session;

namespace
{
// The default of second is -1 and not 0, so merely zero-filling the new elements would fail the
// growth test.
struct IndexPair
{
    std::int32_t first = 0;
    std::int32_t second = -1;
};
} // namespace

TEST (GrowBuffer, ResizeToZeroOnAnEmptyBufferAllocatesNothing)
{
    GrowBuffer<float> b;
    b.resize (0);
    EXPECT_EQ (b.data(), nullptr);
    EXPECT_EQ (b.length(), 0u);
    EXPECT_EQ (b.capacity(), 0u);
}

TEST (GrowBuffer, ShrinkAndGrowKeepsTheArrayAndDefaultsTheRest)
{
    GrowBuffer<std::int32_t> b;
    b.resize (10);
    for (std::uint64_t i = 0; i < 10; ++i)
        b[i] = static_cast<std::int32_t> (i + 100);
    const auto* array = b.data();

    b.resize (4);
    EXPECT_EQ (b.length(), 4u);
    EXPECT_EQ (b.capacity(), 10u);
    b.resize (10);
    EXPECT_EQ (b.data(), array);
    EXPECT_EQ (b.capacity(), 10u);
    // Slots 4 to 9 held 104 to 109 before the shrink; after growing back in the same array they
    // must read 0.
    for (std::uint64_t i = 0; i < 10; ++i)
        EXPECT_EQ (b[i], i < 4 ? static_cast<std::int32_t> (i + 100) : 0) << i;
}

TEST (GrowBuffer, GrowingPastTheCapacityKeepsTheValuesInOrder)
{
    GrowBuffer<IndexPair> b;
    b.resize (4);
    for (std::int32_t i = 0; i < 4; ++i)
        b[static_cast<std::uint64_t> (i)] = { i + 1, i + 10 };
    b.resize (8);
    EXPECT_EQ (b.capacity(), 8u);
    for (std::int32_t i = 0; i < 8; ++i)
    {
        const IndexPair& p = b[static_cast<std::uint64_t> (i)];
        EXPECT_EQ (p.first, i < 4 ? i + 1 : 0) << i;
        EXPECT_EQ (p.second, i < 4 ? i + 10 : -1) << i;
    }
}

TEST (GrowBuffer, AssignSetsEveryElementAndKeepsTheCapacity)
{
    GrowBuffer<float> b;
    b.resize (8);
    b.assign (5, 0.25f);
    EXPECT_EQ (b.length(), 5u);
    EXPECT_EQ (b.capacity(), 8u);
    for (float v : b)
        EXPECT_EQ (v, 0.25f);
}

TEST (GrowBuffer, AnImpossibleCountThrowsAndChangesNothing)
{
    GrowBuffer<double> b;
    b.assign (3, 1.5);
    const auto* array = b.data();
    // A failed resize has to leave pointer, length, capacity and values as they were, so the old
    // array must not be released first.
    EXPECT_THROW (b.resize (std::numeric_limits<std::uint64_t>::max()), std::bad_alloc);
    EXPECT_EQ (b.data(), array);
    EXPECT_EQ (b.length(), 3u);
    EXPECT_EQ (b.capacity(), 3u);
    EXPECT_EQ (b[2], 1.5);
}
