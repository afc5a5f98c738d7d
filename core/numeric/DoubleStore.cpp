/*
 * Grows a store only when its capacity is too small, touching its block only once the new one is
 * in hand.
 */
#include "core/numeric/DoubleStore.h"

#include <cstddef>
#include <limits>
#include <new>

namespace vantrel::session
{
bool reserveDoubles (DoubleStore& store, std::uint64_t n) noexcept
{
    // Moving from a store nulls its pointer but leaves the old capacity, which would wrongly
    // satisfy the check below.
    if (store.data == nullptr)
        store.capacity = 0;
    if (store.capacity < n)
    {
        // Keeps the byte count, and the cast to size_t, from overflowing.
        if (n > std::numeric_limits<std::size_t>::max() / sizeof (double))
            return false;
        std::unique_ptr<double[]> block (new (std::nothrow) double[static_cast<std::size_t> (n)]);
        if (block == nullptr)
            return false;
        store.data = std::move (block);
        store.capacity = n;
    }
    store.size = n;
    return true;
}
} // namespace vantrel::session
