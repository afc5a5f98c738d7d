/*
 * Checks what is recorded when a gain search ends. writeSearchEnd turns a SearchEndFacts into
 * headline readings, causes, a verdict and delivery marks, while finishGainSearch closes the
 * search on a MasterEngine and either finishes or moves on to the trace pass. No search is run:
 * the tests set the facts or the engine's state by hand, so whatever a call reads has to be filled
 * in before it. The remaining tests cover the loudness range change, the summary of a prepared
 * chain and the saturation detail taken from the kept render.
 */
#include "core/analysis/Observation.h"
#include "core/engine/LandingCauses.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/SearchEndResults.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
// Stands for a missing figure. NaN is unequal even to itself, so a test has to look for it with
// isnan or through a valid flag, not with EXPECT_EQ.
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

/** A kept render measured at `loudness` LUFS with a true peak of `truePeak` dBTP over 10 s. */
ProbeResult keptAt (double loudness, double truePeak = -1.2)
{
    // The default peak of -1.2 lies under the -1.0 ceiling set by landedOff, so a render stays
    // within the ceiling unless a test raises its peak.
    ProbeResult r;
    r.loudness = loudness;
    r.truePeakDb = truePeak;
    r.loudnessRange = 6.0;
    r.peakToLoudness = truePeak - loudness;
    r.blocks = 100;
    r.valid = 1;
    r.longEnough = 1;
    return r;
}

/** The facts of a search that landed off its -14 LUFS target (kind 4) with the render `kept`. */
SearchEndFacts landedOff (const ProbeResult& kept)
{
    SearchEndFacts f;
    f.outcome = 1;
    f.landed = 1;
    f.landingKind = 4;
    f.kept = kept;
    f.target = -14.0;
    f.ceiling = -1.0;
    // With the source at -20, the gain applied is the kept loudness plus 20.
    f.sourceLoudness = -20.0;
    return f;
}

/** An engine whose peak clipper runs and has cut `cut` frames into the histogram `bins`. */
std::unique_ptr<MasterEngine> engineWithClipper (const std::vector<std::uint64_t>& bins, std::uint64_t cut, float peak)
{
    auto e = std::make_unique<MasterEngine>();
    // The layout flag and the block size make the clipper count as running. An engine made without
    // them ends with NaN as its stored cut, as the clipper test shows.
    e->chain.layout.truePeak = 1;
    e->chain.peakCut.block = 256;
    e->chain.peakCut.framesCut = cut;
    e->chain.peakCut.highestPeak = peak;
    // Bin i stands for cuts up to (i + 1) x 0.1 dB. The counts a test passes should add up to cut,
    // so that the percentile and the number of cut frames describe the same clipper.
    for (std::size_t i = 0; i < bins.size(); ++i)
        e->chain.peakCut.excessHistogram[i] = bins[i];
    return e;
}
} // namespace

TEST (SearchEnd, TheClipperReportsItsCutPercentileAndItsPeak)
{
    // The 95th of the 100 cut frames is still in bin 0, whose upper edge is 0.1 dB. With only 94
    // frames there, as further down, the 95th is the single frame in bin 1 and the answer moves to
    // 0.2.
    auto cutting = engineWithClipper ({ 95, 0, 3, 2 }, 100, 2.0f);
    EXPECT_NEAR (cutting->clipperCutP95Db(), 0.1, 1e-12);
    EXPECT_NEAR (cutting->clipperPeakDb(), 20.0 * std::log10 (2.0), 1e-9);
    EXPECT_EQ (engineWithClipper ({ 94, 1, 3, 2 }, 100, 2.0f)->clipperCutP95Db(), 0.2);

    // A running clipper that has cut nothing answers -1 when asked, but finishGainSearch stores
    // this as a cut of 0 dB.
    auto idle = engineWithClipper ({}, 0, 0.0f);
    EXPECT_EQ (idle->clipperCutP95Db(), -1.0);
    EXPECT_EQ (idle->clipperPeakDb(), -200.0);
    idle->finishGainSearch (2);
    EXPECT_EQ (idle->cutP95Db, 0.0);

    // Without a clipper the direct answer is the same -1, but the stored figure is NaN. That keeps
    // "no clipper" apart from "nothing cut".
    auto off = std::make_unique<MasterEngine>();
    EXPECT_EQ (off->clipperCutP95Db(), -1.0);
    off->finishGainSearch (2);
    EXPECT_TRUE (std::isnan (off->cutP95Db));
}

TEST (SearchEnd, AnUnlandedSearchFinishesWithoutATracePass)
{
    struct Case { std::int32_t outcome; GainSearchState searchState; std::int32_t answer; EngineState state; DeliveryStatus status; DeliveryReason reason; };
    constexpr GainSearchState landed = GainSearchState::landed;
    constexpr EngineState finished = EngineState::finished;
    constexpr DeliveryStatus failed = DeliveryStatus::failed;
    constexpr DeliveryReason noTracePass = DeliveryReason::noTracePass;
    // Only the second row, landed with outcome 1, goes on to the trace pass and answers 0. The
    // third row shows that a landed search state is not enough: with outcome 2 the engine finishes
    // just as in the first.
    for (const Case c : { Case { 2, GainSearchState::ended, 2, finished, failed, noTracePass },
                          Case { 1, landed, 0, EngineState::tracePass, DeliveryStatus::notMade, DeliveryReason::noFloorKnown },
                          Case { 2, landed, 2, finished, failed, noTracePass } })
    {
        auto e = std::make_unique<MasterEngine>();
        e->search.state = c.searchState;
        e->search.keptResult = keptAt (-14.0);
        e->plan.aim = -14.0;
        e->plan.ceiling = -1.0;
        // These two values come back as entries 0 and 2 of the delivery set-up checked below; 6000
        // and -40 are not set by this test.
        e->analysis.crest.bandEdgesHz[0] = 100.0;
        e->analysis.crest.blockHops = 8;
        EXPECT_EQ (e->finishGainSearch (c.outcome), c.answer) << c.outcome;
        EXPECT_EQ (e->state, c.state);
        // When a trace pass follows, the delivery is left as notMade; without one it is marked
        // failed at once.
        EXPECT_EQ (e->results.delivery.status, c.status);
        EXPECT_EQ (e->results.delivery.reason, c.reason);
        if (c.state == EngineState::tracePass)
        {
            const std::array<double, 4> setup { 100.0, 6000.0, 8.0, -40.0 };
            EXPECT_EQ (e->results.delivery.setup, setup) << "the plan's statistics set-up, as the statistics keep it";
        }
        // The range change waits for the trace pass when one follows.
        EXPECT_EQ (e->results.rangeChange.status, c.state == EngineState::finished ? MeasureReason::unsupported : MeasureReason::notImplemented);
    }
}

TEST (SearchEnd, TheHeadlineReadingsOfTheKeptRender)
{
    SearchEndResults out;
    EXPECT_TRUE (writeSearchEnd (landedOff (keptAt (-14.05, -1.2)), out));
    using H = SearchEndResults;
    EXPECT_EQ (out.readingsValid, 1);
    EXPECT_EQ (out.headline[H::loudness].value, -14.05);
    // -14.05 - (-20) = 5.95 dB of gain, and -14.05 - (-14) = -0.05 from the target. Both are
    // differences of rounded doubles, hence the tolerance.
    EXPECT_NEAR (out.headline[H::gainApplied].value, 5.95, 1e-12);
    EXPECT_NEAR (out.headline[H::deviation].value, -0.05, 1e-12);
    EXPECT_EQ (out.headline[H::loudnessRange].valid, 1);
    EXPECT_EQ (out.rangeStatus, MeasureReason::none);
    EXPECT_EQ (out.plrStatus, MeasureReason::none);
    EXPECT_EQ (out.withinCeiling, 1);
    EXPECT_EQ (out.delivered, 1);
    EXPECT_EQ (out.noOutcome, 0);

    struct Case { std::int64_t blocks, nonFinite; std::uint8_t valid; double range; MeasureReason status, rangeStatus; };
    using R = MeasureReason;
    // For an invalid result, non-finite samples are named ahead of tooShort, and 0 blocks gives
    // noSignal. A valid result keeps its readings even with 2 non-finite samples; there only the
    // NaN range needs a reason, and non-finite samples again come before tooShort.
    for (const Case c : { Case { 100, 0, 0, 6.0, R::tooShort, R::tooShort },    // measured blocks but no valid result
                          Case { 100, 3, 0, 6.0, R::nonFinite, R::nonFinite },
                          Case { 0, 0, 0, 6.0, R::noSignal, R::noSignal },      // no block at all
                          Case { 100, 0, 1, unset, R::none, R::tooShort },
                          Case { 100, 2, 1, unset, R::none, R::nonFinite } })
    {
        ProbeResult k = keptAt (-14.0);
        k.blocks = c.blocks;
        k.nonFiniteSamples = c.nonFinite;
        k.valid = c.valid;
        k.loudnessRange = c.range;
        // The same out serves all rows, so a status left over from the row before would fail the
        // next check.
        writeSearchEnd (landedOff (k), out);
        EXPECT_EQ (out.readingsStatus, c.status) << c.blocks << " " << c.nonFinite;
        EXPECT_EQ (out.rangeStatus, c.rangeStatus) << c.blocks << " " << c.nonFinite;
        EXPECT_EQ (out.readingsValid, c.valid);
    }

    // Over the ceiling: delivered only on the search's fallback mark.
    SearchEndFacts over = landedOff (keptAt (-14.0, -0.5));
    writeSearchEnd (over, out);
    EXPECT_EQ (out.withinCeiling, 0);
    EXPECT_EQ (out.delivered, 0);
    // The mark does not bring the render within the ceiling; it lets one at -0.5 dBTP be delivered
    // and flags it as a fallback.
    over.fallbackMark = 1;
    writeSearchEnd (over, out);
    EXPECT_EQ (out.fallbackOverCeiling, 1);
    EXPECT_EQ (out.delivered, 1);
}

TEST (SearchEnd, TheCauseSlotsExplainAMissedTarget)
{
    SearchEndResults out;

    // No cause named: the first slot carries the distance to the target.
    writeSearchEnd (landedOff (keptAt (-15.2)), out);
    EXPECT_EQ (out.causes[0].kind, CauseKind::otherwise);
    // -14 - (-15.2) = 1.2: the distance is positive when the render is quieter than its target.
    EXPECT_NEAR (out.causes[0].value, 1.2, 1e-12);
    EXPECT_EQ (out.causes[0].percent, 0);
    EXPECT_EQ (out.causes[0].valid, 1);
    EXPECT_EQ (out.causes[1].valid, 0);

    // A max mode, a curve-4 mode and a landing on the aim explain nothing.
    struct Case { std::uint8_t mode; std::int32_t kind, sub; };
    // The first two rows keep the landing kind 4 used above and change the mode; the last two have
    // mode 0 and change the landing. Either change alone is enough to leave the first slot empty.
    for (const Case c : { Case { 1, 4, 0 }, Case { 16, 4, 0 }, Case { 0, 0, 0 }, Case { 0, 1, 2 } })
    {
        SearchEndFacts f = landedOff (keptAt (-15.2));
        f.mode = c.mode;
        f.landingKind = c.kind;
        f.firstSubKind = c.sub;
        writeSearchEnd (f, out);
        EXPECT_EQ (out.causes[0].valid, 0) << int (c.mode) << " " << c.kind;
    }

    // The search's causes: a low share of 0.35 with a mean reduction of exactly 0.5 dB is the
    // low end, given as a percentage; peaks come second.
    const LandingCauses why = landingCauses (0.35, 0.1, 0.5, 2.0, 20.0, 0.5, 1000, 2);
    SearchEndFacts f = landedOff (keptAt (-15.2));
    // The order of the causes decides the slots: the main cause goes first, the second one after
    // it.
    f.causes = { why.cause, why.second };
    // A slot takes its value from these figures, not from the call to landingCauses, so they have
    // to repeat what was passed there. The share 0.35 becomes 35 percent, while the reduction of 2
    // dB is handed on unchanged.
    f.figures.lowShare = 0.35;
    f.figures.largestReductionDb = 2.0;
    writeSearchEnd (f, out);
    EXPECT_EQ (out.causes[0].kind, CauseKind::lowEnd);
    EXPECT_NEAR (out.causes[0].value, 35.0, 1e-12);
    EXPECT_EQ (out.causes[0].percent, 1);
    EXPECT_EQ (out.causes[1].kind, CauseKind::peaks);
    EXPECT_EQ (out.causes[1].value, 2.0);
    EXPECT_EQ (out.causes[1].percent, 0);

    // A cause whose figure is missing leaves its slot empty.
    EXPECT_EQ (causeSlot (CauseKind::dull, CauseFigures {}).valid, 0);
    // All figures are given here, so it is the kind 7 itself that gets no slot.
    EXPECT_EQ (causeSlot (static_cast<CauseKind> (7), CauseFigures { 0.5, 1, 1, 1, 1, 1 }).valid, 0);
}

TEST (SearchEnd, TheMaxModesVerdict)
{
    struct Case { std::int32_t kind, sub; std::uint8_t fallback; double shortfall; std::uint8_t second; ModeVerdict verdict; };
    // Landing kind 0 alone gives the ceiling verdict. The fallback mark, a shortfall of 0.5 and a
    // second landing each replace it while the kind stays 0. A NaN shortfall counts as none. No
    // row sets two of these marks, so their precedence among each other is not covered.
    for (const Case c : { Case { 0, 0, 0, unset, 0, ModeVerdict::ceiling }, Case { 1, 2, 0, unset, 0, ModeVerdict::budget },
                          Case { 4, 0, 0, unset, 0, ModeVerdict::passes }, Case { 0, 0, 1, unset, 0, ModeVerdict::truePeak },
                          Case { 0, 0, 0, 0.5, 0, ModeVerdict::overBudget }, Case { 0, 0, 0, unset, 1, ModeVerdict::floor } })
    {
        SearchEndFacts f = landedOff (keptAt (-14.0));
        f.mode = 2;
        f.landingKind = c.kind;
        f.firstSubKind = c.sub;
        f.fallbackMark = c.fallback;
        f.shortfall = c.shortfall;
        f.secondLanding = c.second;
        SearchEndResults out;
        writeSearchEnd (f, out);
        EXPECT_EQ (out.modeVerdict, c.verdict) << c.kind << " " << c.sub;
    }
}

TEST (SearchEnd, TheLoudnessRangeChange)
{
    struct Case { double master, source; MeasureReason status; double lu, percent; std::uint8_t percentValid; };
    // 6 - 8 = -2 LU, which is -25 percent of the source's 8. With a source range of 0 the
    // difference of 6 LU still holds, but a percentage would divide by zero, so it is marked
    // invalid and the status says noSignal.
    for (const Case c : { Case { 6.0, 8.0, MeasureReason::none, -2.0, -25.0, 1 }, Case { 6.0, 0.0, MeasureReason::noSignal, 6.0, unset, 0 } })
    {
        // The truePeakDb entry comes first so that the source range has to be found by name, not
        // by position.
        const std::vector<Observation> readings { { "truePeakDb", -1.0, 1, MeasureReason::none, 0 }, { "lraLu", c.source, 1, MeasureReason::none, 0 } };
        LraChange change;
        recordRangeChange ({ c.master, 1 }, MeasureReason::none, readings.data(), readings.size(), true, MeasureReason::unsupported, change);
        EXPECT_EQ (change.status, c.status);
        EXPECT_EQ (change.changeValid, 1);
        EXPECT_DOUBLE_EQ (change.changeLu, c.lu);
        EXPECT_EQ (change.percentValid, c.percentValid);
        if (c.percentValid != 0)
        {
            EXPECT_DOUBLE_EQ (change.changePercent, c.percent);
        }
    }

    LraChange change;
    // The last reading of the name decides, and its own status counts.
    const std::vector<Observation> twice { { "lraLu", 8.0, 1, MeasureReason::none, 0 }, { "lraLu", 0.0, 0, MeasureReason::tooShort, 0 }, { "lraLuX", 8.0, 1, MeasureReason::none, 0 } };
    // The later lraLu entry is invalid, and it overrides the valid 8.0 before it, so no change is
    // given.
    recordRangeChange ({ 6.0, 1 }, MeasureReason::none, twice.data(), twice.size(), true, MeasureReason::unsupported, change);
    EXPECT_EQ (change.status, MeasureReason::tooShort);
    EXPECT_EQ (change.changeValid, 0);
    // Only lraLuX is passed. Names have to match in full, so no source is found and the status is
    // the reason handed in by the caller.
    recordRangeChange ({ 6.0, 1 }, MeasureReason::none, twice.data() + 2, 1, true, MeasureReason::unsupported, change);
    EXPECT_EQ (change.status, MeasureReason::unsupported);
    // A null pointer with a count of 0 is accepted, and again the caller's reason, now capacity,
    // becomes the status.
    recordRangeChange ({ 6.0, 1 }, MeasureReason::none, nullptr, 0, false, MeasureReason::capacity, change);
    EXPECT_EQ (change.status, MeasureReason::capacity);
    // A missing master reading reports its own reason, although the source's 8.0 was found.
    recordRangeChange ({ unset, 0 }, MeasureReason::nonFinite, twice.data(), 1, true, MeasureReason::unsupported, change);
    EXPECT_EQ (change.status, MeasureReason::nonFinite);
    EXPECT_EQ (change.sourceFound, 1);
}

TEST (SearchEnd, TheChainSummaryReadsThePreparedChain)
{
    auto e = std::make_unique<MasterEngine>();
    // A chain that was never prepared still gives a summary, with no latency and with mono bass on
    // at 120 Hz.
    const ChainSummary unprepared = e->chainSummary();
    EXPECT_EQ (unprepared.latencyFrames, 0);
    EXPECT_EQ (unprepared.monoBassOn, 1);
    EXPECT_EQ (unprepared.monoBassHz, 120.0f);
    EXPECT_EQ (unprepared.limiterCeilingDb, 0.0);

    ChainLayout layout;
    layout.bands = 0;
    layout.monoBassA = 1;
    // The targets are set before prepareChain, and the ceiling and the glue mix come back
    // unchanged in the summary.
    e->chain.targetStages.limiter.ceilingDb = -1.5;
    e->chain.targetStages.limiter.cutHeadroomDb = 20.0;
    e->chain.targetStages.glueRouting.glueMix = 0.4;
    ASSERT_TRUE (prepareChain (e->chain, 48000.0, 2, layout));
    const ChainSummary s = e->chainSummary();
    // The expected latencies are read from the chain itself, so these checks show that the summary
    // passes them on, not that their size is right.
    EXPECT_EQ (s.latencyFrames, e->chain.latency);
    EXPECT_EQ (s.blockFrames, layout.block);
    EXPECT_EQ (s.limiterLatency, e->chain.limiter.latency());
    EXPECT_GT (s.limiterLookahead, 0);
    EXPECT_EQ (s.oversampling, layout.oversamplingFactor);
    // Four times 65 taps less one, over eight: 32 frames of filter delay.
    EXPECT_EQ (s.processingLatency, s.glueLatency + 32);
    EXPECT_EQ (s.limiterCeilingDb, -1.5);
    // Headroom counts for at most 12 dB: with 20 in the limiter's settings, the threshold lies 12
    // dB above the ceiling.
    EXPECT_EQ (s.limiterThresholdDb, e->chain.limiterSettings.ceilingDb + std::min (12.0, e->chain.limiterSettings.cutHeadroomDb));
    EXPECT_EQ (s.glueMixShare, 0.4);
    EXPECT_EQ (s.monoBassOn, 1);
    EXPECT_EQ (s.saturationLatency, 0);
    EXPECT_EQ (s.highBandHz, 0.0);
}

TEST (SearchEnd, TheKeptRendersSaturationBecomesTheMastersDetail)
{
    auto e = std::make_unique<MasterEngine>();
    e->chain.layout.saturation = 1;
    std::vector<float> in (64, 0.5f), out (64, 0.4f);
    const float* inputs[1] = { in.data() };
    const float* outputs[1] = { out.data() };
    // One block at 0.5 in and 0.4 out gives the ratio 0.8 expected in the detail below.
    e->chain.saturationHistogram.record (inputs, outputs, 1, 64, 1.0, nullptr);
    // The engine owns the search, so this raw pointer back to it stays valid for as long as e
    // lives. It has to be set before keepRender, which needs the engine's histogram.
    e->search.engine = e.get();

    struct Case { double share; std::int32_t outcome; std::uint8_t bypassed, kept, detail; };
    // A detail needs a kept reading, outcome 1 and a stage that is not bypassed. Rows two and
    // three each lack one of the last two and still keep the reading. NaN and 1.5 are no valid
    // fractions, so there is nothing to keep.
    for (const Case c : { Case { 0.5, 1, 0, 1, 1 }, Case { 0.5, 2, 0, 1, 0 }, Case { 0.5, 1, 1, 1, 0 },
                          Case { unset, 1, 0, 0, 0 }, Case { 1.5, 1, 0, 0, 0 } })
    {
        e->search.settings.saturationShareHand = c.share;
        e->chain.stages.saturationBypassed = c.bypassed;
        // keepRender has to come before finishGainSearch, which can only publish a reading that
        // was already kept.
        e->search.keepRender();
        EXPECT_EQ (e->search.keptSaturationOk, c.kept) << c.share;
        e->search.state = c.outcome == 1 ? GainSearchState::landed : GainSearchState::ended;
        e->finishGainSearch (c.outcome);
        // One engine goes through all rows, so the flag set in the first has to be cleared again
        // by the second.
        EXPECT_EQ (e->saturationDetailPresent, c.detail) << c.share << " " << c.outcome;
        if (c.detail != 0)
        {
            EXPECT_NEAR (e->saturationDetail.medianRatio, 0.8, 1e-6);
        }
    }
}
