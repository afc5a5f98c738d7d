#pragma once

#include "core/engine/Histogram.h"
#include "core/engine/TraceSummary.h"

#include <cstdint>

namespace vantrel::session
{
/** The statistic of a trace cut into sections of a fixed number of values, where a section only
    counts when its peak clears a floor: quiet sections are closed and counted apart, and never
    reach the totals or the linked histogram of section means. Adding never allocates. */
struct SectionStatistic
{
    /** Links the histogram and clears it; a section below 1 value counts as 1. The floor in dB
        is kept with its gain (0 for -inf, +inf for +inf or NaN, so that nothing counts). */
    SectionStatistic (Histogram& histogram, std::int64_t sectionLength, double threshold, double floorDb,
                      double keptValue = 0.0) noexcept;

    /** Adds one value to the open section and closes it at the section length. */
    void add (double x) noexcept;

    /** Takes a finite value into the open section's finite totals (sum, maximum, over count)
        without touching its peak, so that the caller may let another trace set the peak. */
    void addFinite (double x) noexcept;

    /** Counts a non-finite value in the open section. */
    void addNonFinite() noexcept;

    /** Counts a value in the open section's sum and length, closing it at the section length. */
    void advance (double x) noexcept;

    /** Raises the open section's peak. */
    void raisePeak (double x) noexcept;

    /** Closes the open section: a section whose peak lies above the floor gives its mean to the
        histogram and its counts to the totals. Returns its maximum when it counted, else its
        peak. */
    double close() noexcept;

    /** Closes an open section with values, then reports the counted sections' totals; the
        quantile at `level` is asked when the level lies in (0, 1]. */
    TraceSummary summary (double level) noexcept;

    Histogram* histogram;               ///< receives the mean of every counted section
    std::int64_t sectionLength;         ///< values per section
    std::int64_t openCount = 0;         ///< values in the open section
    double openSum = 0.0;               ///< of every value of the open section
    double threshold;                   ///< finite values above it are over
    double keptValue;                   ///< handed through to the summary
    double floorDb;
    double floorGain;                   ///< a section counts when its peak is above it
    double openFiniteSum = 0.0;
    double openPeak = 0.0;
    double openMaximum = 0.0;
    std::uint64_t openFinite = 0;
    std::uint64_t openNonFinite = 0;
    std::uint64_t openOver = 0;
    double sum = 0.0;                   ///< of the finite values of counted sections
    double maximum = 0.0;               ///< the largest maximum of a counted section
    std::uint64_t sections = 0;
    std::uint64_t countedSections = 0;
    std::uint64_t values = 0;           ///< totals over counted sections
    std::uint64_t finiteValues = 0;
    std::uint64_t nonFiniteValues = 0;
    std::uint64_t overValues = 0;
};
} // namespace vantrel::session
