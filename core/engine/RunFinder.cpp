/*
 * Marks trace entries from the highest value down, joins neighbours into runs and tells when a run
 * is too long or too many runs start close together. `setUp` must succeed first, and
 * `collectOverThreshold` then loads the heap with the candidates. Each `popMaximum` takes one
 * level off the heap and passes its entries to `markAndMerge`, which updates the run sets, the
 * start bits and the list of new starts. `excessRunQuery` belongs after each pop, because the next
 * pop empties that list. Marks stay until the next collection.
 */
#include "core/engine/RunFinder.h"

#include "core/numeric/IndexHeapSift.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
// Keeps rounding from costing a whole entry: a quotient of 2.9999999999 still floors to 3.
constexpr double slack = 1e-9;

void setBit (std::uint64_t* bits, std::uint64_t i) noexcept
{
    bits[i >> 6] |= std::uint64_t { 1 } << (i & 63);
}

void clearBit (std::uint64_t* bits, std::uint64_t i) noexcept
{
    bits[i >> 6] &= ~(std::uint64_t { 1 } << (i & 63));
}

/** The nearest set bit at or before i and not before low; -1 when none. */
std::int64_t setBitAtOrBefore (const std::uint64_t* bits, std::uint64_t i, std::uint64_t low) noexcept
{
    std::uint64_t word = i >> 6;
    // Keeps bits 0 to i & 63 of the word: for i = 66 that is word 1 with the mask 7.
    std::uint64_t w = bits[word] & (~std::uint64_t { 0 } >> (63 - (i & 63)));
    for (;;)
    {
        if (w != 0)
        {
            const std::uint64_t found = (word << 6) + 63 - static_cast<std::uint64_t> (std::countl_zero (w));
            return found >= low ? static_cast<std::int64_t> (found) : -1;
        }
        // Once a word begins at or before low, the words below it hold only indices that are too
        // small.
        if (word == 0 || (word << 6) <= low)
            return -1;
        w = bits[--word];
    }
}

/** The nearest set bit at or after i and not after high; -1 when none. */
std::int64_t setBitAtOrAfter (const std::uint64_t* bits, std::uint64_t i, std::uint64_t high) noexcept
{
    // The window count asks from one past its newest start, which can lie beyond the last entry.
    if (i > high)
        return -1;
    std::uint64_t word = i >> 6;
    const std::uint64_t lastWord = high >> 6;
    std::uint64_t w = bits[word] & (~std::uint64_t { 0 } << (i & 63));
    for (;;)
    {
        if (w != 0)
        {
            const std::uint64_t found = (word << 6) + static_cast<std::uint64_t> (std::countr_zero (w));
            return found <= high ? static_cast<std::int64_t> (found) : -1;
        }
        if (word >= lastWord)
            return -1;
        w = bits[++word];
    }
}

// The count runs on past the list's capacity; the overflow flag then makes the query scan the
// whole trace instead of the list.
void listStart (RunFinder& f, std::uint32_t index) noexcept
{
    setBit (f.startBits, index);
    if (f.newStarts < RunFinder::mostListedStarts)
        f.newStartList[f.newStarts] = index;
    else
        f.startOverflow = 1;
    ++f.newStarts;
}
} // namespace

bool RunFinder::setUp (const float* trace, std::uint64_t n, double columnSeconds, double mergeMs, double windowS,
                       double runMaxMs, double eventsPerSecond, RunWorkStore& store) noexcept
{
    // Entries are stored as 32-bit indices, which bounds n. The negated comparison also refuses a
    // NaN column time.
    if (trace == nullptr || n == 0 || n > std::numeric_limits<std::uint32_t>::max() || store.entries() < n
        || ! (columnSeconds > 0.0) || ! std::isfinite (columnSeconds))
        return false;
    values = trace;
    count = n;
    words = (n + 63) / 64;

    // A merge time of 10 ms at 4 ms per entry gives 2.5, so a gap of 2. A negative or NaN quotient
    // gives 0.
    const double gap = std::floor (mergeMs * 0.001 / columnSeconds + slack);
    mergeGap = gap > 0.0 ? static_cast<std::uint64_t> (std::min (gap, static_cast<double> (n))) : 0;
    const double w = windowS / columnSeconds;
    // Limited to n before the integer conversion, which would otherwise be undefined for huge
    // values. One second at 10 ms per entry is 100 entries, or 60 on a trace of 60.
    const double rounded = std::isfinite (w) ? std::nearbyint (std::min (w, static_cast<double> (n))) : 1.0;
    window = std::clamp<std::int64_t> (static_cast<std::int64_t> (rounded), 1, static_cast<std::int64_t> (n));
    runLimit = runMaxMs * 0.001 / columnSeconds + slack;
    windowSeconds = static_cast<double> (window) * columnSeconds;
    // Uses the window as rounded and clamped, so the limit fits the entries really counted: 0.6 s
    // at 5 events per second allows 3 starts.
    eventLimit = std::floor (windowSeconds * eventsPerSecond + slack);

    heap.values = trace;
    heap.entries = store.heap.data();
    heap.size = 0;
    sets.parents = store.parents.data();
    sets.firsts = store.firsts.data();
    sets.sizes = store.sizes.data();
    markedBits = store.marked.data();
    startBits = store.starts.data();
    // No value exceeds infinity, so this leaves an empty heap and cleared bit sets.
    collectOverThreshold (*this, std::numeric_limits<double>::infinity());
    return true;
}

void collectOverThreshold (RunFinder& f, double level) noexcept
{
    std::uint64_t size = 0;
    for (std::uint64_t i = 0; i < f.count; ++i)
        if (static_cast<double> (f.values[i]) > level)
            f.heap.entries[size++] = static_cast<std::uint32_t> (i);
    f.heap.size = size;
    // Builds the heap bottom up from the last entry that has a child; with 5 entries it begins at
    // 1. The sift needs both subtrees in heap order already.
    for (std::uint64_t i = size / 2; i-- > 0;)
        indexHeapSift (f.heap.entries, i, size, f.heap.entries[i], f.values);

    // The run sets need no clearing, because an entry's parent is written when it is marked and
    // only marked entries are looked up.
    std::fill_n (f.markedBits, f.words, 0);
    std::fill_n (f.startBits, f.words, 0);
    f.marked = 0;
    f.newStarts = 0;
    f.longestRun = 0;
    f.startOverflow = 0;
}

void markAndMerge (RunFinder& f, std::uint32_t index) noexcept
{
    ++f.marked;
    // With a merge gap of 2, entry 10 joins marks at 7 to 9 and at 11 to 13.
    const std::uint64_t reach = f.mergeGap + 1;
    std::int64_t before = -1;
    if (index > 0)
        before = setBitAtOrBefore (f.markedBits, index - 1, index > reach ? index - reach : 0);
    std::int64_t after = -1;
    if (index + 1 < f.count)
        after = setBitAtOrAfter (f.markedBits, index + 1, std::min<std::uint64_t> (index + reach, f.count - 1));
    setBit (f.markedBits, index);

    RunSets& s = f.sets;
    std::uint32_t root = index;
    if (before < 0 && after < 0)
    {
        s.parents[index] = index;
        s.firsts[index] = index;
        s.sizes[index] = 1;
        listStart (f, index);
    }
    else if (before < 0)
    {
        root = runSetRoot (s, static_cast<std::uint32_t> (after));
        s.parents[index] = root;
        ++s.sizes[root];
        if (index < s.firsts[root])
        {
            clearBit (f.startBits, s.firsts[root]);
            s.firsts[root] = index;
            // The moved start is listed as new, so the query also checks the windows around its
            // new place.
            listStart (f, index);
        }
    }
    else
    {
        root = runSetRoot (s, static_cast<std::uint32_t> (before));
        s.parents[index] = root;
        ++s.sizes[root];
        if (after >= 0)
        {
            const std::uint32_t later = runSetRoot (s, static_cast<std::uint32_t> (after));
            if (later != root)
            {
                s.parents[later] = root;
                s.sizes[root] += s.sizes[later];
                // The earlier run keeps its root and its first entry, so the joined run has one
                // start bit left. A merge lists no new start.
                clearBit (f.startBits, s.firsts[later]);
            }
        }
    }
    f.longestRun = std::max (f.longestRun, s.sizes[root]);
}

std::uint64_t countStartsInWindow (const RunFinder& f, std::uint64_t from, std::uint64_t to) noexcept
{
    to = std::min (to, f.count);
    if (from >= to)
        return 0;
    const auto window = static_cast<std::uint64_t> (f.window);
    std::uint64_t best = 0;
    std::uint64_t inWindow = 0;
    std::int64_t oldest = setBitAtOrAfter (f.startBits, from, to - 1);
    for (std::int64_t newest = oldest; newest >= 0;
         newest = setBitAtOrAfter (f.startBits, static_cast<std::uint64_t> (newest) + 1, to - 1))
    {
        ++inWindow;
        // Ends at the latest when the oldest start is the newest, since the window is at least 1.
        // With a window of 3 and starts at 0, 2 and 3, reaching 3 drops 0 and leaves a count of 2.
        while (static_cast<std::uint64_t> (newest - oldest) >= window)
        {
            --inWindow;
            oldest = setBitAtOrAfter (f.startBits, static_cast<std::uint64_t> (oldest) + 1, to - 1);
        }
        best = std::max (best, inWindow);
    }
    return best;
}

bool excessRunQuery (const RunFinder& f) noexcept
{
    if (static_cast<double> (f.longestRun) > f.runLimit)
        return true;
    if (f.startOverflow != 0)
        return static_cast<double> (countStartsInWindow (f, 0, f.count)) > f.eventLimit;
    const auto window = static_cast<std::uint64_t> (f.window);
    // A listed start may have been moved or merged away since. That does no harm to the count,
    // which reads the start bits and uses the list only for places to look.
    for (std::uint64_t i = 0; i < f.newStarts && i < RunFinder::mostListedStarts; ++i)
    {
        const std::uint64_t m = f.newStartList[i];
        // Covers every window that holds m: for m = 25 and a window of 10, entries 16 to 34. The
        // comparison keeps the unsigned difference from wrapping near the front.
        const std::uint64_t from = m + 1 > window ? m + 1 - window : 0;
        const std::uint64_t to = std::min (f.count, m + window);
        if (static_cast<double> (countStartsInWindow (f, from, to)) > f.eventLimit)
            return true;
    }
    return false;
}

float IndexHeap::popMaximum (RunFinder& finder) noexcept
{
    finder.newStarts = 0;
    finder.startOverflow = 0;
    if (size == 0 || entries == nullptr || values == nullptr)
        return std::numeric_limits<float>::quiet_NaN();
    const float maximum = values[entries[0]];
    // Takes all entries of equal value together, so that a query never judges a level half marked.
    while (size > 0 && ! (values[entries[0]] < maximum))
    {
        const std::uint32_t top = entries[0];
        if (size >= 2)
        {
            // The last entry is sifted down from the root over a heap one shorter, before `size`
            // itself drops.
            const std::uint32_t moved = entries[size - 1];
            entries[size - 1] = top;
            indexHeapSift (entries, 0, size - 1, moved, values);
        }
        --size;
        markAndMerge (finder, top);
    }
    return maximum;
}
} // namespace vantrel::session
