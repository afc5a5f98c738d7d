#include "core/engine/ProbePass.h"

#include "core/chain/ProgressReporter.h"
#include "core/engine/BlockFeeder.h"
#include "core/engine/GainReductionWindow.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/SourceResampler.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr double reductionLow = 0.0;    // dB: every reduction histogram spans 0..30 dB at 0.01 dB
constexpr double reductionHigh = 30.0;
constexpr double reductionStep = 0.01;
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
constexpr int peakBlock = 1024; // the true-peak segments' block grid: any grid reads the same bits

/** A histogram on the reduction grid: cleared in place when it already has that grid, which
    allocates nothing, else prepared. */
bool reductionHistogram (Histogram& h) noexcept
{
    if (h.origin == reductionLow && h.width == reductionStep && ! h.bins.empty())
    {
        h.clear();
        return true;
    }
    return h.prepare (reductionLow, reductionHigh, reductionStep);
}

/** The points a view trace of `frames` frames holds: what a section splitter of the landing's
    point count makes of that region. */
std::int32_t pointsFor (std::int64_t frames, std::int32_t requested) noexcept
{
    if (frames <= 0 || requested <= 0)
        return 0;
    return static_cast<std::int32_t> (std::min<std::int64_t> (frames, std::clamp (requested, 1, SectionSplitter::mostSections)));
}

/** The points of the limiter gain's own trace over `frames` frames: the landing's count, at most
    one a frame; 0 without one. */
std::int64_t pumpingPointsFor (std::int64_t frames, std::int32_t requested) noexcept
{
    return frames > 0 && requested > 0 ? std::min<std::int64_t> (frames, requested) : 0;
}

/** The most chain blocks that complete in one feeder chunk: a chunk of the feeder's block
    after up to a block's frames short of one waiting in the chain. */
std::int64_t bandBlocksPerChunk (const ProcessingChain& chain, const BlockFeeder& feeder) noexcept
{
    const std::int64_t block = std::max (1, chain.block);
    return (block - 1 + std::max (1, feeder.blockFrames)) / block;
}

/** Runs one bounded preparation step of `store`; the units it did go to `done`. */
bool prepareSome (PointStore& store, std::int64_t units, std::int64_t& done) noexcept
{
    const std::int64_t before = store.unitsDone;
    const bool ready = store.prepareStep (static_cast<std::int32_t> (units));
    done = store.unitsDone - before;
    return ready;
}
} // namespace

bool ProbePass::prepare (MasterEngine& owner, const StageSettings& probeSettings, const SearchSettings& landingRecord,
                         PassTotals& statisticsRecord) noexcept
{
    try
    {
        const auto meterRateNow = static_cast<double> (owner.chainRate);
        const std::int64_t frames = std::max<std::int64_t> (0, owner.outFrames);
        if (! loudnessMeter.prepare (meterRateNow, owner.channels, static_cast<double> (frames) + std::ceil (meterRateNow))
            || ! truePeakMeter.prepare (meterRateNow, static_cast<int> (std::max<std::int64_t> (1, std::min<std::int64_t> (frames, 1024))),
                                        owner.channels, ceilingReadings, ceilingGrid))
            return false;
        meterRate = meterRateNow;
        meterChannels = owner.channels;
        meterFrames = frames;
        const std::int32_t members = owner.team != nullptr ? owner.team->members() : 1;
        const std::int32_t segments = std::min<std::int32_t> (members, TruePeakSegments::mostSegments);
        if (segments > 1 && peakSegments.preparedSegments() != segments
            && ! peakSegments.prepare (segments, meterRateNow, peakBlock, owner.channels, ceilingReadings, ceilingGrid))
            return false;
        if (owner.sourceRate != owner.chainRate
            && ! ownResampler.prepare (static_cast<double> (owner.sourceRate), meterRateNow, owner.channels, 1024))
            return false;
        // Rounds that cannot be had only keep the passes' statistics in line.
        if (members > 1)
            rounds.prepare (TraceRounds::standardChunks, owner.traces.framesPerStep, owner.traces.oversampledPerStep,
                            bandBlocksPerChunk (owner.chain, owner.feeder));

        for (Histogram& h : statisticsRecord.histograms)
            if (! reductionHistogram (h))
                return false;

        const std::int32_t points = pointsFor (frames, landingRecord.grTraceBuckets);
        for (std::size_t v = 0; v < views.size(); ++v)
        {
            statisticsRecord.sectionLists[v].sections.reserve (static_cast<std::size_t> (points));
            views[v].points.reserve (static_cast<std::size_t> (points));
        }
        statisticsRecord.pumpingSections.sections.reserve (static_cast<std::size_t> (pumpingPointsFor (frames, landingRecord.pumpingPoints)));

        const BandSlotStatus sorted = bandSlotStatus (probeSettings.bands);
        if (! growPairs (sorted.activeCount))
            return false;
        for (std::int32_t i = 0; i < pairCapacity; ++i)
        {
            ProbeBandSlot& pair = pairs[static_cast<std::size_t> (i)];
            if (! reductionHistogram (pair.plainHistogram) || ! reductionHistogram (pair.windowedHistogram))
                return false;
            pair.sections.sections.reserve (static_cast<std::size_t> (points));
            pair.points.points.reserve (static_cast<std::size_t> (points));
        }
        statisticsRecord.bandRows.reserve (static_cast<std::size_t> (mostPairs));
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool ProbePass::growPairs (std::int32_t count) noexcept
{
    if (count <= pairCapacity)
        return true;
    std::unique_ptr<ProbeBandSlot[]> grown (new (std::nothrow) ProbeBandSlot[static_cast<std::size_t> (count)]);
    if (grown == nullptr)
        return false;
    pairs = std::move (grown);
    pairCapacity = count;
    return true;
}

bool ProbePass::begin (MasterEngine& owner, BlockFeeder& passDriver, const StageSettings& probeSettings,
                       const float* const* sourceChannels, float* const* outputChannels, std::int32_t channelCount,
                       std::int64_t frames, const SearchSettings& landingRecord, ProbeResult& probeResult,
                       PassTotals& statisticsRecord, ProgressReporter* progressRecord, bool report,
                       const ProbeCacheLink& cache) noexcept
{
    engine = &owner;
    driver = &passDriver;
    settings = &probeSettings;
    sources = sourceChannels;
    outputs = outputChannels;
    channels = channelCount;
    outFrames = frames;
    rate = static_cast<double> (owner.chainRate);
    outputBits = owner.outputBits;
    landing = &landingRecord;
    result = &probeResult;
    statistics = &statisticsRecord;
    progress = progressRecord;
    reportProgress = report ? 1 : 0;
    owner.cacheLink = cache;
    resampler = nullptr;
    resamplerSources = nullptr;
    sourceFrames = 0;
    resampling = 0;
    resamplerResult = 0;
    if (owner.sourceRate != owner.chainRate && ownResampler.converter.ready != 0 && sourceChannels == owner.inputs.data())
        linkResampler (&ownResampler, sourceChannels, owner.sourceFrames);
    position = 0;
    work = 0;
    job = 0;
    peakSegmentsRunning = 0;
    phase = Phase::settingUp;
    active = 1;
    return true;
}

void ProbePass::linkResampler (SourceResampler* link, const float* const* sourceChannels, std::int64_t frames) noexcept
{
    resampler = link;
    resamplerSources = link != nullptr ? sourceChannels : nullptr;
    sourceFrames = link != nullptr ? frames : 0;
}

std::int32_t ProbePass::fail() noexcept
{
    phase = Phase::failed;
    return 2;
}

bool ProbePass::tick() noexcept
{
    return reportProgress == 0 || progress == nullptr || progress->tick();
}

std::int32_t ProbePass::step (std::int64_t budget) noexcept
{
    if (active == 0 || engine == nullptr || driver == nullptr || settings == nullptr || landing == nullptr
        || result == nullptr || statistics == nullptr || budget < 0 || phase == Phase::failed)
        return 2;
    if (phase == Phase::done)
        return 1;

    while (budget > 0)
    {
        std::int32_t answer = 0;
        switch (phase)
        {
            case Phase::settingUp:
                --budget;
                ++work;
                if (! setUpPass())
                    return fail();
                phase = Phase::preparingStores;
                continue;
            case Phase::preparingStores:   answer = prepareStores (budget); break;
            case Phase::chainPass:         answer = runChainPass (budget); break;
            case Phase::preparingMeters:
                --budget;
                ++work;
                if (! prepareMeters())
                    return fail();
                position = 0;
                phase = Phase::measuring;
                continue;
            case Phase::measuring:         answer = measure (budget); break;
            case Phase::foldingPeaks:      answer = foldPeaks (budget); break;
            case Phase::bandSlotResults:   answer = finishPairs (budget); break;
            case Phase::traceResults:      answer = finishViews (budget); break;
            case Phase::loudness:          answer = measureLoudness (budget); break;
            case Phase::loudnessRange:     answer = measureRange (budget); break;
            case Phase::finishing:
                --budget;
                ++work;
                finishResult();
                phase = Phase::done;
                return 1;
            default: return phase == Phase::done ? 1 : fail();
        }
        if (answer == 2)
            return fail();
        if (answer == 1)
            return 0; // the phase waits for the next call
    }
    return 0;
}

bool ProbePass::setUpPass() noexcept
{
    // The driver counts its frames in 32 bits and every channel of the output is written.
    if (channels < 1 || channels > 16 || outFrames < 0 || outFrames > std::numeric_limits<std::int32_t>::max()
        || outputs == nullptr || (sources == nullptr && resampler == nullptr && engine->cacheLink.replay == nullptr))
        return false;
    for (std::int32_t c = 0; c < channels; ++c)
        if (outputs[c] == nullptr)
            return false;
    // Rendered straight, the engine's own source must hold every output frame.
    if (resampler == nullptr && engine->cacheLink.replay == nullptr && sources == engine->inputs.data()
        && engine->sourceFrames < outFrames)
        return false;
    largestPeak = 0.0f;
    slots = bandSlotStatus (settings->bands);
    if (! growPairs (slots.activeCount))
        return false;

    const ProcessingChain& chain = engine->chain;
    const std::int32_t points = pointsFor (outFrames, landing->grTraceBuckets);
    const double blocksPerSecond = chain.block > 0 ? rate / chain.block : 0.0;
    const auto pairWindow = static_cast<std::int64_t> (std::max (1.0, std::floor (0.004 * blocksPerSecond + 0.5)));
    const double threshold = landing->reductionThresholdDb;
    try
    {
        for (std::int32_t i = 0; i < slots.activeCount; ++i)
        {
            ProbeBandSlot& pair = pairs[static_cast<std::size_t> (i)];
            if (! reductionHistogram (pair.plainHistogram) || ! reductionHistogram (pair.windowedHistogram))
                return false;
            pair.plain.emplace (pair.plainHistogram, pairWindow, 0.0);
            pair.windowed.emplace (pair.windowedHistogram, pairWindow, 0.0, minusInfinity);
            pair.splitter.emplace (pair.sections, outFrames, points);
            pair.points.begin (pair.sections.count);
            const BandSlotStatus::Pair& at = slots.active[static_cast<std::size_t> (i)];
            taps[static_cast<std::size_t> (i)] = PassTapStatistics { at.band, at.slot, &*pair.plain, &*pair.windowed, &*pair.splitter };
        }

        // The glue trace runs at the output rate, the limiter's at its oversampled trace rate.
        const std::int32_t factor = std::max (1, chain.limiterFactor);
        for (Histogram& h : statistics->histograms)
            if (! reductionHistogram (h))
                return false;
        glue.emplace (statistics->histograms[0], grWindowFrames (rate), threshold);
        limiterGain.emplace (statistics->histograms[1], grWindowFrames (rate * factor), threshold);
        limiterTotal.emplace (statistics->histograms[2], grWindowFrames (rate * factor), threshold, landing->limiterActiveInputDb);
        for (std::size_t v = 0; v < views.size(); ++v)
        {
            viewSplitters[v].emplace (statistics->sectionLists[v], outFrames, points);
            views[v].begin (statistics->sectionLists[v].count);
        }
        const std::int64_t pumpingPoints = pumpingPointsFor (outFrames, landing->pumpingPoints);
        if (pumpingPoints > 0)
        {
            pumpingSplitter.emplace (statistics->pumpingSections, outFrames, pumpingPoints, false, pumpingPoints);
        }
        else
        {
            pumpingSplitter.reset();
            statistics->pumpingSections.count = 0;
            statistics->pumpingSections.sections.clear();
        }
        statistics->bandRows.resize (static_cast<std::size_t> (slots.activeCount));
    }
    catch (...)
    {
        return false;
    }
    statistics->limiterSummary = TraceSummary {};
    statistics->statisticsPresent = 0;

    // The traces are numbered by the frames the chain has put out, whose first `latency` frames
    // the driver drops: each region starts there and lasts the output.
    PassStatistics& s = passStatistics;
    s = PassStatistics {};
    s.measuredFrames = outFrames;
    s.taps = std::span<PassTapStatistics> (taps.data(), static_cast<std::size_t> (slots.activeCount));
    s.blockStart = chain.latency;
    s.blockTrace = &*glue;
    s.blockSplitter = &*viewSplitters[glueView];
    s.lateStart = chain.latency;
    s.lateSplitter = &*viewSplitters[saturationView];
    s.channelStart = chain.latency;
    s.channelTrace = &*limiterGain;
    s.combined = &*limiterTotal;
    s.combine = 1;
    s.companionSplitter = &*viewSplitters[peakCutView];
    s.secondWindowStart = chain.latency;
    s.secondWindowSplitter = &*viewSplitters[limiterGainView];
    s.pumpingSplitter = pumpingSplitter.has_value() ? &*pumpingSplitter : nullptr;
    job = 0;
    return true;
}

std::int32_t ProbePass::prepareStores (std::int64_t& budget) noexcept
{
    const std::int32_t jobs = 4 + slots.activeCount;
    while (job < jobs)
    {
        if (budget <= 0)
            return 1;
        PointStore& store = job < 4 ? views[static_cast<std::size_t> (job)] : pairs[static_cast<std::size_t> (job - 4)].points;
        std::int64_t units = 0;
        const bool ready = prepareSome (store, std::min<std::int64_t> (budget, storeUnits), units);
        work += units;
        budget -= std::max<std::int64_t> (1, units);
        if (! tick())
            return 2;
        if (ready)
            ++job;
        else if (units == 0)
            return 2; // room could not be had
    }
    if (engine->cacheLink.held() && ! cacheHoldsPass (*engine, engine->cacheLink.capacity, outFrames))
        return 2;
    if (! startChainPass())
        return 2;
    phase = Phase::chainPass;
    return 0;
}

void ProbePass::linkCapture() noexcept
{
    // A recording pass captures each block before the limiter straight into the cache, at the
    // frames the chain has put out so far.
    PlanarBuffer* cache = engine->cacheLink.cache;
    if (cache == nullptr || engine->cacheLink.replay != nullptr)
        return;
    for (std::int32_t c = 0; c < channels && c < 16; ++c)
        captureTable[static_cast<std::size_t> (c)] = cache->channelPointers[static_cast<std::size_t> (c)] + driver->written;
    engine->taps.preLimiterCapture = captureTable.data();
}

bool ProbePass::startChainPass() noexcept
{
    MasterEngine& e = *engine;
    ReductionTraces& t = e.traces;
    const bool replay = e.cacheLink.replay != nullptr;
    TraceTaps taps {};
    if (! replay)
    {
        taps.glueTrace = t.trace.data();
        taps.saturationTrace = t.secondTrace.data();
        if (slots.activeCount > 0)
        {
            taps.bandTrace = t.bandSlots.data();
            taps.blockCapacity = t.framesPerStep;
        }
    }
    taps.frameCapacity = t.framesPerStep;
    taps.limiterTraceA = t.oversampled[0].data();
    taps.limiterTraceB = t.oversampled[1].data();
    taps.limiterTraceC = t.oversampled[2].data();
    taps.oversampledCapacity = t.oversampledPerStep;
    e.taps = taps;

    resampling = 0;
    const float* const* input = sources;
    if (resampler != nullptr && ! replay)
    {
        if (! resampler->start (resamplerSources, channels, sourceFrames, outputs, outFrames, nullptr))
        {
            e.taps = TraceTaps {};
            return false;
        }
        resampling = 1;
        input = outputs;
    }
    if (replay)
    {
        // The chain takes its blocks from the cache; the driver only needs frames of the output's
        // length to move through it, and the output's own channels are those.
        e.chain.stagePreLimiterCache (e.cacheLink.replay, e.cacheLink.capacity);
        input = outputs;
    }
    captureTable.fill (nullptr);
    if (! driver->begin (e, input, outputs, channels, static_cast<std::int32_t> (outFrames), e.taps))
    {
        e.taps = TraceTaps {};
        return false;
    }
    // The statistics take the chain's traces on another member of the team, a round behind the
    // chain. A progress callback keeps the pass in line, so that it is called on the caller's
    // thread, and so does a source resampled ahead of the chain: the frames its flush is fed, and
    // so the pass's work, follow the steps' budgets, which a round would change.
    const ProgressReporter* reporter = reportProgress != 0 ? progress : nullptr;
    inRounds = e.team != nullptr && e.team->members() > 1 && (reporter == nullptr || reporter->callback == nullptr)
                       && resampling == 0 && rounds.fits (t.framesPerStep, t.oversampledPerStep, bandBlocksPerChunk (e.chain, *driver))
                   ? 1
                   : 0;
    rounds.begin (e.taps);
    recording = 0;
    return true;
}

std::int32_t ProbePass::runChainPass (std::int64_t& budget) noexcept
{
    if (inRounds == 0)
    {
        const std::int32_t answer = moveChain (budget, false);
        if (answer == 2)
            return 2;
        return answer == 1 ? (finishChainPass() ? 0 : 2) : 1;
    }

    // One team call a round: the chain records round `recording` while the statistics take the
    // round before it, each object on one member, in the order of the in-line pass. A round is
    // a fixed count of chunks, whatever the budget, so that the team's hand-over stays rare.
    while (budget > 0)
    {
        const std::int64_t given = static_cast<std::int64_t> (rounds.chunksPerRound) * driver->blockFrames;
        std::int64_t left = given;
        std::int32_t answer = 0;
        const std::int32_t replaying = 1 - recording;
        engine->team->run (2, [&] (std::int32_t member) noexcept {
            if (member == 0)
                answer = moveChain (left, true);
            else
                rounds.replay (replaying, passStatistics);
        });
        budget -= given - left;
        if (answer == 2)
            return 2;
        const bool moved = left != given;
        recording = replaying;
        if (answer == 1)
        {
            // The last round is added before anything reads the statistics.
            rounds.replay (1 - recording, passStatistics);
            return finishChainPass() ? 0 : 2;
        }
        if (! moved)
            return 1;
    }
    return 1;
}

std::int32_t ProbePass::moveChain (std::int64_t& budget, bool intoRound) noexcept
{
    MasterEngine& e = *engine;
    ProgressReporter* reporter = reportProgress != 0 ? progress : nullptr;
    const bool recordingCache = e.cacheLink.cache != nullptr && e.cacheLink.replay == nullptr;
    while (budget > 0)
    {
        if (intoRound && rounds.full (recording))
            return 0;
        std::int64_t available = outFrames;
        if (resampling != 0 && resampler != nullptr)
        {
            if (resampler->done == 0)
            {
                std::int64_t n = std::min<std::int64_t> (budget, driver->blockFrames);
                if (reporter != nullptr && reporter->callback != nullptr && reporter->interval > 0)
                    n = std::min (n, reporter->interval);
                const std::int64_t before = resampler->processed;
                resamplerResult = resampler->step (n, reporter);
                if (resamplerResult == 2)
                    return 2;
                const std::int64_t moved = resampler->processed - before;
                work += moved;
                budget -= std::max<std::int64_t> (1, moved);
                if (budget <= 0)
                    return 0;
            }
            const ConverterRun& run = resampler->converter.conversion;
            available = resampler->done != 0 ? outFrames : std::clamp<std::int64_t> (run.produced - run.skip, 0, outFrames);
        }

        // Recording moves one chunk per feed, so that each chunk's capture lands at its own frames.
        std::int64_t n = budget;
        if (recordingCache)
        {
            n = std::min<std::int64_t> (n, driver->blockFrames);
            linkCapture();
        }
        const std::int64_t before = driver->readPosition;
        const std::int32_t r = intoRound ? driver->feedIntoRound (e, e.chain, rounds, recording, n, available, reporter)
                                         : driver->feedWithTraces (e, e.chain, passStatistics, n, available, reporter);
        const std::int64_t moved = driver->readPosition - before;
        work += moved;
        budget -= moved;
        largestPeak = std::max (largestPeak, e.chain.limiter.maximumPeak());
        if (r != 0)
            return r;
        if (moved == 0)
            return 0;
    }
    return 0;
}

bool ProbePass::finishChainPass() noexcept
{
    if (resampling != 0)
    {
        if (resampler == nullptr || resampler->prepared == 0 || resampler->done == 0)
            return false;
        resampler->prepared = 0;
    }
    if (driver->running == 0 || driver->finished == 0)
        return false;
    driver->running = 0;
    engine->taps.preLimiterCapture = nullptr;
    phase = Phase::preparingMeters;
    return true;
}
} // namespace vantrel::session
