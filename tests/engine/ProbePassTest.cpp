#include "core/engine/ProbePass.h"

#include "core/chain/ProgressReporter.h"

#include "core/engine/LoudnessSteps.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/QuantiseToBits.h"
#include "core/engine/SourceResampler.h"
#include "core/engine/TraceRounds.h"
#include "core/session/Session.h"
#include "core/numeric/WorkerTeam.h"
#include "core/session/work/MasterPlanBuilder.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** A stereo 997 Hz sine of peak `peak` on both channels, planar. */
std::vector<float> sine (std::int64_t frames, double peak, double rate = 48000.0)
{
    std::vector<float> s (static_cast<std::size_t> (2 * frames));
    for (std::int64_t i = 0; i < frames; ++i)
    {
        const auto x = static_cast<float> (peak * std::sin (2.0 * pi * 997.0 * static_cast<double> (i) / rate));
        s[static_cast<std::size_t> (i)] = x;
        s[static_cast<std::size_t> (frames + i)] = x;
    }
    return s;
}

/** A chain layout that leaves the signal as it is, with the limiter on when asked. */
ChainLayout neutral (bool limiter = false)
{
    ChainLayout l;
    l.bands = l.monoBassA = l.monoBassB = l.glue = l.saturation = l.dither = l.truePeak = 0;
    l.limiter = limiter ? 1 : 0;
    l.hpfHz = 0.0;
    return l;
}

/** A session holding a source, the master plan the builder makes of it for a target, and an engine
    set up from that plan with the probe pass runner's stores sized. */
struct Rig
{
    std::unique_ptr<Session> session = std::make_unique<Session>();
    Observation readings[2];
    SessionSettings settings;
    MasterPayload payload;
    MasterPlan plan;
    EngineJob job;
    std::vector<std::uint8_t> keep { 0 };
    std::unique_ptr<MasterEngine> engine = std::make_unique<MasterEngine>();
    StageSettings stages;
    ProbeResult result;

    Rig (std::vector<float> samples, const std::function<void (MasterPlan&)>& adjust = {}, double rate = 48000.0,
         WorkerTeam* team = nullptr)
    {
        engine->team = team;
        const double lufs = -23.0;
        Session& s = *session;
        s.channels = 2;
        s.sampleRate = rate;
        s.frames = samples.size() / 2;
        s.samples = std::move (samples);
        s.sourceKey = 91;
        s.generation = 3;
        s.bitDepth = 24;
        readings[0] = Observation { "integratedLufs", lufs, 1, MeasureReason::none, 0 };
        readings[1] = Observation { "truePeakDb", lufs + 12.0, 1, MeasureReason::none, 0 };
        AnalysisItem& item = s.item (AnalysisKind::loudness);
        item.kind = AnalysisKind::loudness;
        item.state = ItemState::done;
        item.readings = readings;
        item.readingCount = 2;
        settings.targetIndex = *engineTuning()->targetIndexOf ("youtube");
        plan = planForMaster (s, payload, settings);
        EXPECT_EQ (plan.status, 0);
        plan.asIsKind = 0;
        plan.chain.layout = neutral();
        if (adjust)
            adjust (plan);

        job.source = s.samples.data();
        job.channels = 2;
        job.sourceRate = static_cast<std::uint32_t> (rate);
        job.sourceFrames = static_cast<std::int64_t> (s.frames);
        job.keepPcm = keep.data();
        job.masterCount = 1;
        EXPECT_TRUE (engine->setUp (job, plan));

        // The probe renders at unity gain: the chain's stages only pass the signal on.
        stages = plan.chain.stages;
        stages.inputGainDb = 0.0;
        stages.secondGainDb = 0.0;
    }

    /** Begins a probe with `link` and steps it by `budget` until it ends; the answer of its last
        step, and the number of steps in `steps`. */
    std::int32_t probe (std::int64_t budget, const ProbeCacheLink& link = {}, int* steps = nullptr,
                        ProgressReporter* reporter = nullptr)
    {
        MasterEngine& e = *engine;
        e.chain.targetStages = stages;
        e.chain.settingsApplied = 1;
        result = ProbeResult {};
        ProbePass& p = e.search.probe;
        p.begin (e, e.feeder, stages, e.inputs.data(), e.outputs.data(), e.channels, e.outFrames, e.search.settings, result,
                 e.search.running, reporter, reporter != nullptr, link);
        std::int32_t answer = 0;
        int n = 0;
        while ((answer = p.step (budget)) == 0)
            ++n;
        if (steps != nullptr)
            *steps = n + 1;
        return answer;
    }

    const float* output (int channel) const { return engine->outputs[static_cast<std::size_t> (channel)]; }
};

/** The integrated loudness and range an independent core meter reads of two planar channels. */
double loudnessOf (const float* left, const float* right, std::int64_t frames, double rate = 48000.0)
{
    CoreLoudnessMeter m;
    EXPECT_TRUE (m.prepare (rate, 2, static_cast<double> (frames) + rate));
    const float* rows[] = { left, right };
    EXPECT_TRUE (m.process (rows, 2, static_cast<std::int32_t> (frames)));
    m.resetIntegration();
    double out = 0.0;
    std::int32_t done = 0;
    while (! gatedLoudnessStep (m, 1 << 20, out, done))
    {
    }
    return out;
}
} // namespace

// A 997 Hz stereo sine at -23 dBFS peak reads -23 LUFS through a neutral chain, with its true peak
// at -23 dB; budgeted steps give the same figures bit for bit as one large step, and no step
// allocates.
TEST (ProbePass, KnownSineReadsItsLoudnessInBudgetedStepsWithoutAllocating)
{
    Rig rig (sine (4 * 48000, std::pow (10.0, -23.0 / 20.0)));
    int steps = 0;
    std::int32_t answer = 0;
    {
        allocationcounter::CountAllocations count;
        answer = rig.probe (1000, {}, &steps);
        EXPECT_EQ (count.count(), 0);
    }
    ASSERT_EQ (answer, 1);
    EXPECT_GT (steps, 4 * 48000 / 1000);
    const ProbeResult stepped = rig.result;
    EXPECT_NEAR (stepped.loudness, -23.0, 0.05);
    EXPECT_NEAR (stepped.truePeakDb, -23.0, 0.05);
    EXPECT_NEAR (stepped.loudnessRange, 0.0, 0.1);
    EXPECT_DOUBLE_EQ (stepped.peakToLoudness, stepped.truePeakDb - stepped.loudness);
    EXPECT_EQ (stepped.valid, 1);
    EXPECT_EQ (stepped.longEnough, 1);
    EXPECT_EQ (stepped.latency, rig.engine->chain.latency);
    EXPECT_GT (stepped.blocks, 0);
    EXPECT_EQ (rig.engine->search.probe.phase, ProbePass::Phase::done);

    ASSERT_EQ (rig.probe (std::int64_t { 1 } << 40, {}, &steps), 1);
    EXPECT_EQ (steps, 1);
    EXPECT_EQ (rig.result.loudness, stepped.loudness);
    EXPECT_EQ (rig.result.truePeakDb, stepped.truePeakDb);
    EXPECT_EQ (rig.result.loudnessRange, stepped.loudnessRange);

    // A finished runner answers 1 without work; a negative budget answers 2.
    EXPECT_EQ (rig.engine->search.probe.step (100), 1);
    EXPECT_EQ (rig.engine->search.probe.step (-1), 2);
    ProbePass fresh;
    EXPECT_EQ (fresh.step (100), 2);
}

// With a team lent, the true peak of the output is measured in segments on its members: every
// figure of the pass, and its work, are the bits of the pass measured on one thread, and no step
// allocates.
TEST (ProbePass, TruePeakMeasuredOnATeamReadsTheBitsOfOneThread)
{
    // Loud quarter-rate bursts over a sine, the limiter on: its cut peaks and the bursts' peaks
    // between samples fall all over the output, some on the segments' joins.
    const std::int64_t frames = 12 * 48000;
    std::vector<float> samples = sine (frames, 0.3);
    for (std::int64_t i = 0; i < frames; ++i)
        if (i % 65536 > 65536 - 300 || i % 49999 < 200)
            for (std::int64_t c = 0; c < 2; ++c)
                samples[static_cast<std::size_t> (c * frames + i)] += static_cast<float> (0.8 * std::sin (pi * 0.5 * static_cast<double> (i) + pi / 4));
    const auto limited = [] (MasterPlan& p) { p.chain.layout = neutral (true); };

    Rig alone (samples, limited);
    ASSERT_EQ (alone.probe (1000), 1);
    EXPECT_EQ (alone.engine->search.probe.peakSegmentCount, 0);
    for (const std::int32_t members : { 2, 3, 7 })
    {
        SCOPED_TRACE (std::to_string (members) + " members");
        WorkerTeam team;
        ASSERT_EQ (team.prepare (members), members);
        Rig split (samples, limited, 48000.0, &team);
        std::int32_t answer = 0;
        {
            allocationcounter::CountAllocations count;
            answer = split.probe (1000);
            EXPECT_EQ (count.count(), 0);
        }
        ASSERT_EQ (answer, 1);
        const ProbePass& p = split.engine->search.probe;
        EXPECT_EQ (p.peakSegmentCount, members);
        EXPECT_EQ (p.work, alone.engine->search.probe.work);
        const ProbeResult& a = alone.result;
        const ProbeResult& b = split.result;
        EXPECT_EQ (std::bit_cast<std::uint64_t> (b.truePeakDb), std::bit_cast<std::uint64_t> (a.truePeakDb));
        EXPECT_EQ (std::bit_cast<std::uint64_t> (b.secondPeakDb), std::bit_cast<std::uint64_t> (a.secondPeakDb));
        EXPECT_EQ (std::bit_cast<std::uint64_t> (b.peakToLoudness), std::bit_cast<std::uint64_t> (a.peakToLoudness));
        EXPECT_EQ (std::bit_cast<std::uint64_t> (b.loudness), std::bit_cast<std::uint64_t> (a.loudness));
        EXPECT_EQ (std::bit_cast<std::uint64_t> (b.limiterPeakDb), std::bit_cast<std::uint64_t> (a.limiterPeakDb));
        EXPECT_GT (a.truePeakDb, a.secondPeakDb) << "a peak between the samples";
        EXPECT_TRUE (std::equal (split.output (0), split.output (0) + split.engine->outFrames, alone.output (0)));
    }
}

namespace
{
/** Every bit a probe pass leaves: its figures, its work, its output, the statistics record's
    histograms, section lists, summaries and band rows, and the view and band point stores. */
std::vector<std::uint64_t> passBits (const Rig& rig)
{
    std::vector<std::uint64_t> bits;
    const auto add = [&bits] (double x) { bits.push_back (std::bit_cast<std::uint64_t> (x)); };
    const auto count = [&bits] (std::uint64_t n) { bits.push_back (n); };
    const auto summary = [&] (const TraceSummary& t) {
        for (const double x : { t.mean, t.p95, t.maximum, t.overShare, t.quantileAtLevel, t.level, t.keptValue })
            add (x);
        for (const std::uint64_t n : { t.values, t.nonFinite, t.overflow, std::uint64_t { t.valid }, t.sections, t.countedSections })
            count (n);
    };
    const auto points = [&] (const PointStore& store) {
        for (const StoredPoint& q : store.points)
        {
            add (q.value);
            for (const std::int64_t n : { q.firstFrame, q.counted, q.leftOut, q.lastFrame })
                count (static_cast<std::uint64_t> (n));
        }
    };
    const auto sections = [&] (const SectionList& list) {
        count (static_cast<std::uint64_t> (list.count));
        for (const SectionRecord& r : list.sections)
        {
            for (const double x : { r.maximum, r.minimum, r.sum })
                add (x);
            count (r.nonFinite);
            count (r.count);
        }
    };
    const MasterEngine& e = *rig.engine;
    const ProbePass& p = e.search.probe;
    const ProbeResult& r = rig.result;
    for (const double x : { r.loudness, r.loudnessRange, r.truePeakDb, r.secondPeakDb, r.peakToLoudness, r.limiterPeakDb,
                            r.limiterReduction95, r.limiterReducingShare, p.passStatistics.companionMaximum })
        add (x);
    summary (r.glue);
    summary (r.limiterGain);
    count (static_cast<std::uint64_t> (r.blocks));
    count (static_cast<std::uint64_t> (p.work));
    const PassTotals& t = e.search.running;
    for (const Histogram& h : t.histograms)
    {
        bits.insert (bits.end(), h.bins.begin(), h.bins.end());
        for (const std::uint64_t n : { h.count, h.above, h.below, h.nonFinite, h.minimumCount, h.maximumCount })
            count (n);
        for (const double x : { h.minimum, h.maximum, h.sum })
            add (x);
    }
    for (const SectionList& list : t.sectionLists)
        sections (list);
    sections (t.pumpingSections);
    summary (t.limiterSummary);
    for (const BandRow& row : t.bandRows)
    {
        summary (row.trace);
        summary (row.section);
    }
    for (const PointStore& store : p.views)
        points (store);
    for (std::int32_t i = 0; i < p.slots.activeCount; ++i)
        points (p.pairs[static_cast<std::size_t> (i)].points);
    for (std::int32_t c = 0; c < e.channels; ++c)
        for (std::int64_t i = 0; i < e.outFrames; ++i)
            count (std::bit_cast<std::uint32_t> (rig.output (c)[i]));
    return bits;
}
} // namespace

// With a team lent, the statistics take the chain's traces on another member, a round of chunks
// behind the chain: the output, every figure, statistic and point and the work of a full render,
// of one that records the pre-limiter cache, of its replay and of a source at another rate are
// the bits of the pass on one thread, for any budget, and no step allocates.
TEST (ProbePass, StatisticsBesideTheChainOnATeamReadTheBitsOfOneThread)
{
    struct Case
    {
        const char* name;
        double rate;
        bool cache;
    };
    const Case cases[] { { "full render", 48000.0, false }, { "recorded and replayed", 48000.0, true },
                         { "resampled source", 44100.0, false } };
    // Bursts over a sine through a dynamic band, the glue, the saturation and the limiter with its
    // peak cut: every trace the statistics take moves, over many rounds.
    const auto everyStage = [] (MasterPlan& p) {
        p.chain.layout = neutral (true);
        p.chain.layout.bands = p.chain.layout.glue = p.chain.layout.saturation = 1;
        BandSettings& b = p.chain.stages.bands[2];
        b.on = 1;
        b.dynamic = 1;
        b.depthDb = -3.0;
        b.slots[3].on = 1;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto frames = static_cast<std::int64_t> (9.0 * c.rate);
        std::vector<float> samples = sine (frames, 0.3, c.rate);
        for (std::int64_t i = 0; i < frames; ++i)
            if (i % 40000 < 5000)
                for (std::int64_t ch = 0; ch < 2; ++ch)
                    samples[static_cast<std::size_t> (ch * frames + i)] *= 3.5f;

        // The passes of one rig: with a cache the recording pass, then its replay.
        const auto run = [&] (Rig& rig, std::int64_t budget, PlanarBuffer& cache) {
            rig.stages.limiter.ceilingDb = -1.0;
            rig.stages.limiter.peakCut = true;
            MasterEngine& e = *rig.engine;
            const std::int64_t aligned = e.alignedLatency (e.outFrames);
            std::vector<std::vector<std::uint64_t>> passes;
            std::int32_t answer = 0;
            {
                allocationcounter::CountAllocations count;
                answer = rig.probe (budget, c.cache ? ProbeCacheLink { &cache, nullptr, aligned } : ProbeCacheLink {});
                EXPECT_EQ (count.count(), 0);
            }
            EXPECT_EQ (answer, 1);
            EXPECT_GT (rig.result.glue.values, 0u);
            EXPECT_GT (rig.result.limiterGain.mean, 0.0);
            passes.push_back (passBits (rig));
            if (c.cache)
            {
                {
                    allocationcounter::CountAllocations count;
                    answer = rig.probe (budget, ProbeCacheLink { nullptr, cache.channelPointers.data(), aligned });
                    EXPECT_EQ (count.count(), 0);
                }
                EXPECT_EQ (answer, 1);
                EXPECT_EQ (e.chain.replayCache, 1);
                passes.push_back (passBits (rig));
            }
            return passes;
        };

        for (const std::int64_t budget : { std::int64_t { 1000 }, std::int64_t { 1 } << 40 })
        {
            Rig alone (samples, everyStage, c.rate);
            PlanarBuffer aloneCache;
            ASSERT_TRUE (aloneCache.prepare (2, alone.engine->alignedLatency (alone.engine->outFrames)));
            const std::vector<std::vector<std::uint64_t>> expected = run (alone, budget, aloneCache);
            EXPECT_EQ (alone.engine->search.probe.inRounds, 0);
            EXPECT_EQ (alone.engine->search.probe.slots.activeCount, 2);
            EXPECT_GT (alone.engine->outFrames, 20 * TraceRounds::standardChunks * 1024);
            for (const std::int32_t members : { 1, 4, 15 })
            {
                SCOPED_TRACE (std::to_string (members) + " members, budget " + std::to_string (budget));
                WorkerTeam team;
                ASSERT_EQ (team.prepare (members), members);
                Rig rig (samples, everyStage, c.rate, &team);
                PlanarBuffer cache;
                ASSERT_TRUE (cache.prepare (2, rig.engine->alignedLatency (rig.engine->outFrames)));
                const std::vector<std::vector<std::uint64_t>> passes = run (rig, budget, cache);
                // A source resampled ahead of the chain keeps the statistics in line.
                EXPECT_EQ (rig.engine->search.probe.inRounds, members > 1 && c.rate == 48000.0 ? 1 : 0);
                ASSERT_EQ (passes.size(), expected.size());
                for (std::size_t i = 0; i < passes.size(); ++i)
                    EXPECT_TRUE (passes[i] == expected[i]) << "pass " << i;
            }
        }
    }
}

// An output is valid at any length, and long enough from 3 seconds on.
TEST (ProbePass, ShortOutputIsValidButNotLongEnough)
{
    struct Case
    {
        std::int64_t frames;
        std::uint8_t longEnough;
    };
    for (const Case c : { Case { 48000 * 5 / 2, 0 }, Case { 48000 * 3 - 1, 0 }, Case { 48000 * 3, 1 } })
    {
        Rig rig (sine (c.frames, 0.1));
        ASSERT_EQ (rig.probe (1 << 16), 1) << c.frames;
        EXPECT_EQ (rig.result.valid, 1) << c.frames;
        EXPECT_EQ (rig.result.longEnough, c.longEnough) << c.frames;
    }
}

// A 24-bit master is measured after its samples are rounded to the 24-bit grid; a float master
// as it was rendered. Each reading equals an independent meter's of the expected samples.
TEST (ProbePass, IntegerOutputIsMeasuredAfterRoundingAndFloatAsRendered)
{
    constexpr std::int64_t frames = 4 * 48000;
    const std::vector<float> source = sine (frames, 0.00123456);
    std::vector<double> readings;
    for (const int bits : { 24, 32 })
    {
        Rig rig (source, [bits] (MasterPlan& p) { p.chain.bitDepth = static_cast<std::uint8_t> (bits); });
        ASSERT_EQ (rig.engine->outputBits, bits);
        ASSERT_EQ (rig.probe (4096), 1);
        std::vector<float> expected (source);
        if (bits == 24)
            for (float& x : expected)
                x = quantiseToBits (x, 24);
        for (int c = 0; c < 2; ++c)
            for (std::int64_t i = 0; i < frames; ++i)
                ASSERT_EQ (rig.output (c)[i], expected[static_cast<std::size_t> (c * frames + i)]) << bits << " " << i;
        EXPECT_EQ (rig.result.loudness, loudnessOf (expected.data(), expected.data() + frames, frames)) << bits;
        readings.push_back (rig.result.loudness);
    }
    EXPECT_NE (readings[0], readings[1]);
}

// The limiter's 95th-percentile reduction is -1 when the limiter is off or never reduces, and a
// reduction when it cuts.
TEST (ProbePass, LimiterThatNeverReducesGivesMinusOne)
{
    struct Case
    {
        bool limiter;
        double peak;
        bool reduces;
    };
    for (const Case c : { Case { false, 0.9, false }, Case { true, 0.01, false }, Case { true, 3.0, true } })
    {
        Rig rig (sine (4 * 48000, c.peak), [&c] (MasterPlan& p) { p.chain.layout = neutral (c.limiter); });
        rig.stages.limiter.ceilingDb = -1.0;
        rig.stages.limiter.peakCut = true;
        rig.stages.limiterBypassed = 0;
        ASSERT_EQ (rig.probe (1 << 16), 1);
        if (c.reduces)
        {
            EXPECT_GT (rig.result.limiterReduction95, 0.0);
            EXPECT_GT (rig.result.limiterReducingShare, 0.0);
        }
        else
        {
            EXPECT_EQ (rig.result.limiterReduction95, -1.0) << c.limiter << " " << c.peak;
        }
    }
}

// A pre-limiter cache that holds one frame less than the aligned render fails the pass before its
// first block; one that holds exactly that many frames renders it.
TEST (ProbePass, CacheOneFrameShortFailsBeforeTheFirstBlock)
{
    Rig rig (sine (4 * 48000, 0.1));
    MasterEngine& e = *rig.engine;
    const std::int64_t aligned = e.alignedLatency (e.outFrames);
    ASSERT_GT (aligned, 0);
    PlanarBuffer cache;
    ASSERT_TRUE (cache.prepare (2, aligned));
    for (const std::int64_t shortBy : { 1, 0 })
    {
        const ProbeCacheLink link { &cache, nullptr, aligned - shortBy };
        int steps = 0;
        const std::int32_t answer = rig.probe (1 << 12, link, &steps);
        if (shortBy == 1)
        {
            EXPECT_EQ (answer, 2);
            EXPECT_EQ (e.search.probe.phase, ProbePass::Phase::failed);
            EXPECT_EQ (e.feeder.readPosition, 0);
            EXPECT_EQ (e.feeder.written, 0u);
        }
        else
        {
            EXPECT_EQ (answer, 1);
        }
    }
}

// A true peak at or below the single-precision 1e-10 reads -200 dB through a running pass.
TEST (ProbePass, TruePeakAtOrBelowTheFloorReadsMinus200)
{
    struct Case
    {
        float level;
        bool floor;
    };
    for (const Case c : { Case { 0.0f, true }, Case { 1e-10f, true }, Case { 5e-11f, true }, Case { 1e-8f, false } })
    {
        std::vector<float> s (2 * 48000, 0.0f);
        s[1000] = c.level;
        Rig rig (std::move (s), [] (MasterPlan& p) { p.chain.bitDepth = 32; });
        ASSERT_EQ (rig.probe (1 << 16), 1);
        if (c.floor)
            EXPECT_EQ (rig.result.truePeakDb, -200.0) << c.level;
        else
            EXPECT_GT (rig.result.truePeakDb, -200.0) << c.level;
        EXPECT_EQ (rig.result.valid, 0) << c.level; // silence is not a loudness
    }
}

// A pass that replays the pre-limiter signal a recording pass left gives the same figures of the
// limiter and the output as that full render.
TEST (ProbePass, ReplayedPassMatchesTheFullRender)
{
    Rig rig (sine (4 * 48000, 2.0), [] (MasterPlan& p) { p.chain.layout = neutral (true); });
    rig.stages.limiter.ceilingDb = -1.0;
    rig.stages.limiter.peakCut = true;
    MasterEngine& e = *rig.engine;
    const std::int64_t aligned = e.alignedLatency (e.outFrames);
    PlanarBuffer cache;
    ASSERT_TRUE (cache.prepare (2, aligned));

    ASSERT_EQ (rig.probe (5000, ProbeCacheLink { &cache, nullptr, aligned }), 1);
    const ProbeResult full = rig.result;
    const TraceSummary fullTotal = e.search.running.limiterSummary;
    const std::vector<StoredPoint> fullGain = e.search.probe.views[ProbePass::limiterGainView].points;
    const std::vector<StoredPoint> fullCut = e.search.probe.views[ProbePass::peakCutView].points;
    const std::vector<float> fullOutput (rig.output (0), rig.output (0) + e.outFrames);
    ASSERT_GT (full.limiterGain.mean, 0.0);

    EXPECT_NE (*std::max_element (cache.channelPointers[0], cache.channelPointers[0] + aligned), 0.0f);
    EXPECT_GT (full.glue.values, 0u);

    const float* const* replay = cache.channelPointers.data();
    ASSERT_EQ (rig.probe (5000, ProbeCacheLink { nullptr, replay, aligned }), 1);
    EXPECT_EQ (e.chain.replayCache, 1);
    EXPECT_EQ (rig.result.glue.values, 0u); // the stages before the limiter did not run
    EXPECT_EQ (rig.result.loudness, full.loudness);
    EXPECT_EQ (rig.result.truePeakDb, full.truePeakDb);
    EXPECT_EQ (rig.result.limiterReduction95, full.limiterReduction95);
    EXPECT_EQ (rig.result.limiterGain.mean, full.limiterGain.mean);
    EXPECT_EQ (rig.result.limiterGain.p95, full.limiterGain.p95);
    EXPECT_EQ (rig.result.limiterGain.values, full.limiterGain.values);
    EXPECT_EQ (e.search.running.limiterSummary.mean, fullTotal.mean);
    EXPECT_EQ (e.search.running.limiterSummary.countedSections, fullTotal.countedSections);
    const std::vector<float> replayOutput (rig.output (0), rig.output (0) + e.outFrames);
    EXPECT_EQ (replayOutput, fullOutput);
    const auto samePoints = [] (const std::vector<StoredPoint>& a, const std::vector<StoredPoint>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].value != b[i].value || a[i].counted != b[i].counted || a[i].leftOut != b[i].leftOut)
                return false;
        return true;
    };
    EXPECT_TRUE (samePoints (e.search.probe.views[ProbePass::limiterGainView].points, fullGain));
    EXPECT_TRUE (samePoints (e.search.probe.views[ProbePass::peakCutView].points, fullCut));
}

// Measured band pairs get their rows, in band and slot order, with statistics of one value per
// chain block and finished point stores; a pass with them allocates nothing either.
TEST (ProbePass, DynamicBandSlotsGetTheirRows)
{
    const auto dynamicBand = [] (MasterPlan& p) {
        p.chain.layout.bands = 1;
        BandSettings& b = p.chain.stages.bands[2];
        b.on = 1;
        b.dynamic = 1;
        b.depthDb = -3.0;
        b.slots[3].on = 1;
        p.chain.stages.bands[5].dynamic = 1; // no depth: not measured
    };
    Rig rig (sine (4 * 48000, 0.3), dynamicBand);
    MasterEngine& e = *rig.engine;
    {
        allocationcounter::CountAllocations count;
        ASSERT_EQ (rig.probe (3000), 1);
        EXPECT_EQ (count.count(), 0);
    }
    const ProbePass& p = e.search.probe;
    ASSERT_EQ (p.slots.activeCount, 2);
    EXPECT_EQ (p.slots.status[5][0], BandSlotStatus::noDepth);
    EXPECT_EQ (p.slots.status[2][1], BandSlotStatus::slotOff);
    ASSERT_EQ (e.search.running.bandRows.size(), 2u);
    const std::int64_t blocks = (e.outFrames + e.chain.latency) / e.chain.block;
    const int slots[] { 0, 3 };
    for (std::size_t i = 0; i < 2; ++i)
    {
        const BandRow& row = e.search.running.bandRows[i];
        EXPECT_EQ (row.band, 2);
        EXPECT_EQ (row.valueIndex, slots[i]);
        EXPECT_GE (row.trace.values, static_cast<std::uint64_t> (blocks - 1));
        EXPECT_LE (row.trace.values, static_cast<std::uint64_t> (blocks));
        EXPECT_EQ (row.trace.valid, 1);
        EXPECT_EQ (p.pairs[i].points.finished, 1);
    }

    // Without a dynamic band nothing is measured and the rows are gone.
    rig.stages.bands[2].dynamic = 0;
    ASSERT_EQ (rig.probe (3000), 1);
    EXPECT_EQ (p.slots.activeCount, 0);
    EXPECT_TRUE (e.search.running.bandRows.empty());
}

// A progress callback that stops the run fails the pass.
TEST (ProbePass, StopByTheProgressCallbackFailsThePass)
{
    Rig rig (sine (4 * 48000, 0.1));
    int answers = 5;
    ProgressReporter reporter;
    reporter.callback = [] (std::uint64_t user, const ProgressPhase&, std::uint32_t, std::uint32_t) {
        return --*reinterpret_cast<int*> (user) > 0;
    };
    reporter.user = reinterpret_cast<std::uint64_t> (&answers);
    ASSERT_TRUE (reporter.beginPhase (2, 1, 12, std::int64_t { 1 } << 40, 4 * 48000));
    reporter.interval = 256;
    EXPECT_EQ (rig.probe (1 << 16, {}, nullptr, &reporter), 2);
    EXPECT_EQ (rig.engine->search.probe.phase, ProbePass::Phase::failed);
    EXPECT_TRUE (reporter.cancelled);
    EXPECT_EQ (rig.engine->search.probe.step (100), 2);
}

// The cache the set-up sizes holds exactly the aligned render a pass checks it against.
TEST (ProbePass, CacheSizedAtSetUpHoldsThePass)
{
    Rig rig (sine (4 * 48000, 0.1), [] (MasterPlan& p) { p.preLimiterCacheGrant = std::uint64_t { 1 } << 34; });
    const MasterEngine& e = *rig.engine;
    ASSERT_EQ (e.search.cacheOn, 1);
    EXPECT_EQ (static_cast<std::int64_t> (e.search.cache.frames), e.alignedLatency (e.outFrames));
    EXPECT_TRUE (cacheHoldsPass (e, static_cast<std::int64_t> (e.search.cache.frames), e.outFrames));
    EXPECT_FALSE (cacheHoldsPass (e, static_cast<std::int64_t> (e.search.cache.frames) - 1, e.outFrames));
}

// A source at another rate is brought to the chain's rate ahead of the chain, in the same budgeted
// steps and without allocating: a 997 Hz sine at -23 dBFS peak recorded at 44.1 kHz still reads
// -23 LUFS.
TEST (ProbePass, SourceAtAnotherRateIsResampledAheadOfTheChain)
{
    constexpr std::int64_t frames = 4 * 44100;
    Rig rig (sine (frames, std::pow (10.0, -23.0 / 20.0), 44100.0), {}, 44100.0);
    MasterEngine& e = *rig.engine;
    ASSERT_EQ (e.chainRate, 48000u);
    ASSERT_EQ (e.outFrames, 4 * 48000);
    SourceResampler resampler;
    ASSERT_TRUE (resampler.prepare (44100.0, 48000.0, 2, 1024));
    const float* sources[] = { rig.session->samples.data(), rig.session->samples.data() + frames };

    e.chain.targetStages = rig.stages;
    e.chain.settingsApplied = 1;
    ProbePass& p = e.search.probe;
    std::int32_t answer = 0;
    {
        allocationcounter::CountAllocations count;
        p.begin (e, e.feeder, rig.stages, sources, e.outputs.data(), 2, e.outFrames, e.search.settings, rig.result,
                 e.search.running, nullptr, false, {});
        p.linkResampler (&resampler, sources, frames);
        while ((answer = p.step (700)) == 0)
        {
        }
        EXPECT_EQ (count.count(), 0);
    }
    ASSERT_EQ (answer, 1);
    EXPECT_EQ (resampler.done, 1);
    EXPECT_EQ (resampler.prepared, 0); // handed back for the next pass's start
    EXPECT_NEAR (rig.result.loudness, -23.0, 0.05);
    EXPECT_NEAR (rig.result.truePeakDb, -23.0, 0.1);
    EXPECT_EQ (rig.result.valid, 1);
    const ProbeResult linked = rig.result;

    // The engine's own source is converted by the runner's own resampler, to the same figures.
    {
        allocationcounter::CountAllocations count;
        ASSERT_EQ (rig.probe (700), 1);
        EXPECT_EQ (count.count(), 0);
    }
    EXPECT_EQ (p.resampler, &p.ownResampler);
    EXPECT_EQ (rig.result.loudness, linked.loudness);
    EXPECT_EQ (rig.result.truePeakDb, linked.truePeakDb);

    // Without a resampler the shorter source cannot be rendered straight.
    p.begin (e, e.feeder, rig.stages, e.inputs.data(), e.outputs.data(), 2, e.outFrames, e.search.settings, rig.result,
             e.search.running, nullptr, false, {});
    p.linkResampler (nullptr, nullptr, 0);
    EXPECT_EQ (p.step (1 << 20), 2);
    EXPECT_EQ (p.work, 1); // only its set-up
}

// A pass set up with what cannot be rendered fails in its first step and touches nothing.
TEST (ProbePass, UnrenderableSetUpFailsAtOnce)
{
    Rig rig (sine (48000, 0.1));
    MasterEngine& e = *rig.engine;
    std::array<float*, 16> missing {};
    struct Case
    {
        std::int32_t channels;
        std::int64_t frames;
        bool missingOutputs;
        bool noSource;
    };
    for (const Case c : { Case { 0, 48000, false, false }, Case { 17, 48000, false, false }, Case { 2, -1, false, false },
                          Case { 2, std::int64_t { 1 } << 33, false, false }, Case { 2, 48000, true, false },
                          Case { 2, 48000, false, true } })
    {
        ProbePass& p = e.search.probe;
        p.begin (e, e.feeder, rig.stages, c.noSource ? nullptr : e.inputs.data(), c.missingOutputs ? missing.data() : e.outputs.data(),
                 c.channels, c.frames, e.search.settings, rig.result, e.search.running, nullptr, false, {});
        EXPECT_EQ (p.step (1 << 20), 2) << c.channels << " " << c.frames;
        EXPECT_EQ (p.phase, ProbePass::Phase::failed);
        EXPECT_EQ (e.feeder.readPosition, 0);
    }
}
