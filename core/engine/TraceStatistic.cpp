/*
 * Gathers running totals of a stream of values plus a histogram of window means, and turns both
 * into a summary. add updates the totals and the open window; summary closes a partial window
 * before summariseTotals derives the readings.
 */
#include "core/engine/TraceStatistic.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
TraceSummary summariseTotals (const Histogram& histogram, double sum, double maximum, std::uint64_t values,
                              std::uint64_t finite, std::uint64_t nonFinite, std::uint64_t over, bool anyCounted,
                              double level) noexcept
{
    TraceSummary s;
    s.values = values;
    s.nonFinite = nonFinite;
    s.overflow = histogram.above;
    s.level = level;
    s.valid = nonFinite == 0 ? 1 : 0;

    double p95 = 0.0;
    if (! anyCounted || finite == 0 || histogram.count == 0 || ! histogram.quantile (0.95, p95))
        return s;

    s.mean = sum / static_cast<double> (finite);
    s.p95 = p95;
    s.maximum = maximum;
    // The share is taken over all values, non-finite ones included, whereas the mean divides by
    // the finite ones only.
    s.overShare = values > 0 ? static_cast<double> (over) / static_cast<double> (values) : 0.0;
    double atLevel = 0.0;
    if (level > 0.0 && level <= 1.0 && histogram.quantile (level, atLevel))
        s.quantileAtLevel = atLevel;
    return s;
}

// The histogram is borrowed and has to outlive this object; whatever it held before is lost here.
TraceStatistic::TraceStatistic (Histogram& h, std::int64_t window, double thresholdValue) noexcept
    : histogram (&h), windowLength (std::max<std::int64_t> (1, window)), threshold (thresholdValue)
{
    histogram->clear();
}

void TraceStatistic::add (double x) noexcept
{
    ++count;
    if (std::isfinite (x))
    {
        ++finiteCount;
        sum += x;
        maximum = std::max (maximum, x);
        if (x > threshold)
            ++overCount;
    }
    else
    {
        ++nonFiniteCount;
    }
    windowSum += x;
    if (++windowFill >= windowLength)
    {
        histogram->add (windowSum / static_cast<double> (windowFill));
        windowFill = 0;
        windowSum = 0.0;
    }
}

TraceSummary TraceStatistic::summary (double level) noexcept
{
    // A short last window is averaged over its own fill: with windows of 3, the values 1, 2, 3, 4
    // and 6 give the means 2 and 5. Calling summary again straight away adds nothing more.
    if (windowFill > 0)
    {
        histogram->add (windowSum / static_cast<double> (windowFill));
        windowFill = 0;
        windowSum = 0.0;
    }
    return summariseTotals (*histogram, sum, maximum, count, finiteCount, nonFiniteCount, overCount, count > 0, level);
}
} // namespace vantrel::session
