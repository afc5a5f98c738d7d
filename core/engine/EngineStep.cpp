#include "core/engine/MasterEngine.h"
#include "core/engine/ShareReport.h"

#include "core/analysis/Observation.h"
#include "core/chain/LoudnessModes.h"
#include "core/chain/TuningLaws.h"
#include "core/engine/CurveSearchSteps.h"
#include "core/engine/FinalPeakCheck.h"
#include "core/engine/LandingOutcome.h"
#include "core/engine/LoudnessSteps.h"
#include "core/engine/PassNumerics.h"
#include "core/engine/ProbeResult.h"
#include "core/numeric/PortableMath.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr std::int32_t goOn = 0;
constexpr std::int32_t done = 1;
constexpr std::int32_t failed = 2;
constexpr std::int64_t mostFrames = 1024;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

/** The states of the step machine. */
enum EngineState : std::uint8_t
{
    gainSearch = 0,
    copyAsIs = 1,
    resampleSource = 2,
    convertPass = 3,
    convertMeasure = 4,
    deliveryPrepare = 5,
    deliveryRender = 6,
    deliveryFlush = 7,
    deliveryRows = 8,
    tracePass = 9,
    readings = 10,
    traceRows = 11,
    pumping = 12,
    activity = 13,
    sections = 14,
    worstSection = 15,
    quantileItems = 16,
    publish = 17,
    mastered = 18,
    finished = 19,
    failedState = 20,
    curveMeasure = 21,
    curveRender = 22,
    // 23 stays free: nothing plans or reads a second pumping measure, so no run enters it.
    curveStep = 24,
    convertLoudness = 25,
};

std::int32_t fail (MasterEngine& e) noexcept
{
    e.state = failedState;
    return failed;
}

/** A loudness in LUFS from a mean square: -120 for one not above 1e-12. */
double lufsOf (double meanSquare) noexcept
{
    return meanSquare > 1e-12 ? 10.0 * portableLog10 (meanSquare) - 0.691 : -120.0;
}

std::optional<double> fractionOf (double doneCount, double total) noexcept
{
    if (! (total > 0.0))
        return std::nullopt;
    return std::clamp (doneCount / total, 0.0, 1.0);
}

/** The output channels of `e` from `frame` on, as the meters take them. */
std::array<const float*, 16> outputsFrom (const MasterEngine& e, std::int64_t frame) noexcept
{
    std::array<const float*, 16> rows {};
    for (std::int32_t c = 0; c < e.channels && c < 16; ++c)
        rows[static_cast<std::size_t> (c)] = e.outputs[static_cast<std::size_t> (c)] + frame;
    return rows;
}

/** The source analysis' reading of `name` when it is present and valid (the last of that name
    decides), else an invalid one. */
HeadlineReading namedReading (const MasterEngine& e, std::string_view name) noexcept
{
    HeadlineReading found;
    if (e.job == nullptr || e.job->sourceReadingsPresent == 0 || e.job->sourceReadings == nullptr)
        return found;
    const auto scan = [&found, name] (const Observation* readings, std::uint64_t count)
    {
        for (std::uint64_t i = 0; readings != nullptr && i < count; ++i)
        {
            const Observation& o = readings[i];
            if (o.name == name)
                found = o.valid != 0 && std::isfinite (o.value) ? HeadlineReading { o.value, 1 } : HeadlineReading {};
        }
    };
    scan (e.job->sourceReadings, e.job->sourceReadingCount);
    scan (e.job->sourceTraceReadings, e.job->sourceTraceReadingCount);
    return found;
}

// ---------------------------------------------------------------------------------------------
// The second landing of a max mode.

constexpr std::int32_t notDue = -1;

/** A max mode aims high and lets the limiter take only its budget; when that first landing stops
    under the mode's floor, a second search brings the master up to the floor without the
    budget's cap, from the gain the first one landed at. The first landing's loudness, passes,
    probe rows and work are kept for the master's notes, pass count, pass records and progress.
    `notDue` when no second landing follows the search that just landed; else 0 with the second
    search armed, or 2 with the engine failed when the rows cannot be kept or the search refuses. */
std::int32_t beginSecondLanding (MasterEngine& e) noexcept
{
    const GainSearch& first = e.search;
    const SearchSettings& floorLanding = e.plan.search;
    const double floor = floorLanding.aim;
    const double landed = first.last.finalLoudness;
    if (! isMaxMode (static_cast<config::LoudnessMode> (e.plan.mode)) || e.firstLanding.secondLanding != 0 || first.state != 11
        || first.last.finished == 0 || ! std::isfinite (floor) || ! std::isfinite (landed)
        || ! (landed < floor - floorLanding.tolerance))
        return notDue;

    FirstLanding& kept = e.firstLanding;
    kept.secondLanding = 1;
    kept.loudness = landed;
    kept.passes = first.passesRun;
    kept.work = first.last.stepCount;
    if (! zoneRecordsCopy (first, kept.records.data(), FirstLanding::mostRecords))
        return fail (e);
    kept.recordCount = static_cast<std::uint32_t> (std::max (0, first.last.rowCount));

    // The stages the first search rendered with; the second starts where the first landed.
    const StageSettings& stages = e.plan.altStagesPresent != 0 ? e.plan.alternate.stages : e.plan.stages;
    SearchSettings settings = floorLanding;
    settings.aimOverReferenceDb = first.last.gainDb;
    e.chain.targetStages = stages;
    e.chain.settingsApplied = 1;
    RateConverter* const link = e.sourceRate != e.chainRate ? &e.converter : nullptr;
    const std::array<std::uint64_t, 2> start {};
    if (! e.search.setUp (e, e.feeder, stages, e.inputs.data(), e.sourceFrames, e.sourceRate, e.outputs.data(), e.channels,
                          e.outFrames, settings, start, link))
        return fail (e);
    e.state = gainSearch;
    return goOn;
}

// ---------------------------------------------------------------------------------------------
// Copy as is and convert only.

std::int32_t copyStep (MasterEngine& e, std::int64_t budget) noexcept
{
    const std::int64_t n = std::min (budget, e.sourceFrames - e.work.copiedFrames);
    if (n > 0)
    {
        for (std::int32_t c = 0; c < e.channels; ++c)
        {
            const float* from = e.inputs[static_cast<std::size_t> (c)];
            float* to = e.outputs[static_cast<std::size_t> (c)];
            if (from == nullptr || to == nullptr)
                return fail (e);
            std::memcpy (to + e.work.copiedFrames, from + e.work.copiedFrames, static_cast<std::size_t> (n) * sizeof (float));
        }
        e.work.copiedFrames += n;
    }
    if (e.work.copiedFrames < e.sourceFrames)
        return goOn;

    SearchEndResults& h = e.results;
    h.target = e.plan.aim;
    h.ceiling = e.plan.ceiling;
    h.route = e.plan.asIsKind;
    h.headline = {};
    h.headline[SearchEndResults::loudness] = { e.plan.sourceLufs, 1 };
    h.headline[SearchEndResults::gainApplied] = { 0.0, 1 };
    const HeadlineReading truePeak = namedReading (e, "truePeakDb");
    if (truePeak.valid != 0)
    {
        h.headline[SearchEndResults::truePeak] = truePeak;
        h.headline[SearchEndResults::peakToLoudness] = { truePeak.value - e.plan.sourceLufs, 1 };
    }
    h.headline[SearchEndResults::loudnessRange] = namedReading (e, "lraLu");
    h.readingsValid = 1;
    h.withinCeiling = 1;
    h.delivered = 1;
    unchangedSourceGrade (static_cast<std::int32_t> (e.sourceRate), e.sourceFrames, e.store.grade);
    e.state = finished;
    return done;
}

std::int32_t resampleStep (MasterEngine& e, std::int64_t budget) noexcept
{
    if ((e.resampler.prepared == 0 || e.resampler.bound != &e.converter) && ! e.resampler.adopt (e.converter))
        return fail (e);
    const int r = e.resampler.step (budget, nullptr);
    if (r == 0)
        return goOn;
    if (r != 1)
        return fail (e);
    // The converted output is the chain pass's input; the pass writes behind where it reads.
    e.resampler.prepared = 0;
    if (! e.feeder.begin (e, e.outputs.data(), e.outputs.data(), e.channels, e.outFrames, e.taps))
        return fail (e);
    e.state = convertPass;
    return goOn;
}

std::int32_t convertPassStep (MasterEngine& e, std::int64_t budget) noexcept
{
    const std::int32_t r = e.feeder.feed (e, e.chain, budget, e.feeder.frames, nullptr);
    if (r == 0)
        return goOn;
    if (r != 1 || e.feeder.running == 0 || e.feeder.finished == 0)
        return fail (e);
    e.feeder.running = 0;
    e.work.finishingFrames = 0;
    e.measures.truePeak.reset();
    e.state = convertMeasure;
    return goOn;
}

/** The final check of an as-is delivery with gain, once it has recorded the master: its readings
    become the engine's result record, as the plain copy's do. Without a meter on the delivery the
    loudness is the source's moved by the gain; the loudness range is the source's for a plain gain
    and is left to be measured when the limiter was pushed. */
std::int32_t recordedAsIs (MasterEngine& e, std::int32_t answer) noexcept
{
    const FinalPeakCheck& c = e.finalCheck;
    if (answer != done || c.recorded == 0)
        return answer;
    SearchEndResults& h = e.results;
    h.target = e.plan.aim;
    h.ceiling = e.plan.ceiling;
    h.route = e.plan.asIsKind;
    h.headline = {};
    const double loudness = std::isfinite (c.loudness) ? c.loudness : e.plan.sourceLufs + c.resultGainDb;
    if (std::isfinite (loudness))
        h.headline[SearchEndResults::loudness] = { loudness, 1 };
    if (std::isfinite (c.resultGainDb))
        h.headline[SearchEndResults::gainApplied] = { c.resultGainDb, 1 };
    if (std::isfinite (c.truePeakDb))
        h.headline[SearchEndResults::truePeak] = { c.truePeakDb, 1 };
    if (std::isfinite (c.truePeakDb) && std::isfinite (loudness))
        h.headline[SearchEndResults::peakToLoudness] = { c.truePeakDb - loudness, 1 };
    h.plrStatus = h.headline[SearchEndResults::peakToLoudness].valid != 0 ? 0 : 4;
    if (! (c.pushDb > 0.0))
        h.headline[SearchEndResults::loudnessRange] = namedReading (e, "lraLu");
    h.rangeStatus = h.headline[SearchEndResults::loudnessRange].valid != 0 ? 0 : 4;
    h.readingsValid = h.headline[SearchEndResults::loudness].valid;
    h.readingsStatus = h.readingsValid != 0 ? 0 : 4;
    h.withinCeiling = c.withinCeiling;
    h.delivered = c.delivered;
    return answer;
}

std::int32_t convertMeasureStep (MasterEngine& e, std::int64_t budget) noexcept
{
    const std::int64_t position = e.work.finishingFrames;
    const auto n = static_cast<std::int32_t> (std::min ({ budget, mostFrames, static_cast<std::int64_t> (e.outFrames) - position }));
    if (n > 0)
    {
        for (std::int32_t c = 0; c < e.channels; ++c)
        {
            float* row = e.outputs[static_cast<std::size_t> (c)] + position;
            for (std::int32_t i = 0; i < n; ++i)
                row[i] = quantiseToBits (row[i], e.outputBits);
        }
        const auto rows = outputsFrom (e, position);
        if (! e.measures.truePeak.process (rows.data(), e.channels, n)
            || (e.plan.meterWanted != 0 && ! e.measures.loudness.process (rows.data(), e.channels, n)))
            return fail (e);
        e.work.finishingFrames += n;
    }
    if (e.work.finishingFrames < e.outFrames)
        return goOn;
    e.measures.truePeak.updateMax();
    if (e.plan.meterWanted == 0)
        return recordedAsIs (e, finalPeakCheck (e));
    e.measures.loudness.resetIntegration();
    e.state = convertLoudness;
    return goOn;
}

std::int32_t convertLoudnessStep (MasterEngine& e, std::int64_t budget) noexcept
{
    double loudness = nan;
    std::int32_t walked = 0;
    const auto blocks = static_cast<std::int32_t> (std::clamp<std::int64_t> (budget, 1, 256));
    if (! gatedLoudnessStep (e.measures.loudness, blocks, loudness, walked))
        return goOn;
    e.finalCheck.levelReading = loudness;
    return recordedAsIs (e, finalPeakCheck (e));
}

// ---------------------------------------------------------------------------------------------
// The trace pass and the readings.

void traceFrames (MasterEngine& e, std::int64_t position, std::int64_t n) noexcept
{
    EngineRunStore& s = e.store;
    const std::int64_t rowsPerChannel = EngineRunStore::traceRowsPerChannel;
    const std::int64_t total = e.outFrames;
    for (std::int32_t c = 0; c < s.tracedChannels; ++c)
    {
        const float* samples = e.outputs[static_cast<std::size_t> (c)];
        TraceRow* rows = s.traceRows.data() + static_cast<std::int64_t> (c) * rowsPerChannel;
        for (std::int64_t j = 0; j < n; ++j)
        {
            const std::int64_t frame = position + j;
            const std::int64_t r = std::min (rowsPerChannel * frame / total, rowsPerChannel - 1);
            const float x = samples[frame];
            if (! std::isfinite (x))
                continue;
            TraceRow& row = rows[r];
            if (row.finiteCount == 0)
                row.minimum = row.maximum = x;
            row.minimum = std::min<double> (row.minimum, x);
            row.maximum = std::max<double> (row.maximum, x);
            row.squares += static_cast<double> (x) * static_cast<double> (x);
            ++row.finiteCount;
        }
    }
    if (n > 0)
        s.lastTraceRow = std::min (rowsPerChannel * (position + n - 1) / total, rowsPerChannel - 1);
    if (s.spectralOn == 0)
        return;

    // The band statistics of the wave trace, folded into each row's record at its last frame.
    const float* left = e.outputs[0];
    const float* right = e.channels > 1 ? e.outputs[1] : nullptr;
    const TraceRow* rows = s.traceRows.data();
    for (std::int64_t j = 0; j < n; ++j)
    {
        const std::int64_t frame = position + j;
        s.accumulator.add (left[frame], right != nullptr ? right[frame] : 0.0, s.accumulatorState, true);
        if (++s.groupFill >= e.traceStep)
        {
            tamblet::dorvel::TraceAccumulator::flushPeak (s.accumulatorState);
            s.groupFill = 0;
        }
        const std::int64_t r = std::min (rowsPerChannel * frame / total, rowsPerChannel - 1);
        if (frame + 1 == rows[r].endFrame && static_cast<std::uint64_t> (r) < s.spectralRows.length())
        {
            tamblet::dorvel::TraceAccumulator::flushPeak (s.accumulatorState);
            std::copy (std::begin (s.accumulatorState.stats), std::end (s.accumulatorState.stats), s.spectralRows.data()[r].begin());
            std::fill (std::begin (s.accumulatorState.stats), std::end (s.accumulatorState.stats), tamblet::dorvel::SignalStats {});
            s.spectralCount = static_cast<std::uint64_t> (r) + 1;
        }
    }
}

std::int32_t tracePassStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const std::int64_t position = s.tracePosition;
    const std::int64_t left = static_cast<std::int64_t> (e.outFrames) - position;
    std::int64_t n = std::min (mostFrames, left);
    if (s.hopFrames > 0)
        n = std::min (n, s.hopFrames - position % s.hopFrames);
    n = std::min (n, budget);

    if (n > 0)
    {
        if (s.loudnessTraceOn != 0)
        {
            const auto rows = outputsFrom (e, position);
            if (! e.measures.loudness.process (rows.data(), e.channels, static_cast<std::int32_t> (n)))
                s.loudnessTraceOn = 0;
        }
        traceFrames (e, position, n);
        s.tracePosition += n;
        if (s.loudnessTraceOn != 0 && s.tracePosition % s.hopFrames == 0 && s.loudness.count < s.loudnessCapacity)
        {
            const std::uint64_t k = s.loudness.count;
            if (s.keepMomentary != 0)
                s.momentary.data()[k] = lufsOf (recentMean (e.measures.loudness, 40));
            s.shortTerm.data()[k] = lufsOf (recentMean (e.measures.loudness, 300));
            s.loudness.count = k + 1;
            s.loudness.hopFrames = s.hopFrames;
        }
    }
    if (s.tracePosition >= e.outFrames)
        e.state = readings;
    return goOn;
}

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
    const bool fits = landing.statisticsPresent != 0 && sections > 0 && sections <= view.sections.size() && sections <= s.pumpingPoints.length();
    // A pass renders whole blocks, so up to a block of frames at the end of its region may get no
    // value, and with short sections the last of them none at all: the trace then covers the
    // sections before them. Emptier ones stay, unusable.
    const std::uint64_t outFrames = e.outFrames > 0 ? static_cast<std::uint64_t> (e.outFrames) : 0;
    const auto coveredBy = [&] (std::uint64_t k)
    { return static_cast<std::uint64_t> (static_cast<unsigned __int128> (outFrames) * k / std::max<std::uint64_t> (1, sections)); };
    const auto block = static_cast<std::uint64_t> (std::max (0, e.chain.block));
    std::uint64_t n = sections;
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
            const std::uint64_t finite = r.count - std::min (r.nonFinite, r.count);
            points[i] = GainTracePoint {};
            points[i].value = finite > 0 ? r.sum / static_cast<double> (finite) : 0.0;
            points[i].unusable = r.count > 0 ? 0 : 1;
            counted += r.count;
            leftOut += r.nonFinite;
        }
    s.pumpingTrace = PumpingTrace {};
    if (fits)
        s.pumpingTrace.points = std::span<const GainTracePoint> (points, static_cast<std::size_t> (n));
    s.pumpingTrace.frames = covered;
    s.pumpingTrace.present = fits ? 1 : 0;
    s.pumpingTrace.usable = fits && counted > 0 && leftOut == 0 ? 1 : 0;
    s.pumping.begin (s.pumpingTrace, e.chainRate, e.measures.costs[0].settings);
}

std::int32_t readingsStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    CostReadings& c = s.costs;
    c = CostReadings {};
    c.run.sourceRate = e.sourceRate;
    c.run.outputRate = e.chainRate;
    c.run.sourceFrames = e.sourceFrames;
    c.run.outputFrames = e.outFrames;
    c.run.traceRows = s.traceRows.data();
    c.run.traceRowCount = s.traceRows.length();

    // The limiter's total reduction in the landing pass. Its summary keeps no median, so both
    // quantiles are read from the pass's histogram of it, which the landing totals keep.
    const TraceSummary& limiter = e.search.last.limiterSummary;
    const Histogram& limiterTotal = e.search.last.histograms[2];
    const bool limiterValid = e.search.last.statisticsPresent != 0 && limiter.valid != 0 && limiter.values > 0;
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
    if (e.saturationDetailPresent != 0 && sat.linearGain > 0.0 && sat.minimumRatio > 0.0 && sat.medianRatio > 0.0)
    {
        c[saturationRatioOne] = Reading::of (20.0 * portableLog10 (sat.linearGain / sat.minimumRatio), sat.total);
        c[saturationRatioTwo] = Reading::of (20.0 * portableLog10 (sat.linearGain / sat.medianRatio), sat.total);
    }
    else
    {
        c[saturationRatioOne] = c[saturationRatioTwo] = Reading::missing (saturationRan ? readingNotAvailable : readingNotApplicable);
    }

    s.shares = shareReport (e, c);

    beginPumping (e);
    s.itemPosition = 0;
    e.state = traceRows;
    return goOn;
}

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
        e.state = pumping;
    }
    return goOn;
}

std::int32_t pumpingStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const auto quantum = static_cast<std::uint32_t> (std::min (budget, mostFrames));
    if (! s.pumping.step (s.pumpingTrace, quantum))
        return goOn;
    s.costs[limiterPumping] = s.pumping.valid != 0 ? Reading::of (s.pumping.rms, s.pumping.count) : Reading::missing (s.pumping.reason);
    e.state = activity;
    return goOn;
}

std::int32_t activityStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const SourceSeries* r = e.job != nullptr ? &e.job->series : nullptr;
    if (r == nullptr || r->momentaryPresent == 0 || r->momentaryReasonsPresent == 0 || r->momentaryCount != r->momentaryReasonCount
        || (r->momentaryCount > 0 && (r->momentary == nullptr || r->momentaryReasons == nullptr)))
    {
        s.costs[sourceActiveShare] = Reading::missing (readingNotAvailable);
        e.state = sections;
        return goOn;
    }
    const CostSettings& cost = e.measures.costs[0].settings;
    const double gate = std::max (e.plan.sourceLufs - cost.activityBelowIntegratedLu, cost.activityFloorLufs);
    const auto total = static_cast<std::int64_t> (r->momentaryCount);
    const std::int64_t end = std::min (total, s.itemPosition + std::min (budget, mostFrames));
    for (std::int64_t i = s.itemPosition; i < end; ++i)
    {
        const double why = r->momentaryReasons[i];
        const double value = r->momentary[i];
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
    s.costs[sourceActiveShare] = s.counted > 0 ? Reading::of (static_cast<double> (s.active) / static_cast<double> (s.counted), s.counted)
                                               : Reading::missing (readingNotApplicable);
    s.itemPosition = 0;
    s.counted = 0;
    e.state = sections;
    return goOn;
}

std::int32_t sectionsStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const SourceSeries* r = e.job != nullptr ? &e.job->series : nullptr;
    const bool inputs = r != nullptr && r->shortTermPresent != 0 && r->shortTermCount > 0 && r->shortTerm != nullptr
                        && s.loudnessTraceOn != 0 && s.loudness.count > 0 && s.sectionStore.length() >= r->shortTermCount
                        && s.sectionHeap.length() >= r->shortTermCount;
    if (! inputs)
    {
        s.costs[shapeComparison] = Reading::missing (readingNotAvailable);
        e.state = quantileItems;
        return goOn;
    }
    const std::span<const double> source (r->shortTerm, r->shortTermCount);
    const std::span<const double> master (s.shortTerm.data(), s.loudness.count);
    const std::span<Section> store (s.sectionStore.data(), r->shortTermCount);
    const std::span<double> heap (s.sectionHeap.data(), r->shortTermCount);
    if (s.compareBegun == 0)
    {
        const auto sourceStep = static_cast<std::uint64_t> (std::max (1.0, std::floor (0.1 * e.sourceRate + 0.5)));
        s.compare.begin (source, master, e.sourceRate, sourceStep, e.chainRate, static_cast<std::uint64_t> (s.hopFrames),
                         e.plan.sourceLufs, e.results.headline[SearchEndResults::loudness].value, e.measures.costs[0].settings, store, heap);
        s.compareBegun = 1;
    }
    const auto quantum = static_cast<std::uint32_t> (std::min (budget, mostFrames));
    if (! s.compare.step (source, master, store, heap, quantum))
        return goOn;
    s.costs[shapeComparison] = s.compare.valid != 0 ? Reading::of (s.compare.value) : Reading::missing (s.compare.reason);
    s.comparedSections = s.compare.sectionCount;
    s.costs.run.sections = s.sectionStore.data();
    s.costs.run.sectionCount = s.compare.sectionCount;
    s.itemPosition = 0;
    s.counted = 0;
    s.worst = -1;
    e.state = s.costs[shapeComparison].present() ? worstSection : quantileItems;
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
        if (s.counted > static_cast<std::uint64_t> (std::max (0, e.measures.costs[0].settings.worstNamedAbove)))
        {
            s.costs.worstSection = static_cast<std::int32_t> (s.worst);
            s.costs.worstSectionNamed = 1;
        }
    }
    s.itemPosition = 0;
    e.state = quantileItems;
    return goOn;
}

std::int32_t quantileItemsStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    for (const CostSlot slot : { impactLossLow, impactLossLowMid, impactLossHighMid, impactLossHigh, impactLossWhole })
        s.costs[slot] = Reading::missing (e.results.delivery.reason);
    e.state = publish;
    return goOn;
}

std::int32_t publishStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    s.published = s.costs;
    s.publishedPresent = 1;
    e.recordLraChange();
    s.gradingPending = e.plan.damage.valid;
    e.state = mastered;
    return done;
}

// ---------------------------------------------------------------------------------------------
// The delivery statistics render.

std::int32_t deliveryEnds (MasterEngine& e, std::uint8_t status, std::uint8_t reason) noexcept
{
    e.results.delivery.mark (status, reason);
    e.state = finished;
    return goOn;
}

std::int32_t deliveryPrepareStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    DeliveryStats& d = e.results.delivery;
    const CrestSettings& setup = e.analysis.crest;
    d.sourceFrames = e.sourceFrames;
    d.setup = deliverySetupOf (setup);
    d.rateDiffers = e.sourceRate != e.chainRate ? 1 : 0;
    d.sourceRate = e.sourceRate;
    d.statisticsRows = nullptr;
    d.statisticsDoubles = 0;
    d.floorRows = nullptr;
    d.floorDoubles = 0;
    if (s.rowCapacity == 0 || s.levels == nullptr)
        return deliveryEnds (e, deliveryFailed, deliveryNoRoom);

    if (e.delivery.keep == 0)
    {
        if (! prepareChain (e.chain, static_cast<double> (e.sourceRate), e.channels, e.plan.chain.layout))
            return deliveryEnds (e, deliveryFailed, deliveryNotPrepared);
        ChainSettings landed;
        e.finalSettings (landed);
        e.chain.targetStages = landed.stages;
        e.chain.settingsApplied = 1;
        e.chain.rollPassTotals();
        s.renderLength = e.sourceFrames + e.chain.latency;
    }
    else
    {
        s.renderLength = e.sourceFrames;
    }

    s.levels->setup = setup;
    if (! s.levels->prepare (static_cast<double> (e.sourceRate), e.channels, e.sourceFrames))
        return deliveryEnds (e, deliveryFailed, deliveryNotPrepared);
    d.sectionCount = static_cast<std::uint32_t> (std::min<std::int64_t> (s.levels->sectionCount, UINT32_MAX));
    s.rendered = 0;
    e.delivery.doneFrames = 0;
    e.delivery.totalFrames = static_cast<std::uint64_t> (s.renderLength);
    e.state = deliveryRender;
    return goOn;
}

std::int32_t deliveryRenderStep (MasterEngine& e, std::int64_t budget) noexcept
{
    EngineRunStore& s = e.store;
    const std::int64_t n = std::min ({ budget, mostFrames, s.renderLength - s.rendered });
    bool ok = n >= 0 && (e.delivery.keep == 0 || e.keptPcm != nullptr);
    if (ok && n > 0 && e.delivery.keep != 0)
    {
        std::array<const float*, 16> rows {};
        for (std::int32_t c = 0; c < e.channels; ++c)
            rows[static_cast<std::size_t> (c)] = e.keptPcm.get() + static_cast<std::int64_t> (c) * e.sourceFrames + s.rendered;
        ok = s.levels->process (rows.data(), e.channels, n);
    }
    else if (ok && n > 0)
    {
        ok = e.renderStatisticsBlock (static_cast<std::int32_t> (n), s.renderLength, s.rendered, *s.levels);
    }
    if (! ok)
        return deliveryEnds (e, deliveryFailed, deliveryRenderFailed);
    s.rendered += n;
    e.delivery.doneFrames = static_cast<std::uint64_t> (s.rendered);
    if (s.rendered >= s.renderLength)
    {
        e.results.delivery.rateDiffers = e.sourceRate != e.chainRate ? 1 : 0;
        e.state = deliveryFlush;
    }
    return goOn;
}

// The programme floor comes from the session's crest analysis: none is known while it is pending
// (or without one); once it is done its floor rows stand beside the statistics when its report
// belongs to them; an analysis that did not run gives its own reason.
void judgeProgrammeFloor (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    DeliveryStats& d = e.results.delivery;
    s.floorApplied = 0;
    const EngineJob* job = e.job;
    const AnalysisItem* crest = job != nullptr ? job->crestItem : nullptr;
    if (crest == nullptr || job->floorMatches == nullptr || crest->state == static_cast<std::uint8_t> (ItemState::pending))
    {
        d.mark (deliveryNotMade, deliveryNoFloorKnown);
        return;
    }
    if (crest->state != static_cast<std::uint8_t> (ItemState::done))
    {
        d.mark (deliveryFailed, crest->reason);
        return;
    }
    const double* values = nullptr;
    const std::uint64_t count = 5 * s.rowCount;
    if (! job->floorMatches (*crest, d, e.analysis.crest, values) || values == nullptr || s.floorRows.length() < count)
    {
        d.mark (deliveryFailed, deliveryNotPrepared);
        return;
    }
    std::copy (values, values + count, s.floorRows.data());
    s.floorApplied = 1;
    d.mark (deliveryMade, deliveryNoReason);
}

std::int32_t deliveryFlushStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    LevelStatistics& levels = *s.levels;
    if (levels.active != 0)
        levels.flush();
    s.rowCount = levels.active != 0 ? static_cast<std::uint64_t> (levels.windowCount()) : 0;
    e.results.delivery.noFrameLeftOut = levels.droppedFrames == 0 && levels.framesCounted == e.sourceFrames ? 1 : 0;
    const LevelStatistics::Failure failure = levels.failureKind();
    if (failure != LevelStatistics::noFailure || levels.active == 0 || s.rowCount == 0 || e.results.delivery.noFrameLeftOut == 0
        || s.rowCount > s.rowCapacity)
        return deliveryEnds (e, deliveryFailed, failure != LevelStatistics::noFailure ? deliveryNoRoom : deliveryRenderFailed);
    // The sections the statistics closed, not the room prepared for them: a floor report is
    // compared by the rows they make.
    e.results.delivery.sectionCount = static_cast<std::uint32_t> (std::clamp<std::int64_t> (levels.split.rowsStored, 0, UINT32_MAX));
    judgeProgrammeFloor (e);
    s.rowPosition = 0;
    e.delivery.size = s.rowCount;
    e.delivery.writtenFrames = 0;
    e.state = deliveryRows;
    return goOn;
}

std::int32_t deliveryRowsStep (MasterEngine& e) noexcept
{
    EngineRunStore& s = e.store;
    const LevelStatistics& levels = *s.levels;
    const std::uint64_t end = std::min<std::uint64_t> (s.rowCount, s.rowPosition + 128);
    for (std::uint64_t r = s.rowPosition; r < end; ++r)
    {
        double* row = s.rows.data() + 10 * r;
        for (std::int32_t k = 0; k < 5; ++k)
        {
            row[2 * k] = levels.windowPeak (static_cast<std::int64_t> (r), k);
            row[2 * k + 1] = levels.windowMeanSquare (static_cast<std::int64_t> (r), k);
        }
    }
    s.rowPosition = end;
    e.delivery.writtenFrames = end;
    if (end < s.rowCount)
        return goOn;
    DeliveryStats& d = e.results.delivery;
    d.statisticsRows = s.rows.data();
    d.statisticsDoubles = 10 * s.rowCount;
    d.floorRows = s.floorApplied != 0 ? s.floorRows.data() : nullptr;
    d.floorDoubles = s.floorApplied != 0 ? 5 * s.rowCount : 0;
    e.state = finished;
    return goOn;
}
} // namespace

std::int32_t MasterEngine::step (std::int64_t budget) noexcept
{
    if (budget < 0 || state == failedState)
        return failed;
    if (state == mastered || state == finished)
        return done;
    if (budget == 0)
        return goOn;
    switch (state)
    {
        case gainSearch:
        {
            const std::int32_t r = search.step (budget, searchProgress);
            if (r == 0)
                return goOn;
            if (renderSearch != nullptr)
                return curveTryEnd (*this, renderReadingsOf (*this));
            if (firstLanding.secondLanding == 0 && search.settings.rebalanceAllowed != 0)
            {
                store.landingKept = 1;
                store.landingSettings = search.settings;
                store.landingRebalances = search.rebalanceCount;
                store.landingSettled = search.rebalance.settled;
            }
            if (r == 1)
                if (const std::int32_t second = beginSecondLanding (*this); second != notDue)
                    return second;
            const std::int32_t answer = finishGainSearch (r);
            if (state == tracePass)
                beginTracePass();
            return answer;
        }
        case copyAsIs: return copyStep (*this, budget);
        case resampleSource: return resampleStep (*this, budget);
        case convertPass: return convertPassStep (*this, budget);
        case convertMeasure: return convertMeasureStep (*this, budget);
        case convertLoudness: return convertLoudnessStep (*this, budget);
        case deliveryPrepare: return deliveryPrepareStep (*this);
        case deliveryRender: return deliveryRenderStep (*this, budget);
        case deliveryFlush: return deliveryFlushStep (*this);
        case deliveryRows: return deliveryRowsStep (*this);
        case tracePass: return tracePassStep (*this, budget);
        case readings: return readingsStep (*this);
        case traceRows: return traceRowsStep (*this, budget);
        case pumping: return pumpingStep (*this, budget);
        case activity: return activityStep (*this, budget);
        case sections: return sectionsStep (*this, budget);
        case worstSection: return worstSectionStep (*this, budget);
        case quantileItems: return quantileItemsStep (*this);
        case publish: return publishStep (*this);
        case curveMeasure: return curveMeasureStep (*this, budget);
        case curveRender: return curveRenderStep (*this, budget);
        case curveStep: return approachStep (budget);
        default: return fail (*this);
    }
}

std::optional<double> MasterEngine::phaseFraction() const noexcept
{
    const bool routeReports = plan.landingDecided != 0 || plan.approach != 0;
    switch (state)
    {
        case gainSearch:
        {
            const double p = phaseProgress (search);
            return p >= 0.0 ? std::optional<double> (p) : std::nullopt;
        }
        case copyAsIs:
            return routeReports ? fractionOf (static_cast<double> (work.copiedFrames), static_cast<double> (sourceFrames)) : std::nullopt;
        case resampleSource:
            return routeReports ? fractionOf (static_cast<double> (converter.conversion.consumed), static_cast<double> (sourceFrames))
                                : std::nullopt;
        case convertPass:
            return routeReports ? fractionOf (static_cast<double> (feeder.readPosition), static_cast<double> (outFrames)) : std::nullopt;
        case convertMeasure:
            return routeReports ? fractionOf (static_cast<double> (work.finishingFrames), static_cast<double> (outFrames)) : std::nullopt;
        case deliveryRender:
        {
            // Over what the render renders: the source and the chain's latency, or the handed-in
            // master alone. The output's length alone would let the share pass 1 by the latency.
            const double total = static_cast<double> (store.renderLength);
            if (! (total > 0.0))
                return std::nullopt;
            return static_cast<double> (store.rendered) / total;
        }
        case curveStep:
        {
            if (approach == nullptr)
                return std::nullopt;
            if (approach->converting != 0)
                return sourceFrames > 0 ? std::optional<double> (std::clamp (static_cast<double> (approach->resampler.processed)
                                                                                 / static_cast<double> (sourceFrames),
                                                                             0.0, 1.0))
                                        : std::nullopt;
            const double total = static_cast<double> (outFrames) + static_cast<double> (chain.latency);
            if (approach->passRunning == 0 || ! (total > 0.0))
                return std::nullopt;
            return static_cast<double> (approach->passFramesFed) / total;
        }
        case tracePass:
            if (outFrames <= 0)
                return std::nullopt;
            return static_cast<double> (store.tracePosition) / static_cast<double> (outFrames);
        default: return std::nullopt;
    }
}

void MasterEngine::finalSettings (ChainSettings& out) const noexcept
{
    out = plan.chain;
    if (plan.asIsKind != 0)
        return;
    if (plan.altStagesPresent != 0)
        out.stages = plan.alternate.stages;
    if (search.bestRow < 1)
        return;
    out.stages.secondGainDb = search.bestGainDb;
    out.stages.limiter.ceilingDb = search.bestOffsetDb;
    if (std::isfinite (search.last.startGainOffsetDb))
        out.stages.inputGainDb += search.last.startGainOffsetDb;
    // The search may have settled the peak cut's expected input peak; a curve-4 approach's rules
    // set it themselves.
    if (renderSearch == nullptr || renderSearch->curveRulesPresent == 0)
        out.stages.peakClipper.expectedInputTruePeakDbTp = search.stages.peakClipper.expectedInputTruePeakDbTp;
}

void MasterEngine::beginTracePass() noexcept
{
    EngineRunStore& s = store;
    const std::int64_t rowsPerChannel = EngineRunStore::traceRowsPerChannel;
    for (std::int32_t c = 0; c < s.tracedChannels; ++c)
        for (std::int64_t r = 0; r < rowsPerChannel; ++r)
        {
            TraceRow& row = s.traceRows.data()[c * rowsPerChannel + r];
            row = TraceRow {};
            row.channel = c;
            traceRowBounds (r, outFrames, rowsPerChannel, row.firstFrame, row.endFrame);
        }
    s.tracePosition = 0;
    s.lastTraceRow = -1;
    s.spectralCount = 0;
    s.accumulatorState = tamblet::dorvel::TraceState {};
    s.groupFill = 0;
    s.loudness = LoudnessTraceSet {};
    s.loudness.shortTerm = s.shortTerm.data();
    s.loudness.momentary = s.keepMomentary != 0 ? s.momentary.data() : nullptr;
    s.loudness.hopFrames = s.hopFrames;
    s.loudnessTraceOn = meterOn != 0 && s.hopFrames > 0 && s.loudnessCapacity > 0 ? 1 : 0;
    if (s.loudnessTraceOn != 0)
        measures.loudness.reset();
    s.costs = CostReadings {};
    s.publishedPresent = 0;
    s.itemPosition = 0;
    s.counted = 0;
    s.active = 0;
    s.worst = -1;
    s.compareBegun = 0;
    s.comparedSections = 0;
    state = tracePass;
}

bool MasterEngine::prepareRunStore() noexcept
{
    EngineRunStore& s = store;
    try
    {
        // The trace rows and loudness traces follow the output of a searched master.
        const bool traced = plan.asIsKind == 0 && outFrames > 0;
        s.tracedChannels = traced ? std::min (channels, 2) : 0;
        s.traceRows.resize (static_cast<std::uint64_t> (s.tracedChannels) * EngineRunStore::traceRowsPerChannel);
        s.spectralOn = traced && traceOn != 0 ? 1 : 0;
        s.spectralRows.resize (s.spectralOn != 0 ? EngineRunStore::traceRowsPerChannel : 0);
        if (s.spectralOn != 0)
            s.accumulator.setRate (s.tracedChannels, static_cast<double> (chainRate));
        s.hopFrames = traced ? static_cast<std::int32_t> (std::min<std::uint64_t> (plan.blockFrames, 1u << 30)) : 0;
        s.loudnessCapacity = s.hopFrames > 0 ? static_cast<std::uint64_t> (outFrames / s.hopFrames) + 1 : 0;
        s.shortTerm.resize (s.loudnessCapacity);
        s.momentary.resize (s.keepMomentary != 0 ? s.loudnessCapacity : 0);
        const std::uint64_t sourceValues = job != nullptr && job->series.shortTermPresent != 0 ? job->series.shortTermCount : 0;
        s.sectionStore.resize (traced ? sourceValues : 0);
        s.sectionHeap.resize (traced ? sourceValues : 0);
        // The pumping measure reads the limiter gain's own trace when the search keeps one, else
        // its view; either holds at most one point per frame.
        const std::int64_t viewPoints = std::min<std::int64_t> (outFrames, std::clamp (plan.search.grTraceBuckets, 1, SectionSplitter::mostSections));
        const std::int64_t ownPoints = std::min<std::int64_t> (outFrames, std::max (plan.search.pumpingPoints, 0));
        s.pumpingPoints.resize (traced ? static_cast<std::uint64_t> (std::max (viewPoints, ownPoints)) : 0);

        // The delivery statistics of a searched master, over the source.
        s.rowCapacity = 0;
        if (traced)
        {
            const BandMeterFootprint f = planBandMeterFootprint (static_cast<double> (sourceRate), channels, sourceFrames, analysis.crest);
            s.rowCapacity = f.ok ? f.hops : 0;
            s.rows.resize (10 * s.rowCapacity);
            s.floorRows.resize (5 * s.rowCapacity);
            if (s.levels == nullptr)
                s.levels.reset (new LevelStatistics());
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (plan.asIsKind != 0)
        results.delivery.mark (deliveryFailed, deliveryNotPrepared);
    return true;
}
} // namespace vantrel::session
