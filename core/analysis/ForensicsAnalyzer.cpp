#include "core/analysis/ForensicsAnalyzer.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace vantrel::session
{
namespace
{
template <typename T>
bool allocate (std::unique_ptr<T[]>& buffer, std::uint64_t count) noexcept
{
    buffer.reset (count == 0 ? nullptr : new (std::nothrow) T[count]());
    return count == 0 || buffer != nullptr;
}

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
    if (e == 0)
        return 149 - std::countr_zero (m);
    return std::max (0, 150 - e - std::countr_zero (m + 0x800000u));
}

double db (double ratio) noexcept
{
    return 10.0 * portableLog10 (ratio);
}
} // namespace

bool ForensicsAnalyzer::prepare (double rate, std::int32_t, std::int32_t channelCount) noexcept
{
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
    minEmptyBins = static_cast<std::int32_t> (std::min<std::int64_t> (g.minEmptyBins, 0x7fffffff));
    exemptCells = settings.exemptCells;
    transitionFactor = g.transitionFactor;
    floorFactor = g.floorFactor;
    emptyFactor = g.emptyFactor;
    distinctLimit = settings.distinctLimit;
    distinctTableSize = g.distinctTable;
    distinctMask = g.distinctTable - 1;
    scratchCapacity = cellCount;

    const auto cellValues = static_cast<std::uint64_t> (cellCount);
    if (! allocate (sums, f.spectra) || ! allocate (compensations, f.spectra) || ! allocate (average, static_cast<std::uint64_t> (bins))
        || ! allocate (cells, cellValues) || ! allocate (smoothed, cellValues) || ! allocate (maxAbove, cellValues)
        || ! allocate (sufMax, cellValues) || ! allocate (scratch, cellValues) || ! allocate (distinct, f.gridEntries))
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
                if (std::fabs (s[b]) >= std::fabs (p[b]))
                    k[b] += (s[b] - t) + p[b];
                else
                    k[b] += (p[b] - t) + s[b];
                s[b] = t;
            }
        }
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

double ForensicsAnalyzer::meanPower (std::int32_t c, std::int32_t k) const noexcept
{
    if (prepared == 0 || c < 0 || c >= channels || k < 0 || k >= bins || grid[c].usableWindows == 0)
        return 0.0;
    const auto at = static_cast<std::size_t> (c) * bins + static_cast<std::size_t> (k);
    return (sums[at] + compensations[at]) / static_cast<double> (grid[c].usableWindows);
}

void ForensicsAnalyzer::finish() noexcept
{
    if (prepared == 0 || finished != 0)
        return;
    spectrum.closed = 1;
    totalUsableWindows = 0;
    totalHoledWindows = 0;
    for (std::int32_t c = 0; c < channels; ++c)
    {
        for (std::int32_t k = 0; k < bins; ++k)
            average[k] = meanPower (c, k);
        walls[c] = wallResult (static_cast<std::int64_t> (grid[c].usableWindows), grid[c].holedWindows);
        totalUsableWindows += grid[c].usableWindows;
        totalHoledWindows += grid[c].holedWindows;
    }
    averageAll();
    walls[channels] = wallResult (static_cast<std::int64_t> (totalUsableWindows), totalHoledWindows);
    finished = 1;
}

std::int32_t ForensicsAnalyzer::averageAll() noexcept
{
    if (prepared == 0)
        return 0;
    std::int32_t with = 0;
    std::fill_n (average.get(), bins, 0.0);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        if (grid[c].usableWindows == 0)
            continue;
        ++with;
        for (std::int32_t k = 0; k < bins; ++k)
            average[k] += meanPower (c, k);
    }
    if (with > 0)
        for (std::int32_t k = 0; k < bins; ++k)
            average[k] /= static_cast<double> (with);
    return with;
}

WallResult ForensicsAnalyzer::wallResult (std::int64_t u, std::uint64_t h) noexcept
{
    WallResult r;
    r.binHz = binHz;
    r.cellHz = cellHz;
    r.nyquistHz = sampleRate / 2.0;
    r.searchFromHz = searchFromCell * cellHz;
    r.searchToHz = cellCount < 2 ? 0.0 : (cellCount - 1) * cellHz;
    r.framesUsed = u;
    r.framesHoled = h;
    if (prepared == 0)
        return r;
    if (u <= 0)
    {
        r.reason = spectrum.windowIndex < 0 ? 3 : 4;
        return r;
    }

    double peak = 0.0;
    for (std::int32_t i = 0; i < cellCount; ++i)
    {
        const std::int32_t first = i * binsPerCell;
        const std::int32_t end = i == cellCount - 1 ? bins : first + binsPerCell;
        double sum = 0.0;
        for (std::int32_t k = first; k < end; ++k)
            sum += average[k];
        cells[i] = end > first ? sum / (end - first) : 0.0;
        peak = i == 0 ? cells[i] : std::max (peak, cells[i]);
    }
    r.peakCellPower = peak;

    for (std::int32_t i = 0; i < cellCount; ++i)
    {
        if (i == 0 || i == cellCount - 1)
        {
            smoothed[i] = cells[i];
            continue;
        }
        const double a = cells[i - 1], b = cells[i], c = cells[i + 1];
        smoothed[i] = std::max (std::min (a, b), std::min (std::max (a, b), c));
    }

    // From the top down, the largest raw cell so far and the (t + 1)-th largest smoothed cell,
    // kept in a short list ordered from the largest.
    double largest[17] {};
    std::int32_t held = 0;
    const std::int32_t keep = exemptCells + 1;
    for (std::int32_t i = cellCount - 1; i >= 0; --i)
    {
        sufMax[i] = i == cellCount - 1 ? cells[i] : std::max (sufMax[i + 1], cells[i]);
        const double v = smoothed[i];
        std::int32_t at = -1;
        if (held < keep)
            at = held++;
        else if (v > largest[keep - 1])
            at = keep - 1;
        if (at >= 0)
        {
            while (at > 0 && largest[at - 1] < v)
            {
                largest[at] = largest[at - 1];
                --at;
            }
            largest[at] = v;
        }
        const std::int32_t t = std::min (exemptCells, (cellCount - i - 1) / 10);
        maxAbove[i] = largest[std::min (t, held - 1)];
    }

    emptyAbove (r, peak);

    if (cellCount - 1 < searchFromCell)
    {
        r.reason = 6;
        return r;
    }
    if (! (peak > 0.0))
    {
        r.reason = 5;
        return r;
    }
    const WallSearch s1 = searchCutoff (searchFromCell, cellCount);
    if (s1.found == 0)
    {
        r.reason = s1.reason;
        return r;
    }
    fillWall (r, s1);
    if (r.dropDb < minDropDb)
    {
        r.reason = 8;
        return r;
    }
    r.valid = 1;
    r.reason = 0;

    const std::int32_t from = std::max (searchFromCell, plateauSpanCells + s1.transitionEndCell);
    if (from >= cellCount)
    {
        r.secondReason = 6;
        return r;
    }
    const WallSearch s2 = searchCutoff (from, cellCount);
    if (s2.found == 0)
    {
        r.secondReason = s2.reason;
        return r;
    }
    r.secondCutoffHz = s2.transitionStartCell * cellHz;
    r.secondDropDb = db (s2.plateauPower / s2.maxAbovePower);
    r.secondTransitionClipped = s2.clipped;
    r.secondTruncatedAtNyquist = s2.truncatedAtNyquist;
    r.secondTransitionHz = (s2.transitionEndCell - s2.transitionStartCell) * cellHz;
    if (r.secondDropDb >= minDropDb)
    {
        r.secondValid = 1;
        r.secondReason = 0;
        r.secondSharp = s2.clipped == 0 && r.secondTransitionHz <= maxSharpTransitionHz ? 1 : 0;
    }
    else
    {
        r.secondReason = 8;
    }
    return r;
}

void ForensicsAnalyzer::emptyAbove (WallResult& r, double p) noexcept
{
    const double threshold = p * emptyFactor;
    r.emptyThresholdPower = threshold;
    if (! (threshold > 0.0))
    {
        r.emptyAboveReason = 5;
        return;
    }
    // The lowest bin from which every bin up to the top stays at or below the threshold.
    std::int32_t i = bins;
    while (i > 0 && average[i - 1] <= threshold)
        --i;
    if (i == bins || bins - i < minEmptyBins)
    {
        r.emptyAboveReason = 12;
        return;
    }
    r.emptyAboveValid = 1;
    r.emptyAboveReason = 0;
    r.emptyAboveHz = i * binHz;
    r.emptyAboveFractionOfNyquist = r.nyquistHz > 0.0 ? r.emptyAboveHz / r.nyquistHz : 0.0;
}

std::int32_t ForensicsAnalyzer::sortedCells (std::int32_t from, std::int32_t to) noexcept
{
    from = std::max (from, 0);
    to = std::min (to, cellCount);
    const std::int32_t n = to - from;
    if (n <= 0 || n > scratchCapacity)
        return 0;
    std::copy (smoothed.get() + from, smoothed.get() + to, scratch.get());
    std::sort (scratch.get(), scratch.get() + n);
    return n;
}

namespace
{
// Element ceil(n × share) − 1 of n sorted values; the lower median for a share of one half.
double sortedAt (const double* sorted, std::int32_t n, std::int64_t numerator, std::int64_t denominator) noexcept
{
    if (n <= 0)
        return 0.0;
    const std::int64_t k = (n * numerator + denominator - 1) / denominator - 1;
    return sorted[std::clamp<std::int64_t> (k, 0, n - 1)];
}
} // namespace

WallSearch ForensicsAnalyzer::searchCutoff (std::int32_t from, std::int32_t to) noexcept
{
    WallSearch s;
    const auto lowerMedian = [this] (std::int32_t a, std::int32_t b)
    {
        const std::int32_t n = sortedCells (a, b);
        return sortedAt (scratch.get(), n, 1, 2);
    };

    std::int32_t best = -1;
    double bestPlateau = 0.0, bestAbove = 0.0;
    for (std::int32_t a = std::max (from, 0); a < std::min (to, cellCount); ++a)
    {
        const double plateau = lowerMedian (a - plateauSpanCells, a);
        const double above = maxAbove[a];
        if (! (plateau > 0.0) || ! (plateau > above))
            continue;
        if (best < 0 || plateau * bestAbove > bestPlateau * above)
        {
            best = a;
            bestPlateau = plateau;
            bestAbove = above;
        }
    }
    if (best < 0)
        return s;

    const std::int32_t b = best;
    s.maxAbovePower = maxAbove[b];
    s.exemptedCells = static_cast<std::uint32_t> (std::min (exemptCells, (cellCount - b - 1) / 10));
    s.plateauPower = lowerMedian (b - plateauSpanCells, b);
    const std::int32_t end = std::min (cellCount, b + floorSpanCells);
    s.floorLocalPower = lowerMedian (b, end);

    // The transition starts where the plateau last stood; the scan stops at the plateau span's
    // start and never goes below the first cell.
    const std::int32_t lowest = std::max (0, b - plateauSpanCells);
    std::int32_t r = b;
    while (r > lowest && ! (smoothed[r - 1] >= s.plateauPower * transitionFactor))
        --r;
    if (r == lowest)
        s.clipped = 1;

    std::int32_t t = r;
    while (t < end && ! (smoothed[t] <= s.floorLocalPower * floorFactor))
        ++t;
    if (t >= end)
    {
        s.clipped = 1;
        s.truncatedAtNyquist = end >= cellCount ? 1 : 0;
        t = end;
    }

    const std::int32_t mid = b + (end - b) / 2;
    const double lower = lowerMedian (b, mid);
    const double upper = lowerMedian (mid, end);
    if (lower > floorFactor * upper || upper > floorFactor * lower)
        s.clipped = 1;

    s.sufMaxPower = sufMax[std::min (cellCount - 1, t)];
    const std::int32_t d = sortedCells (r - plateauSpanCells, r);
    s.plateauP10 = sortedAt (scratch.get(), d, 1, 10);
    s.plateauP90 = sortedAt (scratch.get(), d, 9, 10);

    s.found = 1;
    s.reason = 0;
    s.bestCell = b;
    s.transitionStartCell = r;
    s.transitionEndCell = t;
    return s;
}

void ForensicsAnalyzer::fillWall (WallResult& w, const WallSearch& s) const noexcept
{
    w.cutoffHz = s.transitionStartCell * cellHz;
    w.cutoffFractionOfNyquist = w.nyquistHz > 0.0 ? w.cutoffHz / w.nyquistHz : 0.0;
    w.steepestHz = s.bestCell * cellHz;
    w.transitionEndHz = s.transitionEndCell * cellHz;
    w.transitionHz = w.transitionEndHz - w.cutoffHz;
    w.transitionClipped = s.clipped;
    w.truncatedAtNyquist = s.truncatedAtNyquist;
    w.plateauPower = s.plateauPower;
    w.floorLocalPower = s.floorLocalPower;
    w.maxAbovePower = s.maxAbovePower;
    w.sufMaxPower = s.sufMaxPower;
    w.exemptedCells = static_cast<std::int32_t> (s.exemptedCells);
    w.dropDb = db (s.plateauPower / s.maxAbovePower);
    w.strictDropDb = db (s.plateauPower / s.sufMaxPower);
    w.localDropDb = db (s.plateauPower / s.floorLocalPower);
    w.recoveryDb = s.sufMaxPower > 0.0 || s.floorLocalPower > 0.0 ? db (s.sufMaxPower / s.floorLocalPower) : 0.0;
    w.plateauSpreadDb = db (s.plateauP90 / s.plateauP10);
    if (w.cutoffHz > 0.0 && w.cutoffHz < w.transitionEndHz && std::isfinite (w.dropDb))
        w.steepnessDbPerOctave = w.dropDb / portableLog2 (w.transitionEndHz / w.cutoffHz);
    else
        w.steepnessDbPerOctave = w.dropDb > 0.0 ? INFINITY : 0.0;
    w.sharp = s.clipped == 0 && w.dropDb >= minDropDb && w.transitionHz <= maxSharpTransitionHz ? 1 : 0;
    w.nearNyquist = w.cutoffFractionOfNyquist >= nearNyquistFraction ? 1 : 0;
}
} // namespace vantrel::session
