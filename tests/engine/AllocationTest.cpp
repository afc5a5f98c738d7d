// The converter's block step, its stage loop and the source resampler's steps allocate nothing
// once prepared, and neither do the filter designs, the gain ramp, the glue compressor, the bypass
// crossfades and the chain's update, glue mix and rolls. This binary counts every
// operator new while a test says so, around those calls only.
#include "core/engine/FilterDesign.h"
#include "core/engine/GainRamp.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/PassStatistics.h"
#include "core/engine/ProcessingChain.h"
#include "core/engine/RateConverter.h"
#include "core/engine/SourceResampler.h"
#include "core/numeric/ResamplerPlan.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A sine of amplitude 0.5 whose `step` is in radians a frame: 0.03 at 48 kHz is about 229 Hz. The
// vector it returns allocates, so tests call it before their counter starts.
std::vector<float> tone (std::int64_t frames, double step)
{
    std::vector<float> v (static_cast<size_t> (frames));
    for (std::int64_t i = 0; i < frames; ++i)
        v[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::sin (step * static_cast<double> (i)));
    return v;
}
} // namespace

using namespace vantrel::session;
using allocationcounter::CountAllocations;

// The control for the other tests: a counter that missed operator new would let each of their zero
// counts pass.
TEST (EngineAllocation, TheCounterSeesAnAllocation)
{
    CountAllocations guard;
    auto p = std::make_unique<int> (1);
    EXPECT_EQ (guard.count(), 1);
}

// Covers both directions between the two rates and equal rates, each with a converter of its own.
TEST (EngineAllocation, ConverterProcessAndRunAllocateNothing)
{
    for (const auto& rates : { std::pair { 44100.0, 48000.0 }, std::pair { 48000.0, 44100.0 }, std::pair { 48000.0, 48000.0 } })
    {
        RateConverter c;
        ASSERT_TRUE (c.prepare (rates.first, rates.second, 2, 1024));
        const auto left = tone (5000, 0.03), right = tone (5000, 0.07);
        // Sized for the largest call, 5000 frames, so the 700-frame call fits as well. `a` is
        // complete before `b` asks for its size.
        std::vector<float> a (static_cast<size_t> (c.outputBound (5000))), b (a.size());
        const float* in[] { left.data(), right.data() };
        float* out[] { a.data(), b.data() };
        std::int64_t made = 0;
        // Starts after the preparation and the buffers, which may allocate, and starts again from
        // zero for each pair of rates.
        CountAllocations guard;
        EXPECT_TRUE (c.process (in, 2, 5000, out, c.outputBound (5000), made));
        // Fewer channels than the two prepared, and then no input at all: the 900 frames below
        // come with null pointers and no room for output, and must still be accepted.
        EXPECT_TRUE (c.process (in, 1, 700, out, c.outputBound (700), made));
        EXPECT_TRUE (c.process (nullptr, 0, 900, nullptr, 0, made));
        c.run (2, 100, out, 0);
        // The rates are streamed only when the check fails, after the count was taken, so the
        // message cannot disturb it.
        EXPECT_EQ (guard.count(), 0) << rates.first << " -> " << rates.second;
    }
}

TEST (EngineAllocation, SourceResamplerStepsAllocateNothing)
{
    const auto x = tone (30000, 0.05);
    // 30000 frames from 44.1 to 96 kHz make about 65306. The output is sized from the same
    // function whose result start() is given.
    const std::int64_t outFrames = resampledFrames (44100.0, 96000.0, 30000);
    std::vector<float> y (static_cast<size_t> (outFrames));
    const float* in[] { x.data() };
    float* out[] { y.data() };
    SourceResampler r;
    ASSERT_TRUE (r.prepare (44100.0, 96000.0, 1, 1024));
    ASSERT_TRUE (r.start (in, 1, 30000, out, outFrames, nullptr));
    int result = 0;
    {
        // The counter lives in a scope of its own after prepare and start, so that it covers the
        // steps alone.
        CountAllocations guard;
        // Zero means that more steps are needed. Any other answer ends the loop, a failure too,
        // which is why the result is compared with 1 afterwards.
        while (result == 0)
            result = r.step (1024, nullptr);
        EXPECT_EQ (guard.count(), 0);
    }
    EXPECT_EQ (result, 1);
}

TEST (EngineAllocation, DesignsAndRampsAllocateNothing)
{
    std::vector<float> x (256, 0.5f);
    float* ch[] { x.data() };
    CountAllocations guard;
    // Runs the ten kinds 0 to 9 through the same frequency, gain and slope.
    for (int kind = 0; kind <= 9; ++kind)
    {
        FilterSlotParams p;
        p.kind = static_cast<FilterKind> (kind);
        p.frequencyHz = 900.0;
        p.gainDb = 4.0;
        p.slope = 48;
        const auto cascade = designFilter (p, 48000.0);
        // An empty cascade would also allocate nothing, so each kind has to yield at least one
        // section for the count to mean something.
        EXPECT_GE (cascade.count, 1);
    }
    GainRamp ramp { 0.0, 0.01, 1.0f, 100 };
    gainRamp (ch, 1, 256, ramp);
    EXPECT_EQ (guard.count(), 0);
}

// Calls the chain's parts one by one instead of through process(), so that paths a plain pass may
// not reach, such as an external key or a null block, are counted too.
TEST (EngineAllocation, GlueCrossfadesUpdatesAndRollsAllocateNothing)
{
    ChainLayout layout;
    layout.bands = 0;
    layout.monoBassA = layout.monoBassB = layout.glue = layout.saturation = layout.limiter = layout.dither = layout.truePeak = 1;
    layout.hpfHz = 80.0;
    auto chain = std::make_unique<ProcessingChain>();
    chainStateDefaults (*chain);
    // Set after chainStateDefaults, so that the defaults cannot overwrite it, and before
    // prepareChain.
    chain->targetStages.glue.detectorRms = 1;
    ASSERT_TRUE (prepareChain (*chain, 48000.0, 2, layout));
    const auto left = tone (256, 0.03), right = tone (256, 0.07);
    // The stages write into `a` and `b`, while `left` and `right` keep the untouched signal that
    // the crossfades take as their dry input.
    std::vector<float> a (left), b (right), key (256, 0.25f), trace (256);
    float* ch[] { a.data(), b.data() };
    const float* keys[] { key.data() };
    const float* dry[] { left.data(), right.data() };

    CountAllocations guard;
    // Three passes take the saturation bypass through 0, 1 and 0, so the update meets a change in
    // both directions.
    for (int pass = 0; pass < 3; ++pass)
    {
        chain->updateStages();
        chain->glueDelay.process (ch, 2, 256, chain->glueLatency);
        // Four shapes of call: a trace taken, a key of one channel, one channel of the two, and a
        // block without any channel.
        EXPECT_TRUE (chain->glue.process (ch, 2, 256, nullptr, 0, trace.data(), 256));
        EXPECT_TRUE (chain->glue.process (ch, 2, 256, keys, 1, nullptr, 0));
        EXPECT_TRUE (chain->glue.process (ch, 1, 256, nullptr, 0, nullptr, 0));
        EXPECT_TRUE (chain->glue.process (nullptr, 0, 256, nullptr, 0, nullptr, 0));
        chain->glue.detector.advanceSilence (480000);
        chain->mixGlue (ch);
        chain->targetStages.glueRouting.glueMix = 0.5;
        chain->targetStages.saturationBypassed = static_cast<std::uint8_t> (pass % 2);
        chain->targetStages.dither.seed += 1;
        chain->rampsAtOnce = 0;
        // The second update of a pass meets the mix, bypass and dither seed changed just above,
        // while the first one meets the targets as the previous pass left them.
        chain->updateStages();
        chain->mixGlue (ch);
        chain->recordSaturationBlock (ch, trace.data());
        // Each fade is switched to true and back to false with an advance after each change, so
        // both directions run, once with either window.
        for (BypassCrossfade* fade : { &chain->saturationFade, &chain->limiterFade })
        {
            fade->change (true, false, chain->tenMs);
            fade->advance (ch, dry, 2, 256, chain->tenMs, chain->saturationWindow);
            fade->change (false, false, chain->tenMs);
            fade->advance (ch, dry, 2, 256, chain->tenMs, chain->limiterWindow);
        }
        // Pass 1 rolls totals with 256 frames, passes 0 and 2 roll with none.
        chain->framesThisPass = pass == 1 ? 256 : 0;
        chain->rollPassTotals();
    }
    EXPECT_EQ (guard.count(), 0);
}

// A whole pass over 10 s of stereo through every stage the chain runs, with a bypass switched in
// the middle and a roll into a second pass, allocates nothing after the preparation.
TEST (EngineAllocation, AWholePassThroughTheChainAllocatesNothing)
{
    ChainLayout layout;
    layout.bands = 1;
    layout.monoBassA = layout.monoBassB = layout.glue = layout.saturation = layout.limiter = layout.dither = layout.truePeak = 1;
    layout.hpfHz = 80.0;
    auto chain = std::make_unique<ProcessingChain>();
    chainStateDefaults (*chain);
    chain->targetStages.bands[2] = BandSettings { .on = 1, .dynamic = 1, .depthDb = -6.0, .autoThreshold = 0 };
    ASSERT_TRUE (prepareChain (*chain, 48000.0, 2, layout));
    std::vector<float> left = tone (48000 * 10, 0.03), right = tone (48000 * 10, 0.07);

    // Spans both passes and the roll after each, so the start of the second pass is counted as
    // well.
    CountAllocations guard;
    for (int pass = 0; pass < 2; ++pass)
    {
        // Blocks of 1000 frames make 480 calls a pass. The switch below compares for equality, so
        // the block size must divide 240000, or the bypass would never be set.
        for (int at = 0; at < 48000 * 10; at += 1000)
        {
            float* ch[] { left.data() + at, right.data() + at };
            if (at == 48000 * 5)
            {
                // The targets keep these values after the roll, so it is the first pass that
                // changes them, and the second starts out bypassed.
                chain->targetStages.saturationBypassed = 1;
                chain->targetStages.limiterBypassed = 1;
                chain->targetStages.bandsBypassed = 1;
                chain->settingsApplied = 1;
            }
            EXPECT_TRUE (chain->process (ch, 2, 1000));
        }
        chain->rollPassTotals();
    }
    EXPECT_EQ (guard.count(), 0);
}

// Once set up, an engine feeds a traced pass over 10 s of stereo through every stage without
// allocating.
TEST (EngineAllocation, TheTracedFeedAllocatesNothing)
{
    constexpr std::int64_t frames = 48000 * 10;
    std::vector<float> source = tone (frames, 0.03), second = tone (frames, 0.07);
    // The channels lie one after the other: frames 0 to 479999 are the left, the next 480000 the
    // right. The insert can move the storage, so data() is taken only afterwards.
    source.insert (source.end(), second.begin(), second.end());
    std::vector<std::uint8_t> keep { 1 };
    EngineJob job;
    job.source = source.data();
    job.channels = 2;
    job.sourceRate = 48000;
    job.sourceFrames = frames;
    job.keepPcm = keep.data();
    job.masterCount = 1;
    MasterPlan plan;
    masterPlanDefaults (plan);
    plan.status = notRejected;
    // The run has the source's rate and length, so the feed below can hand the source samples over
    // directly as its inputs.
    plan.runRate = 48000;
    plan.runFrames = (std::int32_t) frames;
    plan.hopPlanOk = 1;
    plan.search.aim = -14.0;
    plan.search.ceiling = -1.0;
    plan.search.ceilingMarginDb = 0.2;
    plan.blockFrames = 4800;
    plan.chain.bitDepth = 24;
    plan.chain.layout.bands = plan.chain.layout.monoBassA = plan.chain.layout.glue = plan.chain.layout.saturation = 1;
    plan.chain.layout.limiter = plan.chain.layout.dither = plan.chain.layout.truePeak = 1;
    auto engine = std::make_unique<MasterEngine>();
    ASSERT_TRUE (engine->setUp (job, plan));

    // Known only once setUp has prepared the chain. The lower bound of 1 keeps the limiter traces
    // from being sized to nothing.
    const std::int64_t factor = std::max (1, engine->chain.limiterFactor);
    // The limiter's traces hold oversampled values: a factor of 4 would need 4096 * 4 = 16384
    // floats each. The band trace has 120 floats for each of its 8 blocks.
    std::vector<float> glue (4096), saturation (4096), limiterA (4096 * (size_t) factor), limiterB (limiterA.size()),
        limiterC (limiterA.size()), bands (8 * 120);
    TraceTaps& taps = engine->taps;
    taps.glueTrace = glue.data();
    taps.saturationTrace = saturation.data();
    taps.frameCapacity = 4096;
    taps.bandTrace = bands.data();
    taps.blockCapacity = 8;
    taps.limiterTraceA = limiterA.data();
    taps.limiterTraceB = limiterB.data();
    taps.limiterTraceC = limiterC.data();
    // Counted in oversampled values, not in frames as frameCapacity is.
    taps.oversampledCapacity = (std::int64_t) limiterA.size();
    std::vector<float> outLeft ((size_t) frames), outRight ((size_t) frames);
    float* outputs[] { outLeft.data(), outRight.data() };
    const float* inputs[] { source.data(), source.data() + frames };
    Histogram h1, h2;
    // The histograms are prepared before the counter starts, and the trace statistics are built on
    // them.
    ASSERT_TRUE (h1.prepare (0.0, 100.0, 0.1));
    ASSERT_TRUE (h2.prepare (0.0, 100.0, 0.1));
    TraceStatistic blockTrace (h1, 64, 1.0), channelTrace (h2, 64, 1.0);
    PassStatistics statistics;
    statistics.measuredFrames = frames;
    statistics.blockTrace = &blockTrace;
    statistics.channelTrace = &channelTrace;

    // Begins before feeder.begin, so the start of the feed must not allocate either.
    CountAllocations guard;
    ASSERT_TRUE (engine->feeder.begin (*engine, inputs, outputs, 2, (std::int32_t) frames, taps));
    std::int32_t answer = 0;
    // Each call does a part of the feed and answers 0 until it is through; the loop has nothing
    // else to do.
    while ((answer = engine->feeder.feedWithTraces (*engine, engine->chain, statistics, 48000, frames, nullptr)) == 0)
    {
    }
    EXPECT_EQ (answer, 1);
    EXPECT_EQ (guard.count(), 0);
    // The latency's flush traces at least the signal's frames: every frame of the region counts
    // once in the glue trace and once per oversampled value in the limiter's first trace.
    EXPECT_EQ (blockTrace.count, (std::uint64_t) frames);
    // With a factor of 4 this would be 480000 * 4 = 1920000 values, against 480000 in the glue
    // trace.
    EXPECT_EQ (channelTrace.count, (std::uint64_t) (frames * factor));
}
