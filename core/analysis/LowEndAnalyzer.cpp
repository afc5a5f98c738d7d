/*
 * Measures the low end of a source frame by frame: it forms mid and side, splits them at a
 * crossover, and gathers energies per block, energies over the whole pass and powers per note
 * band. The owner fills in the settings, then calls prepare, then feed as often as needed, then
 * finish or adoptBands. Inside feed, a full block goes to closeBlock and a completed spectrum
 * window to spectrumWindow, which reads the bin map that mapNoteBins built during prepare. Frames
 * that cannot be used become holes: they still advance time, but add nothing to the energies.
 */
#include "core/analysis/LowEndAnalyzer.h"

#include "core/numeric/PortableMath.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
namespace
{
// A quarter tone up and down. The lower factor is the value the note bands have always been
// built with, one unit in the last place off 2^(-1/24); the bin ranges depend on it.
constexpr double quarterToneUp = 1.029302236643492;
constexpr double quarterToneDown = 0.9715319411536057;

// A zero count still gets one element, so a null slot always means that memory ran out. The
// elements start at zero. The old array is freed only after the new one has been requested, so
// both exist for a moment.
template <typename T>
bool allocate (std::unique_ptr<T[]>& slot, std::uint64_t n) noexcept
{
    slot.reset (new (std::nothrow) T[n == 0 ? 1 : n]());
    return slot != nullptr;
}

// Equal temperament around MIDI note 69: with a reference of 440 Hz, note 69 gives 440, note 81
// gives 880 and note 57 gives 220.
double noteHz (std::int32_t midi, double referenceHz) noexcept
{
    return portableExp2 (static_cast<double> (midi - 69) / 12.0) * referenceHz;
}

bool finite (double x) noexcept { return std::isfinite (x); }

void flush (LinkwitzRileyCrossover& x) noexcept
{
    flushFilterStates (x.low1);
    flushFilterStates (x.low2);
    flushFilterStates (x.high1);
    flushFilterStates (x.high2);
}

// The sections are recursive, so a state that is not finite would spoil the samples after it. Only
// the broken states go to zero; finite ones keep their history.
void clearNonFinite (SvfSection& s) noexcept
{
    for (int c = 0; c < 16; ++c)
    {
        if (! std::isfinite (s.ic1eq[c]))
            s.ic1eq[c] = 0.0f;
        if (! std::isfinite (s.ic2eq[c]))
            s.ic2eq[c] = 0.0f;
    }
}
} // namespace

// Whichever operand is larger in size is subtracted first, which recovers the part that rounding
// dropped. With sum at 1e16, adding 1 leaves sum unchanged and puts 1 into compensation; after a
// second 1, value() returns 1e16 + 2. Compiler options that reorder floating-point arithmetic
// would cancel the correction.
void CompensatedSum::add (double x) noexcept
{
    const double t = sum + x;
    if (std::fabs (sum) >= std::fabs (x))
        compensation += (sum - t) + x;
    else
        compensation += (x - t) + sum;
    sum = t;
}

bool LowEndAnalyzer::prepare (double rate, std::int32_t channelCount, std::uint8_t spectrumWanted) noexcept
{
    // These are cleared before the first check, so an early return leaves an instance that feed
    // and finish refuse, even if it was prepared before.
    prepared = 0;
    withSpectrum = 0;
    channels = 0;
    const NoteFootprint f = planNoteFootprint (rate, channelCount, settings);
    if (! f.ok)
        return false;

    if (spectrumWanted != 0)
    {
        spectrum = SpectrumBuffers {};
        spectrum.order = settings.fftOrder;
        spectrum.configuredHop = settings.spectrumHop;
        if (! spectrum.prepare (rate, 2))
            return false;
    }

    blockSamples = static_cast<std::int64_t> (f.tenMsFrames);
    noteCount = static_cast<std::int32_t> (f.noteCount);
    sampleRate = rate;
    channels = channelCount;
    binHz = rate / static_cast<double> (std::int64_t { 1 } << settings.fftOrder);

    std::int32_t highest = 0;
    if (! noteRangeFromHz (settings.lowNoteHz, settings.highNoteHz, settings.referenceHz, firstNote, highest))
        return false;

    topNotes = noteCount;
    // A limit of zero or less keeps every band. With a limit of 100 Hz, a 440 Hz reference and a
    // first note of 24, note 43 (98.0 Hz) still fits and note 44 (103.8 Hz) does not, so topNotes
    // is 20.
    if (settings.noteTopHz > 0.0)
    {
        topNotes = 0;
        while (topNotes < noteCount && noteHz (firstNote + topNotes, settings.referenceHz) <= settings.noteTopHz)
            ++topNotes;
    }
    firstCountedNote = 0;
    if (settings.lowestNoteFromHz > 0.0)
    {
        // If no band reaches the limit, the value stays at noteCount. No band can then serve as
        // the loudest in spectrumWindow, and no duty window is counted.
        firstCountedNote = noteCount;
        for (std::int32_t i = 0; i < noteCount; ++i)
            if (noteHz (firstNote + i, settings.referenceHz) >= settings.lowestNoteFromHz)
            {
                firstCountedNote = i;
                break;
            }
    }

    const bool s = spectrumWanted != 0;
    const auto notes = static_cast<std::uint64_t> (noteCount);
    blockCapacity = f.blockRows;
    mapCapacity = s ? f.bandWeights : 0;
    if (! allocate (blocks, blockCapacity) || ! allocate (bands, notes) || ! allocate (map, mapCapacity)
        || ! allocate (mapCounts, s ? notes : 0) || ! allocate (bandSums, s ? 3 * notes : 0)
        || ! allocate (latestPowers, s ? 2 * notes : 0) || ! allocate (dutyCounts, notes)
        || ! allocate (dutyLevelSums, notes) || ! allocate (medianScratch, s ? notes : 0))
        return false;

    // The setting is a distance in decibels below the loudest band, turned into a power ratio: 20
    // dB gives 0.01.
    dutyThreshold = portableExp10 (-settings.dutyThresholdDb / 10.0);
    if (! mapNoteBins (spectrumWanted))
        return false;

    // Two channels whatever the source has, because the crossover filters mid on channel 0 and
    // side on channel 1.
    crossover.prepare (rate, 2);
    crossover.setFrequency (static_cast<float> (settings.crossoverHz));
    prepared = 1;
    withSpectrum = s ? 1 : 0;
    // Has to follow the line that sets withSpectrum, since reset clears the spectrum and its band
    // arrays only when that flag is set.
    reset();
    return true;
}

bool LowEndAnalyzer::mapNoteBins (std::uint8_t fill) noexcept
{
    const std::int64_t half = (std::int64_t { 1 } << settings.fftOrder) / 2;
    std::uint64_t total = 0;
    for (std::int32_t i = 0; i < noteCount; ++i)
    {
        const std::int32_t midi = firstNote + i;
        const double f = noteHz (midi, settings.referenceHz);
        const double hi = f * quarterToneUp;
        const double lo = f * quarterToneDown;

        std::int64_t first = 0, count = 0;
        if (binHz > 0.0 && half + 1 >= 1)
        {
            // Bin t covers half a bin width to either side of t * binHz, so adding 0.5 and
            // rounding down finds the bin that holds each band edge. With 1 Hz bins, the band
            // around 55 Hz runs from 53.43 to 56.61 Hz and takes bins 53 to 57. A band wholly
            // above the last bin gets a count of zero.
            first = static_cast<std::int64_t> (std::max (0.0, std::floor (lo / binHz + 0.5)));
            const auto last = static_cast<std::int64_t> (std::min (static_cast<double> (half), std::floor (hi / binHz + 0.5)));
            count = last >= first ? last - first + 1 : 0;
            if (count == 0)
                first = 0;
        }

        if (fill != 0)
        {
            mapCounts[i] = static_cast<std::int32_t> (count);
            // Checked before the entries are written, so the map cannot be overrun if the
            // footprint planned for fewer.
            if (total + static_cast<std::uint64_t> (count) > mapCapacity)
                return false;
            for (std::int64_t t = first; t < first + count; ++t)
            {
                const double lower = std::max (0.0, (static_cast<double> (t) - 0.5) * binHz);
                const double upper = std::min ((static_cast<double> (t) + 0.5) * binHz, sampleRate / 2.0);
                const double top = std::min (hi, upper);
                const double bottom = std::max (lo, lower);
                const double overlap = top - bottom > 0.0 ? top - bottom : 0.0;
                // The spectrum holds only the non-negative frequencies, so each bin stands for
                // two, except the first and the last. spectrumWindow applies the same factors to
                // its total, which keeps band power and total power comparable.
                const double factor = t == 0 || t == half ? 1.0 : 2.0;
                NoteBinEntry& e = map[total + static_cast<std::uint64_t> (t - first)];
                // The weight is the covered part of the bin times that factor. In the 55 Hz
                // example, bin 53 ends at 53.5 Hz and is covered for 0.066 Hz, so it weighs about
                // 0.13, while bins 54 to 56 weigh 2. A bin across the border of two notes is thus
                // shared between them.
                e.weight = upper > lower ? factor * overlap / (upper - lower) : 0.0;
                e.centre = overlap > 0.0 ? (top + bottom) / 2.0 : 0.0;
                e.bin = static_cast<std::int32_t> (t);
            }
        }

        NoteBand& b = bands[i];
        b.note = midi;
        b.centreHz = f;
        b.widthHz = hi - lo;
        b.widthBins = binHz > 0.0 ? (hi - lo) / binHz : 0.0;
        total += static_cast<std::uint64_t> (count);
    }
    // spectrumWindow walks the map by the counts alone, so the entries have to match the planned
    // size exactly.
    return ! (fill != 0 && total != mapCapacity);
}

void LowEndAnalyzer::reset() noexcept
{
    finished = 0;
    pushed = 0;
    nextBlockEnd = static_cast<std::uint64_t> (std::max<std::int64_t> (blockSamples, 1));
    blocksClosed = blockCount = 0;
    blockLowMid = blockLowSide = 0.0;
    finiteInBlock = holesInBlock = 0;
    lowMid = lowSide = highMid = highSide = rawMid = rawSide = CompensatedSum {};
    finiteSamples = absentSamples = nonFiniteSamples = filterNonFinite = holeSamples = 0;
    firstHoleSample = lastHoleSample = -1;
    std::fill (std::begin (sideHistogram), std::end (sideHistogram), std::uint64_t { 0 });
    skippedBlocks = histogramSamples = 0;
    // Below any possible share, so the first block with energy is taken even when its side share
    // is 0. An index of -1 means that no block has been found.
    maxShare = -1.0;
    maxShareTotal = 0.0;
    maxShareBlock = -1;
    maxTotal = -1.0;
    maxTotalShare = 0.0;
    maxTotalBlock = -1;
    maxSide = -1.0;
    maxSideBlock = -1;
    peakLowSideAmplitude = 0.0;
    peakLowSideSample = -1;
    usedWindows = rejectedWindows = dutyWindows = 0;
    windowPowerSum = meanWindowPower = bandShare = lastWindowPower = 0.0;
    peakBand = peakDensityBand = secondBand = -1;
    backgroundDensity = peakShare = totalBandEnergy = 0.0;
    energyStatus = bandStatus = LowEndStatus::pending;
    tailUncoveredSamples = -1;

    const auto notes = static_cast<std::uint64_t> (std::max (noteCount, 0));
    if (blocks != nullptr)
        std::fill (blocks.get(), blocks.get() + blockCapacity, LowEndBlock {});
    if (bands != nullptr)
        for (std::uint64_t i = 0; i < notes; ++i)
        {
            // Only the measured values are cleared. Note, centre and widths belong to the design
            // made by prepare and have to survive a new pass.
            NoteBand& b = bands[i];
            b.meanMidPower = b.meanSidePower = b.meanPower = b.powerPerHz = b.centroidHz = b.centroidCents = 0.0;
        }
    if (dutyCounts != nullptr && dutyLevelSums != nullptr)
    {
        std::fill (dutyCounts.get(), dutyCounts.get() + notes, std::uint64_t { 0 });
        std::fill (dutyLevelSums.get(), dutyLevelSums.get() + notes, 0.0);
    }
    if (withSpectrum != 0)
    {
        std::fill (bandSums.get(), bandSums.get() + 3 * notes, 0.0);
        std::fill (latestPowers.get(), latestPowers.get() + 2 * notes, 0.0);
        std::fill (medianScratch.get(), medianScratch.get() + notes, 0.0);
        spectrum.closed = 0;
        spectrum.reset();
    }
    crossover.reset();
}

bool LowEndAnalyzer::feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count,
                           std::uint8_t spectrumWanted) noexcept
{
    // Every refusal comes before the first change of state, so a refused call can be repeated with
    // corrected arguments.
    if (channelCount < 0 || count < 0 || (channelCount > 0 && channelPointers == nullptr) || prepared == 0
        || finished != 0 || (spectrumWanted != 0 && withSpectrum == 0) || channelCount > channels)
        return false;

    const float* left = channelCount >= 1 ? channelPointers[0] : nullptr;
    // An analyser prepared for one channel uses left for both sides, so its side signal is zero.
    // One prepared for two but fed one channel has no right channel, and all its frames become
    // holes.
    const float* right = channels >= 2 ? (channelCount >= 2 ? channelPointers[1] : nullptr) : left;
    for (std::int32_t i = 0; i < count; ++i)
    {
        bool hole = false;
        float mid = 0.0f, side = 0.0f;
        if (left == nullptr || right == nullptr)
        {
            ++absentSamples;
            hole = true;
        }
        else if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
        {
            ++nonFiniteSamples;
            hole = true;
        }
        else
        {
            mid = (left[i] + right[i]) * 0.5f;
            side = (left[i] - right[i]) * 0.5f;
            // Two finite samples near the top of the float range can overflow when added. Such a
            // frame counts as a hole, but in neither absentSamples nor nonFiniteSamples.
            if (! std::isfinite (mid) || ! std::isfinite (side))
            {
                hole = true;
                mid = side = 0.0f;
            }
        }

        // The filters run through a hole on zeros, so their timing stays in step with the source
        // and no broken value enters their states.
        const float inMid = hole ? 0.0f : mid;
        const float inSide = hole ? 0.0f : side;
        const float lm = crossover.lowSample (0, inMid);
        const float ls = crossover.lowSample (1, inSide);
        const float hm = crossover.highSample (0, inMid);
        const float hs = crossover.highSample (1, inSide);
        if (! std::isfinite (lm) || ! std::isfinite (ls) || ! std::isfinite (hm) || ! std::isfinite (hs))
        {
            ++filterNonFinite;
            clearNonFinite (crossover.low1);
            clearNonFinite (crossover.low2);
            clearNonFinite (crossover.high1);
            clearNonFinite (crossover.high2);
            hole = true;
        }

        if (hole)
        {
            ++holesInBlock;
            ++holeSamples;
            if (firstHoleSample < 0)
                firstHoleSample = static_cast<std::int64_t> (pushed);
            lastHoleSample = static_cast<std::int64_t> (pushed);
        }
        else
        {
            // Squares are taken in double, where the square of the largest float still fits.
            const double dlm = lm, dls = ls, dhm = hm, dhs = hs, dm = mid, ds = side;
            lowMid.add (dlm * dlm);
            lowSide.add (dls * dls);
            highMid.add (dhm * dhm);
            highSide.add (dhs * dhs);
            rawMid.add (dm * dm);
            rawSide.add (ds * ds);
            blockLowMid += dlm * dlm;
            blockLowSide += dls * dls;
            ++finiteInBlock;
            ++finiteSamples;
            if (std::fabs (dls) > peakLowSideAmplitude)
            {
                peakLowSideAmplitude = std::fabs (dls);
                peakLowSideSample = static_cast<std::int64_t> (pushed);
            }
        }

        if (spectrumWanted != 0)
        {
            spectrum.add (0, mid, ! hole);
            spectrum.add (1, side, ! hole);
        }
        // The moment depends on the frames since reset, not on the position within this call, so
        // cutting the source into different feed sizes does not move it.
        if ((pushed & 63) == 63)
            flush (crossover);
        // Until here, pushed is the zero-based index of this frame, as the hole and peak positions
        // need it. From here on it is the number of frames taken, as the block end needs it.
        ++pushed;
        if (spectrumWanted != 0 && spectrum.step())
            spectrumWindow();
        if (pushed == nextBlockEnd)
        {
            closeBlock (blockSamples);
            nextBlockEnd += static_cast<std::uint64_t> (blockSamples);
        }
    }
    return true;
}

void LowEndAnalyzer::closeBlock (std::int64_t n) noexcept
{
    // Once the table is full, rows are dropped, but blockCount keeps counting and the searches
    // below go on. Readers of blocks have to stop at the smaller of blockCount and blockCapacity.
    if (blockCount < blockCapacity)
        blocks[blockCount] = { blockLowMid, blockLowSide, static_cast<std::int32_t> (n), static_cast<std::int32_t> (finiteInBlock) };
    const auto index = static_cast<std::int64_t> (blockCount);
    ++blockCount;

    const double total = blockLowMid + blockLowSide;
    const double share = total > 0.0 ? blockLowSide / total : 0.0;
    if (total > 0.0 && finiteInBlock > 0)
    {
        // Every closed block counts toward the skip, also one without energy before it.
        if (blocksClosed < static_cast<std::uint64_t> (std::max (settings.skipBlocks, 0)))
            ++skippedBlocks;
        else
        {
            // One bin per percent: a share of 0.25 lands in bin 25, and a share of 1.0 is held at
            // bin 99. Each block counts with its finite frames, so a short or damaged block weighs
            // less.
            const double bin = std::min (std::max (std::floor (share * 100.0), 0.0), 99.0);
            sideHistogram[static_cast<int> (bin)] += finiteInBlock;
            histogramSamples += finiteInBlock;
        }
        // Strict comparisons here and below keep the earliest block when two are equal.
        if (share > maxShare)
        {
            maxShare = share;
            maxShareTotal = total;
            maxShareBlock = index;
        }
        if (total > maxTotal)
        {
            maxTotal = total;
            maxTotalShare = share;
            maxTotalBlock = index;
        }
        if (blockLowSide > maxSide)
        {
            maxSide = blockLowSide;
            maxSideBlock = index;
        }
    }
    ++blocksClosed;
    blockLowMid = blockLowSide = 0.0;
    finiteInBlock = holesInBlock = 0;
}

void LowEndAnalyzer::spectrumWindow() noexcept
{
    if (spectrum.usable[0] == 0 || spectrum.usable[1] == 0)
    {
        ++rejectedWindows;
        return;
    }
    const double* M = spectrum.spectrum (0);
    const double* S = spectrum.spectrum (1);
    const std::int32_t bins = spectrum.bins;
    double total = 0.0;
    for (std::int32_t k = 0; k < bins; ++k)
        total += (M[k] + S[k]) * (k == 0 || k == bins - 1 ? 1.0 : 2.0);

    std::uint64_t entry = 0;
    for (std::int32_t b = 0; b < noteCount; ++b)
    {
        double mid = 0.0, side = 0.0, weighted = 0.0;
        for (std::int32_t j = 0; j < mapCounts[b]; ++j)
        {
            const NoteBinEntry& e = map[entry + static_cast<std::uint64_t> (j)];
            mid += e.weight * M[e.bin];
            side += e.weight * S[e.bin];
            // Power times frequency, summed over the band; finishBands divides it by the band's
            // power to get the centroid.
            weighted += (M[e.bin] + S[e.bin]) * e.weight * e.centre;
        }
        entry += static_cast<std::uint64_t> (mapCounts[b]);
        if (! finite (mid) || ! finite (side) || ! finite (weighted))
        {
            ++rejectedWindows;
            return;
        }
        latestPowers[2 * b] = mid;
        latestPowers[2 * b + 1] = side;
        bandSums[3 * b] += mid;
        bandSums[3 * b + 1] += side;
        bandSums[3 * b + 2] += weighted;
    }

    if (! finite (total))
    {
        ++rejectedWindows;
        return;
    }
    ++usedWindows;
    lastWindowPower = total;
    windowPowerSum += total;
    double sum = 0.0, loudest = 0.0;
    for (std::int32_t b = 0; b < topNotes; ++b)
    {
        const double p = latestPowers[2 * b] + latestPowers[2 * b + 1];
        sum += p;
        // Bands below firstCountedNote cannot set the reference level, though they add to the sum
        // and are still compared with the reference below.
        if (b >= firstCountedNote)
            loudest = std::max (loudest, p);
    }
    if (loudest > 0.0 && sum > total * 1e-24)
    {
        ++dutyWindows;
        for (std::int32_t b = 0; b < topNotes; ++b)
        {
            const double p = latestPowers[2 * b] + latestPowers[2 * b + 1];
            // With a threshold of 0.01 and a loudest band of 4.0, the limit is 0.04: a band at
            // 0.05 is counted and adds 0.0125, one at 0.03 is not. A band below firstCountedNote
            // may exceed the loudest and add more than 1.
            if (p >= loudest * dutyThreshold)
            {
                ++dutyCounts[b];
                dutyLevelSums[b] += p / loudest;
            }
        }
    }
}

std::int64_t LowEndAnalyzer::hopSamples() const noexcept
{
    if (withSpectrum != 0)
        return spectrum.hop;
    // Without a spectrum the hop comes from the settings, where 0 stands for half a window: an
    // order of 15 gives 16384. adoptBands relies on this to compare an instance that has no
    // spectrum with one that has.
    return settings.spectrumHop != 0 ? settings.spectrumHop : (std::int64_t { 1 } << settings.fftOrder) / 2;
}

std::uint64_t LowEndAnalyzer::bufferBytes() const noexcept
{
    const bool s = withSpectrum != 0;
    const auto notes = static_cast<std::uint64_t> (std::max (noteCount, 0));
    std::uint64_t bytes = sizeof (LowEndBlock) * blockCapacity + sizeof (NoteBand) * notes
                          + sizeof (NoteBinEntry) * mapCapacity + 16 * notes;
    if (s)
    {
        const auto n = static_cast<std::uint64_t> (spectrum.windowLength);
        // These sizes repeat the allocations in prepare: the map counts, then three band sums, two
        // latest powers and one scratch value per note. The 16 bytes per note above are the two
        // duty arrays. A change in prepare has to be made here too.
        bytes += sizeof (std::int32_t) * notes + 8 * (3 + 2 + 1) * notes;
        bytes += 2 * n * (sizeof (float) + 1) + n * (sizeof (double) + 16) + 8 * 2 * static_cast<std::uint64_t> (spectrum.bins);
    }
    return bytes;
}
} // namespace vantrel::session
