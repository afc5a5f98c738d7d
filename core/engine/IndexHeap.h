#pragma once

#include <cstdint>

namespace vantrel::session
{
struct RunFinder;

/** A max-heap of trace entry indices ordered by their values (the larger first, between equal
    values the smaller index), over storage of the run finder's work store. */
struct IndexHeap
{
    const float* values = nullptr;
    std::uint32_t* entries = nullptr;
    std::uint64_t size = 0;             ///< entries left

    /** Pops a level: every entry whose value equals the current maximum leaves the heap and is
        marked and merged into its run by the finder, whose list of new starts is cleared
        first. Returns that maximum; NaN for an empty heap. */
    float popMaximum (RunFinder& finder) noexcept;
};
} // namespace vantrel::session
