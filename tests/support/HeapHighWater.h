#pragma once

// The heap watch of the tests that hold a run's memory against its planned figure. A binary that
// links HeapHighWater.cpp has the global operator new and delete (every form) replaced by a pair
// that keeps the bytes asked for and not yet given back; a WatchHeap guard reports how far that
// total rose above where it stood when the guard was made, and which sizes were asked for.
// Nothing is refused.
#include <cstdint>

namespace heaphighwater
{
/** Watches the heap from its making: the highest rise of the live bytes over the bytes live at
    that moment, and the largest single allocation, both in bytes asked for. */
class WatchHeap
{
public:
    WatchHeap() noexcept;
    ~WatchHeap();

    WatchHeap (const WatchHeap&) = delete;
    WatchHeap& operator= (const WatchHeap&) = delete;

    /** The highest the live bytes rose above where they stood when the guard was made. */
    std::uint64_t highestRise() const noexcept;

    /** The largest allocation made while the guard lived. */
    std::uint64_t largestAllocation() const noexcept;

    /** True when an allocation of exactly `size` bytes (at least 1024) was made while the guard
        lived; only the first 4096 distinct sizes are kept. */
    bool sawAllocationOf (std::uint64_t size) const noexcept;
};
} // namespace heaphighwater
