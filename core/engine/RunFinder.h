#pragma once

#include "core/engine/IndexHeap.h"
#include "core/engine/RunSets.h"
#include "core/engine/RunWorkStore.h"

#include <cstdint>

namespace vantrel::session
{
/** The work state of a cut analysis over the column maxima of one render: the entries above a
    level are marked from the highest level down, joined into runs where they lie within the
    merge gap + 1 entries of each other, and the runs' starts counted in sliding windows. Lives
    for one analysis; all storage is the work store's. */
struct RunFinder
{
    static constexpr int mostListedStarts = 64;

    const float* values = nullptr;      ///< the trace columns, non-negative magnitudes
    std::uint64_t count = 0;
    std::uint64_t mergeGap = 0;         ///< entries up to mergeGap + 1 apart join one run
    std::int64_t window = 1;            ///< entries per event window, 1..count
    std::uint64_t words = 0;            ///< 64-bit words of each bit set
    std::uint64_t marked = 0;
    std::uint64_t newStarts = 0;        ///< run starts added since the last level
    double runLimit = 0.0;              ///< most entries in one run
    double windowSeconds = 0.0;
    double eventLimit = 0.0;            ///< most run starts in one window
    std::uint32_t longestRun = 0;       ///< entries of the largest run
    std::uint8_t startOverflow = 0;     ///< more new starts than the list holds
    std::uint32_t newStartList[mostListedStarts] {};
    IndexHeap heap;
    RunSets sets;
    std::uint64_t* markedBits = nullptr;
    std::uint64_t* startBits = nullptr;

    /** Sets the finder up over `n` values with the work store's storage: the merge gap, run
        limit, window and event limit from the cut laws in milliseconds and seconds at
        `columnSeconds` per entry. False when the store is smaller than the trace, a count is
        out of reach or a time is not a positive number. */
    bool setUp (const float* values, std::uint64_t n, double columnSeconds, double mergeMs, double windowS,
                double runMaxMs, double eventsPerSecond, RunWorkStore& store) noexcept;
};

/** Restarts the finder with every entry above `level` in its heap, both bit sets and the run
    counts cleared. */
void collectOverThreshold (RunFinder& finder, double level) noexcept;

/** Marks one entry and joins it with the nearest marked entries within mergeGap + 1 before and
    after it: a new run (a new start), an extended run (its start moved when the entry comes
    first) or two runs merged into the earlier (the later one's start cleared). */
void markAndMerge (RunFinder& finder, std::uint32_t index) noexcept;

/** The most run starts among from .. to - 1 that lie within fewer than `window` entries of
    each other. */
std::uint64_t countStartsInWindow (const RunFinder& finder, std::uint64_t from, std::uint64_t to) noexcept;

/** True when the marks so far break the run limit or, in a window around a new start (or
    anywhere after a start overflow), the event limit. */
bool excessRunQuery (const RunFinder& finder) noexcept;
} // namespace vantrel::session
