/*
 * Turns the results of an analyser's two detectors into named readings and arrays in an
 * ObservationStore. recordBurstReadings writes the shared readings and then, through
 * recordDetector, those of each detector with its two arrays, but leaves the event rows unfilled.
 * exportBurstRows fills them in batches, keeping its place in a cursor passed back in on the next
 * call. It finds the arrays by position, so it needs recordBurstReadings to have run first and
 * depends on the order mid events, mid intervals, side events, side intervals.
 */
#include "core/analysis/BurstReadings.h"

#include <algorithm>
#include <string_view>

namespace vantrel::session
{
namespace
{
// Must match the value list in writeEventRow; eventRows also uses it to tell an events array from
// the two-column intervals array.
constexpr std::uint32_t eventColumns = 16;

struct Recorder
{
    ObservationStore& store;
    int index;

    void operator() (std::string_view name, double value, MeasureReason reason = MeasureReason::none) const noexcept
    {
        recordObservation (store, name, value, index, reason, 0);
    }
};

/** The interval of 1..512 hops that occurs most often, the shortest on a tie; 0 when none does. */
std::int32_t modalInterval (const BurstDetector& d) noexcept
{
    std::int32_t best = 0;
    std::uint64_t most = 0;
    for (std::int32_t k = 1; k <= BurstDetector::onsetSpan; ++k)
        if (d.intervalHistogram[k - 1] > most)
        {
            most = d.intervalHistogram[k - 1];
            best = k;
        }
    return best;
}

double modalMass (const BurstDetector& d, std::int32_t k) noexcept
{
    if (k == 0)
        return 0.0;
    // Adds the neighbours one hop either side, so a beat that wavers between hops still counts: 2
    // at 11, 5 at 12 and 3 at 13 give 10 for a mode of 12. At 1 and 512 the missing neighbour is
    // left out.
    std::uint64_t mass = 0;
    for (std::int32_t j = std::max (1, k - 1); j <= std::min (BurstDetector::onsetSpan, k + 1); ++j)
        mass += d.intervalHistogram[j - 1];
    return static_cast<double> (mass);
}

void recordDetector (ObservationStore& store, const StereoBurstAnalyzer& a, int index, bool sideAbsent) noexcept
{
    const BurstDetector& d = a.detectors[index];
    const Recorder record { store, index };
    const std::uint64_t stored = d.storedEventCount();
    const bool complete = d.eventCapacity >= d.eventsFound;
    // Only hops that were decided count as time, so the onset rate is not diluted by the
    // baseline's filling or by silence. 1000 eligible hops of 480 frames at 48000 Hz are 10
    // seconds; 25 onsets then give 2.5 per second.
    const double eligibleSeconds = static_cast<double> (d.eligibleHops) * d.hopFrames / d.sampleRate;
    const std::int32_t modal = modalInterval (d);
    const bool hasChannel = d.energy != nullptr && d.channels >= 1;
    const BurstChannelEnergy e = hasChannel ? d.energy[0] : BurstChannelEnergy {};

    record ("hopSamples", d.hopFrames);
    record ("baselineHops", d.baselineHops);
    record ("bandLowHz", d.lowEdge.frequency);
    record ("bandHighHz", d.highEdge.frequency);
    record ("hopCount", static_cast<double> (d.hops));
    record ("eligibleHops", static_cast<double> (d.eligibleHops));
    record ("zeroBaselineHops", static_cast<double> (d.zeroBaselineHops));
    record ("burstHops", static_cast<double> (d.burstHopsTotal));
    record ("damagedHops", static_cast<double> (d.damagedHops));
    record ("tailPartialSamples", static_cast<double> (d.tailPartialSamples));
    record ("tailPartialEnergy", d.tailPartialEnergy);
    record ("eventCount", static_cast<double> (d.eventsFound));
    record ("storedEventCount", static_cast<double> (stored));
    record ("eventsComplete", complete ? 1.0 : 0.0);
    // Tells an event count of 0 that was measured from one where no hop could be decided at all.
    record ("eventsInvalidReason", d.eligibleHops <= 0 ? 1.0 : 0.0);
    // Non-finite input was replaced by 0 and non-finite band values were left out of the sum, so
    // the energy then does not cover the whole signal.
    record ("programmeEnergyInvalidReason", d.firstNonFiniteAt >= 0 || d.filterNonFinite != 0 ? 2.0 : 0.0);
    record ("overflowSamples", static_cast<double> (d.filterNonFinite));
    record ("firstNonFiniteAt", static_cast<double> (d.firstNonFiniteAt));
    record ("onsetCount", static_cast<double> (d.onsets));
    record ("onsetsPerSecond", eligibleSeconds > 0.0 ? static_cast<double> (d.onsets) / eligibleSeconds : 0.0);
    record ("intervalCount", static_cast<double> (d.intervals));
    record ("intervalOverflow", static_cast<double> (d.intervalOverflow));
    record ("modalIntervalHops", modal);
    record ("modalIntervalMass", modalMass (d, modal));
    record ("bandEnergy", hasChannel ? e.sum + e.compensation : 0.0, index == 1 && sideAbsent ? MeasureReason::unsupported : MeasureReason::none);
    record ("nonFiniteSamples", static_cast<double> (e.nonFinite));
    record ("eventCountLowerBound", static_cast<double> (d.eventsFound));

    // A negative hop length would turn into a huge unsigned number, hence the floor at 0. The
    // sample rate loses its fraction in the cast.
    const std::uint64_t axis[4] { 0, static_cast<std::uint64_t> (std::max (d.hopFrames, 0)), a.framesFed,
                                  static_cast<std::uint64_t> (a.sampleRate) };
    recordArray (store, index == 0 ? "midEvents" : "sideEvents", eventColumns, d.eventsFound, stored,
                 complete ? 1 : 0, axis);
    double* intervals = recordArray (store, index == 0 ? "midIntervals" : "sideIntervals", 2,
                                     BurstDetector::onsetSpan, BurstDetector::onsetSpan, 1, axis);
    if (intervals != nullptr)
        for (std::int32_t k = 0; k < BurstDetector::onsetSpan; ++k)
        {
            // Row k stands for a distance of k + 1 hops, with the interval count first and the lag
            // count second.
            intervals[2 * k] = static_cast<double> (d.intervalHistogram[k]);
            intervals[2 * k + 1] = static_cast<double> (d.lagHistogram[k]);
        }
}

// Needs k below the detector's stored event count and room for eventColumns doubles at `row`, as
// neither is checked here. The order of the values is the column order of the events array.
void writeEventRow (const StereoBurstAnalyzer& a, int d, std::uint64_t k, double* row) noexcept
{
    const BurstEvent& v = a.detectors[d].storedEvents()[k];
    const BurstPartner p = a.partnerOf (d, k);
    const double values[eventColumns] { static_cast<double> (v.startSample), static_cast<double> (v.lengthSamples),
                                        static_cast<double> (v.peakSample), v.peakEnergyPerSample,
                                        v.baselinePerSample, v.peakRatioDb, v.peakRawPerSample, v.burstEnergy,
                                        static_cast<double> (v.hopsInBurst), static_cast<double> (v.damagedInBurst),
                                        static_cast<double> (v.damagedBaseline), static_cast<double> (v.truncated),
                                        p.meanPower, p.baselinePower, static_cast<double> (p.baselineKnown),
                                        static_cast<double> (p.hopFrame) };
    std::copy_n (values, eventColumns, row);
}

/** The writable rows of the item's array `index` when it holds bursts; null otherwise. */
double* eventRows (ObservationStore& store, std::uint64_t index, std::uint64_t& rows) noexcept
{
    // Set before the checks, so a null result comes with 0 rows and the caller never writes
    // through it.
    rows = 0;
    if (store.arrayCount <= index || store.arrays[index].columns != eventColumns || store.arrays[index].values == nullptr)
        return nullptr;
    rows = store.arrays[index].rows;
    // The array's numbers live in the store's pool, which the store lends out writable.
    return store.pool + (store.arrays[index].values - store.pool);
}
} // namespace

void recordBurstReadings (ObservationStore& store, const StereoBurstAnalyzer& analyser) noexcept
{
    const bool sideAbsent = analyser.channels == 1;
    recordObservation (store, "sampleRate", analyser.sampleRate, -1, MeasureReason::none, 0);
    recordObservation (store, "sideAbsent", sideAbsent ? 1.0 : 0.0, -1, MeasureReason::none, 0);
    // The dome of the band filter is its gain and centre, as the set-up computes them.
    recordObservation (store, "domeShare", analyser.bandNormaliser, -1, MeasureReason::none, 0);
    recordObservation (store, "domeHz", analyser.bandCentreHz, -1, MeasureReason::none, 0);
    // The side detector is recorded even when there is no side, so the events arrays stay at
    // positions 0 and 2.
    recordDetector (store, analyser, 0, sideAbsent);
    recordDetector (store, analyser, 1, sideAbsent);
}

bool exportBurstRows (const StereoBurstAnalyzer& analyser, ObservationStore& store, std::uint64_t& cursor) noexcept
{
    std::uint64_t midRows = 0, sideRows = 0;
    double* mid = eventRows (store, 0, midRows);
    double* side = eventRows (store, 2, sideRows);
    // Limits the rows to what both the array and the detector hold, so neither is overrun if they
    // differ.
    midRows = std::min (midRows, analyser.detectors[0].storedEventCount());
    sideRows = std::min (sideRows, analyser.detectors[1].storedEventCount());

    const std::uint64_t rows = midRows + sideRows;
    // With 100 mid rows and 60 side rows, the first call writes all the mid rows and 28 side rows
    // and returns false with the cursor at 128; the second writes the other 32 and returns true at
    // 160.
    const std::uint64_t end = std::min (rows, cursor + 128);
    for (std::uint64_t r = cursor; r < end; ++r)
    {
        if (r < midRows)
            writeEventRow (analyser, 0, r, mid + eventColumns * r);
        else
            writeEventRow (analyser, 1, r - midRows, side + eventColumns * (r - midRows));
    }
    // A cursor already past the last row gives an end below it; taking the larger keeps it from
    // moving back.
    cursor = std::max (cursor, end);
    return cursor >= rows;
}
} // namespace vantrel::session
