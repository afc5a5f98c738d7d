/*
 * Checks which notes a resolved chain gets, in which order, and how they share a fixed set of
 * slots. buildStageNotes writes the notes that follow from the stage details, and finishStageNotes
 * then keeps at most one waiting note behind them. The resolution carries the notes and their
 * count, so both calls must be given the same object, in that order. limiterNote is also tested
 * alone, since it picks a single message from several competing conditions.
 */
#include "core/chain/StageNotes.h"

#include "core/messages/MessageIds.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel::session;

namespace
{
// Only the first noteCount slots are in use; the ones after it still hold a default message and
// must not be read as notes.
std::vector<std::uint16_t> idsOf (const ChainResolution& r)
{
    std::vector<std::uint16_t> ids;
    for (std::uint8_t i = 0; i < r.noteCount; ++i)
        ids.push_back (r.notes[i].message.id);
    return ids;
}

// A resolution with every stage at its most talkative: a hand high-pass outside its window with
// a steep slope, a hand crossover below the zones against an anti-phase bass weighed on part of
// the source, a glue with an unsure tempo and a held release, an overshooting tilt, a hand cut
// against the machine on a vinyl target, and dither.
ChainResolution talkative()
{
    ChainResolution r;
    r.state = ChainState::resolved;
    HpfMachineDetail& hpf = r.machineDetail.hpf;
    hpf.hpfValueState = ValueState::byHand;
    hpf.hpfFq = 20.0;
    hpf.hpfSlope = 48;
    MonoBassMachineDetail& mono = r.machineDetail.monoBass;
    mono.reason = MonoBassReason::highLoss;
    mono.loss = { 3.5, true };
    // Only 40 of the 60 that mono.whole gives were covered, which is what brings in the note about
    // a partly weighed bass.
    mono.covered = { 40.0, true };
    mono.whole = 60.0;
    mono.monoBassValueState = ValueState::byHand;
    mono.monoBassFq = 60.0;
    r.glue.status = GlueStatus::active;
    r.glue.bpm = { 120.0, true };
    r.glue.headlineBpm = { 61.0, true };
    r.glue.releaseClamped = true;
    // The wanted 900 ms is held to 500 ms; the two values and the clamped flag must agree for the
    // note to make sense.
    r.glue.releaseMs = { 900.0, true };
    r.glue.releaseUsedMs = { 500.0, true };
    r.limiter.ceilingDbTp = -1.0;
    r.limiter.cutActive = true;
    r.limiter.cutDb = 1.5;
    // Mode 1 is a cut set by hand. It outranks the lowPlr reason in the limiter's own note, and
    // that reason shows up only as an argument of the note about going against the machine.
    r.limiter.needlesMode = 1;
    r.limiter.needlesAgainstMachine = true;
    r.limiter.need.reason = NeedlesWhy::lowPlr;
    r.limiter.vinyl = true;
    r.limiter.vinylCeiling = true;
    r.limiter.vinylNeedles = true;
    r.limiter.rowTpDbTp = -3.0;
    r.limiter.vinylTopHz = 16000.0;
    r.dither.bitDepth = 16;
    r.dither.applies = true;
    r.dither.on = true;
    return r;
}
} // namespace

TEST (StageNotes, AFullSetStaysWithinTheSlots)
{
    ChainResolution r = talkative();
    EqWarning eq;
    eq.warn = true;
    eq.db = 7.0;
    eq.hz = 16000.0;
    eq.stage = StageKind::tilt;
    buildStageNotes (r, *engineTuning(), eq, { true, true, true, true });
    // The waiting fields are set after the build on purpose: finishStageNotes alone reads them, so
    // a plan can start or stop waiting without its other notes being built again.
    r.waitingOn = { static_cast<std::uint8_t> (AnalysisKind::tempo), true };
    r.waitingStage = { static_cast<std::uint8_t> (StageKind::glue), true };
    finishStageNotes (r);
    namespace id = messageId;
    const std::vector<std::uint16_t> expected {
        id::hpfByHand, id::hpfBelowComfort, id::hpfSlopeSteep, id::monoBassByHand, id::monoBassAntiPhase,
        id::monoBassPartWeighed, id::monoBassBelowZones, id::glueTempoUnsure, id::glueReleaseHeld, id::eqOvershoot,
        id::limiterManual, id::needlesAgainstMachine, id::vinylCeiling, id::vinylNeedles, id::vinylTop, id::ditherOn,
        id::planWaiting,
    };
    EXPECT_EQ (idsOf (r), expected);
    // The list holds 17 notes, the waiting one included, and must leave at least one slot free. A
    // new kind of note that can occur together with all of these uses up that reserve.
    EXPECT_LT (r.noteCount, stageNoteCapacity);
    // The overshoot note takes its stage from the warning, so it belongs to the tilt although it
    // stands between the glue and limiter notes.
    EXPECT_EQ (r.notes[9].stage, StageKind::tilt);
    EXPECT_EQ (r.notes[11].message.arguments[0].termId, 52) << "the lowPlr term";
}

TEST (StageNotes, TheWaitingNoteIsReplacedNotAdded)
{
    ChainResolution r;
    r.waitingOn = { static_cast<std::uint8_t> (AnalysisKind::tempo), true };
    r.waitingStage = { static_cast<std::uint8_t> (StageKind::glue), true };
    r.waitingProgress = 0.25;
    finishStageNotes (r);
    ASSERT_EQ (r.noteCount, 1);
    r.waitingProgress = 0.5;
    // Running it a second time must find the earlier waiting note and overwrite it. Otherwise each
    // progress update would take another slot until none was left.
    finishStageNotes (r);
    ASSERT_EQ (r.noteCount, 1);
    const EngineMessage& m = r.notes[0].message;
    EXPECT_EQ (m.id, messageId::planWaiting);
    EXPECT_EQ (r.notes[0].stage, StageKind::glue);
    EXPECT_EQ (m.arguments[0].termId, 38);
    EXPECT_EQ (m.arguments[1].termId, 34);
    // The progress is a fraction in the resolution and a percentage in the message: 0.5 becomes
    // 50.
    EXPECT_EQ (m.arguments[2].number, 50.0);

    // Nothing awaited any more: the note goes, its slot is free again.
    r.waitingOn.present = false;
    finishStageNotes (r);
    EXPECT_EQ (r.noteCount, 0);
    // The freed slot goes back to message id 1 and does not keep the old waiting text.
    // waitingStage is still present here, so waitingOn alone decides whether the note exists.
    EXPECT_EQ (r.notes[0].message.id, 1);
}

TEST (StageNotes, ANineteenthNoteStopsTheProgram)
{
    ChainResolution r;
    for (int i = 0; i < stageNoteCapacity; ++i)
        appendStageNote (r, StageKind::limiter, makeMessage (messageId::vinylNeedles));
    // Exactly stageNoteCapacity notes fit. One more ends the process; it is neither dropped
    // silently nor written past the array.
    EXPECT_EQ (r.noteCount, stageNoteCapacity);
    EXPECT_DEATH (appendStageNote (r, StageKind::limiter, makeMessage (messageId::vinylNeedles)), "");
}

TEST (StageNotes, LimiterNotesFollowTheClippersReason)
{
    struct Case
    {
        NeedlesWhy why;
        std::uint16_t id;
    };
    namespace id = messageId;
    const Case cases[] = {
        { NeedlesWhy::cuts, id::limiterPlain },          { NeedlesWhy::target, id::limiterNoClipper },
        { NeedlesWhy::quiet, id::limiterQuiet },         { NeedlesWhy::littleNeed, id::limiterLittleNeed },
        { NeedlesWhy::pending, id::limiterPending },     { NeedlesWhy::unmeasured, id::limiterUnmeasured },
        { NeedlesWhy::noExcursions, id::limiterNoExcursions }, { NeedlesWhy::clipped, id::limiterClipped },
        { NeedlesWhy::lowPlr, id::limiterLowPlr },       { NeedlesWhy::bass, id::limiterBass },
        { NeedlesWhy::longNeedles, id::limiterLong },
    };
    for (const Case& c : cases)
    {
        LimiterStage l;
        // Only the reason is set, so everything else keeps its default and the message depends on
        // the reason alone.
        l.need.reason = c.why;
        EXPECT_EQ (limiterNote (l, *engineTuning()).id, c.id) << int (c.why);
    }
    LimiterStage off;
    // Mode 2 switches the clipper off, and its note is chosen without any reason being given.
    off.needlesMode = 2;
    EXPECT_EQ (limiterNote (off, *engineTuning()).id, id::limiterNeedlesOff);
    LimiterStage between;
    between.cutActive = true;
    // Decision 2 together with an active cut has a message of its own, again with no reason set.
    between.need.decision = 2;
    EXPECT_EQ (limiterNote (between, *engineTuning()).id, id::limiterBetween);
}
