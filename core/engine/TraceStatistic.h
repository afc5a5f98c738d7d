#pragma once

#include "core/engine/Histogram.h"
#include "core/engine/TraceSummary.h"

#include <cstdint>

namespace vantrel::session
{
/** The running statistic of one trace of a pass: totals of its finite values and, in a linked
    histogram, the means of consecutive windows of a fixed number of values. Adding never
    allocates. */
struct TraceStatistic
{
    /** Links the histogram and clears it; a window below 1 value counts as 1. Values above the
        threshold are counted as over. */
    TraceStatistic (Histogram& histogram, std::int64_t windowLength, double threshold) noexcept;

    /** Counts one magnitude. Every value, finite or not, enters the open window, so a window
        holding a non-finite value hands the histogram a non-finite mean. */
    void add (double x) noexcept;

    /** Flushes a non-empty open window into the histogram and reports the totals; the quantile
        at `level` is asked when the level lies in (0, 1]. */
    TraceSummary summary (double level) noexcept;

    Histogram* histogram;               ///< receives the window means
    std::int64_t windowLength;          ///< values per window
    std::int64_t windowFill = 0;        ///< values in the open window
    double windowSum = 0.0;             ///< of the open window, non-finite values included
    double sum = 0.0;                   ///< of the finite values
    double maximum = 0.0;               ///< of the finite values
    double threshold;                   ///< finite values above it are over
    std::uint64_t count = 0;            ///< every value
    std::uint64_t finiteCount = 0;
    std::uint64_t nonFiniteCount = 0;
    std::uint64_t overCount = 0;
};

/** The summary both statistics fill from their totals and histogram: nothing but the counts,
    the overflow and the level without finite values or without the histogram's 0.95 quantile. */
TraceSummary summariseTotals (const Histogram& histogram, double sum, double maximum, std::uint64_t values,
                              std::uint64_t finite, std::uint64_t nonFinite, std::uint64_t over, bool anyCounted,
                              double level) noexcept;
} // namespace vantrel::session
