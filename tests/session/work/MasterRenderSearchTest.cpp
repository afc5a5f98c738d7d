// A curve master renders its source several times at different saturation knobs and keeps the
// render whose limiter works as its mode asks; what it reports is that render's.

#include "core/chain/ModeLaws.h"
#include "core/engine/ProcessingChain.h"
#include "core/engine/RenderSearch.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/session/EngineHolder.h"
#include "core/session/work/MasterPlanBuilder.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using namespace worksources;

namespace
{
/** `musicLike` with a kick every half second peaking near `kickDb` dBFS: peaks far over its
    loudness, which a curve mode's limiter and glue have to work on. */
Source punchy (double seconds, double kickDb)
{
    Source s = musicLike (seconds);
    const double kick = 0.6 * std::pow (10.0, kickDb / 20.0);
    for (std::size_t i = 0; i < s.channels[0].size(); ++i)
    {
        const double t = static_cast<double> (i) / s.rate;
        const double into = std::fmod (t, 0.5);
        const double fade = into < 0.01 ? 1.0 : into < 0.12 ? std::pow (10.0, -40.0 * (into - 0.01)) : 0.0;
        const double hit = kick * fade * std::sin (6.283185307179586 * 60.0 * into);
        for (auto& c : s.channels)
            c[i] = static_cast<float> (c[i] + hit);
    }
    return s;
}

/** A session that has analysed `source`, set to master in loudness mode `mode`. */
std::unique_ptr<Session> sessionWithMode (Source& source, std::uint8_t mode)
{
    auto s = std::make_unique<Session>();
    EXPECT_EQ (s->apply (loadRequest (source)).code, notRejected);
    runToEnd (*s);
    EXPECT_EQ (s->state, SessionState::analysed);
    s->settings.modeOverride = { mode, true };
    return s;
}

/** How many renders the master's render search made, which one it kept and their rows, as seen
    while it ran. */
struct Renders
{
    std::int32_t made = 0;
    std::int32_t chosen = -1;
    std::array<RenderRow, RenderSearch::mostRenders> rows {};
};

/** Runs the master `id` to its masterFinished; false when it never finished. */
bool runMaster (Session& s, std::uint32_t id, Renders& renders)
{
    for (int call = 0; call < 400000; ++call)
    {
        s.run (16);
        if (s.engineHolder != nullptr && s.engineHolder->engine.renderSearch != nullptr)
        {
            const RenderSearch& search = *s.engineHolder->engine.renderSearch;
            renders.made = search.renderCount;
            renders.chosen = search.chosenRender;
            renders.rows = search.rows;
        }
        for (const SessionEvent& e : eventsOf (s))
            if (e.itemId == id && e.kind == EventKind::masterFinished)
                return true;
    }
    return false;
}

/** Masters `source` in `mode` and returns its finished record's result. */
EngineResult master (Source& source, std::uint8_t mode, Renders& renders, bool glueByHand = false)
{
    auto s = sessionWithMode (source, mode);
    if (glueByHand)
        s->settings.stages.glue.hand.on = { 1, true };
    const SessionResult r = s->apply (masterRequest (4));
    EXPECT_EQ (r.code, notRejected);
    EXPECT_TRUE (runMaster (*s, r.id, renders));
    EXPECT_GT (s->masterCount, 0u);
    return s->masterCount > 0 ? s->masters[s->masterCount - 1].result : EngineResult {};
}

/** `source` through a fresh chain of `settings` at the source's rate, with the chain's latency
    taken off: a master rendered once more from what its run says it landed with. */
std::vector<std::vector<float>> renderedWith (const ChainSettings& settings, const Source& source)
{
    ProcessingChain chain;
    const auto channels = static_cast<int> (source.channels.size());
    EXPECT_TRUE (prepareChain (chain, static_cast<double> (source.rate), channels, settings.layout));
    chain.targetStages = settings.stages;
    chain.settingsApplied = 1;
    chain.rollPassTotals();
    const auto frames = static_cast<std::int64_t> (source.channels[0].size());
    std::vector<std::vector<float>> out (source.channels.size(), std::vector<float> (static_cast<std::size_t> (frames)));
    std::vector<std::vector<float>> block (source.channels.size());
    std::vector<float*> rows (source.channels.size());
    for (std::int64_t fed = 0; fed < frames + chain.latency;)
    {
        const std::int64_t n = std::min<std::int64_t> (1024, frames + chain.latency - fed);
        for (std::size_t c = 0; c < block.size(); ++c)
        {
            block[c].assign (static_cast<std::size_t> (n), 0.0f);
            const std::int64_t real = std::clamp<std::int64_t> (frames - fed, 0, n);
            std::copy_n (source.channels[c].begin() + fed, real, block[c].begin());
            rows[c] = block[c].data();
        }
        EXPECT_TRUE (chain.process (rows.data(), channels, static_cast<int> (n)));
        for (std::int64_t i = 0; i < n; ++i)
            if (const std::int64_t at = fed + i - chain.latency; at >= 0 && at < frames)
                for (std::size_t c = 0; c < block.size(); ++c)
                    out[c][static_cast<std::size_t> (at)] = block[c][static_cast<std::size_t> (i)];
        fed += n;
    }
    return out;
}

/** The integrated loudness of `frames` frames of planar channels at `rate`, by the measuring meter. */
double integratedLufs (const std::vector<const float*>& channels, std::int64_t frames, double rate)
{
    tamblet::PcmSource pcm (rate, channels, frames);
    std::atomic<bool> never { false };
    const tamblet::MeterRun run = tamblet::measureSource (never, pcm, nullptr);
    EXPECT_TRUE (run.kind == tamblet::MeterRun::Kind::done && run.report.integratedLufs.has_value());
    return run.report.integratedLufs.value_or (std::nan (""));
}
} // namespace

// The render search chooses the saturation knob: a first render whose limiter works far more than
// the mode allows is rendered again at other knobs until the limiter lands on the plan.
TEST (MasterRenderSearch, ACurveMasterRendersAgainUntilItsLimiterMeetsThePlan)
{
    struct Case
    {
        std::uint8_t mode;
        double kickDb;
    };
    for (const Case c : { Case { 6, -6.0 }, Case { 9, -1.0 } }) // curveDense, curve3Clean
    {
        SCOPED_TRACE (static_cast<int> (c.mode));
        Source source = punchy (6.0, c.kickDb);
        Renders renders;
        const EngineResult result = master (source, c.mode, renders);
        EXPECT_GT (renders.made, 1);
        const CurveResult& curve = result.block.curve;
        ASSERT_EQ (curve.present, 1);
        EXPECT_EQ (curve.missedPlan, 0);
        EXPECT_EQ (curve.stopReason, CurveResult::StopReason::onPlan);
        ASSERT_TRUE (curve.limiterTakenDb.valid && curve.limiterPlanDb.valid);
        EXPECT_NEAR (curve.limiterTakenDb.value, curve.limiterPlanDb.value, 0.2);
    }
}

// When an earlier render is kept, the master's limiter readings are that render's, the same the
// render search judged it by, not those of the render that ran last.
TEST (MasterRenderSearch, AnEarlierRenderKeptReportsItsOwnLimiterReadings)
{
    Source source = punchy (6.0, -6.0);
    Renders renders;
    const EngineResult result = master (source, 9, renders);
    ASSERT_GE (renders.chosen, 0);
    ASSERT_LT (renders.chosen, renders.made - 1) << "the fixture keeps an earlier render";
    ASSERT_EQ (result.costsPresent, 1);
    const Reading top = result.costs[limiterReductionTop];
    const HeadlineReading taken = result.block.curve.limiterTakenDb;
    ASSERT_TRUE (top.present() && taken.valid);
    EXPECT_NEAR (top.value, taken.value, 0.011);
}

// A curve-3 glue switched on by hand reduces its wet signal no further than the plan resolved it
// for, so its mixed reduction stays within what the plan's wet reduction gives at the share of the
// render kept. The glue's share follows what it did: the second render's share mixes the wet
// reduction the first render's glue took down to the glue depth the plan asks for.
TEST (MasterRenderSearch, ACurve3GlueByHandStaysWithinThePlansWetReduction)
{
    Source source = punchy (6.0, -1.0);
    auto s = sessionWithMode (source, 9);
    s->settings.stages.glue.hand.on = { 1, true };
    const MasterPlan plan = planForMaster (*s, masterRequest (4).master, s->settings);
    ASSERT_EQ (plan.status, 0);
    ASSERT_EQ (plan.curveGlueOn, 1);
    ASSERT_GT (plan.glueWetReductionDb, 0.0);
    ASSERT_GT (plan.glueDepthDb, 0.0);

    Renders renders;
    const EngineResult result = master (source, 9, renders, true);
    ASSERT_GT (renders.made, 1);
    ASSERT_GE (renders.chosen, 0);
    const RenderRow& first = renders.rows[0];
    const RenderRow& second = renders.rows[1];
    EXPECT_EQ (first.share, plan.glueMix);
    ASSERT_TRUE (std::isfinite (first.glueReduction)) << "the first render's glue reduction reaches the search";
    EXPECT_GT (first.glueReduction, plan.glueDepthDb);
    EXPECT_NE (second.share, plan.glueMix);
    EXPECT_NEAR (mixedReductionDb (first.glueReduction, second.share), plan.glueDepthDb, 1e-9);

    const double most = mixedReductionDb (plan.glueWetReductionDb, renders.rows[static_cast<std::size_t> (renders.chosen)].share);
    const Reading glue = result.costs[glueReductionMax];
    ASSERT_TRUE (glue.present());
    EXPECT_GT (glue.value, 0.0);
    EXPECT_LE (glue.value, most + 0.01);
}

// A planned cut refers to the peak the source reaches at the level a render's gain search starts
// its stages from: the pre-roll measures it there. The first render's limiter sees that peak
// raised by the gain the render landed at, and its cut reading takes that gain off again, so that
// the cut it measures against the pre-roll's peak is the cut it was planned to make.
TEST (MasterRenderSearch, ThePreRollMeasuresThePeakAtTheRendersStartLevel)
{
    struct Case
    {
        std::uint8_t mode;
        double kickDb;
    };
    for (const Case c : { Case { 5, -1.0 }, Case { 6, -10.0 } }) // curveClean, curveDense
    {
        SCOPED_TRACE (static_cast<int> (c.mode));
        Source source = punchy (6.0, c.kickDb);
        auto s = sessionWithMode (source, c.mode);
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        double preRollPeak = RenderSearch::nan;
        double plannedCut = 0.0;
        RenderRow first;
        bool finished = false;
        for (int call = 0; call < 400000 && ! finished; ++call)
        {
            s->run (16);
            if (s->engineHolder != nullptr && s->engineHolder->engine.renderSearch != nullptr)
            {
                const RenderSearch& search = *s->engineHolder->engine.renderSearch;
                preRollPeak = search.preRollPeak;
                plannedCut = search.plannedCut;
                first = search.rows[0];
            }
            for (const SessionEvent& e : eventsOf (*s))
                finished = finished || (e.itemId == r.id && e.kind == EventKind::masterFinished);
        }
        ASSERT_TRUE (finished);
        ASSERT_GT (plannedCut, 0.0);
        ASSERT_TRUE (std::isfinite (preRollPeak));
        EXPECT_EQ (first.cutReference, preRollPeak);
        ASSERT_EQ (first.landed, 1);
        EXPECT_NEAR (first.cutReading, preRollPeak, 0.05);
        EXPECT_NEAR (first.measuredCut, plannedCut, 0.05);
        EXPECT_EQ (first.cutWithinTolerance, 1);
    }
}

// A curve-4 master whose saturation drive the caller fixed expects one saturation render of its
// approach instead of a sweep of them, so its first render already stands for a larger share of
// the whole run.
TEST (MasterRenderSearch, ACurve4MasterWithAFixedDriveExpectsFewerApproachRenders)
{
    Source source = musicLike (6.0);
    double firstRender[2] {};
    for (const bool fixed : { false, true })
    {
        SCOPED_TRACE (fixed);
        auto s = sessionWithMode (source, 14); // curve4Dense
        if (fixed)
            s->setDrive (2.0);
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        bool finished = false;
        bool approached = false;
        for (int call = 0; call < 400000 && ! finished; ++call)
        {
            s->run (16);
            const bool firstRenderRuns = s->engineHolder != nullptr && s->engineHolder->engine.approach != nullptr
                                         && s->engineHolder->engine.approach->rows.finished == 0
                                         && s->engineHolder->engine.approach->passRunning != 0;
            for (const SessionEvent& e : eventsOf (*s))
            {
                if (e.itemId != r.id)
                    continue;
                finished = finished || e.kind == EventKind::masterFinished;
                if (e.kind == EventKind::progress && firstRenderRuns)
                {
                    firstRender[fixed ? 1 : 0] = e.status.fraction;
                    approached = true;
                }
            }
        }
        ASSERT_TRUE (finished);
        ASSERT_TRUE (approached);
    }
    EXPECT_GT (firstRender[0], 0.0);
    EXPECT_GT (firstRender[1], 1.05 * firstRender[0]);
}

// What a curve master's run says it landed with renders the master it delivered: the stages of
// the render it chose (the approach's input gain, the steered saturation and glue, the cut) with
// that render's landed gain and ceiling, also when the render it chose is not the last it made.
// The damage grading renders the master from these settings. A curve-4 master renders again to
// the same samples; the gain search of the older curve modes calibrates the cut on a copy of its
// own, so theirs come back to the same loudness.
TEST (MasterRenderSearch, TheLandedSettingsRenderTheDeliveredMaster)
{
    struct Case
    {
        std::uint8_t mode;
        double kickDb;
        bool earlierKept;
        bool sameSamples;
    };
    // curveDense, curve3Clean (an earlier render kept), curve4Dense, curve4Extreme
    for (const Case c : { Case { 6, -6.0, false, false }, Case { 9, -6.0, true, false }, Case { 14, -1.0, false, true },
                          Case { 15, -1.0, false, true } })
    {
        SCOPED_TRACE (static_cast<int> (c.mode));
        Source source = punchy (6.0, c.kickDb);
        auto s = sessionWithMode (source, c.mode);
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        Renders renders;
        ASSERT_TRUE (runMaster (*s, r.id, renders));
        if (c.earlierKept)
        {
            ASSERT_GE (renders.chosen, 0);
            ASSERT_LT (renders.chosen, renders.made - 1) << "the fixture keeps an earlier render";
        }
        ASSERT_EQ (s->masterCount, 1u);
        ASSERT_TRUE (s->deliveredOutputHeld && s->deliveredPcm != nullptr);
        ASSERT_EQ (s->deliveredRate, source.rate);
        const auto frames = static_cast<std::int64_t> (s->deliveredFrames);
        ASSERT_EQ (frames, static_cast<std::int64_t> (source.channels[0].size()));

        const std::vector<std::vector<float>> again = renderedWith (s->masterRun (0)->chain, source);
        std::vector<const float*> delivered, rendered;
        double difference = 0.0;
        double energy = 0.0;
        for (std::size_t ch = 0; ch < again.size(); ++ch)
        {
            const float* x = s->deliveredPcm.get() + static_cast<std::int64_t> (ch) * frames;
            delivered.push_back (x);
            rendered.push_back (again[ch].data());
            for (std::int64_t i = 0; i < frames; ++i)
            {
                const double d = static_cast<double> (x[i]) - again[ch][static_cast<std::size_t> (i)];
                difference += d * d;
                energy += static_cast<double> (x[i]) * x[i];
            }
        }
        ASSERT_GT (energy, 0.0);
        const double rate = static_cast<double> (source.rate);
        EXPECT_NEAR (integratedLufs (rendered, frames, rate), integratedLufs (delivered, frames, rate), 0.05);
        if (c.sameSamples)
        {
            EXPECT_LT (10.0 * std::log10 (std::max (difference, 1e-30) / energy), -80.0);
        }
    }
}
