/*
 * Renders the source through the chain at gains a planner picks, measures each render into a row,
 * and stops when the planner answers NaN and the run is handed over. approachStep does this in
 * slices over many calls: it finishes any rate conversion first, then starts a render, feeds it
 * and writes its row, which the planner sees before the next one. What must survive between calls
 * sits in the shared ApproachRun. nextCurveTry carries the chosen gain into the gain search,
 * enforceLoudnessCeiling lowers a master that ended too loud, and approachProgress weighs work
 * done against work expected.
 */
#include "core/engine/MasterEngine.h"

#include "core/chain/ModeLaws.h"
#include "core/engine/MeasureRounds.h"
#include "core/engine/QuantiseToBits.h"
#include "core/engine/ReductionAnalysis.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/WorkerTeam.h"
#include "core/tuning/sections/EngineTuning.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{
// Caps a single feed, so the cast of the frame count to int in approachStep cannot overflow
// however large the budget is.
constexpr std::int64_t largestChunk = 1048576;

// A total of zero or less gives 0.0 instead of a division by zero, and a count beyond its total
// stays at 1.0.
double share (double done, double total) noexcept
{
    return total > 0.0 ? std::clamp (done / total, 0.0, 1.0) : 0.0;
}
} // namespace

// Gates twice: the first pass averages what lies above the absolute gate, the second also drops
// what is not above a tenth of that average, 10 dB below it. Powers of 0.1 and 0.001 average
// 0.0505, so the relative gate is 0.00505, only 0.1 survives and the result is -10.691. Input
// without a usable value gives -120.0.
double approachLoudness (const double* powers, std::int32_t count) noexcept
{
    // -70 LUFS as a mean square, the absolute gate of the integrated loudness.
    const double gate = portableExp10 (-6.930899999999999);
    double sum = 0.0;
    std::int64_t n = 0;
    for (std::int32_t i = 0; powers != nullptr && i < count; ++i)
        if (std::isfinite (powers[i]) && powers[i] > gate)
        {
            sum += powers[i];
            ++n;
        }
    if (n == 0)
        return -120.0;
    const double relative = 0.1 * (sum / static_cast<double> (n));
    double gated = 0.0;
    std::int64_t m = 0;
    // No null test is needed here: null powers leave n at 0, and the method has already returned.
    for (std::int32_t i = 0; i < count; ++i)
        if (std::isfinite (powers[i]) && powers[i] > gate && powers[i] > relative)
        {
            gated += powers[i];
            ++m;
        }
    const double mean = m > 0 ? gated / static_cast<double> (m) : 0.0;
    return mean > 1e-12 ? 10.0 * portableLog10 (mean) - 0.691 : -120.0;
}

// Derives the next gain from the rows finished so far. NaN ends the renders, and approachStep
// accepts that end only with resultPresent set, so a landing that has a result is copied into the
// rows first.
double approachGainPlanner (void*, ApproachRun& run) noexcept
{
    ApproachRows& rows = run.rows;
    const double gain = planApproachGain (run.landing, rows.gainDb.data(), rows.loudness.data(), rows.finished,
                                          rows.impactDb.data());
    if (std::isnan (gain) && run.landing.resultPresent != 0)
    {
        rows.resultPresent = 1;
        // The planner works in gains without the two offsets, which approachStep adds before each
        // render. Adding them here puts the chosen gain on the scale of the chain's input gain.
        rows.chosenGainDb = run.landing.chosenGainDb + run.gainOffsetsDb[0] + run.gainOffsetsDb[1];
        rows.limiterPushDb = 0.0;
        rows.saturationOn = run.rules.saturationOn;
        rows.saturationDriveDb = std::nan ("");
    }
    return gain;
}

// The state moves to gainSearch only after startRender has succeeded; a false return leaves it as
// it was. The approach's gain has to be in place before that call.
bool MasterEngine::nextCurveTry() noexcept
{
    if (renderSearch == nullptr)
        return false;
    RenderSearch& r = *renderSearch;
    // The renders after an approach start from the input gain it chose.
    if (approach != nullptr && approach->rows.resultPresent != 0)
        r.approachGainDb = approach->rows.chosenGainDb;
    if (! r.startRender (*this, r.firstKnob()))
        return false;
    state = EngineState::gainSearch;
    return true;
}

// Does one slice of work per call. It returns 0 while the engine can go on and 2 on failure, with
// the state then set to failed. A budget of 0 is accepted, a negative one fails.
std::int32_t MasterEngine::approachStep (std::int64_t budget) noexcept
{
    // The sink points into the ApproachRun, so a failure detaches it; otherwise a later feed of
    // the chain would still deliver blocks there.
    const auto fail = [this] {
        chain.blockSink = nullptr;
        chain.sinkContext = nullptr;
        chain.feedGlue = 0;
        state = EngineState::failed;
        return 2;
    };
    ApproachRun* a = approach.get();
    if (a == nullptr || budget < 0 || a->measure.stages == nullptr)
        return fail();
    // With a team, the renders' measurement runs beside the chain, a round behind it.
    const bool inRounds = team != nullptr && a->rounds.prepared();

    if (a->converting != 0)
    {
        const int r = a->resampler.step (budget, nullptr);
        if (r == 2)
            return fail();
        // The conversion must be complete before any render, because feed reads the converted
        // channels by position. The call that completes it only closes it, and the first render
        // starts on the next call.
        if (r == 1)
        {
            if (a->resampler.prepared == 0 || a->resampler.done == 0)
                return fail();
            a->resampler.prepared = 0;
            a->converting = 0;
        }
        return 0;
    }

    if (a->passRunning == 0)
    {
        const double gain = a->planner != nullptr ? a->planner (a->plannerContext, *a) : std::nan ("");
        // A missing planner also yields NaN and ends the same way: without a present result and a
        // successful hand-over the run fails. The sink goes first, since the hand-over receives
        // this engine with the same chain. The state is left to the hand-over.
        if (std::isnan (gain))
        {
            chain.blockSink = nullptr;
            chain.sinkContext = nullptr;
            chain.feedGlue = 0;
            if (a->rows.resultPresent == 0 || a->handOver == nullptr || ! a->handOver (a->handOverContext, *this))
                return fail();
            return 0;
        }
        // Checked before the render starts, so no time goes into a render whose row would not fit.
        if (a->rows.started >= ApproachRows::mostRows)
            return fail();
        StageSettings settings = a->settingsTemplate;
        settings.inputGainDb = gain + a->gainOffsetsDb[0] + a->gainOffsetsDb[1];
        chain.targetStages = settings;
        chain.settingsApplied = 1;
        chain.rollPassTotals();
        // In rounds the sink hands blocks to the rooms, which other tasks measure later. Without a
        // team the measuring sink is attached directly to the chain.
        if (inRounds)
        {
            a->rounds.reset();
            chain.blockSink = keepRoundBlock;
            chain.sinkContext = &a->rounds;
        }
        else
        {
            chain.blockSink = approachMeasureBlock;
            chain.sinkContext = &a->measure;
        }
        // The renders measure what the master's limiter will get: with the chain's glue when it runs.
        chain.feedGlue = chain.layout.glue != 0 && settings.glueRouting.glueBypassed == 0 ? 1 : 0;
        // Filter memory, loudness and peaks left from the previous render would leak into this
        // row, so they are cleared before the first frame is fed.
        EngineStages& stages = *a->measure.stages;
        stages.shaper.reset();
        for (WaveShaper& shaper : a->channelShapers)
            if (shaper.prepared != 0)
                shaper.reset();
        stages.oversampler.reset();
        stages.loudness.reset();
        a->peakTrace.reset();
        // Kept without the offsets, because the planner reads it back from the rows on its own
        // scale.
        a->passGainDb = gain;
        a->passPeak = 0.0;
        a->passFramesFed = 0;
        a->passRunning = 1;
        ++a->rows.started;
    }

    // The render: the source at the engine's rate, then the chain's latency of silence.
    const bool converted = sourceRate != chainRate;
    const std::int64_t frames = converted ? outFrames : sourceFrames;
    // These extra frames push the end of the source out of the chain; without them its last frames
    // would not be measured.
    const std::int64_t latency = chain.prepared != 0 ? chain.latency : 0;
    const std::int64_t total = frames + latency;
    // Splits the count so that no chunk crosses the end of the source: before it the channel
    // pointers are passed, after it a null table stands for silence. With 1500000 source frames, a
    // latency of 1000 and a count covering all of it, the chunks are 1048576, 451424 and 1000
    // frames. A missing channel stops the feed with false.
    const auto feed = [&] (std::int64_t count) {
        std::array<const float*, 16> at {};
        while (count > 0)
        {
            const std::int64_t position = a->passFramesFed;
            std::int64_t n = std::min (count, largestChunk);
            const float* const* table = nullptr;
            if (position < frames)
            {
                n = std::min (n, frames - position);
                for (std::int32_t c = 0; c < channels && c < 16; ++c)
                {
                    const float* base = converted ? a->convertedChannels[static_cast<std::size_t> (c)]
                                                  : inputs[static_cast<std::size_t> (c)];
                    if (base == nullptr)
                        return false;
                    at[static_cast<std::size_t> (c)] = base + position;
                }
                table = at.data();
            }
            if (! chain.feedPreLimiter (table, channels, static_cast<int> (n)))
                return false;
            a->passFramesFed += n;
            count -= n;
        }
        return true;
    };
    if (inRounds)
    {
        // A round at a time, whatever the budget: the chain fills a room while the measurement
        // works on the two rooms before it. The render's row waits for the last room.
        MeasureRounds& rounds = a->rounds;
        // Drops to 0 once the whole render is fed; task 0 then has nothing to do while the other
        // tasks work through the remaining rooms.
        const std::int64_t want = std::min (rounds.roundFrames(), total - a->passFramesFed);
        const std::int32_t shapers = std::min (channels, 2);
        const EngineStages& stages = *a->measure.stages;
        // Each task writes its own byte, so the results need no lock. Stereo runs four tasks: the
        // feed, one shaper per channel, and the rest of the measurement. Mono runs three, and
        // ok[3] keeps its 1.
        std::array<std::uint8_t, 4> ok { 1, 1, 1, 1 };
        team->run (shapers + 2, [&] (std::int32_t task) {
            const auto t = static_cast<std::size_t> (task);
            if (task == 0)
                ok[t] = want <= 0 || feed (want) ? 1 : 0;
            else if (task <= shapers)
            {
                WaveShaper& shaper = a->channelShapers[t - 1];
                ok[t] = stages.shaperBypassed != 0 || rounds.walk (rounds.shapeRoom(), [&] (float* const* rows) {
                    return shaper.process (rows + (task - 1), 1, rounds.block);
                }) ? 1 : 0;
            }
            else
                ok[t] = rounds.walk (rounds.restRoom(), [&] (float* const* rows) {
                    return approachMeasureShaped (a->measure, rows, channels, rounds.block);
                }) ? 1 : 0;
        });
        rounds.finishRound();
        if (ok[0] == 0 || ok[1] == 0 || ok[2] == 0 || ok[3] == 0 || rounds.overfilled != 0)
            return fail();
        // Being fully fed is not enough here: a row written with rooms still in flight would lack
        // the render's last blocks.
        if (a->passFramesFed < total || rounds.inFlight())
            return 0;
    }
    else
    {
        if (! feed (std::min (budget, total - a->passFramesFed)))
            return fail();
        if (a->passFramesFed < total)
            return 0;
    }

    // The row of the finished render.
    ApproachRows& rows = a->rows;
    const std::int32_t i = rows.finished;
    if (i < 0 || i >= ApproachRows::mostRows)
        return fail();
    const CoreLoudnessMeter& meter = a->measure.stages->loudness;
    const auto i_ = static_cast<std::size_t> (i);
    rows.gainDb[i_] = a->passGainDb;
    // The meter's count is held between 0 and the size of its storage, so the loudness loops
    // cannot read past the end.
    rows.loudness[i_] = approachLoudness (meter.momentary.data.get(),
                                          static_cast<std::int32_t> (std::min<std::uint64_t> (static_cast<std::uint64_t> (std::max (0, meter.momentaryCount)), meter.momentary.size)));
    rows.peakDb[i_] = a->passPeak > 0.0 ? 20.0 * portableLog10 (a->passPeak) : -200.0;
    double impact = std::nan ("");
    if (renderSearch != nullptr)
    {
        const ReductionAnalysis r = analyseReductionTrace (renderSearch->profile, a->peakTrace.columns.data(),
                                                           static_cast<std::uint64_t> (a->peakTrace.usedColumns()), a->peakTraceSeconds,
                                                           renderSearch->profile.cutEventsPerSecond, renderSearch->cutWork);
        impact = r.peakDb;
    }
    // Without a render search, or when the analysis gives NaN, the plain peak stands in, so the
    // planner gets a figure for this row as well.
    rows.impactDb[i_] = std::isnan (impact) ? rows.peakDb[i_] : impact;
    ++rows.finished;
    // With no pass running, the next call asks the planner again, now with one more finished row.
    a->passRunning = 0;
    return 0;
}

// Lowers the master by exactly its overshoot: -13.4 against a ceiling of -14.0 gives 0.6 dB, a
// factor of about 0.933. A NaN ceiling means no limit and returns at once; an unreadable loudness
// counts as no overshoot. False is returned only when the output or a large enough spare buffer is
// missing, before any sample or reading has changed.
bool MasterEngine::enforceLoudnessCeiling() noexcept
{
    ApproachRun* a = approach.get();
    if (a == nullptr || std::isnan (a->rules.ceilingLufs))
        return true;
    PassTotals& kept = search.last;
    const double loudness = kept.finalLoudness;
    const bool readable = kept.finished != 0 && kept.measurement.valid != 0 && std::isfinite (loudness);
    const double overshoot = readable ? loudness - a->rules.ceilingLufs : 0.0;
    if (overshoot > 0.0)
    {
        // The master leaves the search's output for the buffer set up for it, is lowered there
        // and goes back: no step allocates.
        const auto count = static_cast<std::uint64_t> (channels) * static_cast<std::uint64_t> (std::max (0, outFrames));
        if (output == nullptr || a->kept == nullptr || a->keptFloats < count)
            return false;
        std::memcpy (a->kept.get(), output.get(), count * sizeof (float));
        const auto gain = static_cast<float> (portableExp10 (-overshoot / 20.0));
        // Scaling moves samples off the integer grid of a 16, 20 or 24 bit master, so they are
        // quantised again; other depths keep the scaled value.
        const bool grid = outputBits == 16 || outputBits == 20 || outputBits == 24;
        float* samples = a->kept.get();
        for (std::uint64_t j = 0; j < count; ++j)
        {
            const float scaled = samples[j] * gain;
            samples[j] = grid ? quantiseToBits (scaled, outputBits) : scaled;
        }
        std::memcpy (output.get(), a->kept.get(), count * sizeof (float));

        kept.gainDb -= overshoot;
        kept.offsetDb -= overshoot;
        kept.finalLoudness -= overshoot;
        kept.finalDistance -= overshoot;
        // Recomputed rather than lowered, because the distance can change sign: 0.2 lowered by 0.6
        // becomes -0.4, whose size is 0.4.
        kept.finalDistanceAbs = std::abs (kept.finalDistance);
        kept.measurement.loudness -= overshoot;
        kept.measurement.truePeak -= overshoot;
        kept.measurement.outputLevelDb -= overshoot;
        kept.measurement.secondTrace.maximum -= overshoot;
        // The readings the master reports come from the kept probe: they follow the lowered PCM.
        ProbeResult& probe = search.keptResult;
        probe.loudness -= overshoot;
        probe.truePeakDb -= overshoot;
        probe.secondPeakDb -= overshoot;
        probe.limiterPeakDb -= overshoot;
        a->rows.ceilingCorrected = 1;
        a->rows.ceilingCorrectionDb = overshoot;
        a->ceilingCorrectionDb = overshoot;
    }
    a->rows.totalGainDb = a->rows.chosenGainDb + a->rows.limiterPushDb + a->rows.ceilingCorrectionDb;
    return true;
}

// Changes the run's pass accounting as well as reading it, so it is more than a plain query.
// Without an approach it returns the start fraction held to 0..1, with NaN taken as 0.
double MasterEngine::approachProgress (double startFraction) noexcept
{
    ApproachRun* a = approach.get();
    if (a == nullptr)
        return std::clamp (startFraction == startFraction ? startFraction : 0.0, 0.0, 1.0);
    const Rule4ProgressWeights& w = progressWeights;
    const double convert = sourceRate != chainRate ? w.convertWeight : 0.0;
    const double wholePass = convert + w.wholePassWeight;
    const double replayPass = w.replayPassWeight;
    const bool inRender = state == EngineState::curveMeasure || state == EngineState::curveStep;
    const bool searching = state == EngineState::gainSearch && search.isRunning();

    double convertDone = convert;
    if (state == EngineState::curveStep && a->converting != 0)
        convertDone = convert * share (static_cast<double> (std::min (a->resampler.processed, sourceFrames)), static_cast<double> (sourceFrames));
    else if (state == EngineState::curveMeasure)
        convertDone = 0.0;

    const double rows = static_cast<double> (a->rows.finished);
    const bool running = state == EngineState::curveStep && a->passRunning != 0;
    const std::int64_t latency = chain.prepared != 0 ? chain.latency : 0;
    const double renderFrames = static_cast<double> ((sourceRate != chainRate ? outFrames : sourceFrames) + latency);
    const double renderShare = running ? share (static_cast<double> (a->passFramesFed), renderFrames) : 0.0;

    double saturationExpected = 1.0;
    if (! (a->rules.driveFixed != 0 && a->rules.saturationOn != 0))
    {
        saturationExpected = std::max (0, w.saturationPasses);
        if (a->rules.probes != 0)
            saturationExpected += std::max (0.0, w.approachProbes);
    }
    // The plan grows when renders outnumber the expectation: three finished rows and one running
    // against three expected give 4. Once rendering is over only the real rows count.
    const double saturationPlanned = inRender ? std::max (rows + (running ? 1.0 : 0.0), saturationExpected) : rows;

    std::int64_t stepPasses = 0;
    for (std::int32_t i = 0; i < std::clamp (a->steps, 0, static_cast<std::int32_t> (a->stepPasses.size())); ++i)
        stepPasses += std::max (0, a->stepPasses[static_cast<std::size_t> (i)]);
    const std::int64_t extra = searching || a->usesExpectedPasses != 0 ? std::max (0, search.rowCount) : 0;
    const std::int64_t end = extra + stepPasses;

    // Catches up with passes begun since the last call: the former pass's weight joins the
    // accumulated sum and the new one starts at fraction 0. Passes caught up together share the
    // weight that fits the replay cache now.
    while (static_cast<std::int64_t> (a->accountedPasses) < end)
    {
        a->accumulatedWeight += a->currentWeight;
        a->currentIsReplay = chain.replayCache != 0 ? 1 : 0;
        a->currentWeight = a->currentIsReplay != 0 ? replayPass : wholePass;
        a->currentFraction = 0.0;
        ++a->accountedPasses;
    }
    const double p = phaseProgress (search);
    // Taking the larger value keeps the fraction from falling back within a pass.
    if (searching && extra > 0)
        a->currentFraction = std::max (a->currentFraction, std::min (p, 1.0));

    double mapped = 1.0;
    if (searching)
    {
        // Two straight lines meet at the split, where the render part of the pass ends. With a
        // split of 0.5 and a render share of 0.8, a fraction of 0.25 maps to 0.4 and 0.75 to 0.9.
        const double split = convert > 0.0 && a->currentIsReplay == 0 ? 2.0 / 3.0 : 0.5;
        const double f = a->currentFraction;
        mapped = f <= split ? f * w.passRenderShare / split
                            : w.passRenderShare + (f - split) * (1.0 - w.passRenderShare) / (1.0 - split);
    }
    const double passesDone = mapped * a->currentWeight + a->accumulatedWeight;

    const double totalPasses = a->usesExpectedPasses != 0
                                   ? static_cast<double> (stepPasses) + expectedPasses (engineTuning()->tuning, baseMaxMode (plan.mode))
                                   : std::max (1, w.landingPasses);
    double passesWeight = 0.0;
    // Before any pass is known, one whole pass and replays for the rest are assumed. Later the
    // known weights count, and passes still expected are added only while rendering or searching.
    if (end == 0)
        passesWeight = (totalPasses - 1.0) * replayPass + wholePass;
    else
    {
        passesWeight = a->currentWeight + a->accumulatedWeight;
        if ((inRender || searching) && static_cast<double> (end) < totalPasses)
            passesWeight += (totalPasses - static_cast<double> (end)) * (search.cacheOn != 0 ? replayPass : wholePass);
    }
    const double statisticsDone = inRender ? 0.0 : searching && end == 0 ? std::max (p, 0.0) : 1.0;

    const double done = (rows + renderShare) * w.saturationPassWeight + convertDone + statisticsDone * w.statisticsWeight + passesDone;
    // The tail weight has no counterpart in the work done, which leaves room for what follows the
    // passes.
    const double total = w.saturationPassWeight * saturationPlanned + convert + w.statisticsWeight + passesWeight + w.tailWeight;
    return a->mapper.update (startFraction, done, total);
}
} // namespace vantrel::session
