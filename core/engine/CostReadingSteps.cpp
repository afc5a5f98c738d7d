/*
 * Gathers the cost readings of a finished master a few at a time and publishes them as one record.
 * The states run in a line: readings, trace rows, pumping, source activity, section comparison,
 * worst section, the impact slots and publishing. Each step writes its slots of `s.costs`, either
 * a value or the reason why there is none, so a missing input skips a reading and does not stop
 * the run. The long steps share `s.itemPosition` as their cursor and `s.counted` as their tally,
 * and each has to leave them at 0 for the next user.
 */
#include "core/engine/EngineSteps.h"
#include "core/engine/ShareReport.h"

#include "core/chain/TuningLaws.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session::detail
{
namespace
{
// The impact readings take the delivery statistics' reason as their status: statistics still to
// come read as a reading still to come.
static_assert (static_cast<std::uint8_t> (DeliveryReason::noFloorKnown) == readingPending);

/** Starts the pumping measure over the limiter's gain in the landing pass, each section's mean
    copied into the store's points: its own trace when the pass kept one (its view being too
    coarse for the measure), else its view. The landing totals keep the sections of that pass;
    the probe's own view holds the last pass the search ran, which need not be the landing one.
    A pass without statistics or with more sections than the store holds leaves the trace empty,
    so the measure finishes at once without a value. */
void beginPumping (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    const PassTotals& landing = e.search.last;
    const SectionList& view = landing.pumpingSections.count > 0 ? landing.pumpingSections : landing.sectionLists[ProbePass::limiterGainView];
    const auto sections = static_cast<std::uint64_t> (std::max (0, view.count));
    // Everything below that touches the sections is tied to `fits`, so neither the list nor the
    // store's points are read or written past their length.
    const bool fits = landing.statisticsPresent != 0 && sections > 0 && sections <= view.sections.size() && sections <= s.pumpingPoints.length();
    // A pass renders whole blocks, so up to a block of frames at the end of its region may get no
    // value, and with short sections the last of them none at all: the trace then covers the
    // sections before them. Emptier ones stay, unusable.
    const std::uint64_t outFrames = e.outFrames > 0 ? static_cast<std::uint64_t> (e.outFrames) : 0;
    // The frame at which section k starts. The product is taken in 128 bits, as frames times
    // sections could overflow 64; 1000 frames in 3 sections put section 2 at frame 666. The lower
    // limit of 1 keeps an empty list from dividing by zero.
    const auto coveredBy = [&] (std::uint64_t k)
    { return static_cast<std::uint64_t> (static_cast<unsigned __int128> (outFrames) * k / std::max<std::uint64_t> (1, sections)); };
    const auto block = static_cast<std::uint64_t> (std::max (0, e.chain.block));
    std::uint64_t n = sections;
    // With 1000 frames, 10 sections and a block of 256, empty sections starting at 900 and 800 are
    // dropped, as 100 and 200 frames remain after their starts. The one at 700 stays even if
    // empty, since 300 frames are more than a block.
    while (fits && n > 0 && view.sections[static_cast<std::size_t> (n - 1)].count == 0 && outFrames - coveredBy (n - 1) < block)
        --n;
    const std::uint64_t covered = coveredBy (n);
    GainTracePoint* points = s.pumpingPoints.data();
    std::uint64_t counted = 0;
    std::uint64_t leftOut = 0;
    if (fits)
        for (std::uint64_t i = 0; i < n; ++i)
        {
            const SectionRecord& r = view.sections[static_cast<std::size_t> (i)];
            // The smaller of the two is taken off, so the unsigned difference cannot wrap round.
            const std::uint64_t finite = r.count - std::min (r.nonFinite, r.count);
            points[i] = GainTracePoint {};
            points[i].value = finite > 0 ? r.sum / static_cast<double> (finite) : 0.0;
            // Only a section with no values at all is marked unusable. One holding nothing but
            // non-finite values gets 0 here, and `leftOut` then makes the whole trace unusable
            // below.
            points[i].unusable = r.count > 0 ? 0 : 1;
            counted += r.count;
            leftOut += r.nonFinite;
        }
    s.pumpingTrace = PumpingTrace {};
    // The trace looks into the store's points and does not own them, so they have to stay
    // unchanged until the pumping measure has finished.
    if (fits)
        s.pumpingTrace.points = std::span<const GainTracePoint> (points, static_cast<std::size_t> (n));
    s.pumpingTrace.frames = covered;
    s.pumpingTrace.present = fits ? 1 : 0;
    // One value that is not finite is enough to make the trace unusable, however many good ones it
    // has.
    s.pumpingTrace.usable = fits && counted > 0 && leftOut == 0 ? 1 : 0;
    s.pumping.begin (s.pumpingTrace, e.chainRate, e.measures.costs[0].settings);
}
} // namespace

// Fills all readings that need no long walk in a single call, then sets up the walks of the later
// steps. The record is cleared first, so nothing of an earlier run shows through.
std::int32_t readingsStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    CostReadings& c = s.costs;
    c = CostReadings {};
    c.run.sourceRate = e.sourceRate;
    c.run.outputRate = e.chainRate;
    c.run.sourceFrames = e.sourceFrames;
    c.run.outputFrames = e.outFrames;
    // Handed over by pointer while the rows still hold sums of squares. `traceRowsStep` finishes
    // them in place, so the record shows the finished rows without being touched again.
    c.run.traceRows = s.traceRows.data();
    c.run.traceRowCount = s.traceRows.length();

    // The limiter's total reduction in the landing pass. Its summary keeps no median, so both
    // quantiles are read from the pass's histogram of it, which the landing totals keep.
    const TraceSummary& limiter = e.search.last.limiterSummary;
    const Histogram& limiterTotal = e.search.last.histograms[2];
    const bool limiterValid = e.search.last.statisticsPresent != 0 && limiter.valid != 0 && limiter.values > 0;
    // A quantile that cannot be read or is not finite becomes a missing reading, so no caller
    // meets a number that is none.
    const auto quantileOf = [&] (double q)
    {
        double value = nan;
        return limiterValid && limiterTotal.quantile (q, value) && std::isfinite (value) ? Reading::of (value)
                                                                                          : Reading::missing (readingNotAvailable);
    };
    c[limiterReductionMedian] = quantileOf (0.5);
    c[limiterReductionTop] = quantileOf (0.95);
    c[limiterActiveShare] = limiterValid ? Reading::of (limiter.overShare) : Reading::missing (readingNotAvailable);

    // The glue's reduction in the landing pass, through its mix.
    const StageSettings& stages = e.chain.targetStages;
    // A stage counts as having run only when the layout holds it and it was not bypassed. That
    // decides between "not applicable", where there was nothing to measure, and "not available",
    // where a measurement is lacking.
    const bool glueRan = e.chain.layout.glue != 0 && stages.glueRouting.glueBypassed == 0;
    const bool saturationRan = e.chain.layout.saturation != 0 && stages.saturationBypassed == 0;
    const TraceSummary& glue = e.search.last.measurement.firstTrace;
    if (! glueRan)
    {
        c[glueReductionTop] = c[glueReductionMax] = Reading::missing (readingNotApplicable);
    }
    else if (glue.valid != 0 && glue.values > 0 && std::isfinite (glue.maximum) && std::isfinite (glue.p95))
    {
        const double mix = stages.glueRouting.glueMix;
        c[glueReductionTop] = Reading::of (mixGainDb (glue.p95, mix), glue.values);
        c[glueReductionMax] = Reading::of (mixGainDb (glue.maximum, mix), glue.values);
    }
    else
    {
        c[glueReductionTop] = c[glueReductionMax] = Reading::missing (readingNotAvailable);
    }

    // The saturation's level ratios of the kept render: its gain for small signals over its
    // smallest and its median ratio of the loudest blocks.
    const SaturationReading& sat = e.saturationDetail;
    // All three ratios have to be above zero, as they are divided and put through a logarithm.
    if (e.saturationDetailPresent != 0 && sat.linearGain > 0.0 && sat.minimumRatio > 0.0 && sat.medianRatio > 0.0)
    {
        // A small-signal gain of 2.0 over a smallest ratio of 1.0 reads as about 6.02 dB of
        // reduction at the hardest driven point.
        c[saturationRatioOne] = Reading::of (20.0 * portableLog10 (sat.linearGain / sat.minimumRatio), sat.total);
        c[saturationRatioTwo] = Reading::of (20.0 * portableLog10 (sat.linearGain / sat.medianRatio), sat.total);
    }
    else
    {
        c[saturationRatioOne] = c[saturationRatioTwo] = Reading::missing (saturationRan ? readingNotAvailable : readingNotApplicable);
    }

    // Called after the limiter, glue and saturation slots are filled, as it is given the record.
    // The slots of the later steps are still empty at this point.
    s.shares = shareReport (e, c);

    beginPumping (e);
    s.itemPosition = 0;
    e.state = EngineState::traceRows;
    return goOn;
}

// Turns each row's sum of squares into its root mean square: a sum of 8 over 2 finite values
// becomes 2. Doing a row twice would spoil it, so the cursor has to pass each row exactly once.
// Rows without a finite value are left alone.
std::int32_t traceRowsStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const auto total = static_cast<std::int64_t> (s.traceRows.length());
    const std::int64_t end = std::min (total, s.itemPosition + std::min (budget, mostFrames));
    for (std::int64_t r = s.itemPosition; r < end; ++r)
    {
        TraceRow& row = s.traceRows.data()[r];
        if (row.finiteCount > 0)
            row.squares = std::sqrt (row.squares / static_cast<double> (row.finiteCount));
    }
    s.itemPosition = end;
    if (end >= total)
    {
        s.itemPosition = 0;
        e.state = EngineState::pumping;
    }
    return goOn;
}

std::int32_t pumpingStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const auto quantum = static_cast<std::uint32_t> (std::min (budget, mostFrames));
    // The measure keeps its own position between calls; until it reports the end, no slot is
    // written and the state stays.
    if (! s.pumping.step (s.pumpingTrace, quantum))
        return goOn;
    s.costs[limiterPumping] = s.pumping.valid != 0 ? Reading::of (s.pumping.rms, s.pumping.count) : Reading::missing (static_cast<std::uint8_t> (s.pumping.reason));
    e.state = EngineState::activity;
    return goOn;
}

std::int32_t activityStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const SourceSeries* r = e.job != nullptr ? &e.job->series : nullptr;
    // The values and their reasons are read side by side, so both lists have to be present and
    // equally long. Otherwise the share is given up as not available and the run goes on.
    if (r == nullptr || r->momentaryPresent == 0 || r->momentaryReasonsPresent == 0 || r->momentaryCount != r->momentaryReasonCount
        || (r->momentaryCount > 0 && (r->momentary == nullptr || r->momentaryReasons == nullptr)))
    {
        s.costs[sourceActiveShare] = Reading::missing (readingNotAvailable);
        e.state = EngineState::sections;
        return goOn;
    }
    const CostSettings& cost = e.measures.costs[0].settings;
    // The gate follows the source's loudness but never sinks below the floor. With a distance of
    // 20 LU and a floor of -50 LUFS, a source at -14 LUFS gets -34 and one at -40 LUFS gets -50.
    const double gate = std::max (e.plan.sourceLufs - cost.activityBelowIntegratedLu, cost.activityFloorLufs);
    const auto total = static_cast<std::int64_t> (r->momentaryCount);
    const std::int64_t end = std::min (total, s.itemPosition + std::min (budget, mostFrames));
    for (std::int64_t i = s.itemPosition; i < end; ++i)
    {
        const double why = r->momentaryReasons[i];
        const double value = r->momentary[i];
        // Values with reason 7 count in the total but never as active, so they lower the share.
        // Other reasons, and values that are not finite, are left out of both numbers.
        if (why == 7)
        {
            ++s.counted;
        }
        else if (why == 0 && std::isfinite (value))
        {
            ++s.counted;
            if (value >= gate)
                ++s.active;
        }
    }
    s.itemPosition = end;
    if (end < total)
        return goOn;
    // 30 active values out of 40 counted give a share of 0.75. With none counted there is nothing
    // to divide by, and the reading is not applicable.
    s.costs[sourceActiveShare] = s.counted > 0 ? Reading::of (static_cast<double> (s.active) / static_cast<double> (s.counted), s.counted)
                                               : Reading::missing (readingNotApplicable);
    s.itemPosition = 0;
    s.counted = 0;
    e.state = EngineState::sections;
    return goOn;
}

std::int32_t sectionsStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const SourceSeries* r = e.job != nullptr ? &e.job->series : nullptr;
    // The comparison writes into the store's sections and heap, one entry for each short-term
    // value of the source, so both need that much room before it may begin.
    const bool inputs = r != nullptr && r->shortTermPresent != 0 && r->shortTermCount > 0 && r->shortTerm != nullptr
                        && s.loudnessTraceOn != 0 && s.loudness.count > 0 && s.sectionStore.length() >= r->shortTermCount
                        && s.sectionHeap.length() >= r->shortTermCount;
    if (! inputs)
    {
        s.costs[shapeComparison] = Reading::missing (readingNotAvailable);
        e.state = EngineState::quantileItems;
        return goOn;
    }
    const std::span<const double> source (r->shortTerm, r->shortTermCount);
    const std::span<const double> master (s.shortTerm.data(), s.loudness.count);
    const std::span<Section> store (s.sectionStore.data(), r->shortTermCount);
    const std::span<double> heap (s.sectionHeap.data(), r->shortTermCount);
    // Begun once only; the flag lets later calls go on with the comparison instead of starting it
    // over. The spans above are rebuilt on each call over the same memory.
    if (s.compareBegun == 0)
    {
        // A tenth of a second in source frames, rounded to the nearest and at least 1: 44100 Hz
        // gives 4410 and 11025 Hz gives 1103.
        const auto sourceStep = static_cast<std::uint64_t> (std::max (1.0, std::floor (0.1 * e.sourceRate + 0.5)));
        s.compare.begin (source, master, e.sourceRate, sourceStep, e.chainRate, static_cast<std::uint64_t> (s.hopFrames),
                         e.plan.sourceLufs, e.results.headline[SearchEndResults::loudness].value, e.measures.costs[0].settings, store, heap);
        s.compareBegun = 1;
    }
    const auto quantum = static_cast<std::uint32_t> (std::min (budget, mostFrames));
    if (! s.compare.step (source, master, store, heap, quantum))
        return goOn;
    s.costs[shapeComparison] = s.compare.valid != 0 ? Reading::of (s.compare.value) : Reading::missing (static_cast<std::uint8_t> (s.compare.reason));
    s.comparedSections = s.compare.sectionCount;
    // The record points into the store's sections and holds no copy, so they have to outlive it.
    s.costs.run.sections = s.sectionStore.data();
    s.costs.run.sectionCount = s.compare.sectionCount;
    s.itemPosition = 0;
    s.counted = 0;
    // -1 stands for no section found yet; the next step tests for it before it uses the index.
    s.worst = -1;
    // Without a comparison value there is no worst section to look for, and that step is passed
    // over.
    e.state = s.costs[shapeComparison].present() ? EngineState::worstSection : EngineState::quantileItems;
    return goOn;
}

std::int32_t worstSectionStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const auto total = static_cast<std::int64_t> (std::min<std::uint64_t> (s.comparedSections, s.sectionStore.length()));
    const std::int64_t end = std::min (total, s.itemPosition + std::min (budget, mostFrames));
    const Section* list = s.sectionStore.data();
    for (std::int64_t i = s.itemPosition; i < end; ++i)
    {
        if (list[i].compared == 0)
            continue;
        ++s.counted;
        // Sections are ranked by the size of the deviation, whatever its sign, so -3 beats 2. Only
        // a larger one replaces the current choice, so the earliest of equals is kept.
        if (s.worst < 0 || std::abs (list[i].deviation) > std::abs (list[s.worst].deviation))
            s.worst = i;
    }
    s.itemPosition = end;
    if (end < total)
        return goOn;
    if (s.worst < 0)
    {
        s.costs[worstSectionValue] = Reading::missing (readingNothingFound);
    }
    else
    {
        s.costs[worstSectionValue] = Reading::of (list[s.worst].deviation, s.counted);
        // The value is reported for any number of compared sections, but the section itself is
        // named only above the limit: with a limit of 3 it takes 4. A negative limit counts as 0.
        if (s.counted > static_cast<std::uint64_t> (std::max (0, e.measures.costs[0].settings.worstNamedAbove)))
        {
            s.costs.worstSection = static_cast<std::int32_t> (s.worst);
            s.costs.worstSectionNamed = 1;
        }
    }
    s.itemPosition = 0;
    e.state = EngineState::quantileItems;
    return goOn;
}

std::int32_t quantileItemsStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    // No value is worked out here; each of the five slots takes the reason held by the delivery
    // statistics.
    for (const CostSlot slot : { impactLossLow, impactLossLowMid, impactLossHighMid, impactLossHigh, impactLossWhole })
        s.costs[slot] = Reading::missing (static_cast<std::uint8_t> (e.results.delivery.reason));
    e.state = EngineState::publish;
    return goOn;
}

std::int32_t publishStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    // The record is copied whole once all slots are settled, so a reader of `published` does not
    // meet a half-filled one. Its row and section pointers still lead into the store.
    s.published = s.costs;
    s.publishedPresent = 1;
    e.recordLraChange();
    s.gradingPending = e.plan.damage.valid;
    e.state = EngineState::mastered;
    return done;
}
} // namespace vantrel::session::detail
