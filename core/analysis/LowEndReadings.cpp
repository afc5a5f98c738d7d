/*
 * Turns the state of a low-end analyser into named readings and three arrays in an
 * ObservationStore. recordLowEndReadings first derives the peak band, the lowest occupied band and
 * how far that one can be relied on, then records the scalars, and last creates "blocks", "bands"
 * and "sideHistogram". It fills the last two itself; exportLowEndRows fills "blocks" afterwards in
 * slices over repeated calls, and relies on "blocks" being the store's first array. Where a result
 * is absent, a filler number is recorded together with a reason.
 */
#include "core/analysis/LowEndReadings.h"

#include "core/numeric/PortableMath.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <string_view>

namespace vantrel::session
{
// The low-end readings carry these numbers as their detail.
static_assert (static_cast<int> (LowEndStatus::ready) == 0 && static_cast<int> (LowEndStatus::noEnergy) == 3
               && static_cast<int> (LowEndStatus::notFinite) == 6);

namespace
{
// Both the column count given to the store and the row stride used when copying, so the value list
// in recordLowEndReadings has to keep exactly this many entries in a fixed order.
constexpr std::uint32_t bandColumns = 16;

// A band's width relative to its centre, 2^(1/24) - 2^(-1/24), as the note bands were built.
constexpr double relativeBandWidth = 0.057770295489886325;

// Binds the store so that each reading is one short call. A reading without a reason goes out as
// none with detail 0.
struct Recorder
{
    ObservationStore& store;

    void operator() (std::string_view name, double value, MeasureReason reason = MeasureReason::none,
                     LowEndStatus detail = LowEndStatus::ready) const noexcept
    {
        recordObservation (store, name, value, -1, reason, static_cast<std::int32_t> (detail));
    }
};

struct BandView
{
    const LowEndAnalyzer& a;

    // The guard for the band lookups below. A band number of -1, used here for "no such band",
    // gives false, so callers may pass it on unchecked and get zeros.
    bool has (std::int32_t b) const noexcept { return b >= 0 && b < a.noteCount && a.bands != nullptr; }

    std::uint64_t dutyCount (std::int32_t b) const noexcept
    {
        return has (b) && a.dutyCounts != nullptr ? a.dutyCounts[b] : 0;
    }

    double duty (std::int32_t b) const noexcept
    {
        // The share of duty windows in which the band was on: 30 of 120 windows give 0.25. Zero
        // windows give 0 instead of a division by zero.
        return has (b) && a.dutyWindows > 0 ? static_cast<double> (dutyCount (b)) / static_cast<double> (a.dutyWindows) : 0.0;
    }

    double onLevelDb (std::int32_t b) const noexcept
    {
        const std::uint64_t n = dutyCount (b);
        // The mean is taken over linear power and only then turned into decibels: a sum of 0.02
        // over 2 windows is 0.01, so -20 dB. A count above zero also proves that b is in range
        // before dutyLevelSums is indexed. The 0.0 for a band that was never on is a filler, not a
        // level.
        return n > 0 ? 10.0 * portableLog10 (a.dutyLevelSums[b] / static_cast<double> (n)) : 0.0;
    }

    double marginDb (std::int32_t b) const noexcept
    {
        // The threshold is added, so an on level of -20 dB with a threshold of 30 gives a margin
        // of 10 dB.
        return dutyCount (b) > 0 ? onLevelDb (b) + a.settings.dutyThresholdDb : 0.0;
    }
};

// Negative counts become 0; a plain cast would wrap them to huge unsigned sizes.
std::uint64_t u64 (std::int64_t n) noexcept { return n > 0 ? static_cast<std::uint64_t> (n) : 0; }
} // namespace

MeasureReason lowEndReason (LowEndStatus status) noexcept
{
    // Three statuses share nonFinite, so the status number recorded as the detail is what tells
    // them apart.
    switch (status)
    {
        case LowEndStatus::ready: return MeasureReason::none;
        case LowEndStatus::pending: return MeasureReason::pending;
        case LowEndStatus::noEnergy: return MeasureReason::noSignal;
        case LowEndStatus::noWindow: return MeasureReason::tooShort;
        case LowEndStatus::noFiniteSample:
        case LowEndStatus::noUsableWindow:
        case LowEndStatus::notFinite: return MeasureReason::nonFinite;
        default: tuningTrap();
    }
}

std::int64_t lowEndHopSamples (const LowEndAnalyzer& analyser) noexcept
{
    return analyser.hopSamples();
}

void recordLowEndReadings (ObservationStore& store, const LowEndAnalyzer& a, double occupiedFromDuty,
                           double occupiedMarginWhenOnDb, double lowestNoteFromHz, double noteRangeShareAtLeastDb) noexcept
{
    const Recorder record { store };
    const BandView view { a };
    // Without a band table the count is 0, which makes every band loop below do nothing.
    const std::int32_t bandCount = a.bands != nullptr ? a.noteCount : 0;

    // Counts the bands narrower than 4 bins. The count doubles as the index of the first wide
    // band, which holds because the narrow ones come first: with 5 narrow bands, 0 to 4, the first
    // resolved band is 5. If all are narrow the index is -1.
    std::int32_t underResolved = 0;
    for (std::int32_t b = 0; b < bandCount; ++b)
        if (a.bands[b].widthBins < 4.0)
            ++underResolved;
    const std::int32_t firstResolved = underResolved < bandCount ? underResolved : -1;

    // The lowest occupied band and whether it can be trusted.
    std::int32_t lowest = -1;
    // Stops at the first match, so the lowest index wins. The count test is needed beside the duty
    // test, since an occupiedFromDuty of 0 would otherwise accept a band that was never on.
    for (std::int32_t b = 0; b < bandCount && lowest < 0; ++b)
        if (a.bands[b].centreHz >= lowestNoteFromHz && view.dutyCount (b) > 0 && view.duty (b) >= occupiedFromDuty)
            lowest = b;
    // A band can be found in the table although the band status is not ready; it counts as present
    // only when both hold.
    const bool present = a.bandStatus == LowEndStatus::ready && lowest >= 0;
    // With no band wide enough to resolve a note, no band is resolved.
    const bool resolved = present && firstResolved >= 0 && lowest >= firstResolved;
    bool isolated = false;
    // Any window with the band below switched on rules out isolation. Otherwise the bands' share
    // must reach the limit, converted from decibels to a power ratio: -10 dB becomes 0.1. Band 0
    // has no lower neighbour and goes straight to the share test.
    if (present)
        isolated = lowest > 0 && view.dutyCount (lowest - 1) > 0
                       ? false
                       : a.bandShare >= portableExp10 (noteRangeShareAtLeastDb / 10.0);
    const bool sure = resolved && view.marginDb (lowest) >= occupiedMarginWhenOnDb && isolated;
    const MeasureReason bandReason = lowEndReason (a.bandStatus);
    // A failed band status explains the gap itself; a ready status with no occupied band is
    // reported as no signal.
    const MeasureReason lowestReason = present ? MeasureReason::none
                                               : (bandReason != MeasureReason::none ? bandReason : MeasureReason::noSignal);

    const double lowMid = a.lowMid.value(), lowSide = a.lowSide.value();
    const double rawMid = a.rawMid.value(), rawSide = a.rawSide.value();
    const double low = lowMid + lowSide, raw = rawMid + rawSide;
    const std::uint64_t stored = std::min (a.blockCount, a.blockCapacity);
    const bool complete = a.blockCount <= a.blockCapacity;
    // Without a spectrum the length comes from the configured order, shifted in 64 bits: order 12
    // gives 4096 samples.
    const std::int64_t windowSamples = a.withSpectrum != 0 ? a.spectrum.windowLength : std::int64_t { 1 } << a.settings.fftOrder;
    // A negative stored tail means it has to be worked out here, as the samples pushed after the
    // end of the last window.
    const std::int64_t tail = a.tailUncoveredSamples >= 0 ? a.tailUncoveredSamples
                                                          : static_cast<std::int64_t> (a.pushed) - a.spectrum.windowEnd;

    record ("crossoverHz", a.crossover.frequency);
    record ("sampleRate", a.sampleRate);
    record ("samplesProcessed", static_cast<double> (a.pushed));
    record ("blockSamples", static_cast<double> (a.blockSamples));
    record ("lowMidEnergy", lowMid);
    record ("lowSideEnergy", lowSide);
    record ("highMidEnergy", a.highMid.value());
    record ("highSideEnergy", a.highSide.value());
    record ("rawMidEnergy", rawMid);
    record ("rawSideEnergy", rawSide);
    record ("lowBandEnergy", low);
    record ("infraLowShare", raw > 0.0 ? low / raw : 0.0);
    record ("finiteSamples", static_cast<double> (a.finiteSamples));
    record ("holeSamples", static_cast<double> (a.holeSamples));
    record ("nonFiniteSamples", static_cast<double> (a.nonFiniteSamples));
    record ("absentSamples", static_cast<double> (a.absentSamples));
    record ("filterNonFiniteSamples", static_cast<double> (a.filterNonFinite));
    record ("firstHoleSample", static_cast<double> (a.firstHoleSample));
    record ("lastHoleSample", static_cast<double> (a.lastHoleSample));
    record ("blockCount", static_cast<double> (a.blockCount));
    record ("storedBlockCount", static_cast<double> (stored));
    record ("blocksComplete", complete ? 1.0 : 0.0);
    record ("bandCount", bandCount);
    record ("underResolvedBands", underResolved);
    record ("firstResolvedBand", firstResolved);
    // The frequency from which a band spans 4 bins, the same limit as in the count above. With
    // bins of 1 Hz it is 4 / 0.05777, about 69.2 Hz.
    record ("resolvedAboveHz", a.binHz > 0.0 ? 4.0 * a.binHz / relativeBandWidth : 0.0);
    record ("dutyFrames", static_cast<double> (a.dutyWindows));
    record ("dutyThresholdDb", a.settings.dutyThresholdDb);
    record ("usedFrames", static_cast<double> (a.usedWindows));
    record ("holedFrames", static_cast<double> (a.rejectedWindows));
    record ("tailUncoveredSamples", static_cast<double> (tail));
    record ("windowSamples", static_cast<double> (windowSamples));
    record ("hopSamples", static_cast<double> (lowEndHopSamples (a)));
    record ("binHz", a.binHz);
    record ("frameEnergy", a.meanWindowPower);
    record ("bandRangeShare", a.bandShare);
    // Unlike the two band numbers recorded after it, the peak is checked against status and range,
    // because it indexes the table below.
    const std::int32_t peak = a.bandStatus == LowEndStatus::ready && view.has (a.peakBand) ? a.peakBand : -1;
    record ("peakBand", peak);
    record ("peakDensityBand", a.peakDensityBand);
    record ("secondBand", a.secondBand);
    record ("backgroundDensity", a.backgroundDensity);
    record ("totalBandEnergy", a.totalBandEnergy);
    record ("peakShare", a.peakShare);
    record ("peakLowSideAmplitude", a.peakLowSideAmplitude);

    const MeasureReason energyReason = lowEndReason (a.energyStatus);
    record ("lowSideFraction", low > 0.0 ? lowSide / low : 0.0, energyReason, a.energyStatus);
    record ("rawSideFraction", raw > 0.0 ? rawSide / raw : 0.0, energyReason, a.energyStatus);
    // An empty band supplies the numbers when there is no peak, so the same set of readings is
    // recorded in every case and the reason marks them.
    const NoteBand none {};
    const NoteBand& p = peak >= 0 ? a.bands[peak] : none;
    record ("peakMidi", p.note, bandReason, a.bandStatus);
    record ("peakNoteHz", p.centreHz, bandReason, a.bandStatus);
    record ("peakCentroidHz", p.centroidHz, bandReason, a.bandStatus);
    record ("peakCentsOffset", p.centroidCents, bandReason, a.bandStatus);
    // Tests the index, not `present`: with a status that is not ready, the band's numbers are
    // still recorded beside the reason.
    const NoteBand& s = lowest >= 0 ? a.bands[lowest] : none;
    record ("lowestOccupiedMidi", s.note, lowestReason, a.bandStatus);
    record ("lowestOccupiedHz", s.centreHz, lowestReason, a.bandStatus);
    record ("lowestOccupiedDuty", view.duty (lowest), lowestReason);
    record ("lowestOccupiedMarginDb", view.marginDb (lowest), lowestReason);
    record ("lowestOccupiedSure", sure ? 1.0 : 0.0, lowestReason);
    record ("lowestOccupiedResolved", resolved ? 1.0 : 0.0, lowestReason);

    const std::uint64_t rate = static_cast<std::uint32_t> (a.sampleRate);
    const std::uint64_t processed = a.pushed;
    const std::uint64_t blockAxis[4] { 0, u64 (a.blockSamples), processed, rate };
    // Must stay the first array created for the item, since exportLowEndRows looks for it at index
    // 0. Its rows are only reserved here.
    recordArray (store, "blocks", 8, a.blockCount, stored, complete ? 1 : 0, blockAxis);
    const std::uint64_t bandAxis[4] { 0, 0, processed, rate };
    double* rows = recordArray (store, "bands", bandColumns, u64 (bandCount), u64 (bandCount), 1, bandAxis);
    if (rows != nullptr)
        for (std::int32_t b = 0; b < bandCount; ++b)
        {
            const NoteBand& n = a.bands[b];
            const double both = n.meanMidPower + n.meanSidePower;
            // The side share falls back to 0 for a band without power, and the last column repeats
            // the 4-bin test.
            const double values[bandColumns] { n.note, n.centreHz, n.widthHz, n.widthBins, n.meanMidPower,
                                               n.meanSidePower, n.meanPower, n.powerPerHz, n.centroidHz,
                                               n.centroidCents, both > 0.0 ? n.meanSidePower / both : 0.0,
                                               static_cast<double> (view.dutyCount (b)), view.duty (b),
                                               view.onLevelDb (b), view.marginDb (b), n.widthBins >= 4.0 ? 1.0 : 0.0 };
            std::copy_n (values, bandColumns, rows + static_cast<std::uint64_t> (b) * bandColumns);
        }
    double* histogram = recordArray (store, "sideHistogram", 1, LowEndAnalyzer::histogramBins,
                                     LowEndAnalyzer::histogramBins, 1, blockAxis);
    if (histogram != nullptr)
        for (int k = 0; k < LowEndAnalyzer::histogramBins; ++k)
            histogram[k] = static_cast<double> (a.sideHistogram[k]);
}

// Also returns true when there is no matching array to fill, so a caller looping until true ends.
bool exportLowEndRows (const LowEndAnalyzer& a, ObservationStore& store, std::uint64_t& cursor) noexcept
{
    if (store.arrayCount == 0 || store.pool == nullptr || store.arrays[0].name != "blocks" || store.arrays[0].columns != 8
        || store.arrays[0].values == nullptr || a.blocks == nullptr)
        return true;

    // The smallest of the three keeps both the reserved rows and the stored blocks within bounds.
    const std::uint64_t rows = std::min ({ store.arrays[0].rows, a.blockCount, a.blockCapacity });
    // The array's numbers live in the store's pool, which the store lends out writable.
    double* values = store.pool + (store.arrays[0].values - store.pool);
    // With 300 rows and a cursor of 0, three calls stop at 128, 256 and 300, and the third returns
    // true.
    const std::uint64_t end = std::min (rows, cursor + 128);
    for (std::uint64_t r = cursor; r < end; ++r)
    {
        const LowEndBlock& b = a.blocks[r];
        double* row = values + 8 * r;
        // The block's first frame, taking all blocks before it as full length: row 3 with 4096
        // samples starts at 12288.
        row[0] = static_cast<double> (r) * static_cast<double> (a.blockSamples);
        row[1] = b.samples;
        row[2] = b.finiteSamples;
        row[3] = static_cast<double> (b.samples) - static_cast<double> (b.finiteSamples);
        row[4] = b.lowMidEnergy;
        row[5] = b.lowSideEnergy;
        // An empty block does not count as complete, although its two counts are equal.
        row[6] = b.finiteSamples > 0 && b.finiteSamples == b.samples ? 1.0 : 0.0;
        row[7] = static_cast<double> (r);
    }
    cursor = std::max (cursor, end);
    return cursor >= rows;
}
} // namespace vantrel::session
