#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** A fixed-step distribution of doubles: equal bins from an origin, counts of the finite values
    below and above them, the non-finite values counted apart, and the minimum and maximum with
    how often each occurs. Sized by `prepare`; adding a value never allocates. */
struct Histogram
{
    std::vector<std::uint64_t> bins;    ///< counts per bin; the count is fixed by `prepare`
    std::uint64_t count = 0;            ///< finite values added
    std::uint64_t above = 0;            ///< finite values past the last bin
    std::uint64_t below = 0;            ///< finite values before the first bin
    std::uint64_t nonFinite = 0;        ///< NaN or infinite values, not in `count`
    std::uint64_t minimumCount = 0;     ///< values equal to `minimum`
    std::uint64_t maximumCount = 0;     ///< values equal to `maximum`
    double origin = 0.0;                ///< lower edge of bin 0
    double width = 0.0;                 ///< of every bin
    double minimum = 0.0;
    double maximum = 0.0;
    double sum = 0.0;                   ///< of the finite values
    std::uint8_t hasValues = 0;         ///< a finite value was added

    /** Sizes the bins for the grid low..high at `step` (`gridCount`) and clears everything.
        False, with no bins, when the grid is refused or the bins cannot be had. */
    bool prepare (double low, double high, double step) noexcept;

    /** Zeroes the bins and clears the counts and values; origin and width stay. */
    void clear() noexcept;

    /** Counts one value: a non-finite one only in `nonFinite`, a finite one in its bin (or in
        `below` or `above`), the count, the sum and the minimum and maximum. */
    void add (double x) noexcept;

    /** True when x falls in one of the bins. */
    bool inRange (double x) const noexcept;

    /** The value at quantile q (0..1) of the finite values: the minimum or maximum when either
        holds the rank, else the centre of the bin where the rank is reached, clamped to the
        minimum .. maximum. False, leaving `out` alone, for no values, q outside 0..1, or a
        rank that lies below or past the bins. */
    bool quantile (double q, double& out) const noexcept;
};
} // namespace vantrel::session
