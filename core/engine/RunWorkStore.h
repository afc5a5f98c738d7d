#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** The storage of a run finder, sized before a render so that the cut analysis allocates
    nothing: the index heap, the run sets and the two bit sets of marked entries and run starts. */
struct RunWorkStore
{
    std::vector<std::uint32_t> heap;
    std::vector<std::uint32_t> parents;
    std::vector<std::uint32_t> firsts;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint64_t> marked;
    std::vector<std::uint64_t> starts;

    /** Holds at least `entries` entries (at most 2^32 - 1, the reach of a 32-bit index). False,
        holding none, when refused or when the memory cannot be had. */
    bool prepare (std::uint64_t entries) noexcept;

    /** The entries every array holds. */
    std::uint64_t entries() const noexcept;
};
} // namespace vantrel::session
