/*
 * Gathers statistics of a trace section by section, letting only sections with a loud enough peak
 * into the totals. Values build up in the open fields; closing a section either moves those into
 * the totals and the histogram or discards them, then clears them. A caller can use the single
 * add, or feed the peak, the finite or non-finite count and finally the advance itself, which must
 * come last because it may close the section.
 */
#include "core/engine/SectionStatistic.h"

#include "core/engine/TraceStatistic.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
double floorGainOf (double db) noexcept
{
    // No peak exceeds infinity, so such a floor rejects every section.
    if (std::isnan (db) || db == std::numeric_limits<double>::infinity())
        return std::numeric_limits<double>::infinity();
    if (db == -std::numeric_limits<double>::infinity())
        return 0.0;
    // A floor of -20 dB becomes a gain of 0.1.
    return portableExp10 (db / 20.0);
}
} // namespace

SectionStatistic::SectionStatistic (Histogram& h, std::int64_t length, double thresholdValue, double floorInDb,
                                    double kept) noexcept
    : histogram (&h),
      sectionLength (std::max<std::int64_t> (1, length)),
      threshold (thresholdValue),
      keptValue (kept),
      floorDb (floorInDb),
      floorGain (floorGainOf (floorInDb))
{
    histogram->clear();
}

void SectionStatistic::add (double x) noexcept
{
    if (std::isfinite (x))
    {
        raisePeak (x);
        addFinite (x);
    }
    else
    {
        addNonFinite();
    }
    advance (x);
}

void SectionStatistic::addFinite (double x) noexcept
{
    // The first finite value replaces the cleared 0, so a section of negative values keeps its
    // negative maximum.
    openMaximum = openFinite == 0 ? x : std::max (openMaximum, x);
    ++openFinite;
    openFiniteSum += x;
    if (x > threshold)
        ++openOver;
}

void SectionStatistic::addNonFinite() noexcept
{
    ++openNonFinite;
}

void SectionStatistic::advance (double x) noexcept
{
    openSum += x;
    if (++openCount >= sectionLength)
        close();
}

void SectionStatistic::raisePeak (double x) noexcept
{
    // A NaN loses this comparison and leaves the peak as it was.
    openPeak = std::max (openPeak, x);
}

double SectionStatistic::close() noexcept
{
    ++sections;
    // Strictly above: with a floor gain of 0, a section whose peak stayed 0 still does not count.
    const bool counts = openPeak > floorGain;
    const double answer = counts ? openMaximum : openPeak;
    if (counts)
    {
        ++countedSections;
        histogram->add (openCount > 0 ? openSum / static_cast<double> (openCount) : 0.0);
        values += static_cast<std::uint64_t> (openCount);
        finiteValues += openFinite;
        nonFiniteValues += openNonFinite;
        overValues += openOver;
        sum += openFiniteSum;
        // The first counted section sets the maximum even when it is negative.
        if (countedSections == 1 || openMaximum > maximum)
            maximum = openMaximum;
    }
    openCount = 0;
    openSum = openFiniteSum = openPeak = openMaximum = 0.0;
    openFinite = openNonFinite = openOver = 0;
    return answer;
}

TraceSummary SectionStatistic::summary (double level) noexcept
{
    if (openCount > 0)
        close();
    TraceSummary s = summariseTotals (*histogram, sum, maximum, values, finiteValues, nonFiniteValues, overValues,
                                      countedSections > 0, level);
    s.sections = sections;
    s.countedSections = countedSections;
    s.keptValue = keptValue;
    return s;
}
} // namespace vantrel::session
