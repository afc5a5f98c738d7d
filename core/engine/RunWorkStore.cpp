/*
 * Sizes the six arrays of a run finder all or nothing: a refused or failed request empties them
 * all, and `entries` then gives 0.
 */
#include "core/engine/RunWorkStore.h"

#include <algorithm>
#include <limits>
#include <new>

namespace vantrel::session
{
bool RunWorkStore::prepare (std::uint64_t n) noexcept
{
    const auto release = [this]
    {
        heap.clear();
        parents.clear();
        firsts.clear();
        sizes.clear();
        marked.clear();
        starts.clear();
    };
    if (n > std::numeric_limits<std::uint32_t>::max())
    {
        release();
        return false;
    }
    try
    {
        const auto count = static_cast<std::size_t> (n);
        // Rounded up to whole words: 65 entries take 2.
        const std::size_t words = static_cast<std::size_t> ((n + 63) / 64);
        heap.resize (count);
        parents.resize (count);
        firsts.resize (count);
        sizes.resize (count);
        marked.resize (words);
        starts.resize (words);
    }
    catch (const std::bad_alloc&)
    {
        // Some arrays may already have grown when a later one failed.
        release();
        return false;
    }
    return true;
}

std::uint64_t RunWorkStore::entries() const noexcept
{
    const std::size_t n = std::min ({ heap.size(), parents.size(), firsts.size(), sizes.size() });
    const std::size_t words = std::min (marked.size(), starts.size());
    // The bit sets can have spare bits, so the smaller capacity counts: 65 entries with 128 bits
    // give 65.
    return std::min<std::uint64_t> (n, 64 * static_cast<std::uint64_t> (words));
}
} // namespace vantrel::session
