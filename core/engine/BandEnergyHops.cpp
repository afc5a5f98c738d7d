/*
 * Collects per-hop band peaks and energies in tables reserved up front and answers questions about
 * windows of consecutive hops. After prepare, the open hop is filled and ended with closeHop,
 * while appendExtra adds to a parallel list matched to the rows by position alone. windowMean and
 * windowMax share one range check, so both accept the same hops and bands.
 */
#include "core/engine/BandEnergyHops.h"

#include <algorithm>
#include <new>

namespace vantrel::session
{
bool BandEnergyHops::prepare (std::int64_t hops, std::int64_t windowHops) noexcept
{
    // Cleared before anything can fail, so an early return leaves a table whose readings are 0.
    active = 0;
    rows.clear();
    extras.clear();
    capacity = 0;
    overflow = lost = 0;
    open = Row {};
    window = std::max<std::int64_t> (1, windowHops);
    if (hops <= 0)
        return false;
    try
    {
        rows.reserve (static_cast<std::size_t> (hops));
        extras.reserve (static_cast<std::size_t> (hops));
    }
    catch (const std::bad_alloc&)
    {
        rows = {};
        extras = {};
        return false;
    }
    capacity = hops;
    active = 1;
    return true;
}

void BandEnergyHops::closeHop() noexcept
{
    if (hopCount() < capacity)
        rows.push_back (open); // within the reserved capacity: no allocation
    else
        ++overflow;
    open = Row {};
}

void BandEnergyHops::appendExtra (double maximum, double mean) noexcept
{
    // Entry i is read as hop i, so entries must arrive in hop order without gaps. One that finds
    // the list full is dropped and does not show in status.
    if (static_cast<std::int64_t> (extras.size()) < capacity)
        extras.push_back ({ maximum, mean });
}

bool BandEnergyHops::readable (std::int64_t hop, std::int32_t band) const noexcept
{
    // With 10 hops and a window of 4, hop 6 is the last valid start. With fewer hops than a window
    // the limit is negative, so no hop passes.
    return band >= 0 && band <= 4 && hop >= 0 && active != 0 && hop <= hopCount() - window;
}

double BandEnergyHops::windowMean (std::int64_t hop, std::int32_t band) const noexcept
{
    if (! readable (hop, band))
        return 0.0;
    const auto b = static_cast<std::size_t> (band);
    double sum = 0.0;
    double count = 0.0;
    for (std::int64_t h = hop; h < hop + window; ++h)
    {
        const auto i = static_cast<std::size_t> (h);
        if (band < 4)
        {
            // Sums are divided once at the end, so longer hops weigh more: energies 10 and 90 over
            // 100 and 300 samples give 100 / 400 = 0.25.
            sum += rows[i].energy[b];
            count += static_cast<double> (rows[i].samples);
        }
        else if (i < extras.size())
        {
            // Here each hop's mean weighs the same, and a hop without an entry is left out instead
            // of counting as 0.
            sum += extras[i].mean;
            count += 1.0;
        }
    }
    return count > 0.0 ? sum / count : 0.0;
}

double BandEnergyHops::windowMax (std::int64_t hop, std::int32_t band) const noexcept
{
    if (! readable (hop, band))
        return 0.0;
    const auto b = static_cast<std::size_t> (band);
    double peak = 0.0;
    for (std::int64_t h = hop; h < hop + window; ++h)
    {
        const auto i = static_cast<std::size_t> (h);
        peak = std::max (peak, rows[i].peak[b]);
        // The second list can be shorter than the rows, so readable's check does not cover this
        // index.
        if (band == 4 && i < extras.size())
            peak = std::max (peak, extras[i].maximum);
    }
    return peak;
}

std::int32_t BandEnergyHops::status() const noexcept
{
    if (overflow > 0 || lost > 0)
        return 2;
    if (active == 0 || hopCount() < window)
        return 1;
    return 0;
}
} // namespace vantrel::session
