// The forensics analyser's finishing: every channel's mean spectrum, that of all channels
// together, and the search of each for a spectral wall.
#include "core/analysis/ForensicsAnalyzer.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
// Takes a ratio of powers, hence the factor 10: a ratio of 100 is 20 dB.
double db (double ratio) noexcept
{
    return 10.0 * portableLog10 (ratio);
}
} // namespace

// The average and the cell arrays are shared, so each channel's spectrum is loaded, searched and
// its result stored before the next overwrites them. The combined search runs last and leaves its
// spectrum in the average. Its window counts are sums over the channels: two channels with 100
// usable windows each give 200.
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

// Each channel with usable windows weighs the same, however many it had: means of 4 and 2 in a bin
// give 3, even if one comes from 100 windows and the other from one.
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
        r.reason = spectrum.windowIndex < 0 ? WallStatus::tooShort : WallStatus::noUsableWindow;
        return r;
    }

    double peak = 0.0;
    for (std::int32_t i = 0; i < cellCount; ++i)
    {
        const std::int32_t first = i * binsPerCell;
        // The last cell also takes the bins left over by the division. With 4097 bins, 8 per cell
        // and 512 cells, it starts at bin 4088 and averages 9.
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
        // The median of three without sorting: 1, 9, 2 gives max(1, min(9, 2)) = 2, so a spike one
        // cell wide vanishes while a step between levels stays in place.
        smoothed[i] = std::max (std::min (a, b), std::min (std::max (a, b), c));
    }

    // From the top down, the largest raw cell so far and the (t + 1)-th largest smoothed cell,
    // kept in a short list ordered from the largest.
    double largest[17] {};
    std::int32_t held = 0;
    // One more than the exempt cells, so exemptCells may be at most 16 for the list above to hold
    // them.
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
        // One cell may be exempted for every ten above cell i, up to the setting, so a few
        // isolated peaks above an edge need not hide it. With 100 cells, i = 69 and a setting of
        // 2, t is min(2, 30 / 10) = 2 and the third largest counts.
        const std::int32_t t = std::min (exemptCells, (cellCount - i - 1) / 10);
        maxAbove[i] = largest[std::min (t, held - 1)];
    }

    // Runs before the early returns below, so the empty range is reported even when no wall is
    // found.
    emptyAbove (r, peak);

    if (cellCount - 1 < searchFromCell)
    {
        r.reason = WallStatus::noRoom;
        return r;
    }
    if (! (peak > 0.0))
    {
        r.reason = WallStatus::noPower;
        return r;
    }
    const WallSearch s1 = searchCutoff (searchFromCell, cellCount);
    if (s1.found == 0)
    {
        r.reason = s1.reason;
        return r;
    }
    fillWall (r, s1);
    // fillWall has already run, so a wall that is refused for its small drop still reports its
    // frequencies and levels, with valid left at 0.
    if (r.dropDb < minDropDb)
    {
        r.reason = WallStatus::dropTooSmall;
        return r;
    }
    r.valid = 1;
    r.reason = WallStatus::found;

    // Puts the second search's plateau span wholly above the first transition. If that ends at
    // cell 200 and the span is 20, the search begins at 220 and its first plateau is cells 200 to
    // 219.
    const std::int32_t from = std::max (searchFromCell, plateauSpanCells + s1.transitionEndCell);
    if (from >= cellCount)
    {
        r.secondReason = WallStatus::noRoom;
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
        r.secondReason = WallStatus::found;
        r.secondSharp = s2.clipped == 0 && r.secondTransitionHz <= maxSharpTransitionHz ? 1 : 0;
    }
    else
    {
        r.secondReason = WallStatus::dropTooSmall;
    }
    return r;
}

void ForensicsAnalyzer::emptyAbove (WallResult& r, double p) noexcept
{
    const double threshold = p * emptyFactor;
    r.emptyThresholdPower = threshold;
    if (! (threshold > 0.0))
    {
        r.emptyAboveReason = WallStatus::noPower;
        return;
    }
    // The lowest bin from which every bin up to the top stays at or below the threshold.
    std::int32_t i = bins;
    while (i > 0 && average[i - 1] <= threshold)
        --i;
    // The first test is needed on its own: with a minimum of 0 bins, a top bin above the threshold
    // would otherwise pass as an empty range.
    if (i == bins || bins - i < minEmptyBins)
    {
        r.emptyAboveReason = WallStatus::notEmptyToTop;
        return;
    }
    r.emptyAboveValid = 1;
    r.emptyAboveReason = WallStatus::found;
    r.emptyAboveHz = i * binHz;
    r.emptyAboveFractionOfNyquist = r.nyquistHz > 0.0 ? r.emptyAboveHz / r.nyquistHz : 0.0;
}

// The scratch is shared, so a sorted range lasts only until the next call. Clamping makes a
// plateau span near the bottom shorter rather than invalid.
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
    // Whole-number arithmetic keeps the rank free of rounding. For 20 values and 9/10 it is (180 +
    // 9) / 10 - 1 = 17; for 4 values and 1/2 it is (4 + 1) / 2 - 1 = 1.
    const std::int64_t k = (n * numerator + denominator - 1) / denominator - 1;
    return sorted[std::clamp<std::int64_t> (k, 0, n - 1)];
}
} // namespace

// Tries each cell as the edge, comparing the median of the span below it with maxAbove from it
// upwards, and keeps the largest ratio. It then widens that edge into a transition and measures
// the levels on both sides. The caller must have filled smoothed, maxAbove and sufMax for the
// current average.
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
        // Compares the two ratios by cross-multiplying, so a zero level above needs no division.
        // For 100 over 4 against 90 over 3, 90 × 4 = 360 exceeds 100 × 3 = 300 and the later cell
        // wins. Equal ratios keep the lower cell.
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
    // Must stay the same formula as the exemption in wallResult, since it reports what maxAbove
    // left out here.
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
    // No cell in the span reached the plateau level, so the true start may lie lower and the width
    // is only partly known.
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

    // Compares the medians of the floor's two halves; if they differ by more than floorFactor, the
    // floor is not level and the transition counts as clipped.
    const std::int32_t mid = b + (end - b) / 2;
    const double lower = lowerMedian (b, mid);
    const double upper = lowerMedian (mid, end);
    if (lower > floorFactor * upper || upper > floorFactor * lower)
        s.clipped = 1;

    // t can equal cellCount when the floor was not reached, so the index is held to the last cell.
    s.sufMaxPower = sufMax[std::min (cellCount - 1, t)];
    // Measured below r rather than below the best cell, so the falling cells of the transition do
    // not widen the spread. Both deciles read the same sort.
    const std::int32_t d = sortedCells (r - plateauSpanCells, r);
    s.plateauP10 = sortedAt (scratch.get(), d, 1, 10);
    s.plateauP90 = sortedAt (scratch.get(), d, 9, 10);

    s.found = 1;
    s.reason = WallStatus::found;
    s.bestCell = b;
    s.transitionStartCell = r;
    s.transitionEndCell = t;
    return s;
}

// Expects nyquistHz to be set already, as wallResult does before calling. dropDb uses the level
// with exempted cells, while strictDropDb uses the highest raw cell from the transition end
// upwards.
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
    // With both powers at 0 the ratio would be 0 / 0, so the recovery is given as 0.
    w.recoveryDb = s.sufMaxPower > 0.0 || s.floorLocalPower > 0.0 ? db (s.sufMaxPower / s.floorLocalPower) : 0.0;
    w.plateauSpreadDb = db (s.plateauP90 / s.plateauP10);
    // The drop divided by the octaves crossed: 60 dB between 10000 and 20000 Hz is 60 dB per
    // octave. A transition of no width, or one starting at 0 Hz, has no usable octave count and
    // takes the branch below.
    if (w.cutoffHz > 0.0 && w.cutoffHz < w.transitionEndHz && std::isfinite (w.dropDb))
        w.steepnessDbPerOctave = w.dropDb / portableLog2 (w.transitionEndHz / w.cutoffHz);
    else
        w.steepnessDbPerOctave = w.dropDb > 0.0 ? INFINITY : 0.0;
    w.sharp = s.clipped == 0 && w.dropDb >= minDropDb && w.transitionHz <= maxSharpTransitionHz ? 1 : 0;
    w.nearNyquist = w.cutoffFractionOfNyquist >= nearNyquistFraction ? 1 : 0;
}
} // namespace vantrel::session
