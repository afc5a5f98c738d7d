/*
 * Decides per channel whether 50 or 60 Hz mains hum sits in the quiet passages. Samples pass from
 * feed into the spectrum buffers, and each completed window goes to window, which sorts it by its
 * power outside the hum bands, adds a quiet one to running sums and logs it. A holed, silent or
 * loud window ends the open run of quiet windows, and closeStretch judges that run's sum with
 * findPeak. finish closes the last run, and finishChannel turns the sums and counts into a
 * verdict. prepare must succeed before feeding, and after finish a new pass needs reset or
 * prepare.
 */
#include "core/analysis/HumAnalyzer.h"

#include "core/numeric/PortableMath.h"
#include "core/numeric/ZeroedArray.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
// Hum is judged only where the bins can tell 50 Hz mains from its neighbours.
constexpr double widestBinHz = 0.37037037037037035;
// The index is shared throughout: entry i belongs to candidates[i], to slots[2 * i] and slots[2 *
// i + 1], and to the verdict value mains = i + 1. Reordering these values would change the meaning
// of all of them.
constexpr double mainsHz[2] { 50.0, 60.0 };

// Recovers the channel count from the footprint by dividing all samples by those of one window,
// with 0 for an empty window so that the division cannot fail.
std::int64_t channelsOf (const HumFootprint& f) noexcept
{
    return f.geometry.windowSamples > 0 ? static_cast<std::int64_t> (f.samples) / f.geometry.windowSamples : 0;
}

// One detection of an implied fundamental: the count rises and the range widens, the first
// detection setting both ends.
void widen (std::uint64_t& count, double& lo, double& hi, double hz) noexcept
{
    ++count;
    // The ends start at 0, so taking the minimum on the first detection would pin lo at 0 and make
    // the spread as large as the frequency itself.
    if (count == 1)
    {
        lo = hz;
        hi = hz;
        return;
    }
    lo = std::min (lo, hz);
    hi = std::max (hi, hz);
}

// Turns summed values into means per quiet window. Bin, frequency and prominenceDb stay as they
// are, since dividing peak and floor alike leaves their ratio unchanged. With no windows the
// values are left untouched.
void perWindow (HumPeak& p, double windows) noexcept
{
    if (! (windows > 0.0))
        return;
    p.power /= windows;
    p.peakValue /= windows;
    p.floor /= windows;
}

void add (double* sum, const double* values, std::int64_t count) noexcept
{
    for (std::int64_t i = 0; i < count; ++i)
        sum[i] += values[i];
}
} // namespace

std::uint64_t HumAnalyzer::bufferBytes (const HumFootprint& f, const HumSettings& s) noexcept
{
    if (! f.valid)
        return 0;
    const HumGeometry& g = f.geometry;
    const auto c = static_cast<std::uint64_t> (channelsOf (f));
    // Counts bins 2 to topBin inclusive, the same span prepare gives broadLow and broadHigh.
    const auto broadValues = static_cast<std::uint64_t> (g.topBin - 2 + 1);
    const auto regionValues = static_cast<std::uint64_t> (g.searchHigh - g.searchLow + 1);
    // Each term mirrors one allocation in prepare, so a buffer added or resized there must be
    // changed here too. The factor 3 stands for the stretch, pending and merged regions. The
    // harmonic slots follow settings.harmonics, while the hum bands follow geometry.harmonics.
    return c * sizeof (HumChannel) + 8 * c * (broadValues + 3 * regionValues)
           + c * static_cast<std::uint64_t> (s.stretchCapacity) * sizeof (HumStretch)
           + c * 2 * static_cast<std::uint64_t> (s.harmonics) * sizeof (HumHarmonic)
           + f.windowRecords * sizeof (HumWindowRecord)
           + 8 * static_cast<std::uint64_t> (g.ringBins) + 2 * static_cast<std::uint64_t> (g.harmonics) * sizeof (HumRange);
}

bool HumAnalyzer::prepare (double rate, std::int32_t, std::int32_t channelCount) noexcept
{
    // Cleared before anything can fail, so a refused prepare leaves an analyser that feed, window
    // and finish turn away, even if an earlier prepare had succeeded.
    prepared = 0;
    finished = 0;
    channels = 0;
    const HumFootprint f = humFootprint (rate, channelCount, requested);
    if (! f.valid)
        return false;
    geometry = humGeometry (rate, requested);
    if (! geometry.valid)
        return false;

    settings = requested;
    spectrum = SpectrumBuffers {};
    // Order and hop have to be in place before spectrum.prepare is called.
    spectrum.order = geometry.order;
    spectrum.configuredHop = static_cast<std::int32_t> (geometry.hop);
    if (! spectrum.prepare (rate, channelCount))
        return false;

    sampleRate = rate;
    channels = channelCount;
    // The dB settings become plain power ratios once, so the per-window tests need no logarithm: a
    // quietDb of -60 gives 1e-6.
    quietPower = portableExp10 (settings.quietDb / 10.0);
    prominenceFactor = portableExp10 (settings.prominenceDb / 10.0);
    floorPower = portableExp10 (settings.floorPowerDb / 10.0);
    binTolerance = geometry.binHz * settings.harmonicToleranceBins;
    broadLow = 2;
    broadHigh = geometry.topBin;
    regionLow = geometry.searchLow;
    regionHigh = geometry.searchHigh;

    const auto c = static_cast<std::uint64_t> (channels);
    floorCapacity = geometry.ringBins;
    // The footprint counts records for all channels together; this is each channel's equal share
    // and also the stride used to index the log.
    windowLogCapacity = static_cast<std::int64_t> (f.windowRecords / c);
    rangeCapacity = 2 * geometry.harmonics;
    if (! allocateZeroed (tracks, c) || ! allocateZeroed (broad, c * static_cast<std::uint64_t> (broadBins()))
        || ! allocateZeroed (stretchRegion, c * static_cast<std::uint64_t> (regionBins()))
        || ! allocateZeroed (pendingRegion, c * static_cast<std::uint64_t> (regionBins()))
        || ! allocateZeroed (mergedRegion, c * static_cast<std::uint64_t> (regionBins()))
        || ! allocateZeroed (stretches, c * static_cast<std::uint64_t> (settings.stretchCapacity))
        || ! allocateZeroed (harmonics, c * 2 * static_cast<std::uint64_t> (settings.harmonics))
        || ! allocateZeroed (windowLog, f.windowRecords)
        || ! allocateZeroed (floorScratch, static_cast<std::uint64_t> (floorCapacity))
        || ! allocateZeroed (ranges, static_cast<std::uint64_t> (rangeCapacity)))
    {
        channels = 0;
        return false;
    }

    // Needs ranges and rangeCapacity from the allocations above.
    harmonicRanges();
    // Has to precede reset, which returns before clearing the tracks and sums while prepared is 0.
    prepared = 1;
    reset();
    return true;
}

// Inserts the band h * m - searchHz to h * m + searchHz for each harmonic h of each mains
// frequency m, keeping the list sorted and its ranges separated by at least one bin. bandPower
// relies on that order to walk the list once.
void HumAnalyzer::harmonicRanges() noexcept
{
    rangeCount = 0;
    if (ranges == nullptr)
        return;
    const double binHz = geometry.binHz;
    const double w = settings.searchHz;
    const auto top = static_cast<std::int32_t> (std::min<std::int64_t> (geometry.bins - 1, 0x7fffffff));
    for (std::int32_t h = 1; h <= geometry.harmonics; ++h)
        for (const double m : mainsHz)
        {
            // Tested before clamping, because a band lying wholly below bin 2 would otherwise be
            // moved onto bin 2.
            const double upper = (w + h * m) / binHz;
            if (upper < 2.0)
                continue;
            std::int32_t first = floorDivClamp (h * m - w, binHz, 2, top);
            std::int32_t last = ceilDivClamp (w + h * m, binHz, 2, top);
            // When the quotient is not finite the lower edge is set by hand: negative infinity
            // opens the band from bin 2, anything else puts its start at the top bin.
            if (! std::isfinite ((h * m - w) / binHz))
                first = (h * m - w) / binHz < 0.0 ? 2 : top;
            if (last < first)
                continue;

            // Skips ranges that end at least one free bin before the new one. A range ending
            // directly beside it is not skipped, because touching ranges are joined.
            std::int32_t at = 0;
            while (at < rangeCount && ranges[at].last + 1 < first)
                ++at;
            std::int32_t end = at;
            // Absorbs each range that overlaps or touches the new one. As last may grow on the
            // way, a range further on can be drawn in as well.
            while (end < rangeCount && ranges[end].first <= last + 1)
            {
                first = std::min (first, ranges[end].first);
                last = std::max (last, ranges[end].last);
                ++end;
            }
            const std::int32_t absorbed = end - at;
            if (absorbed > 0)
            {
                // Closes the gap the absorbed ranges leave. With 10..20 and 30..40 stored, a new
                // 19..31 absorbs both, becomes 10..40 and brings rangeCount from 2 to 1.
                std::copy (ranges.get() + end, ranges.get() + rangeCount, ranges.get() + at + 1);
                rangeCount -= absorbed - 1;
                ranges[at] = { first, last };
                continue;
            }
            if (rangeCount >= rangeCapacity)
                continue;
            // Copies from the back, since source and destination overlap and a forward copy would
            // overwrite ranges not yet moved.
            std::copy_backward (ranges.get() + at, ranges.get() + rangeCount, ranges.get() + rangeCount + 1);
            ranges[at] = { first, last };
            ++rangeCount;
        }
}

// Keeps the settings, buffers and hum bands from prepare and empties what a pass gathers. Clearing
// finished lets feed accept samples again.
void HumAnalyzer::reset() noexcept
{
    finished = 0;
    spectrum.reset();
    if (prepared == 0)
        return;
    const auto c = static_cast<std::size_t> (channels);
    for (std::size_t i = 0; i < c; ++i)
    {
        tracks[i] = HumChannel {};
        // The nominal frequencies are set here too, so they can be read before finish fills the
        // candidates.
        tracks[i].candidates[0].nominalHz = mainsHz[0];
        tracks[i].candidates[1].nominalHz = mainsHz[1];
    }
    std::fill (broad.get(), broad.get() + c * static_cast<std::size_t> (broadBins()), 0.0);
    for (auto* region : { stretchRegion.get(), pendingRegion.get(), mergedRegion.get() })
        std::fill (region, region + c * static_cast<std::size_t> (regionBins()), 0.0);
    std::fill (stretches.get(), stretches.get() + c * static_cast<std::size_t> (settings.stretchCapacity), HumStretch {});
    std::fill (harmonics.get(), harmonics.get() + c * 2 * static_cast<std::size_t> (settings.harmonics), HumHarmonic {});
    std::fill (windowLog.get(), windowLog.get() + c * static_cast<std::size_t> (windowLogCapacity), HumWindowRecord {});
}

bool HumAnalyzer::feed (const float* const* channelPointers, std::int32_t channelCount, std::int64_t count) noexcept
{
    if (prepared == 0 || finished != 0 || channelPointers == nullptr || channelCount < 1 || channelCount > channels
        || count < 0)
        return false;
    for (std::int64_t i = 0; i < count; ++i)
    {
        // Runs over all prepared channels, not only those supplied, so that every channel receives
        // one value per frame. An absent channel or null pointer gives 0 with the present flag
        // off.
        for (std::int32_t c = 0; c < channels; ++c)
        {
            const float* source = c < channelCount ? channelPointers[c] : nullptr;
            spectrum.add (c, source != nullptr ? source[i] : 0.0f, source != nullptr);
        }
        // Stepped once per frame, after all channels have their sample, because the channels share
        // one window position.
        if (spectrum.step())
            for (std::int32_t c = 0; c < channels; ++c)
                window (c);
    }
    return true;
}

// Sums the bins whose band membership equals inside, so the two calls split the spectrum between
// them. Bins 0 and 1 count in neither.
double HumAnalyzer::bandPower (const double* p, bool inside) const noexcept
{
    const std::int32_t bins = spectrum.bins;
    double sum = 0.0;
    std::int32_t r = 0;
    for (std::int32_t k = 2; k <= bins - 2; ++k)
    {
        // Bins and ranges both rise, so r only moves forward and the whole list is passed once per
        // spectrum.
        while (r < rangeCount && ranges[r].last < k)
            ++r;
        const bool inBand = r < rangeCount && ranges[r].first <= k;
        if (inBand == inside)
            sum += p[k];
    }
    // Doubling accounts for the mirrored negative frequencies. The last bin has no mirror image,
    // so it is added afterwards, undoubled.
    sum *= 2.0;
    bool nyquistInBand = false;
    for (std::int32_t i = 0; i < rangeCount; ++i)
        nyquistInBand = nyquistInBand || (ranges[i].first <= bins - 1 && bins - 1 <= ranges[i].last);
    if (nyquistInBand == inside)
        sum += p[bins - 1];
    return sum;
}

// Gathers two peaks in one scan: the highest within tol of f, which is returned, and the highest
// in the whole search range. values may be a sum over w windows, and the power threshold is scaled
// to match.
HumPeak HumAnalyzer::findPeak (const double* values, std::int32_t firstBin, std::int32_t lastBin, double f, double tol,
                               double search, double w, HumPeak* strongestOut) noexcept
{
    const double binHz = geometry.binHz;
    const std::int32_t lo = floorDivClamp (f - search, binHz, 0, lastBin);
    const std::int32_t hi = ceilDivClamp (f + search, binHz, 0, lastBin);
    const auto v = [&] (std::int32_t bin) { return values[bin - firstBin]; };

    HumPeak candidate, strongest;
    // Stays one bin inside the array at both ends, since each test reads both neighbours.
    for (std::int32_t i = std::max (lo, firstBin + 1); i <= std::min (hi, lastBin - 1); ++i)
    {
        const double a = v (i - 1), b = v (i), c = v (i + 1);
        // The strict rise on the left makes a plateau count once, at its first bin: in 1, 4, 4, 1
        // only the first 4 passes. A NaN fails the comparisons and is skipped.
        if (! (a < b && b >= c && b > 0.0))
            continue;
        double offset = 0.0;
        if (a > 0.0 && c > 0.0)
        {
            const double la = portableLog10 (a), lb = portableLog10 (b), lc = portableLog10 (c);
            // Fits a parabola through the logarithms of the three bins. For 1, 100, 10 the logs
            // are 0, 2, 1, so d is -3 and the offset is about 0.17 bin towards the higher
            // neighbour. Both neighbours must be positive for their logs to exist.
            const double d = la - 2.0 * lb + lc;
            if (d < 0.0)
            {
                const double o = (la - lc) * 0.5 / d;
                if (! std::isnan (o))
                    offset = std::clamp (o, -0.5, 0.5);
            }
        }
        HumPeak p;
        p.found = 1;
        p.bin = i;
        p.frequencyHz = (i + offset) * binHz;
        p.power = (a + b + c) * 2.0;
        p.peakValue = b;
        if (strongest.found == 0 || p.peakValue > strongest.peakValue)
            strongest = p;
        if (std::abs (p.frequencyHz - f) <= tol && (candidate.found == 0 || p.peakValue > candidate.peakValue))
            candidate = p;
    }

    const double windows = w > 0.0 ? w : 1.0;
    const auto judge = [&] (HumPeak& p)
    {
        if (p.found == 0)
            return;
        std::int32_t pairs = 0;
        // Bins up to innerBins from the peak are left out, so its own skirt does not raise the
        // floor.
        for (std::int32_t j = geometry.innerBins + 1; j <= geometry.outerBins; ++j)
        {
            if (p.bin - j < firstBin || p.bin + j > lastBin)
                break;
            const double x = v (p.bin - j), y = v (p.bin + j);
            // Pairs bins mirrored about the peak and takes their geometric mean, so that a
            // spectrum sloping evenly in dB gives the level at the peak. Separate square roots
            // avoid overflow or underflow of the product x * y.
            if (x > 0.0 && y > 0.0 && std::isfinite (x) && std::isfinite (y) && pairs < floorCapacity)
                floorScratch[pairs++] = std::sqrt (x) * std::sqrt (y);
        }
        // Fewer than four pairs leave the floor at 0, and a peak without a floor cannot be
        // prominent.
        if (pairs >= 4)
        {
            std::sort (floorScratch.get(), floorScratch.get() + pairs);
            // Takes the lower median, the second smallest of four or the third of five, so a few
            // neighbouring tones hardly move the floor.
            p.floor = floorScratch[(pairs - 1) / 2];
        }
        // The ratio of peak to floor does not depend on how many windows were summed, but the
        // power does, hence the factor windows on floorPower.
        p.prominent = p.peakValue > 0.0 && p.floor > 0.0 && p.peakValue >= p.floor * prominenceFactor
                      && p.power >= windows * floorPower;
        if (p.peakValue > 0.0 && p.floor > 0.0)
            p.prominenceDb = 10.0 * portableLog10 (p.peakValue / p.floor);
    };
    judge (candidate);
    judge (strongest);
    candidate.accepted = candidate.prominent;
    if (strongestOut != nullptr)
        *strongestOut = strongest;
    return candidate;
}

// Order matters among the tests: holes first, then silence, then loudness, and what remains is
// quiet and searched. Each path past the range check logs exactly one record.
void HumAnalyzer::window (std::int32_t c) noexcept
{
    if (prepared == 0 || c < 0 || c >= channels)
        return;
    HumChannel& h = tracks[c];
    ++h.windows;
    HumWindowRecord record;
    record.windowStart = spectrum.windowStart;
    record.windowEnd = spectrum.windowStart + spectrum.windowLength;
    record.usable = spectrum.usable[c];
    if (spectrum.usable[c] == 0)
    {
        // A hole or silence ends the stretch but does not merge: pending windows go on waiting for
        // a loud one.
        ++h.holedWindows;
        closeStretch (c);
        logWindow (c, record);
        return;
    }
    ++h.usableWindows;
    const double* p = spectrum.spectrum (c);
    const double outside = bandPower (p, false);
    record.outsidePower = outside;
    if (outside <= 0.0)
    {
        ++h.silentWindows;
        closeStretch (c);
        logWindow (c, record);
        return;
    }
    if (outside >= quietPower)
    {
        mergePending (c);
        closeStretch (c);
        logWindow (c, record);
        return;
    }
    // A NaN power fails both comparisons above and is caught here; the window is logged as usable
    // but not quiet and enters no sum.
    if (! (outside > 0.0 && outside < quietPower))
    {
        logWindow (c, record);
        return;
    }
    record.quiet = 1;

    const std::int64_t region = regionBins();
    double* stretchSum = stretchRegion.get() + region * c;
    // The first quiet window after a break opens a stretch, clearing the region sum and the
    // per-stretch detections. The totals over the whole pass in the slots are kept.
    if (h.inStretch == 0)
    {
        h.inStretch = 1;
        h.stretchStart = spectrum.windowStart;
        h.stretchEnd = spectrum.windowStart;
        h.stretchWindows = 0;
        for (HumSlot& s : h.slots)
        {
            s.currentDetections = 0;
            s.currentMinHz = 0.0;
            s.currentMaxHz = 0.0;
        }
        std::fill (stretchSum, stretchSum + region, 0.0);
    }
    ++h.stretchWindows;
    ++h.quietWindows;
    // Moves with each window. Windows lie one hop apart, so three of them cover two hops plus one
    // window length.
    h.stretchEnd = spectrum.windowStart + spectrum.windowLength;
    // The number of stretches already closed is the index closeStretch will give the open one.
    record.stretchIndex = h.stretches;

    // Entry 0 of the sum is bin broadLow, which is why findPeak is told the first bin of its
    // array.
    add (broad.get() + broadBins() * c, p + broadLow, broadBins());
    for (std::int32_t k = broadLow; k <= broadHigh; ++k)
        record.broadPower += p[k];
    add (stretchSum, p + regionLow, region);
    // The hum itself can make a window loud as a whole. Such a window merges what was pending, but
    // is not added to the pending sum itself.
    if (bandPower (p, true) + outside >= quietPower)
        mergePending (c);
    else if (h.merging != 0)
    {
        add (pendingRegion.get() + region * c, p + regionLow, region);
        ++h.pendingWindows;
    }

    const std::int32_t last = spectrum.bins - 1;
    for (int m = 0; m < 2; ++m)
        for (int j = 1; j <= 2; ++j)
        {
            const HumPeak r = findPeak (p, 0, last, j * mainsHz[m], j * settings.toleranceHz, settings.searchHz, 1.0);
            // Gives 0 for 50 Hz, 1 for 100, 2 for 60 and 3 for 120; the log arrays, acceptedMask
            // bits and slots share this numbering.
            const int search = 2 * m + j - 1;
            record.frequencyHz[search] = r.frequencyHz;
            record.power[search] = r.power;
            record.floor[search] = r.floor;
            record.bin[search] = r.bin;
            if (r.accepted == 0)
                continue;
            record.acceptedMask |= 1u << search;
            HumSlot& s = h.slots[search];
            // Stores the implied fundamental, so a peak at 100.1 Hz counts as 50.05 and can be
            // held against the unscaled tolerance later.
            const double hz = r.frequencyHz / j;
            widen (s.windowDetections, s.windowMinHz, s.windowMaxHz, hz);
            widen (s.currentDetections, s.currentMinHz, s.currentMaxHz, hz);
        }
    logWindow (c, record);
}

// The log keeps the first windows that fit; the channel's window count goes on rising.
void HumAnalyzer::logWindow (std::int32_t c, const HumWindowRecord& record) noexcept
{
    // window has already counted the current window, so its index is one less.
    const auto index = static_cast<std::int64_t> (tracks[c].windows) - 1;
    if (index >= 0 && index < windowLogCapacity)
        windowLog[static_cast<std::size_t> (c * windowLogCapacity + index)] = record;
}

// Moves the pending sum into the merged one, and on the first call only starts the collecting.
// Merged windows therefore lie between loud ones: in quiet, loud, quiet, quiet, loud, quiet only
// the two in the middle are merged. finish does not merge the rest.
void HumAnalyzer::mergePending (std::int32_t c) noexcept
{
    HumChannel& h = tracks[c];
    h.merging = 1;
    if (h.pendingWindows <= 0)
        return;
    const std::int64_t region = regionBins();
    double* pending = pendingRegion.get() + region * c;
    add (mergedRegion.get() + region * c, pending, region);
    std::fill (pending, pending + region, 0.0);
    h.mergedWindows += h.pendingWindows;
    h.pendingWindows = 0;
}

// Judges the sum of the stretch just ended and does nothing when none is open, so it can be called
// after every interruption and again from finish.
void HumAnalyzer::closeStretch (std::int32_t c) noexcept
{
    HumChannel& h = tracks[c];
    if (h.inStretch == 0)
        return;
    const std::int64_t index = h.stretches;
    ++h.stretches;
    h.inStretch = 0;
    const bool eligible = h.stretchWindows >= settings.minStretchWindows;
    if (eligible)
        ++h.eligibleStretches;

    const double* values = stretchRegion.get() + regionBins() * c;
    for (int m = 0; m < 2; ++m)
        for (int j = 1; j <= 2; ++j)
        {
            HumPeak strongest;
            const HumPeak r = findPeak (values, regionLow, regionHigh, j * mainsHz[m], j * settings.toleranceHz,
                                        settings.searchHz, static_cast<double> (h.stretchWindows), &strongest);
            HumSlot& s = h.slots[2 * m + j - 1];
            // Only an eligible stretch counts as a detection. In a shorter one an accepted peak
            // falls through to the second test and can count as a near miss.
            if (r.accepted != 0 && eligible)
                widen (s.stretchDetections, s.stretchMinHz, s.stretchMaxHz, r.frequencyHz / j);
            else if (strongest.found != 0 && strongest.prominent != 0)
                ++s.nearMisses;
            if (s.currentDetections > 1)
                s.largestStretchSpreadHz = std::max (s.largestStretchSpreadHz, s.currentMaxHz - s.currentMinHz);
        }

    // Stretches past the capacity are still counted and judged; only their positions are not kept.
    if (index < settings.stretchCapacity)
        stretches[settings.stretchCapacity * c + index] = { index, h.stretchStart, h.stretchEnd, h.stretchWindows };
}

// Reads the stretch counts and slots, so closeStretch must have run first. For each mains
// frequency it searches the sum of all quiet windows, then the harmonics, then checks stability,
// and finally picks one reason for the channel.
void HumAnalyzer::finishChannel (std::int32_t c) noexcept
{
    HumChannel& h = tracks[c];
    const double* b = broad.get() + broadBins() * c;
    const auto q = static_cast<double> (h.quietWindows);
    const double binHz = geometry.binHz;
    const double tol = settings.toleranceHz;

    for (int i = 0; i < 2; ++i)
    {
        const double f0 = mainsHz[i];
        HumCandidate& k = h.candidates[i];
        k = HumCandidate {};
        k.nominalHz = f0;
        // The second harmonic is tried only when the fundamental is not accepted.
        for (int j = 1; j <= 2 && k.found == 0; ++j)
        {
            HumPeak strongest;
            const HumPeak r = findPeak (b, broadLow, broadHigh, j * f0, j * tol, settings.searchHz, q, &strongest);
            if (j == 1)
                k.strongest = strongest;
            if (r.accepted != 0)
            {
                k.found = 1;
                k.foundAtHarmonic = j;
                k.fundamentalObserved = j == 1 ? 1 : 0;
                k.accepted = r;
                k.fundamentalHz = r.frequencyHz / j;
            }
        }
        perWindow (k.accepted, q);
        perWindow (k.strongest, q);

        const double base = k.found != 0 ? k.fundamentalHz : f0;
        HumHarmonic* slots = harmonics.get() + (2 * c + i) * settings.harmonics;
        for (std::int32_t n = 1; n <= settings.harmonics; ++n)
        {
            HumHarmonic& slot = slots[n - 1];
            slot = HumHarmonic {};
            slot.k = n;
            const double t = n * base;
            // With a measured fundamental the harmonics are predicted closely, so one fixed
            // tolerance serves them all. Without it the error of the nominal value grows with n,
            // and the tolerance grows too.
            const double tolerance = k.found != 0 ? binTolerance : n * tol;
            const double reach = std::min (std::ceil ((tolerance + t) / binHz), static_cast<double> (broadHigh));
            // Asks for innerBins + 4 bins above the highest candidate bin, the room findPeak needs
            // for its four floor pairs. Harmonics too near the top stay unsearched, with an empty
            // peak.
            if (! (t > 0.0 && broadHigh >= reach + geometry.innerBins + 4))
                continue;
            slot.searched = 1;
            slot.peak = findPeak (b, broadLow, broadHigh, t, tolerance, std::max (tolerance, settings.searchHz), q);
            perWindow (slot.peak, q);
            if (slot.peak.accepted != 0)
            {
                ++k.harmonicsObserved;
                if (k.baseHarmonic == 0)
                    k.baseHarmonic = n;
            }
        }

        if (k.found != 0)
        {
            const HumSlot& s = h.slots[2 * i + k.foundAtHarmonic - 1];
            k.stretchDetections = s.stretchDetections;
            k.nearMisses = s.nearMisses;
            k.windowDetections = s.windowDetections;
            k.stretchSpreadHz = s.stretchDetections < 1 ? 0.0 : s.stretchMaxHz - s.stretchMinHz;
            k.windowSpreadHz = s.windowDetections < 1 ? 0.0 : s.windowMaxHz - s.windowMinHz;
            k.largestStretchSpreadHz = s.largestStretchSpreadHz;
            // Stable needs detections in at least two stretches, with the implied fundamental
            // staying within the tolerance across both stretches and single windows.
            k.stable = s.stretchDetections > 1 && k.stretchSpreadHz <= tol && k.windowSpreadHz <= tol ? 1 : 0;
            // The merged sum is a further check made only when it holds enough windows. With
            // fewer, notConfirmed stays 0 and a stable candidate counts as confirmed.
            if (k.stable != 0 && h.mergedWindows >= settings.minStretchWindows)
            {
                const HumPeak r = findPeak (mergedRegion.get() + regionBins() * c, regionLow, regionHigh,
                                            k.foundAtHarmonic * f0, k.foundAtHarmonic * tol, settings.searchHz,
                                            static_cast<double> (h.mergedWindows));
                k.notConfirmed = r.accepted != 0 ? 0 : 1;
            }
            k.confirmed = k.stable != 0 && k.notConfirmed == 0 ? 1 : 0;
        }
        else
        {
            std::int32_t agreeing = 0;
            double lo = 0.0, hi = 0.0, first = 0.0;
            for (std::int32_t n = 1; n <= settings.harmonics; ++n)
            {
                const HumPeak& p = slots[n - 1].peak;
                if (p.accepted == 0)
                    continue;
                // Each accepted harmonic implies a fundamental: peaks at 150.3 and 200 Hz for n =
                // 3 and 4 give 50.1 and 50. If their spread is within tol, derivedHz takes the
                // value of the lowest harmonic, here 50.1.
                const double v = p.frequencyHz / n;
                first = agreeing == 0 ? v : first;
                lo = agreeing == 0 ? v : std::min (lo, v);
                hi = agreeing == 0 ? v : std::max (hi, v);
                ++agreeing;
            }
            k.derived = agreeing >= 2 && hi - lo <= tol ? 1 : 0;
            k.derivedHz = k.derived != 0 ? first : 0.0;
        }
    }

    h.chosen = -1;
    h.mains = 0;
    const HumCandidate* k = h.candidates;
    const bool found = k[0].found != 0 || k[1].found != 0;
    const bool confirmed = k[0].confirmed != 0 || k[1].confirmed != 0;
    const bool unstable = (k[0].found != 0 && k[0].stable == 0) || (k[1].found != 0 && k[1].stable == 0);
    const bool derived = k[0].derived != 0 || k[1].derived != 0;
    // The first matching condition names the reason, so lack of evidence outranks anything found.
    // The value decided covers both a confirmed hum and no sign of one; only chosen and mains tell
    // them apart.
    if (binHz > widestBinHz)
        h.reason = HumStatus::tooCoarse;
    else if (h.windows == 0)
        h.reason = HumStatus::noWindow;
    else if (h.usableWindows == 0)
        h.reason = HumStatus::noUsableWindow;
    else if (h.stretches == 0)
        h.reason = HumStatus::noStretch;
    else if (h.stretches == 1)
        h.reason = HumStatus::oneStretch;
    else if (h.eligibleStretches < 2)
        h.reason = HumStatus::fewEligibleStretches;
    else if (found && confirmed)
        h.reason = HumStatus::decided;
    else if (found)
        h.reason = unstable ? HumStatus::unstable : HumStatus::unconfirmed;
    else
        h.reason = derived ? HumStatus::derivedOnly : HumStatus::decided;
    // Any other reason leaves chosen at -1 and mains at 0, even if a candidate was found.
    if (h.reason != HumStatus::decided)
        return;

    if (k[0].confirmed != 0)
        h.chosen = 0;
    // Compares the two ratios of peak to floor by cross-multiplying, without a division. With 8
    // over 2 at 50 Hz and 9 over 1.5 at 60 Hz, 18 exceeds 12 and 60 Hz wins; a tie keeps 50 Hz.
    if (k[1].confirmed != 0
        && (h.chosen < 0 || k[0].accepted.floor * k[1].accepted.peakValue > k[0].accepted.peakValue * k[1].accepted.floor))
        h.chosen = 1;
    h.mains = static_cast<std::uint8_t> (h.chosen + 1);
}

void HumAnalyzer::finish() noexcept
{
    if (prepared == 0 || finished != 0)
        return;
    spectrum.closed = 1;
    for (std::int32_t c = 0; c < channels; ++c)
    {
        // The open stretch must be closed first, or its detections would be absent from the
        // verdict.
        closeStretch (c);
        finishChannel (c);
    }
    // From here feed refuses samples and a second finish does nothing, until reset or prepare.
    finished = 1;
}

const HumHarmonic* HumAnalyzer::harmonicsOf (std::int32_t c, std::int32_t candidate) const noexcept
{
    if (prepared == 0 || c < 0 || c >= channels || candidate < 0 || candidate > 1 || harmonics == nullptr)
        return nullptr;
    // Each channel owns two consecutive blocks of settings.harmonics slots, 50 Hz first. They are
    // blank until finish fills them.
    return harmonics.get() + (2 * c + candidate) * settings.harmonics;
}

const HumStretch* HumAnalyzer::stretchesOf (std::int32_t c) const noexcept
{
    if (prepared == 0 || c < 0 || c >= channels || stretches == nullptr)
        return nullptr;
    // Widened before multiplying, so the offset is computed in 64 bits.
    return stretches.get() + static_cast<std::int64_t> (settings.stretchCapacity) * c;
}

const HumWindowRecord* HumAnalyzer::windowRecordsOf (std::int32_t c) const noexcept
{
    if (prepared == 0 || c < 0 || c >= channels || windowLog == nullptr)
        return nullptr;
    return windowLog.get() + windowLogCapacity * c;
}

std::int64_t HumAnalyzer::loggedWindows (std::int32_t c) const noexcept
{
    if (prepared == 0 || c < 0 || c >= channels)
        return 0;
    return std::min (static_cast<std::int64_t> (tracks[c].windows), windowLogCapacity);
}
} // namespace vantrel::session
