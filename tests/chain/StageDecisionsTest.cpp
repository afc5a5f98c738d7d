/*
 * Checks which stages a set of hand and machine values switches on, what provenance each decision
 * carries, and which analyses it still depends on. Measured items live in a SourceItems attached
 * to a SessionTuning; decide runs decideStages over that tuning and the layers, then hands back
 * the decisions with the needs mask from the context. The tuning sees the items through the
 * attachment, so a loudness changed later counts at the next decide without attaching again.
 * pendingAnalyses works on the same kind of mask and drops the analyses whose item state leaves
 * nothing to wait for.
 */
#include "core/chain/StageDecisions.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
const StageDecision& at (const StageDecisions& d, StageKind kind)
{
    return stageDecisionAt (d, kind);
}

struct Decided
{
    StageDecisions decisions {};
    std::uint32_t needs = 0;
    bool bands = false;
};

// With useHand false the hand layer is left out of the decision, which lets a test compare both
// outcomes from the same layers. The needs are copied out only after decideStages has run, because
// the context starts at 0 and is filled by that call.
Decided decide (const SessionTuning& t, const StageLayers& stages, bool useHand = true)
{
    Decided d;
    DecisionContext context { t, useHand, 0 };
    d.bands = decideStages (stages, d.decisions, context);
    d.needs = context.needs;
    return d;
}

// The key must match a row exactly: the optional is dereferenced without a test, so an unknown key
// has no defined result.
SessionTuning tuningFor (std::string_view target)
{
    SessionSettings settings;
    settings.targetIndex = *engineTuning()->targetIndexOf (target);
    return tuningForSettings (*engineTuning(), settings);
}

// A needs mask holds one bit per analysis, at the position of its enum value, so masks for several
// analyses can be joined with a bitwise or.
constexpr std::uint32_t bit (AnalysisKind kind)
{
    return 1u << static_cast<unsigned> (kind);
}
} // namespace

TEST (StageDecisions, LimiterIsOnEvenWhenItsMaskBitIsClear)
{
    SourceItems source;
    // Raising -20 to the target's -14 takes 6 dB, which lifts the peak from -4 to +2, 3 dB over
    // the -1 ceiling.
    source.loudness (-20.0, -4.0);
    SessionTuning t = tuningFor ("allStreaming");
    // 0x1ff sets one bit for each of the nine stages; clearing bit 5 leaves 0x1df. The limiter
    // must come out enabled all the same.
    t.stageMask = 0x1ff & ~(1u << 5);
    source.attach (t);
    const Decided d = decide (t, {});
    EXPECT_EQ (at (d.decisions, StageKind::limiter).enabled, 1);
    EXPECT_EQ (at (d.decisions, StageKind::limiter).provenance, 0);
    // Not offered: the clipper's verdict cannot change, so nothing is awaited.
    EXPECT_EQ (at (d.decisions, StageKind::limiter).needs, 0u);
}

TEST (StageDecisions, LimiterWaitsForTheExcursionsOnlyWhileTheyCanDecide)
{
    SourceItems source;
    source.loudness (-20.0, -4.0); // delta 3 dB against -14 / -1: too little need
    SessionTuning t = tuningFor ("allStreaming");
    source.attach (t);
    EXPECT_EQ (at (decide (t, {}).decisions, StageKind::limiter).needs, 0u);

    // The same 6 dB now lifts the peak from -2 to +4, 5 dB over the ceiling. That is enough need
    // for the excursions to sway the clipper, so the limiter waits for them.
    source.loudness (-20.0, -2.0); // delta 5 dB
    EXPECT_EQ (at (decide (t, {}).decisions, StageKind::limiter).needs, bit (AnalysisKind::excursions));

    StageLayers byHand;
    byHand.limiter.hand.needlesDb = { 2.0, true }; // a fixed cut by hand needs no analysis
    EXPECT_EQ (at (decide (t, byHand).decisions, StageKind::limiter).needs, 0u);
    // Without the hand layer the fixed cut is gone, and the decision depends on the excursions
    // again.
    EXPECT_EQ (at (decide (t, byHand, false).decisions, StageKind::limiter).needs, bit (AnalysisKind::excursions));
}

TEST (StageDecisions, DitherAppliesUpToSixteenBits)
{
    const auto& tuning = *engineTuning();
    EXPECT_FALSE (stageApplies (tuning, *tuning.targetIndexOf ("allStreaming"), 2, StageKind::dither)); // 24 bits
    EXPECT_TRUE (stageApplies (tuning, *tuning.targetIndexOf ("cd"), 2, StageKind::dither));             // 16 bits

    StageLayers stages;
    stages.dither.hand.on = { 1, true };
    SessionTuning deep = tuningFor ("allStreaming");
    deep.stageMask = 0x1ff;
    // A hand tick cannot force dither onto a 24-bit target. The stage stays off, yet provenance 1
    // still records that the hand switch was set.
    const auto off = at (decide (deep, stages).decisions, StageKind::dither);
    EXPECT_EQ (off.enabled, 0);
    EXPECT_EQ (off.provenance, 1);

    SessionTuning cd = tuningFor ("cd");
    cd.stageMask = 0x1ff;
    EXPECT_EQ (at (decide (cd, stages).decisions, StageKind::dither).enabled, 1);
    // The mask bit alone does not turn dither on: with the hand tick left out it stays off even at
    // 16 bits.
    EXPECT_EQ (at (decide (cd, stages, false).decisions, StageKind::dither).enabled, 0);
}

TEST (StageDecisions, MonoSourceNeitherAppliesNorWaitsForMonoBass)
{
    SourceItems source;
    source.loudness (-14.0, -1.0);
    SessionTuning t = tuningFor ("allStreaming");
    StageLayers stages;
    stages.monoBass.hand.on = { 1, true };

    source.attach (t, 2);
    const Decided stereo = decide (t, stages);
    EXPECT_EQ (at (stereo.decisions, StageKind::monoBass).enabled, 1);
    EXPECT_EQ (at (stereo.decisions, StageKind::monoBass).needs, bit (AnalysisKind::lowEnd120));

    // Attaching again with one channel changes only the source's shape; the hand tick stays set
    // and still has no effect. A stage that cannot apply must not hold the plan up either, hence
    // no needs.
    source.attach (t, 1);
    const Decided mono = decide (t, stages);
    EXPECT_EQ (at (mono.decisions, StageKind::monoBass).enabled, 0);
    EXPECT_EQ (at (mono.decisions, StageKind::monoBass).needs, 0u);
    EXPECT_FALSE (stageApplies (*engineTuning(), 0, 1, StageKind::monoBass));
    // Only a count of exactly one channel is tested as ruling the stage out; a count of 0 leaves
    // it applicable.
    EXPECT_TRUE (stageApplies (*engineTuning(), 0, 0, StageKind::monoBass));

    // A 150 Hz crossover waits for the 150 Hz low-end item.
    SessionTuning nuke = tuningFor ("maxNuke");
    source.attach (nuke, 2);
    EXPECT_EQ (at (decide (nuke, stages).decisions, StageKind::monoBass).needs, bit (AnalysisKind::lowEnd150));
}

TEST (StageDecisions, SwitchesAndProvenanceFromHandValues)
{
    SessionTuning t = tuningFor ("allStreaming");
    SourceItems source;
    source.loudness (-14.0, -1.0);
    source.attach (t);

    StageLayers stages;
    // A hand frequency without a hand switch is enough to turn the high-pass on. Provenance tells
    // the two apart: 2 here, where only a value was set, and 1 for the stages below whose switch
    // was set.
    stages.hpf.hand.fq = { 30.0, true };
    stages.bands.hand.on = { 1, true };
    stages.tilt.machine.on = 1;
    // Both layers speak about the tilt and disagree. The hand's 0 wins over the machine's 1, so an
    // explicit off must be kept distinct from a value that is not present.
    stages.tilt.hand.on = { 0, true };
    const Decided d = decide (t, stages);
    EXPECT_EQ (at (d.decisions, StageKind::hpf).enabled, 1);
    EXPECT_EQ (at (d.decisions, StageKind::hpf).provenance, 2);
    EXPECT_EQ (at (d.decisions, StageKind::hpf).needs, bit (AnalysisKind::lowEnd120));
    EXPECT_EQ (at (d.decisions, StageKind::bands).enabled, 0); // on, but every gain is zero
    EXPECT_EQ (at (d.decisions, StageKind::bands).provenance, 1);
    EXPECT_EQ (at (d.decisions, StageKind::tilt).enabled, 0);
    EXPECT_EQ (at (d.decisions, StageKind::tilt).provenance, 1);
    // This flag is true although the bands decision above is not enabled, so the two must not be
    // used for one another.
    EXPECT_TRUE (d.bands);

    // A cut counts as much as a boost: any gain other than zero makes the ticked bands worth
    // running.
    stages.bands.hand.air = { -0.5, true };
    EXPECT_EQ (at (decide (t, stages).decisions, StageKind::bands).enabled, 1);

    // The same layers without the hand: the high-pass loses its only reason to be on, and the
    // machine's tilt, overruled until now, comes through.
    const Decided machine = decide (t, stages, false);
    EXPECT_EQ (at (machine.decisions, StageKind::hpf).enabled, 0);
    EXPECT_EQ (at (machine.decisions, StageKind::hpf).provenance, 0);
    EXPECT_EQ (at (machine.decisions, StageKind::tilt).enabled, 1);
}

TEST (StageDecisions, QuietOrShortSourceLeavesTheHighPassWithoutNeeds)
{
    SourceItems source;
    source.loudness (-60.0, -40.0);
    SessionTuning t = tuningFor ("allStreaming");
    source.attach (t);
    StageLayers stages;
    stages.hpf.hand.on = { 1, true };
    // At -60 the source counts as quiet, and the ticked high-pass then asks for no low-end
    // analysis.
    EXPECT_TRUE (isQuietInput (t));
    EXPECT_EQ (at (decide (t, stages).decisions, StageKind::hpf).needs, 0u);

    source.loudness (-14.0, -1.0);
    // 48000 * 9 frames at 48000 Hz make nine seconds, which counts as short. The loudness is back
    // at a normal level, so the length is what is being tested.
    source.attach (t, 2, 48000, 48000 * 9);
    EXPECT_TRUE (isShortInput (t));
    // The mono loss is still measurable here, so a missing measurement is not what keeps the needs
    // at zero.
    EXPECT_TRUE (monoLossMeasurable (t));
    EXPECT_EQ (at (decide (t, stages).decisions, StageKind::hpf).needs, 0u);
}

TEST (StageDecisions, GlueWaitsForTheTempoWhenItWillPlaceItsThreshold)
{
    SourceItems source;
    source.loudness (-14.0, -1.0);
    SessionTuning t = tuningFor ("allStreaming");
    source.attach (t);
    StageLayers stages;
    stages.glue.hand.on = { 1, true }; // ticked without depth: 2.6 dB
    EXPECT_EQ (at (decide (t, stages).decisions, StageKind::glue).needs, 0u); // no short-term level yet

    // Once the short-term level is there, a threshold can be placed and the tempo becomes worth
    // waiting for. Before that the glue asks for nothing, not even for the traces themselves.
    source.set (AnalysisKind::traces, ItemState::done, { { "shortTermP95", -12.0 } });
    EXPECT_EQ (at (decide (t, stages).decisions, StageKind::glue).needs, bit (AnalysisKind::tempo));
    EXPECT_EQ (at (decide (t, stages, false).decisions, StageKind::glue).needs, 0u);
}

TEST (PendingAnalyses, ByItemState)
{
    SessionTuning t = tuningFor ("allStreaming");
    const std::uint32_t needs = bit (AnalysisKind::lowEnd120) | bit (AnalysisKind::excursions) | bit (AnalysisKind::tempo);
    EXPECT_EQ (pendingAnalyses (t, needs), needs); // no source attached

    SourceItems source;
    source.attach (t);
    EXPECT_EQ (pendingAnalyses (t, needs), needs); // all pending

    // A stopped item stays in the mask, while one marked notRun is dropped. The excursions follow
    // excursionsValid and not their item state: stopped but valid is dropped, done but not valid
    // is kept. Of the three bits asked for, only lowEnd120 is therefore left at the first check.
    source.set (AnalysisKind::lowEnd120, ItemState::stopped, {});
    source.set (AnalysisKind::tempo, ItemState::notRun, {});
    source.set (AnalysisKind::excursions, ItemState::stopped, {});
    t.excursionsValid = 1;
    EXPECT_EQ (pendingAnalyses (t, needs), bit (AnalysisKind::lowEnd120));
    t.excursionsValid = 0;
    EXPECT_EQ (pendingAnalyses (t, needs), bit (AnalysisKind::lowEnd120) | bit (AnalysisKind::excursions));
    source.set (AnalysisKind::excursions, ItemState::done, {});
    EXPECT_EQ (pendingAnalyses (t, needs), bit (AnalysisKind::lowEnd120) | bit (AnalysisKind::excursions));
    t.excursionsValid = 1;
    EXPECT_EQ (pendingAnalyses (t, needs), bit (AnalysisKind::lowEnd120));
}

TEST (StageDecisions, WaitingAndAnalyzerTerms)
{
    StageDecisions d {};
    EXPECT_FALSE (anyStageWaiting (d));
    // One waiting stage is enough to make the whole set count as waiting.
    d[1].waiting = 1;
    EXPECT_TRUE (anyStageWaiting (d));
    EXPECT_EQ (analyzerTermOf (AnalysisKind::lowEnd120), std::optional<std::uint16_t> (18));
    EXPECT_EQ (analyzerTermOf (AnalysisKind::lowEnd150), std::optional<std::uint16_t> (19));
    EXPECT_EQ (analyzerTermOf (AnalysisKind::excursions), std::optional<std::uint16_t> (35));
    // Not every analysis has a term, so callers must be ready for an empty optional.
    EXPECT_FALSE (analyzerTermOf (AnalysisKind::traces).has_value());
}

TEST (StageDecisionsDeath, StageKindBeyondTheChainStops)
{
    StageDecisions d {};
    // The kinds run from 0 to 8, so 9 is the first one past the end. Both functions end the
    // process instead of reading outside the array; EXPECT_DEATH runs each call in a child
    // process, so the test itself goes on.
    EXPECT_DEATH (stageDecisionAt (d, static_cast<StageKind> (9)), "");
    EXPECT_DEATH (stageApplies (*engineTuning(), 0, 2, static_cast<StageKind> (9)), "");
}
