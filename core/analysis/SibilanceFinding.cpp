/*
 * Reduces a table of mid bursts to one graded finding. One pass over the rows fills three 0.1 dB
 * histograms and a short list of the loudest bursts; quantiles of the histograms then feed the
 * verdict. Unusable readings leave early as not graded, and an empty count or a confidence of 0
 * ends as absent. The confidence is worked out only when the share quantile is known and the
 * bursts are centred. The thresholds come from the "observations.sibilance" tuning table, and
 * nothing is kept between calls.
 */
#include "core/analysis/SibilanceFinding.h"

#include "core/analysis/FindingGrading.h"
#include "core/numeric/PortableMath.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel::session
{
namespace
{
// The event array is flat and row r begins at r * 16, so the column indices below must stay under
// this width.
constexpr std::uint32_t eventColumns = 16;
constexpr std::uint32_t intervalColumns = 2;
constexpr std::uint8_t kindArray = 4;

// Bins of 0.1 dB: excess 0..60 dB, share over the dome -40..+20 dB, side to mid -60..+20 dB.
constexpr double binStep = 0.1;
// One bin more than the steps in the range, so that both ends have a bin: 60 dB / 0.1 dB = 600
// steps, 601 bins.
constexpr std::size_t excessBins = 601;
constexpr std::size_t shareBins = 601;
constexpr std::size_t sideMidBins = 801;
constexpr double shareBase = -40.0;
constexpr double sideMidBase = -60.0;

// Columns of a "midEvents" row.
constexpr std::size_t peakSample = 2;
constexpr std::size_t bandEnergy = 3;
constexpr std::size_t excessDb = 5;
constexpr std::size_t programmeEnergy = 6;
constexpr std::size_t lengthHops = 8;
constexpr std::size_t notCounted = 9;
constexpr std::size_t sideEnergy = 12;
constexpr std::size_t sideKnown = 14;

// A view over counts the caller owns, which must outlive it. `add` can be const because it changes
// the counts pointed to, not the view.
struct Histogram
{
    std::uint16_t* counts;
    std::size_t bins;
    double base;

    // A NaN value has no bin and is left out; values beyond the ends fall into the end bins.
    void add (double value) const noexcept
    {
        // The later cast truncates, so a value lands in the bin whose lower edge lies beneath it:
        // with base -40, a share of -34.96 gives 50.4, hence bin 50, which reads back as -35.0.
        const double at = (value - base) / binStep;
        // Must come before the clamp, which would pass a NaN on to an integer cast with no defined
        // result.
        if (std::isnan (at))
            return;
        const double last = static_cast<double> (bins - 1);
        const auto bin = static_cast<std::size_t> (std::clamp (at, 0.0, last));
        // A full bin stays at 65535; wrapping to 0 would drop the most crowded bin out of the
        // quantile.
        if (counts[bin] != 0xffff)
            ++counts[bin];
    }

    std::optional<double> quantile (double q) const noexcept
    {
        return binnedQuantile (counts, bins, base, binStep, q);
    }
};

struct Moment
{
    // The negative start marks an empty slot, since only entries of 0 dB or more are reported
    // later.
    double excess = -1.0;
    double seconds = 0.0;
};

// Keeps the loudest bursts in falling order of excess; a tie keeps the earlier burst first.
void offerMoment (std::array<Moment, 3>& loudest, std::size_t kept, Moment offered) noexcept
{
    // A swapped-out entry travels on down the list and the last one falls off: offering 7 to 9, 6,
    // 4 puts 7 in the second slot, moves 6 to the third and drops 4.
    for (std::size_t j = 0; j < kept; ++j)
        if (offered.excess > loudest[j].excess)
            std::swap (offered, loudest[j]);
}

// The share of the intervals between mid bursts that lie on a multiple of the modal interval.
double periodicShare (const AnalysisItem* item, NodeRef tuning) noexcept
{
    std::uint64_t rows = 0;
    const ObservationArray* intervals = detail::findingArray (item, "midIntervals", intervalColumns, rows);
    char name[64];
    const ReadingLookup modal = lookupReading (item, detail::channelName ("modalIntervalHops", 0, name));
    // The negated comparison also turns away a NaN modal interval, which then counts as no rhythm.
    if (intervals == nullptr || ! modal.present || ! (modal.value >= 1.0))
        return 0.0;

    const NodeRef multiples = tuning.child ("periodicMultiples");
    // A missing or non-array list is treated as a tuning error, not as a share of 0.
    if (! multiples.valid || multiples.kind() != kindArray)
        tuningTrap();
    const double tolerance = std::trunc (tuning.child ("periodicToleranceHops").number());

    double total = 0.0;
    double periodic = 0.0;
    for (std::uint64_t r = 0; r < rows; ++r)
    {
        const double weight = intervals->values[r * intervalColumns];
        // Row r stands for an interval of r + 1 hops, as there is no row for an interval of 0; the
        // first column is its weight.
        const double interval = static_cast<double> (r + 1);
        total += weight;
        for (std::uint32_t m = 0; m < multiples.childCount(); ++m)
        {
            // Multiples may be fractional and are cut to whole hops: a modal interval of 25 times
            // 1.5 gives 37, and a tolerance of 2 then accepts 35 to 39.
            const double multiple = std::trunc (modal.value * multiples.element (m).number());
            if (std::abs (interval - multiple) <= tolerance)
            {
                periodic += weight;
                // Stops at the first match, so a weight is not added twice where the windows of
                // two multiples overlap.
                break;
            }
        }
    }
    return total > 0.0 ? periodic / total : 0.0;
}

// Centred bursts: no side signal, a side that is near mono, or bursts well below the mid in the side.
bool centred (const AnalysisItem* item, NodeRef tuning, std::optional<double> sideMidQ) noexcept
{
    const ReadingLookup sideAbsent = lookupReading (item, "sideAbsent");
    if (sideAbsent.present && sideAbsent.value > 0.5)
        return true;

    char zeroName[64];
    char countName[64];
    const ReadingLookup zeroHops = lookupReading (item, detail::channelName ("zeroBaselineHops", 1, zeroName));
    const ReadingLookup hopCount = lookupReading (item, detail::channelName ("hopCount", 1, countName));
    // The hop count is tested before the division. With 950 zero-baseline hops out of 1000 the
    // share is 0.95, and a share equal to the setting already passes.
    if (zeroHops.present && hopCount.present && hopCount.value > 0.0
        && zeroHops.value / hopCount.value >= tuning.child ("nearMonoShare").number())
        return true;

    // The setting is a distance below the mid, hence the sign: 6 asks for a quantile of -6 dB or
    // lower. Without a quantile the bursts do not pass as centred here.
    return sideMidQ.has_value() && *sideMidQ <= -tuning.child ("sideBelowMidDb").number();
}
} // namespace

std::optional<double> binnedQuantile (const std::uint16_t* counts, std::size_t binCount, double base, double step,
                                      double q) noexcept
{
    if (counts == nullptr || binCount == 0)
        return std::nullopt;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < binCount; ++i)
        total += counts[i];
    if (total == 0)
        return std::nullopt;

    // Counts of 1, 0, 3 with q = 0.5 give a reach of 2; the running count goes 1, 1, 4, so the
    // third bin answers. A q of 0 returns the first bin even when it is empty.
    const double reach = static_cast<double> (total) * q;
    std::uint64_t running = 0;
    for (std::size_t i = 0; i < binCount; ++i)
    {
        running += counts[i];
        if (static_cast<double> (running) >= reach)
            return static_cast<double> (i) * step + base;
    }
    // Reached when q is above 1 or NaN.
    return static_cast<double> (binCount - 1) * step + base;
}

double sibilanceConfidence (const FindingContext& context, double burstsPerMinute, double shareOverDomeDb,
                            double periodicShare) noexcept
{
    const NodeRef t = detail::tuningRoot (context).child ("observations").child ("sibilance");
    const double rate = severityRamp (burstsPerMinute, t.child ("fromPerMinute").number(), t.child ("fullAtPerMinute").number());
    const double share = severityRamp (shareOverDomeDb, t.child ("fromShareOverDomeDb").number(),
                                       t.child ("fullAtShareOverDomeDb").number());
    const double periodic = severityRamp (periodicShare, t.child ("periodicFrom").number(), t.child ("periodicFullAt").number());
    // The factors multiply, so one of 0 cancels the rest: ramps of 0.8, 0.5 and 0.25 give 0.8 *
    // 0.5 * 0.75 = 0.3, and a periodic ramp of 1 leaves nothing.
    return rate * share * (1.0 - periodic);
}

Finding gradeSibilance (const FindingContext& context) noexcept
{
    Finding f = findingClass (context, "sibilance", HandledBy::nothing);
    const AnalysisItem* item = findingItem (context, AnalysisKind::stereoBursts);
    const ReadingLookup rate = lookupReading (item, "sampleRate");
    if (! rate.present)
    {
        detail::notGraded (f, rate.reason);
        return f;
    }

    char hopName[64];
    char eligibleName[64];
    char burstName[64];
    const ReadingLookup hop = lookupReading (item, detail::channelName ("hopSamples", 0, hopName));
    const ReadingLookup eligible = lookupReading (item, detail::channelName ("eligibleHops", 0, eligibleName));
    const ReadingLookup bursts = lookupReading (item, detail::channelName ("burstHops", 0, burstName));
    const ReadingLookup dome = lookupReading (item, "domeShare");
    std::uint64_t rows = 0;
    const ObservationArray* events = detail::findingArray (item, "midEvents", eventColumns, rows);
    if (! hop.present || ! eligible.present || ! bursts.present || ! dome.present || events == nullptr
        || ! (rate.value > 0.0) || ! (hop.value > 0.0) || ! (dome.value > 0.0))
    {
        detail::notGraded (f, MeasureReason::unsupported);
        return f;
    }
    // Keeps the duty division below from dividing by 0.
    if (eligible.value <= 0.0)
    {
        detail::notGraded (f, MeasureReason::noSignal);
        return f;
    }

    const NodeRef tuning = detail::tuningRoot (context).child ("observations").child ("sibilance");
    // Too many hops in bursts leave no baseline to stand out of.
    if (bursts.value / eligible.value >= tuning.child ("blindAtDuty").number())
    {
        detail::notGraded (f, MeasureReason::capacity);
        return f;
    }

    const double minHops = tuning.child ("minHops").number();
    const double maxHops = tuning.child ("maxHops").number();
    const double loudestMoments = tuning.child ("loudestMoments").number();
    // Bounds the setting to the three slots and drops a fraction: 2.7 keeps 2. Negative and NaN
    // settings fail both comparisons and keep none, so the cast sees only values from 1 up to 3.
    const std::size_t kept = loudestMoments >= 3.0 ? 3 : loudestMoments >= 1.0 ? static_cast<std::size_t> (loudestMoments) : 0;

    std::array<std::uint16_t, excessBins> excessCounts {};
    std::array<std::uint16_t, shareBins> shareCounts {};
    std::array<std::uint16_t, sideMidBins> sideMidCounts {};
    const Histogram excessHistogram { excessCounts.data(), excessBins, 0.0 };
    const Histogram shareHistogram { shareCounts.data(), shareBins, shareBase };
    const Histogram sideMidHistogram { sideMidCounts.data(), sideMidBins, sideMidBase };
    std::array<Moment, 3> loudest {};

    std::uint64_t counted = 0;
    for (std::uint64_t r = 0; r < rows; ++r)
    {
        const double* row = events->values + r * eventColumns;
        // Both length limits are inclusive. An infinite excess is refused here because the
        // histogram would otherwise file it in an end bin.
        if (row[lengthHops] < minHops || row[lengthHops] > maxHops || row[notCounted] > 0.5 || ! std::isfinite (row[excessDb]))
            continue;
        ++counted;
        excessHistogram.add (row[excessDb]);
        // A burst without usable energies still counts towards the rate, so this histogram may
        // hold fewer bursts than `counted`. Band 2 over programme 10 with a dome share of 0.1 is a
        // ratio of 2, about +3 dB.
        if (row[bandEnergy] > 0.0 && row[programmeEnergy] > 0.0)
            shareHistogram.add (10.0 * portableLog10 (row[bandEnergy] / row[programmeEnergy] / dome.value));
        if (row[sideKnown] > 0.5 && row[sideEnergy] > 0.0 && row[bandEnergy] > 0.0)
            sideMidHistogram.add (10.0 * portableLog10 (row[sideEnergy] / row[bandEnergy]));
        offerMoment (loudest, kept, { row[excessDb], row[peakSample] / rate.value });
    }
    if (counted == 0)
    {
        f.state = FindingState::absent;
        return f;
    }

    // The rate is taken over eligible time, not the whole source: 60000 hops of 480 samples at
    // 48000 Hz are 600 s or 10 minutes, so 25 bursts make 2.5 per minute.
    const double minutes = eligible.value * hop.value / rate.value / 60.0;
    const double perMinute = minutes > 0.0 ? static_cast<double> (counted) / minutes : 0.0;
    const std::optional<double> excessQ = excessHistogram.quantile (tuning.child ("excessQuantile").number());
    const std::optional<double> shareQ = shareHistogram.quantile (tuning.child ("shareQuantile").number());
    const std::optional<double> sideMidQ = sideMidHistogram.quantile (tuning.child ("sideMidQuantile").number());

    // Set before the verdict, so a finding that ends as absent below still carries its
    // measurements.
    f.value1 = excessQ.value_or (0.0);
    f.value2 = perMinute;
    f.value3 = shareQ.value_or (shareBase);
    // The loudest list falls in excess, so the moments kept lead it; they are shown in time order.
    std::size_t moments = 0;
    for (std::size_t j = 0; j < kept; ++j)
        if (loudest[j].excess >= 0.0)
            f.instants[moments++] = loudest[j].seconds;
    // An insertion sort is enough for at most three entries.
    for (std::size_t j = 1; j < moments; ++j)
        for (std::size_t i = j; i > 0 && f.instants[i] < f.instants[i - 1]; --i)
            std::swap (f.instants[i], f.instants[i - 1]);
    f.detailCount = static_cast<std::uint32_t> (moments);

    double confidence = 0.0;
    // The test for a known share comes first, which is what allows the dereference in the next
    // line.
    if (shareQ.has_value() && centred (item, tuning, sideMidQ))
        confidence = sibilanceConfidence (context, perMinute, *shareQ, periodicShare (item, tuning));

    if (! (confidence > 0.0))
    {
        f.state = FindingState::absent;
        return f;
    }
    // Severity follows the excess quantile alone; rate, share and rhythm act through the
    // confidence.
    const double severity = severityRamp (f.value1, tuning.child ("severityFromDb").number(),
                                          tuning.child ("severityFullAtDb").number());
    markDoubtful (context, f, confidence, severity);
    return f;
}
} // namespace vantrel::session
