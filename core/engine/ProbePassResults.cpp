/*
 * Takes a probe pass from its rendered output to its result record. The output is rounded in place
 * and fed to the meters, the true peak is folded, the points of the band pairs and views are
 * finished, then loudness, loudness range and the remaining fields are filled in. From the
 * measuring on, each budgeted method charges its work to `budget` and moves `phase` on itself once
 * it is through. A call can therefore end partway, and `position`, `job` and the stores' finishing
 * positions hold the place to resume from. A 2 from these methods means that the pass has failed.
 */
#include "core/engine/ProbePass.h"

#include "core/chain/ProgressReporter.h"
#include "core/engine/BlockFeeder.h"
#include "core/engine/LoudnessSteps.h"
#include "core/engine/MasterEngine.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>
#include <array>
#include <cmath>

// The probe pass's measurement of its rendered output and its results: the meters, the rounding
// to the output grid, the band pairs' rows, the view points and the result record.
namespace vantrel::session
{
namespace
{
/** Copies the sections of `list` from the store's finishing position on (at most `units` of
    them) into its points: the frames each covers, the sum of its finite values, every value as
    counted and the non-finite ones as left out. */
void gatherPoints (PointStore& store, const SectionList& list, std::int64_t frames, std::uint32_t units) noexcept
{
    // The smaller of the two sizes, so that neither the points nor the sections are read past
    // their end.
    const auto count = static_cast<std::int64_t> (std::min (store.points.size(), list.sections.size()));
    const std::int64_t end = std::min (store.finishPosition + static_cast<std::int64_t> (units), count);
    // At least 1, since an empty list would otherwise divide by zero below.
    const std::int64_t k = std::max<std::int64_t> (1, list.count);
    for (std::int64_t i = store.finishPosition; i < end; ++i)
    {
        const SectionRecord& r = list.sections[static_cast<std::size_t> (i)];
        StoredPoint& p = store.points[static_cast<std::size_t> (i)];
        // Integer division lets neighbouring sections meet without gap or overlap: 10 frames in 3
        // sections give 0..2, 3..5 and 6..9. With more sections than frames some cover nothing,
        // and their last frame lies one before their first.
        p.firstFrame = i * frames / k;
        p.lastFrame = (i + 1) * frames / k - 1;
        p.value = r.sum;
        p.counted = static_cast<std::int64_t> (r.count);
        p.leftOut = static_cast<std::int64_t> (r.nonFinite);
    }
}
} // namespace

bool ProbePass::prepareMeters() noexcept
{
    if (outFrames != meterFrames || channels != meterChannels || rate != meterRate)
    {
        // Only a pass of another shape than the prepared one gets here.
        if (! loudnessMeter.prepare (rate, channels, static_cast<double> (outFrames) + std::ceil (rate))
            || ! truePeakMeter.prepare (rate, static_cast<int> (std::max<std::int64_t> (1, std::min<std::int64_t> (outFrames, 1024))),
                                        channels, ceilingReadings, ceilingGrid))
            return false;
        meterRate = rate;
        meterChannels = channels;
        meterFrames = outFrames;
    }
    else
    {
        // The same shape as last time needs no new preparation, only cleared readings.
        loudnessMeter.reset();
        truePeakMeter.reset();
    }
    for (std::size_t c = 0; c < channelWeights.size(); ++c)
        if (! std::isnan (channelWeights[c]))
            loudnessMeter.channelWeights[c] = channelWeights[c];
    nonFiniteSamples = 0;
    // Has to follow the preparation above, because the answer depends on the channels the
    // true-peak meter is prepared for.
    peakSegmentCount = peakSegmentsFor (outFrames, channels);
    // A pass given up during its peak phase may have left this set; cleared, the next peak round
    // begins its segments anew instead of stepping the old ones.
    peakSegmentsRunning = 0;
    return true;
}

std::int32_t ProbePass::peakSegmentsFor (std::int64_t frames, std::int32_t channelCount) const noexcept
{
    // No engine or no team counts as one member, which leads to the answer 0 below.
    const std::int32_t members = engine != nullptr && engine->team != nullptr ? engine->team->members() : 1;
    // The scarcest of members, prepared segments and whole shortest segments decides. With 8
    // members and 8 prepared segments, 200000 frames give 200000 / 65536 = 3 segments, while
    // 131071 frames give 1 and so end up as 0.
    const std::int64_t segments = std::min<std::int64_t> ({ members, peakSegments.preparedSegments(), frames / shortestPeakSegment });
    // The meter must match the channel count exactly, as the segments are folded into it; the
    // segments themselves may be prepared for more channels.
    return segments > 1 && truePeakMeter.preparedChannels() == channelCount && peakSegments.preparedChannels() >= channelCount
               ? static_cast<std::int32_t> (segments)
               : 0;
}

std::int32_t ProbePass::stepPeakSegments (const float* const* rows, std::int32_t channelCount, std::int64_t frames,
                                          std::int32_t segments) noexcept
{
    if (engine == nullptr)
        return 2;
    // `rows`, `frames` and `segments` are handed over on the first call only; later calls just
    // step the run that is already going.
    if (peakSegmentsRunning == 0)
    {
        if (! peakSegments.begin (rows, channelCount, frames, segments))
            return 2;
        peakSegmentsRunning = 1;
    }
    if (! peakSegments.step (engine->team, peakSegmentRound))
        return 0;
    // Cleared before the fold, so that whichever way the fold ends the next call starts a new run.
    peakSegmentsRunning = 0;
    return peakSegments.fold (truePeakMeter) ? 1 : 2;
}

std::int32_t ProbePass::measure (std::int64_t& budget) noexcept
{
    ProgressReporter* reporter = reportProgress != 0 ? progress : nullptr;
    // An output of no frames skips the loop and goes straight on to the next phase.
    while (position < outFrames)
    {
        if (budget <= 0)
            return 1;
        // With 1000 frames left, a budget of 700 and blocks of 512, this call measures 512 frames
        // and then 188, and leaves 300 for the next.
        std::int64_t n = std::min<std::int64_t> ({ outFrames - position, budget, driver->blockFrames });
        // Keeps a block within one reporting interval, so that the reporter is never advanced by
        // more than that at once.
        if (reporter != nullptr && reporter->callback != nullptr && reporter->interval > 0)
            n = std::min (n, reporter->interval);
        // Rounding comes before both the non-finite count and the meters, so that they see the
        // output at its final bit depth. As `position` only moves forward, each frame is rounded
        // once.
        roundForMeasuring (outputs, channels, position, n, outputBits);
        std::array<const float*, 16> rows {};
        for (std::int32_t c = 0; c < channels && c < 16; ++c)
        {
            const float* row = outputs[c] + position;
            rows[static_cast<std::size_t> (c)] = row;
            for (std::int64_t i = 0; i < n; ++i)
                if (! std::isfinite (row[i]))
                    ++nonFiniteSamples;
        }
        // Split, the true peak waits for the whole output to be rounded.
        if (! loudnessMeter.process (rows.data(), channels, static_cast<std::int32_t> (n))
            || (peakSegmentCount == 0 && ! truePeakMeter.process (rows.data(), channels, static_cast<int> (n))))
            return 2;
        position += n;
        work += n;
        budget -= n;
        // A reporter that answers false ends the pass as failed, although the block has been
        // counted by then.
        if (reporter != nullptr && ! reporter->advance (n))
            return 2;
    }
    phase = Phase::foldingPeaks;
    return 0;
}

// The segments of the rounded output's true peak, all on the team's members at once, a round
// of frames each per call; folded, they read what the meter fed block by block reads.
std::int32_t ProbePass::foldPeaks (std::int64_t& budget) noexcept
{
    if (peakSegmentCount > 0)
    {
        // The work counts as the meter's fold alone, as unsplit: the measuring phase counted
        // the frames, and the pass's work is the same however it is measured.
        std::array<const float*, 16> rows {};
        for (std::int32_t c = 0; c < channels && c < 16; ++c)
            rows[static_cast<std::size_t> (c)] = outputs[c];
        const std::int32_t r = stepPeakSegments (rows.data(), channels, outFrames, peakSegmentCount);
        // Charges the frames a round may feed, at most the whole output: 4 segments cost up to 4 x
        // 65536 = 262144. This can take the budget below zero, which is why the later phases test
        // for `<= 0`.
        budget -= std::min<std::int64_t> (outFrames, peakSegmentCount * peakSegmentRound);
        if (r == 2)
            return 2;
        // One round per call: with segments still going the method hands back at once, whatever
        // budget is left.
        if (r == 0)
            return tick() ? 1 : 2;
    }
    --budget;
    ++work;
    // Needed on both paths and only after the fold, since `finishResult` reads the maxima.
    truePeakMeter.updateMax();
    job = 0;
    phase = Phase::bandSlotResults;
    return tick() ? 0 : 2;
}

std::int32_t ProbePass::finishPairs (std::int64_t& budget) noexcept
{
    while (job < slots.activeCount)
    {
        if (budget <= 0)
            return 1;
        ProbeBandSlot& pair = pairs[static_cast<std::size_t> (job)];
        const auto units = static_cast<std::uint32_t> (std::min<std::int64_t> (budget, storeUnits));
        const std::int64_t before = pair.points.finishPosition;
        // `gatherPoints` fills the points from the finishing position on, and `finishStep` then
        // moves that position. Both get the same `units`, so no point is finished before it has
        // been filled.
        gatherPoints (pair.points, pair.sections, outFrames, units);
        const bool finished = pair.points.finishStep (units);
        const std::int64_t moved = pair.points.finishPosition - before;
        work += moved;
        // Charges at least 1, so that a step that moves nothing, as with an empty store, still
        // uses up the budget.
        budget -= std::max<std::int64_t> (1, moved);
        if (! finished)
            continue;
        // Rows follow the order of the active slots; band and slot are stored in the row because
        // its index alone does not tell them.
        BandRow& row = statistics->bandRows[static_cast<std::size_t> (job)];
        row.band = slots.active[static_cast<std::size_t> (job)].band;
        row.valueIndex = slots.active[static_cast<std::size_t> (job)].slot;
        // The summaries close the open windows into their histograms first.
        row.trace = pair.plain->summary (0.95);
        row.section = pair.windowed->summary (0.95);
        ++job;
        if (! tick())
            return 2;
    }
    job = 0;
    phase = Phase::traceResults;
    return 0;
}

std::int32_t ProbePass::finishViews (std::int64_t& budget) noexcept
{
    while (job < static_cast<std::int32_t> (views.size()))
    {
        if (budget <= 0)
            return 1;
        PointStore& store = views[static_cast<std::size_t> (job)];
        const auto units = static_cast<std::uint32_t> (std::min<std::int64_t> (budget, storeUnits));
        const std::int64_t before = store.finishPosition;
        // View `job` takes its sections from the statistic list of the same index, so the two
        // orders must agree.
        gatherPoints (store, statistics->sectionLists[static_cast<std::size_t> (job)], outFrames, units);
        const bool finished = store.finishStep (units);
        const std::int64_t moved = store.finishPosition - before;
        work += moved;
        budget -= std::max<std::int64_t> (1, moved);
        if (! tick())
            return 2;
        if (finished)
            ++job;
    }
    // The summaries cost a unit of their own. If none is left, the next call finds `job` past the
    // last view, skips the loop and comes straight here.
    if (budget <= 0)
        return 1;
    --budget;
    ++work;
    result->latency = engine->chain.latency;
    result->glue = glue->summary (landing->glueQuantile);
    result->limiterGain = limiterGain->summary (landing->cappedQuantile);
    statistics->limiterSummary = limiterTotal->summary (landing->cappedQuantile);
    statistics->statisticsPresent = 1;
    // Rewinds the gating walk, which `measureLoudness` then carries on over several calls.
    loudnessMeter.resetIntegration();
    job = 0;
    phase = Phase::loudness;
    return tick() ? 0 : 2;
}

std::int32_t ProbePass::measureLoudness (std::int64_t& budget) noexcept
{
    std::int32_t walked = 0;
    double out = ProbeResult::nan;
    const auto units = static_cast<std::int32_t> (std::min<std::int64_t> (budget, loudnessUnits));
    const bool finished = gatedLoudnessStep (loudnessMeter, units, out, walked);
    work += walked;
    budget -= std::max (1, walked);
    // Answers 0 even with values left to walk: the phase is unchanged, and the budget has shrunk
    // by at least 1.
    if (! finished)
        return 0;
    result->loudness = out;
    // The loudness range walks the same meter, so the state left by the loudness walk is cleared
    // first.
    loudnessMeter.resetIntegration();
    phase = Phase::loudnessRange;
    return 0;
}

std::int32_t ProbePass::measureRange (std::int64_t& budget) noexcept
{
    std::int32_t walked = 0;
    double out = ProbeResult::nan;
    const auto units = static_cast<std::int32_t> (std::min<std::int64_t> (budget, loudnessUnits));
    const bool finished = loudnessRangeStep (loudnessMeter, units, out, walked);
    work += walked;
    budget -= std::max (1, walked);
    if (! finished)
        return 0;
    // Stored only once the walk is complete; until then the result keeps its earlier value.
    result->loudnessRange = out;
    phase = Phase::finishing;
    return 0;
}

void ProbePass::finishResult() noexcept
{
    ProbeResult& r = *result;
    // Taking the larger of the two maxima keeps the true peak from ever reading below the sample
    // peak.
    r.truePeakDb = probePeakDb (std::max (truePeakMeter.truePeakMax(), truePeakMeter.samplePeakMax()));
    r.secondPeakDb = probePeakDb (truePeakMeter.samplePeakMax());
    r.peakToLoudness = r.truePeakDb - r.loudness;
    // The floor keeps the logarithm finite: a limiter that saw no peak reads -240 dB here, not the
    // -200 dB of `probePeakDb`.
    r.limiterPeakDb = 20.0 * std::log10 (std::max (static_cast<double> (largestPeak), 1e-12));

    const ProcessingChain& chain = engine->chain;
    const bool limiterOn = chain.layout.limiter != 0 && chain.stages.limiterBypassed == 0 && chain.limiter.isPrepared();
    const PeakLimiter::Statistics& s = chain.limiter.statistics();
    std::array<std::uint64_t, 128> bins {};
    for (std::size_t i = 0; i < bins.size(); ++i)
        bins[i] = static_cast<std::uint64_t> (std::max<std::int64_t> (0, s.cutHistogram[i]));
    // Negative counts become 0 before the cast, as they would otherwise turn into huge unsigned
    // ones. The bins above are treated alike.
    const auto reducing = static_cast<std::uint64_t> (std::max<std::int64_t> (0, s.cutFrames));
    r.limiterReduction95 = limiterReduction95 (bins.data(), static_cast<std::int32_t> (bins.size()), reducing, limiterOn);
    r.limiterReducingShare = limiterOn ? reducingShare (reducing, static_cast<std::uint64_t> (std::max<std::int64_t> (0, s.examinedFrames)))
                                       : -1.0;

    r.blocks = loudnessMeter.momentaryCount;
    r.faultyBlocks = static_cast<std::int64_t> (loudnessMeter.momentaryDropped) + loudnessMeter.shortTermDropped;
    r.nonFiniteSamples = nonFiniteSamples;
    // Comes last, because it judges the loudness, block and sample counts set before it.
    settleValidity (r, outFrames, rate);
}
} // namespace vantrel::session
