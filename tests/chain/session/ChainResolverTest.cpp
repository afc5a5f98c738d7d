/*
 * Runs placeStages, resolveChain, resolveChainStages and updateEqCurves on a hand-built Session,
 * with no audio and no running analyses. PlacedSession fills the analysis items as if their work
 * had ended; a test then places the stages, changes a hand setting and reads the state, notes and
 * counters in s.chain and the session. A hand setting goes through applyStageSetting into
 * s.settings.stages and shows in the chain after the next resolveChain, so the order of those two
 * calls matters. Notes are compared as whole ordered lists per stage, which makes an extra or
 * reordered note fail as well as a lost one.
 */
#include "core/chain/session/ChainResolver.h"

#include "core/chain/StageRequests.h"
#include "core/chain/session/SessionChain.h"
#include "core/messages/MessageIds.h"
#include "core/session/Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

using namespace vantrel::session;

namespace
{
// A stereo minute at 48 kHz, measured at -20 LUFS and -2 dBTP, whose other analyses ended
// without readings (not run), and whose excursion item fits today's threshold: nothing is
// awaited, so the placed chain resolves at once.
struct PlacedSession
{
    Session s;
    // The loudness item points into this vector's buffer, so growing the vector would leave the
    // item with a dangling pointer.
    std::vector<Observation> loudness { { "integratedLufs", -20.0, 1, MeasureReason::none, 0 }, { "truePeakDb", -2.0, 1, MeasureReason::none, 0 } };

    // The target has to be a key the tuning knows, because the index found for it is dereferenced
    // directly.
    explicit PlacedSession (std::string_view target = "allStreaming")
    {
        s.channels = 2;
        s.sampleRate = 48000.0;
        s.frames = 48000 * 60;
        s.sourceKey = 0x77;
        s.measurementPasses = 1;
        // The loop relies on the kinds being numbered from 0 without gaps. The loudness item has
        // to be filled in after it, or its state and reason would be overwritten with "not run".
        for (std::size_t k = 0; k < analysisKindCount; ++k)
        {
            s.items[k].kind = static_cast<AnalysisKind> (k);
            s.items[k].state = ItemState::notRun;
            s.items[k].reason = MeasureReason::notImplemented;
        }
        AnalysisItem& item = s.item (AnalysisKind::loudness);
        item.state = ItemState::done;
        item.reason = MeasureReason::none;
        item.readings = loudness.data();
        item.readingCount = loudness.size();
        s.settings.targetIndex = *engineTuning()->targetIndexOf (target);
        s.excursionSourceKey = s.sourceKey;
        s.excursionThresholdKnown = true;
        // The threshold is the true peak less the delta. This comes after the target is chosen
        // because the delta depends on it: with the default target the delta is 5 dB, which gives
        // -2 - 5 = -7.
        s.excursionThreshold = -2.0 - excursionDeltaFor (s, s.settings).value;
    }

    // ASSERT macros need a void function and leave only this one when they fail, so the calling
    // test carries on after a failed placement.
    void place()
    {
        ASSERT_TRUE (placeStages (s));
        ASSERT_EQ (s.chain.state, ChainState::resolved);
    }

    // Stores a hand setting and resolves in one step; between the two calls s.chain would still
    // describe the old settings. The first argument of withNumber or withInteger picks the
    // setting: for the high-pass 0 is the switch, 1 the corner in Hz and 2 the slope.
    void set (StageSettingRequest request)
    {
        applyStageSetting (request, s.settings.stages);
        resolveChain (s);
    }

    /** The ids of the notes of one stage, in order. */
    std::vector<std::uint16_t> notesOf (StageKind stage) const
    {
        std::vector<std::uint16_t> ids;
        for (std::uint8_t i = 0; i < s.chain.noteCount; ++i)
            if (s.chain.notes[i].stage == stage)
                ids.push_back (s.chain.notes[i].message.id);
        return ids;
    }

    /** The note with this id; fails the test when there is none. */
    const EngineMessage& note (std::uint16_t id) const
    {
        for (std::uint8_t i = 0; i < s.chain.noteCount; ++i)
            if (s.chain.notes[i].message.id == id)
                return s.chain.notes[i].message;
        ADD_FAILURE() << "no note " << id;
        // ADD_FAILURE records the failure without leaving the function, so something must still be
        // returned; being static, this message outlives the call and the reference stays valid.
        static const EngineMessage none;
        return none;
    }
};

// Turns a message's arguments into doubles, so that integer and floating ones compare in one list:
// an integer 48 comes back as 48.0. The kind decides which member is read, and entries from
// m.count on are ignored.
std::vector<double> numbersOf (const EngineMessage& m)
{
    std::vector<double> values;
    for (std::uint8_t i = 0; i < m.count; ++i)
        values.push_back (m.arguments[i].kind == ArgKind::integer ? static_cast<double> (m.arguments[i].integer)
                                                                   : m.arguments[i].number);
    return values;
}
} // namespace

TEST (ChainResolver, UnplacedStagesWaitOrCannotBePlaced)
{
    // Without a source the state is none rather than cannotPlace, yet the call still counts as a
    // resolution.
    Session empty;
    resolveChain (empty);
    EXPECT_EQ (empty.chain.state, ChainState::none);
    EXPECT_EQ (empty.chain.notPlaced, 1);
    EXPECT_EQ (empty.resolutionCount, 1u);

    PlacedSession loaded;
    // Dropping only the count leaves the item done. That is what separates a finished measurement
    // without readings, which can never be placed, from one that is still to come.
    loaded.s.item (AnalysisKind::loudness).readingCount = 0;
    EXPECT_FALSE (placeStages (loaded.s));
    resolveChain (loaded.s);
    EXPECT_EQ (loaded.s.chain.state, ChainState::cannotPlace) << "measured, but without loudness readings";
    // The session repeats the chain's state as a byte, and the two have to agree after a
    // resolution.
    EXPECT_EQ (loaded.s.chainState, static_cast<std::uint8_t> (ChainState::cannotPlace));
}

TEST (ChainResolver, ResolvingTwiceWithoutAChangeDoesNotGradeAgain)
{
    PlacedSession placed;
    placed.place();
    Session& s = placed.s;
    // Taken after place(), which has already resolved the chain, so the checks below count only
    // what later calls add.
    const std::uint64_t count = s.resolutionCount;
    const std::uint64_t key = s.chain.key;
    // place() left the chain resolved, so this pins the byte value of that state.
    EXPECT_EQ (s.chainState, 3);
    EXPECT_FALSE (s.resolvedStagePending);

    // A mark in the findings survives a resolution that finds nothing changed.
    findingSlot (s.findings, FindingKind::clipping).value1 = 1234.0;
    resolveChain (s);
    EXPECT_EQ (s.resolutionCount, count);
    EXPECT_EQ (s.chain.key, key);
    EXPECT_EQ (findingSlot (s.findings, FindingKind::clipping).value1, 1234.0);

    // The new tilt changes the key, and grading then overwrites the 1234.0 planted above with 0.0.
    // Without that mark a skipped grading and a repeated one would leave the same findings.
    placed.set (StageSettingRequest { StageKind::tilt }.withNumber (1, 1.5));
    EXPECT_EQ (s.resolutionCount, count + 1);
    EXPECT_NE (s.chain.key, key);
    EXPECT_EQ (findingSlot (s.findings, FindingKind::clipping).value1, 0.0) << "graded again";
}

TEST (ChainResolver, HandHighPassCornersAgainstTheComfortWindow)
{
    struct Case
    {
        double hz;
        std::vector<std::uint16_t> notes;
    };
    // The comfort window runs from 30 to 42 Hz, so 20 lies below it, 45 above it and 36 inside. A
    // corner outside adds a second note that carries the corner and both bounds, for example 20,
    // 30, 42.
    const Case cases[] = {
        { 20.0, { messageId::hpfByHand, messageId::hpfBelowComfort } },
        { 45.0, { messageId::hpfByHand, messageId::hpfAboveComfort } },
        { 36.0, { messageId::hpfByHand } },
    };
    for (const Case& c : cases)
    {
        PlacedSession placed;
        placed.place();
        placed.set (StageSettingRequest { StageKind::hpf }.withNumber (1, c.hz));
        EXPECT_EQ (placed.s.chain.machineDetail.hpf.hpfValueState, ValueState::byHand);
        EXPECT_EQ (placed.notesOf (StageKind::hpf), c.notes) << c.hz << " Hz";
        // The 36 Hz case has a single note, so reading c.notes[1] without this check would run
        // past its end.
        if (c.notes.size() == 2)
            EXPECT_EQ (numbersOf (placed.note (c.notes[1])), (std::vector<double> { c.hz, 30.0, 42.0 }));
    }
}

TEST (ChainResolver, HandSlopesOutsideTheNormalOnes)
{
    struct Case
    {
        std::int64_t slope;
        std::uint16_t note;
        double bound;
    };
    // Each note carries the slope and the bound it passed: 48 is over the upper bound of 24, and 6
    // is under the lower bound of 12. The request leaves the corner alone, so a slope by itself is
    // enough to bring hpfByHand.
    const Case cases[] = { { 48, messageId::hpfSlopeSteep, 24.0 }, { 6, messageId::hpfSlopeGentle, 12.0 } };
    for (const Case& c : cases)
    {
        PlacedSession placed;
        placed.place();
        placed.set (StageSettingRequest { StageKind::hpf }.withInteger (2, c.slope));
        EXPECT_EQ (placed.notesOf (StageKind::hpf), (std::vector<std::uint16_t> { messageId::hpfByHand, c.note }));
        EXPECT_EQ (numbersOf (placed.note (c.note)), (std::vector<double> { static_cast<double> (c.slope), c.bound }));
    }
}

TEST (ChainResolver, HandValueEqualToTheMachineIsNotByHand)
{
    PlacedSession placed;
    placed.place();
    // Read back from the settings after placing, so the hand number is exactly the machine's and
    // the comparison needs no tolerance.
    const double machineFq = placed.s.settings.stages.hpf.machine.fq;
    const std::uint64_t count = placed.s.resolutionCount;
    placed.set (StageSettingRequest { StageKind::hpf }.withNumber (1, machineFq));
    // A hand value that is present changes the key even when it equals the machine's, so the chain
    // is resolved again. The value state, however, goes by the number and stays asMachine.
    EXPECT_EQ (placed.s.resolutionCount, count + 1);
    EXPECT_EQ (placed.s.chain.machineDetail.hpf.hpfValueState, ValueState::asMachine);
    EXPECT_EQ (placed.notesOf (StageKind::hpf), (std::vector<std::uint16_t> { messageId::hpfUnmeasured }));
}

TEST (ChainResolver, HandCrossoversAgainstTheMonoBassZones)
{
    struct Case
    {
        double hz;
        std::uint16_t zoneNote; // 0 for none
        std::vector<double> numbers;
    };
    // A zone note carries the crossover and two bounds: 60 Hz is reported against 80 to 120, and
    // 250 Hz against 120 to 200. 100 Hz lies between 80 and 120 and brings no zone note.
    const Case cases[] = {
        { 60.0, messageId::monoBassBelowZones, { 60.0, 80.0, 120.0 } },
        { 250.0, messageId::monoBassOutsideZones, { 250.0, 120.0, 200.0 } },
        { 100.0, 0, {} },
    };
    for (const Case& c : cases)
    {
        PlacedSession placed;
        placed.place();
        placed.set (StageSettingRequest { StageKind::monoBass }.withNumber (1, c.hz));
        std::vector<std::uint16_t> expected { messageId::monoBassByHand };
        if (c.zoneNote != 0)
            expected.push_back (c.zoneNote);
        EXPECT_EQ (placed.notesOf (StageKind::monoBass), expected) << c.hz << " Hz";
        if (c.zoneNote != 0)
            EXPECT_EQ (numbersOf (placed.note (c.zoneNote)), c.numbers);
    }
}

TEST (ChainResolver, DitherTickedForA24BitTargetIsKeptWithoutEffect)
{
    PlacedSession placed;
    placed.place();
    EXPECT_EQ (placed.notesOf (StageKind::dither), (std::vector<std::uint16_t> { messageId::ditherNotApplied }));
    // Ticking swaps the note instead of adding one: ditherNotApplied disappears and ditherKept
    // stands alone, with the target's 24 bits as its first number.
    placed.set (StageSettingRequest { StageKind::dither }.withInteger (0, 1));
    EXPECT_EQ (placed.notesOf (StageKind::dither), (std::vector<std::uint16_t> { messageId::ditherKept }));
    EXPECT_EQ (numbersOf (placed.note (messageId::ditherKept)), (std::vector<double> { 24.0, 16.0 }));
}

TEST (ChainResolver, WaitingChainNamesTheAwaitedAnalysis)
{
    // The low end still runs: the high-pass machine waits for it.
    PlacedSession placed;
    AnalysisItem& lowEnd = placed.s.item (AnalysisKind::lowEnd120);
    lowEnd.state = ItemState::pending;
    lowEnd.reason = MeasureReason::pending;
    // place() cannot be used here, since it asserts that the chain ends up resolved.
    ASSERT_TRUE (placeStages (placed.s));
    // A reference to the session's own chain, so the checks after each later resolveChain see the
    // new result without fetching it again.
    const ChainResolution& r = placed.s.chain;
    EXPECT_EQ (r.state, ChainState::waiting);
    EXPECT_TRUE (placed.s.resolvedStagePending);
    ASSERT_TRUE (r.waitingOn.present);
    EXPECT_EQ (r.waitingOn.value, static_cast<std::uint8_t> (AnalysisKind::lowEnd120));
    ASSERT_TRUE (r.waitingStage.present);
    EXPECT_EQ (r.waitingStage.value, 0);
    EXPECT_EQ (placed.notesOf (StageKind::hpf), (std::vector<std::uint16_t> { messageId::deviceUnmeasured, messageId::planWaiting }));
    EXPECT_NE (placed.s.chainStageBits & (1u << 3), 0u);

    // Another call refreshes the waiting note in place.
    const std::uint8_t notes = r.noteCount;
    resolveChain (placed.s);
    // A waiting note appended on each call would raise the count, so an equal count with
    // planWaiting still last shows that the old note was replaced.
    EXPECT_EQ (r.noteCount, notes);
    EXPECT_EQ (r.notes[notes - 1u].message.id, messageId::planWaiting);

    // A stopped awaited analysis is told apart.
    lowEnd.state = ItemState::stopped;
    // Only the item's state has changed and its reason is still pending, so the state alone brings
    // waitingStopped.
    resolveChain (placed.s);
    EXPECT_EQ (r.state, ChainState::waitingStopped);
}

TEST (ChainResolver, StageSettingsTakeTheMachineValuesAndDropUnofferedHands)
{
    PlacedSession placed;
    // 0x1ff has bits 0 to 8 set, indexed by StageKind; clearing the tilt's bit leaves that stage
    // unoffered.
    placed.s.limits.offeredStages = 0x1ffu & ~(1u << static_cast<unsigned> (StageKind::tilt));
    // Written straight into the settings without resolving, so that resolveChainStages is the call
    // that has to remove the hand value.
    applyStageSetting (StageSettingRequest { StageKind::tilt }.withNumber (1, 2.0), placed.s.settings.stages);
    resolveChainStages (placed.s, placed.s.settings);
    EXPECT_FALSE (placed.s.settings.stages.tilt.hand.db.present);
    EXPECT_EQ (placed.s.settings.stages.hpf.machine.fq, 32.0) << "the row's floor while the low end is unmeasured";
    EXPECT_EQ (placed.s.settings.stages.hpf.machine.slope, 24);
}

TEST (ChainResolver, EqCurvesWaitForTheAnalysisAndFollowTheTilt)
{
    PlacedSession placed;
    placed.place();
    Session& s = placed.s;
    EXPECT_FALSE (s.eqCurvesReady) << "the analysis is not in place yet";
    // 99.0 is a marker: while sourceAnalysisDone is false, updateEqCurves has to leave the points
    // as they are.
    s.eqCurveA[0].db = 99.0;
    updateEqCurves (s);
    EXPECT_EQ (s.eqCurveA[0].db, 99.0);

    s.sourceAnalysisDone = true;
    updateEqCurves (s);
    ASSERT_TRUE (s.eqCurvesReady);
    EXPECT_EQ (s.eqCurveA[0].hz, 20.0);
    // The first point, at 20 Hz, is where the two curves differ: the high-pass pulls A down, while
    // B stays at 0 because no tilt is set yet.
    EXPECT_LT (s.eqCurveA[0].db, -1.0) << "the high-pass takes the bottom";
    EXPECT_NEAR (s.eqCurveB[0].db, 0.0, 1e-9) << "curve B leaves the high-pass out";

    // No resolveChain call follows, so the curves are shown to pick up a changed setting from
    // updateEqCurves alone.
    applyStageSetting (StageSettingRequest { StageKind::tilt }.withNumber (1, 3.0), s.settings.stages);
    updateEqCurves (s);
    // Curve B is read because the high-pass lowers the bottom of curve A, which would give a
    // positive difference even without a tilt.
    const double low = s.eqCurveB[0].db, high = s.eqCurveB[eqCurvePointCount - 1].db;
    EXPECT_GT (high - low, 2.0) << "a positive tilt lifts the top against the bottom";
}

TEST (ChainResolver, ASettledItemReworksTheMachineValuesUnlessADocumentRules)
{
    struct Case
    {
        AnalysisKind kind;
        bool document;
        std::uint8_t masterDocument; // 0xFF: no master waits
        bool reworked;
        bool masterReworked;
    };
    // Of these kinds only lowEnd120 reworks the corner. The session and a waiting master each go
    // by their own document flag: { lowEnd120, true, 0 } keeps the session's 41 but reworks the
    // master's request to 32, and { lowEnd120, false, 1 } does the reverse.
    const Case cases[] = {
        { AnalysisKind::lowEnd120, false, 0xFF, true, false },
        { AnalysisKind::waveform, false, 0, false, false },
        { AnalysisKind::excursions, false, 0, false, false },
        { AnalysisKind::lowEnd120, true, 0xFF, false, false },
        { AnalysisKind::lowEnd120, false, 0, true, true },
        { AnalysisKind::lowEnd120, true, 0, false, true },
        { AnalysisKind::lowEnd120, false, 1, true, false },
    };
    for (const Case& c : cases)
    {
        PlacedSession placed;
        placed.place();
        Session& s = placed.s;
        s.settingsDocumentLoaded = c.document ? 1 : 0;
        // 41.0 differs from the 32.0 that a rework gives here, so the checks can tell a rework
        // from none. It is planted before the copy below, so the master's request starts from the
        // same value.
        s.settings.stages.hpf.machine.fq = 41.0;
        s.activeRequest.settings = s.settings;
        if (c.masterDocument != 0xFF)
        {
            s.masterActive = 1;
            s.masterWaiting = 1;
            s.activeDocumentFlag = c.masterDocument;
        }
        s.analysisSettled (c.kind);
        EXPECT_EQ (s.settings.stages.hpf.machine.fq, c.reworked ? 32.0 : 41.0) << int (c.kind) << " " << c.document;
        EXPECT_EQ (s.activeRequest.settings.stages.hpf.machine.fq, c.masterReworked ? 32.0 : 41.0)
            << int (c.kind) << " " << int (c.masterDocument);
    }
}

TEST (ChainResolver, TheStateFollowsTheMachineWhileAHandGlueWaitsForTempo)
{
    PlacedSession placed;
    std::vector<Observation> traces { { "shortTermP95", -18.0, 1, MeasureReason::none, 0 } };
    AnalysisItem& shortTerm = placed.s.item (AnalysisKind::traces);
    shortTerm.state = ItemState::done;
    shortTerm.reason = MeasureReason::none;
    shortTerm.readings = traces.data();
    shortTerm.readingCount = traces.size();
    AnalysisItem& tempo = placed.s.item (AnalysisKind::tempo);
    tempo.state = ItemState::pending;
    tempo.reason = MeasureReason::pending;
    // Placing succeeds and resolves although tempo is pending, because the machine's own chain
    // does not need it at this point.
    placed.place();
    placed.set (StageSettingRequest { StageKind::glue }.withInteger (0, 1));
    const ChainResolution& r = placed.s.chain;
    // Glue switched on by hand does need the tempo. It sets the tempo bit in pending and adds a
    // planWaiting note at the end, but the state still reads resolved.
    EXPECT_EQ (r.state, ChainState::resolved);
    EXPECT_NE (r.pending & (1u << static_cast<unsigned> (AnalysisKind::tempo)), 0u);
    ASSERT_TRUE (r.waitingOn.present);
    EXPECT_EQ (r.waitingOn.value, static_cast<std::uint8_t> (AnalysisKind::tempo));
    ASSERT_GT (r.noteCount, 0);
    EXPECT_EQ (r.notes[r.noteCount - 1u].message.id, messageId::planWaiting);
    EXPECT_EQ (r.notes[r.noteCount - 1u].stage, StageKind::glue);
    EXPECT_EQ (placed.s.chainStageBits, 0u) << "the machine's own chain waits for nothing";
}

TEST (ChainResolver, AHighPassSwitchedOffByHandIsOff)
{
    PlacedSession placed;
    placed.place();
    placed.set (StageSettingRequest { StageKind::hpf }.withInteger (0, 0));
    EXPECT_EQ (placed.s.chain.machineDetail.hpf.hpfValueState, ValueState::off);
    EXPECT_EQ (placed.s.chain.decisions[0].provenance, 1);
    // hpfOff stands alone: although the switch was set by hand, no hpfByHand note joins it.
    EXPECT_EQ (placed.notesOf (StageKind::hpf), (std::vector<std::uint16_t> { messageId::hpfOff }));
}
