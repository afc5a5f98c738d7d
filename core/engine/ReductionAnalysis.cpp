/*
 * Finds how deep a limiter trace can be cut before the cut events break a limit, and tabulates the
 * events for each depth step. After finding the peak, it walks a max-heap of the columns above a
 * floor twice, marking one column per pop from the loudest down. The first descent yields only a
 * count of allowed marks and a stop level; the second must repeat the same order from the start,
 * because it recognises the allowed cut by that count. Both descents share one RunFinder working
 * in the caller's store.
 */
#include "core/engine/ReductionAnalysis.h"

#include "core/engine/RunFinder.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
double levelDbOf (double x) noexcept { return 20.0 * portableLog10 (x); }

struct Readings
{
    double eventRate = 0.0;
    double longestRunMs = 0.0;
};

// Reads the marks as they stand at the moment of the call; 48 columns of 0.001 s as the longest
// run give 48 ms.
Readings readingsOf (const RunFinder& f, double columnSeconds) noexcept
{
    const double starts = static_cast<double> (countStartsInWindow (f, 0, f.count));
    return { starts / f.windowSeconds, static_cast<double> (f.longestRun) * columnSeconds * 1000.0 };
}

void enter (ReductionAnalysis& r, std::uint64_t i, const Readings& now) noexcept
{
    r.eventRates[i] = static_cast<float> (now.eventRate);
    r.longestRuns[i] = static_cast<float> (now.longestRunMs);
}
} // namespace

ReductionAnalysis analyseReductionTrace (const ModeProfile& profile, const float* values, std::uint64_t count,
                                         double columnSeconds, double cutEventsPerSecond, RunWorkStore& store) noexcept
{
    ReductionAnalysis r;
    const double step = profile.curveStepDb;
    // The negated comparisons also turn away NaN, and the early return keeps the NaN readings and
    // a length of 0.
    if (values == nullptr || count == 0 || store.entries() < count || ! (columnSeconds > 0.0)
        || ! (cutEventsPerSecond > 0.0) || ! (step > 0.0) || ! std::isfinite (step))
        return r;

    // NaN columns fail the comparison and never become the peak; a silent trace leaves it at 0 and
    // ends below.
    double peak = 0.0;
    for (std::uint64_t i = 0; i < count; ++i)
        if (static_cast<double> (values[i]) > peak)
            peak = values[i];
    if (! (peak > 0.0) || ! std::isfinite (peak))
        return r;

    const double cutMax = std::isnan (profile.cutMaxDb) ? 0.0 : std::max (0.0, profile.cutMaxDb);
    const double floorLevel = peak * portableExp10 (-cutMax / 20.0);

    RunFinder f;
    if (! f.setUp (values, count, columnSeconds, profile.cutMergeMs, profile.cutWindowS, profile.cutRunMaxMs,
                   cutEventsPerSecond, store))
        return r;

    // The first descent finds the level whose marks first break a limit.
    collectOverThreshold (f, floorLevel);
    std::uint64_t allowed = 0;
    double stopLevel = floorLevel;
    bool broke = false;
    while (f.heap.size > 0)
    {
        // Taken before the pop, so the column that breaks the limit is not counted among the
        // allowed marks.
        const std::uint64_t before = f.marked;
        const float level = f.heap.popMaximum (f);
        if (excessRunQuery (f))
        {
            allowed = before;
            stopLevel = level;
            broke = true;
            break;
        }
    }
    if (! broke)
        allowed = f.marked;

    // The second walks all the way down, filling each table entry when the descent reaches its level.
    const double entries = std::floor (cutMax / step + 1e-9) + 1.0;
    r.length = static_cast<std::uint64_t> (std::min<double> (entries, ReductionAnalysis::mostEntries));
    collectOverThreshold (f, floorLevel);
    std::uint64_t next = 0;
    bool taken = false;
    const auto takeAllowed = [&]
    {
        if (! taken && f.marked == allowed)
        {
            const Readings now = readingsOf (f, columnSeconds);
            r.eventRate = now.eventRate;
            r.longestRunMs = now.longestRunMs;
            taken = true;
        }
    };
    while (f.heap.size > 0)
    {
        const double highest = f.heap.values[f.heap.entries[0]];
        // An entry is due once no unmarked column lies above its level. With 1.0 marked, 0.5 next
        // and 1 dB steps, entries up to 6 (level 0.501) share one reading.
        if (next < r.length && peak * portableExp10 (-step * static_cast<double> (next) / 20.0) >= highest)
        {
            const Readings now = readingsOf (f, columnSeconds);
            while (next < r.length && peak * portableExp10 (-step * static_cast<double> (next) / 20.0) >= highest)
                enter (r, next++, now);
        }
        takeAllowed();
        f.heap.popMaximum (f);
    }
    // Needed when every collected column is allowed, since that count is reached only after the
    // last pop.
    takeAllowed();
    if (next < r.length)
    {
        const Readings now = readingsOf (f, columnSeconds);
        for (; next < r.length; ++next)
            enter (r, next, now);
    }

    r.peakDb = levelDbOf (peak);
    r.cutLevelDb = levelDbOf (stopLevel);
    const double depth = r.peakDb - r.cutLevelDb;
    r.cutDepthDb = std::isnan (depth) ? 0.0 : std::max (0.0, depth);
    return r;
}
} // namespace vantrel::session
