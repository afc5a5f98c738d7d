#pragma once

// The allocation counter of the tests that show processing allocates nothing after preparation. A
// binary that links AllocationCounter.cpp has the global operator new (plain, array and nothrow)
// replaced by one that counts while a CountAllocations guard lives; nothing else changes.
#include <cstdint>

namespace allocationcounter
{
/** Counts every operator new made while it lives, from zero. */
class CountAllocations
{
public:
    CountAllocations() noexcept;
    ~CountAllocations();

    CountAllocations (const CountAllocations&) = delete;
    CountAllocations& operator= (const CountAllocations&) = delete;

    /** The allocations made since the guard was made. */
    long count() const noexcept;

    /** The bytes those allocations asked for. */
    std::uint64_t bytes() const noexcept;
};
} // namespace allocationcounter
