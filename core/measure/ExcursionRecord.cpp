/*
 * Turns the counters and sums of an excursion analysis into the named readings and arrays of a
 * report. recordExcursions first derives what the analysis does not hold, such as validity, the
 * 90th-percentile run length and the bass share of the dose, then fills the report's vectors and
 * points the array records at them last. It only reads the analysis, so it also accepts an
 * unfinished one, whose "valid" reading is then 0. The engine tuning must be loaded first, because
 * three limits come from it.
 */
#include "core/measure/ExcursionAnalysis.h"

#include "core/numeric/PortableMath.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/TuningTrap.h"

#include <cmath>
#include <limits>

namespace vantrel::session
{
double peakClipperNumber (std::string_view key) noexcept
{
    const EngineTuning* tuning = engineTuning();
    // The trap must not return, since the next statement reads through the pointer.
    if (tuning == nullptr)
        tuningTrap();
    return tuning->tuning.child ("limiter").child ("peakClipper").child (key).number();
}

namespace
{
Observation reading (std::string_view name, double value) noexcept
{
    Observation o;
    o.name = name;
    o.value = value;
    o.valid = 1;
    o.reason = MeasureReason::none;
    return o;
}

// Walks the duration bins until they cover the wanted rank and answers the upper edge of the bin
// reached. Bins are 1/32 ms wide: bin 15 gives 0.5 ms and the last, 2047, gives 64 ms.
double p90Ms (const ExcursionAnalysis& a) noexcept
{
    if (a.runCount == 0)
        return 0.0;
    // The rank is rounded down: 10 runs give 99 / 10 = 9. One run gives 18 / 10 = 1, so the rank
    // is at least 1 and empty leading bins are passed over.
    const std::int64_t wanted = (9 * (a.runCount + 1)) / 10;
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < a.durationHistogram.size(); ++k)
    {
        sum += a.durationHistogram[k];
        if (sum >= wanted)
            return static_cast<double> (k + 1) / 32.0;
    }
    return 64.0;
}

// Bands lie a third of an octave apart: band 0 starts at 20 Hz, band 3 at 40 Hz, band 9 at 160 Hz.
double bandEdgeHz (std::size_t band) noexcept
{
    return 20.0 * portableExp2 (static_cast<double> (band) / 3.0);
}

// The record points into data, which must outlive it and keep its storage. The column count must
// not be zero: 90 crest values in 3 columns make 30 rows.
ObservationArray arrayRecord (std::string_view name, const ExcursionAnalysis& a, std::uint32_t columns,
                              const std::vector<double>& data) noexcept
{
    ObservationArray r;
    r.name = name;
    r.axis[0] = static_cast<std::uint64_t> (a.framesConsumed);
    r.axis[1] = static_cast<std::uint64_t> (a.sampleRate);
    r.columns = columns;
    r.total = data.size() / columns;
    r.rows = r.total;
    r.complete = 1;
    r.values = data.data();
    r.count = data.size();
    return r;
}
} // namespace

void recordExcursions (ExcursionReport& report, const ExcursionAnalysis& a)
{
    // The first cause that applies wins: 1 for unfinished, 2 for finished without a measured
    // frame, 3 for non-finite samples. The other readings are filled in either way.
    const double reason = ! a.finished ? 1.0 : a.oversampledDone < 1 ? 2.0 : a.nonFiniteSamples > 0 ? 3.0 : 0.0;
    const double valid = reason == 0.0 ? 1.0 : 0.0;
    // 384000 oversampled frames at 48 kHz are 384000 / 192000 = 2 s. An unprepared analysis has
    // rate 0, and 0 / 0 is NaN, which fails the test on seconds below and gives 0 runs per minute.
    const double seconds = static_cast<double> (a.oversampledDone) / (a.sampleRate * excursionOversampling);

    std::int64_t belowLastBin = 0;
    for (std::size_t k = 0; k + 1 < a.durationHistogram.size(); ++k)
        belowLastBin += a.durationHistogram[k];

    const double bassBelowHz = peakClipperNumber ("bassBelowHz");
    double bassShare = 0.0;
    if (bassBelowHz > 0.0 && a.totalDose > 0.0)
    {
        double bassDose = 0.0;
        // A band counts whole once its lower edge is within the limit: at 100 Hz, bands 0 to 6 (80
        // Hz) count and band 7 (about 100.8 Hz) does not.
        for (std::size_t i = 0; i < a.crestDose.size(); ++i)
            if (bandEdgeHz (i) <= bassBelowHz)
                bassDose += a.crestDose[i];
        bassShare = bassDose / a.totalDose;
    }

    const auto n = [] (auto v) { return static_cast<double> (v); };
    const std::int64_t stored = std::min<std::int64_t> (a.settings.maxStoredRuns, a.runCount);
    report.readings = {
        reading ("sampleRate", a.sampleRate),
        reading ("channels", n (a.channels)),
        reading ("thresholdDbTp", a.settings.thresholdDbTp),
        reading ("thresholdLinear", a.thresholdLinear),
        reading ("mergeMs", a.settings.mergeMs),
        reading ("samplesProcessed", n (a.framesConsumed)),
        reading ("measuredOs", n (a.oversampledDone)),
        reading ("reason", reason),
        reading ("valid", valid),
        reading ("reconstructedPeak", a.reconstructedPeak),
        reading ("samplePeakLinear", a.samplePeak),
        reading ("truePeakLinear", a.samplePeak > a.reconstructedPeak ? a.samplePeak : a.reconstructedPeak),
        reading ("runCount", n (a.runCount)),
        reading ("storedRunCount", n (stored)),
        reading ("runsComplete", a.runCount > a.settings.maxStoredRuns ? 0.0 : 1.0),
        reading ("aboveOs", n (a.aboveCount)),
        reading ("occupancy", a.oversampledDone < 1 ? 0.0 : n (a.aboveCount) / n (a.oversampledDone)),
        reading ("totalDose", a.totalDose),
        reading ("maxExcess", a.maxExcess),
        reading ("p90Ms", p90Ms (a)),
        reading ("p90Saturated", a.runCount > 0 && belowLastBin < a.runCount ? 1.0 : 0.0),
        reading ("runsPerMinute", seconds > 0.0 ? n (a.runCount) * 60.0 / seconds : 0.0),
        reading ("nonFiniteSamples", n (a.nonFiniteSamples)),
        reading ("firstNonFiniteAt", n (a.firstNonFiniteAt)),
        reading ("bassDoseShare", bassShare),
        reading ("ceilingDensity", ceilingDensity (a, 112.0, 0.2)),
        reading ("ceilingDensityAbove",
                 ceilingDensity (a, peakClipperNumber ("densityMinusDb"), peakClipperNumber ("densityWithinDb"))),
        reading ("runListIncluded", 0.0),
        reading ("aggregatesComplete", valid),
    };

    report.duration.assign (a.durationHistogram.begin(), a.durationHistogram.end());
    report.ceiling.assign (a.ceilingHistogram.begin(), a.ceilingHistogram.end());
    // Emptied first, so that a report filled a second time keeps its 30 rows instead of growing.
    report.crest.clear();
    for (std::size_t i = 0; i < a.crestCount.size(); ++i)
        report.crest.insert (report.crest.end(), { bandEdgeHz (i), n (a.crestCount[i]), a.crestDose[i] });
    report.classes.clear();
    for (std::size_t k = 0; k < a.classCount.size(); ++k)
    {
        // The fifth class takes the runs beyond the last configured bound, so its own bound is
        // infinite.
        const double bound = k < 4 ? a.settings.classBoundsMs[k] : std::numeric_limits<double>::infinity();
        report.classes.insert (report.classes.end(), { bound, n (a.classCount[k]), a.classDose[k] });
    }
    report.above.clear();
    for (int c = 0; c < a.channels; ++c)
        report.above.push_back (c < 16 ? n (a.aboveByChannel[static_cast<std::size_t> (c)]) : 0.0);

    // This has to follow the last change to the vectors, because growing one may move its storage
    // and leave the record's pointer dangling.
    report.arrays = {
        arrayRecord ("duration", a, 1, report.duration),
        arrayRecord ("ceiling", a, 1, report.ceiling),
        arrayRecord ("crest", a, 3, report.crest),
        arrayRecord ("classes", a, 3, report.classes),
        arrayRecord ("above", a, 1, report.above),
    };
    report.truncated = a.runCount > a.settings.maxStoredRuns;
}
} // namespace vantrel::session
