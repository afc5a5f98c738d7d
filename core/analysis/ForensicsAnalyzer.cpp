/*
 * Gathers two records for each channel, frame by frame: which value grid its samples lie on, and
 * the summed power spectrum of its windows without holes. prepare turns the requested settings
 * into working values and takes the memory, then reset starts a pass. feed hands each sample first
 * to gridSample and then to the spectrum buffers, and when a window completes it adds that
 * window's power to the channel's running sums. meanPower reads those sums back per window, which
 * is what the closing wall search works from. Once finished is set, feed refuses input until reset
 * or a new prepare.
 */
#include "core/analysis/ForensicsAnalyzer.h"

#include "core/numeric/ZeroedArray.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{
std::uint32_t patternOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits == 0x80000000u ? 0u : bits;  // negative zero is the same value as zero
}

// The lowbias32 integer hash, folded once more so that short tables see its high bits.
std::uint32_t slotHash (std::uint32_t bits) noexcept
{
    const std::uint32_t h = (bits ^ (bits >> 16)) * 0x7feb352du;
    const std::uint32_t k = (h ^ (h >> 15)) * 0x846ca68bu;
    return (k >> 16) ^ k;
}

std::int32_t gridExponentOf (std::uint32_t bits) noexcept
{
    const auto e = static_cast<std::int32_t> ((bits >> 23) & 0xffu);
    const std::uint32_t m = bits & 0x7fffffu;
    // Subnormals have no hidden bit and a fixed unit of 2^-149, so the smallest of them gives 149.
    if (e == 0)
        return 149 - std::countr_zero (m);
    return std::max (0, 150 - e - std::countr_zero (m + 0x800000u));
}
} // namespace

bool ForensicsAnalyzer::prepare (double rate, std::int32_t, std::int32_t channelCount) noexcept
{
    // Cleared ahead of the checks, so a refused call leaves the analyser unprepared even when an
    // earlier call had succeeded.
    prepared = 0;
    finished = 0;
    settings = ForensicsSettings {};
    geometry = ForensicsGeometry {};
    spectrum = SpectrumBuffers {};
    channels = 0;
    bins = 0;
    for (auto& g : grid)
        g = GridStats {};
    for (auto& w : walls)
        w = WallResult {};

    const ForensicsGeometry g = forensicsGeometry (rate, channelCount, requested);
    const ForensicsFootprint f = forensicsFootprint (rate, channelCount, requested);
    if (! g.valid || ! f.valid)
        return false;

    spectrum.order = requested.fftOrder;
    spectrum.configuredHop = requested.hop;
    if (! spectrum.prepare (rate, channelCount))
        return false;

    geometry = g;
    settings = requested;
    sampleRate = rate;
    channels = channelCount;
    bins = static_cast<std::int32_t> (g.bins);
    minDropDb = settings.minDropDb;
    maxSharpTransitionHz = settings.maxSharpTransitionHz;
    nearNyquistFraction = settings.nearNyquistFraction;
    binHz = g.binHz;
    cellHz = g.cellHz;
    binsPerCell = static_cast<std::int32_t> (g.binsPerCell);
    cellCount = static_cast<std::int32_t> (g.cells);
    plateauSpanCells = static_cast<std::int32_t> (g.plateauSpanCells);
    floorSpanCells = static_cast<std::int32_t> (g.floorSpanCells);
    searchFromCell = static_cast<std::int32_t> (g.searchFromCell);
    // Capped before narrowing, so that a huge count cannot turn negative.
    minEmptyBins = static_cast<std::int32_t> (std::min<std::int64_t> (g.minEmptyBins, 0x7fffffff));
    exemptCells = settings.exemptCells;
    transitionFactor = g.transitionFactor;
    floorFactor = g.floorFactor;
    emptyFactor = g.emptyFactor;
    distinctLimit = settings.distinctLimit;
    distinctTableSize = g.distinctTable;
    // Masking stands in for a modulo when a probe wraps round, which works only while the table
    // size is a power of two.
    distinctMask = g.distinctTable - 1;
    scratchCapacity = cellCount;

    const auto cellValues = static_cast<std::uint64_t> (cellCount);
    if (! allocateZeroed (sums, f.spectra) || ! allocateZeroed (compensations, f.spectra) || ! allocateZeroed (average, static_cast<std::uint64_t> (bins))
        || ! allocateZeroed (cells, cellValues) || ! allocateZeroed (smoothed, cellValues) || ! allocateZeroed (maxAbove, cellValues)
        || ! allocateZeroed (sufMax, cellValues) || ! allocateZeroed (scratch, cellValues) || ! allocateZeroed (distinct, f.gridEntries))
    {
        sums.reset();
        compensations.reset();
        average.reset();
        cells.reset();
        smoothed.reset();
        maxAbove.reset();
        sufMax.reset();
        scratch.reset();
        distinct.reset();
        spectrum = SpectrumBuffers {};
        channels = 0;
        return false;
    }

    // Has to come before the call: reset leaves the buffers alone while prepared is 0, and the
    // distinct table needs its fill of -1, as a slot of 0 would read as the stored value zero.
    prepared = 1;
    reset();
    return true;
}

void ForensicsAnalyzer::reset() noexcept
{
    finished = 0;
    samplesProcessed = 0;
    totalUsableWindows = 0;
    totalHoledWindows = 0;
    for (auto& g : grid)
        g = GridStats {};
    for (auto& w : walls)
        w = WallResult {};
    if (prepared == 0)
        return;
    const auto spectra = static_cast<std::size_t> (channels) * static_cast<std::size_t> (bins);
    std::fill_n (sums.get(), spectra, 0.0);
    std::fill_n (compensations.get(), spectra, 0.0);
    std::fill_n (average.get(), bins, 0.0);
    for (double* a : { cells.get(), smoothed.get(), maxAbove.get(), sufMax.get(), scratch.get() })
        std::fill_n (a, cellCount, 0.0);
    // As bits, -1 is 0xffffffff, a NaN pattern. gridSample turns non-finite samples away before
    // they reach the table, so no stored value can look like an empty slot.
    std::fill_n (distinct.get(), static_cast<std::size_t> (channels) * distinctTableSize, -1);
    spectrum.reset();
}

bool ForensicsAnalyzer::feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count) noexcept
{
    if (prepared == 0 || finished != 0 || channelCount < 0 || count < 0 || channelCount > channels)
        return false;
    if (count == 0)
        return true;
    if (channelPointers == nullptr && channelCount > 0)
        return false;
    for (std::int32_t c = 0; c < channelCount; ++c)
        if (channelPointers[c] == nullptr)
            return false;

    // Frames form the outer loop because one step closes a frame for all channels, so each
    // prepared channel, absent ones included, must have added its sample by then.
    for (std::int32_t i = 0; i < count; ++i)
    {
        for (std::int32_t c = 0; c < channels; ++c)
        {
            const bool present = c < channelCount;
            const float x = present ? channelPointers[c][i] : 0.0f;
            gridSample (c, x, present);
            spectrum.add (c, x, present);
        }
        const bool completed = spectrum.step();
        // Raised after gridSample has run, so the positions recorded there count frames from 0.
        ++samplesProcessed;
        if (! completed)
            continue;
        for (std::int32_t c = 0; c < channels; ++c)
        {
            GridStats& g = grid[c];
            if (spectrum.usable[c] == 0)
            {
                ++g.holedWindows;
                g.lastWindowUsable = 0;
                continue;
            }
            ++g.usableWindows;
            g.lastWindowUsable = 1;
            const double* p = spectrum.spectrum (c);
            double* s = sums.get() + static_cast<std::size_t> (c) * bins;
            double* k = compensations.get() + static_cast<std::size_t> (c) * bins;
            for (std::int32_t b = 0; b < bins; ++b)
            {
                // Neumaier's summation keeps the low-order part each addition would lose.
                const double t = s[b] + p[b];
                // The larger operand goes first, so the bracket recovers exactly what rounding
                // dropped. With s = 1e16 and p = 1, t stays 1e16 and k gains 1. Compiler options
                // that reassociate floating-point sums would cancel this to nothing.
                if (std::fabs (s[b]) >= std::fabs (p[b]))
                    k[b] += (s[b] - t) + p[b];
                else
                    k[b] += (p[b] - t) + s[b];
                s[b] = t;
            }
        }
        // Called after the channel loop, so the callback finds this window already in the sums.
        if (observer != nullptr)
            observer (observerData, 0, -1);
    }
    return true;
}

void ForensicsAnalyzer::gridSample (std::int32_t c, float x, bool present) noexcept
{
    if (c < 0 || c >= channels)
        return;
    GridStats& g = grid[c];
    if (! present)
    {
        ++g.absentSamples;
        return;
    }
    if (! std::isfinite (x))
    {
        ++g.nonFiniteSamples;
        return;
    }

    const double v = x;
    g.absPeak = std::max (g.absPeak, std::fabs (v));
    if (g.rangeSet == 0)
    {
        g.sampleMin = v;
        g.sampleMax = v;
        g.rangeSet = 1;
    }
    else
    {
        g.sampleMin = std::min (g.sampleMin, v);
        g.sampleMax = std::max (g.sampleMax, v);
    }

    const std::uint32_t bits = patternOf (x);
    if (g.distinctActive != 0)
    {
        std::int32_t* table = distinct.get() + static_cast<std::size_t> (c) * distinctTableSize;
        auto slot = static_cast<std::uint64_t> (slotHash (bits)) & distinctMask;
        for (std::uint64_t probes = 0; probes < distinctTableSize; ++probes, slot = (slot + 1) & distinctMask)
        {
            const std::int32_t entry = table[slot];
            if (entry == static_cast<std::int32_t> (bits))
                break;
            if (entry != -1)
                continue;
            // Only a new value beyond the limit ends the counting. With a limit of 4, four
            // distinct values leave the count exact and active; a fifth clears distinctActive and
            // the count stays at 4.
            if (g.distinctValues < static_cast<std::uint64_t> (distinctLimit))
            {
                table[slot] = static_cast<std::int32_t> (bits);
                ++g.distinctValues;
            }
            else
            {
                g.distinctActive = 0;
                if (observer != nullptr)
                    observer (observerData, 2, c);
            }
            break;
        }
    }

    // Negative zero arrives here too, folded by patternOf. Zero fits every grid, so it is kept out
    // of the exponent records.
    if (bits == 0)
    {
        ++g.zeroSamples;
        return;
    }
    ++g.nonZeroSamples;
    const std::int32_t e = gridExponentOf (bits);
    ++g.exponentHistogram[e <= 24 ? e : (e <= 31 ? 25 : 26)];
    if (e > g.maxGridExponent)
    {
        g.maxGridExponent = e;
        g.firstMaxGridSample = static_cast<std::int64_t> (samplesProcessed);
    }
    // Samples of 24 bits scaled to ±1 have a step of 2^-23, so an exponent of 23 still fits them
    // and 24 does not.
    if (e >= 24)
    {
        ++g.offGridSamples;
        if (g.firstOffGridSample < 0)
        {
            g.firstOffGridSample = static_cast<std::int64_t> (samplesProcessed);
            if (observer != nullptr)
                observer (observerData, 1, c);
        }
    }
}

// The compensation joins the sum only here, at reading, since adding it earlier would lose it
// again to rounding. A channel without usable windows yields 0 instead of a division by zero.
double ForensicsAnalyzer::meanPower (std::int32_t c, std::int32_t k) const noexcept
{
    if (prepared == 0 || c < 0 || c >= channels || k < 0 || k >= bins || grid[c].usableWindows == 0)
        return 0.0;
    const auto at = static_cast<std::size_t> (c) * bins + static_cast<std::size_t> (k);
    return (sums[at] + compensations[at]) / static_cast<double> (grid[c].usableWindows);
}
} // namespace vantrel::session
