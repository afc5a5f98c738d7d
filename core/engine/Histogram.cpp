/*
 * Counts doubles into equal bins and answers quantiles from those counts. prepare sets the grid;
 * in a new histogram the width is 0, and add then counts finite values as below while still
 * tracking extremes and sum. quantile relies on add putting each finite value in exactly one of
 * below, a bin or above, so that these add up to count.
 */
#include "core/engine/Histogram.h"

#include "core/chain/PassMemory.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
namespace
{
// The bin of x, or a value outside 0 .. bins - 1 (as a double, so that no cast can overflow).
double binOf (const Histogram& h, double x) noexcept
{
    return std::floor ((x - h.origin) / h.width);
}

void clearCounts (Histogram& h) noexcept
{
    h.count = h.above = h.below = h.nonFinite = 0;
    h.minimumCount = h.maximumCount = 0;
    h.minimum = h.maximum = h.sum = 0.0;
    h.hasValues = 0;
}
} // namespace

bool Histogram::prepare (double low, double high, double step) noexcept
{
    bins.clear();
    std::int64_t n = 0;
    if (! gridCount (low, high, step, n))
        return false;
    try
    {
        bins.assign (static_cast<std::size_t> (n), 0);
    }
    catch (const std::bad_alloc&)
    {
        bins.clear();
        return false;
    }
    origin = low;
    width = step;
    clearCounts (*this);
    return true;
}

void Histogram::clear() noexcept
{
    std::fill (bins.begin(), bins.end(), 0);
    clearCounts (*this);
}

void Histogram::add (double x) noexcept
{
    if (! std::isfinite (x))
    {
        ++nonFinite;
        return;
    }
    if (hasValues == 0)
    {
        minimum = maximum = x;
        minimumCount = maximumCount = 1;
        hasValues = 1;
    }
    else
    {
        if (x < minimum)
        {
            minimum = x;
            minimumCount = 1;
        }
        else if (x == minimum)
        {
            ++minimumCount;
        }
        if (x > maximum)
        {
            maximum = x;
            maximumCount = 1;
        }
        else if (x == maximum)
        {
            ++maximumCount;
        }
    }
    ++count;
    sum += x;

    const double bin = width > 0.0 ? binOf (*this, x) : -1.0;
    if (bin < 0.0 || ! std::isfinite (bin))
        ++below;
    else if (bin >= static_cast<double> (bins.size()))
        ++above;
    else
        ++bins[static_cast<std::size_t> (bin)];
}

bool Histogram::inRange (double x) const noexcept
{
    if (! (width > 0.0) || ! std::isfinite (x))
        return false;
    const double bin = binOf (*this, x);
    return bin >= 0.0 && bin < static_cast<double> (bins.size());
}

bool Histogram::quantile (double q, double& out) const noexcept
{
    // Written as a negated range test so that a NaN for q is refused too.
    if (count == 0 || ! (q >= 0.0 && q <= 1.0))
        return false;
    // Ranks count from 1: for 10 values a q of 0.25 gives ceil (2.5), rank 3, and a q of 0 is
    // raised to rank 1.
    const double wanted = std::ceil (static_cast<double> (count) * q);
    const std::uint64_t rank = std::min<std::uint64_t> (count, std::max<std::uint64_t> (1, static_cast<std::uint64_t> (wanted)));

    // The extremes answer exactly whenever they alone hold the rank: ten equal values give that
    // value, not the centre of its bin.
    if (minimumCount >= rank && below == 0 && inRange (minimum))
    {
        out = minimum;
        return true;
    }
    // The copies of the maximum hold the last ranks: if 3 of 10 values equal it, ranks 8 to 10 are
    // answered here.
    if (count - maximumCount < rank && above == 0 && inRange (maximum))
    {
        out = maximum;
        return true;
    }
    if (below >= rank)
        return false;
    // Values below the grid hold the lowest ranks, so the walk starts from their number. A rank
    // still not reached after the last bin lies among the values above.
    std::uint64_t reached = below;
    for (std::size_t i = 0; i < bins.size(); ++i)
    {
        reached += bins[i];
        if (reached >= rank)
        {
            const double centre = (static_cast<double> (i) + 0.5) * width + origin;
            // If the smallest value is 0.8 in a bin from 0 to 1, the centre 0.5 is raised to 0.8,
            // so no answer leaves the range of the data.
            out = std::clamp (centre, minimum, maximum);
            return true;
        }
    }
    return false;
}
} // namespace vantrel::session
