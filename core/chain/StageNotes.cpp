/*
 * Turns a resolved chain into the notes that explain it, each a catalogue message with its
 * arguments in the fixed array of the ChainResolution. buildStageNotes asks the per-stage
 * functions in chain order; they return a message, or nothing when there is nothing to say, and
 * appendStageNote stores it. It does not reset noteCount, so a second run on the same resolution
 * adds to the first. finishStageNotes must come after it, because it finds an earlier waiting note
 * only in the last filled slot; it can be repeated as the awaited analysis advances.
 */
#include "core/chain/StageNotes.h"

#include "core/chain/ComfortRange.h"
#include "core/chain/ComfortVerdict.h"
#include "core/chain/MonoBassZones.h"
#include "core/messages/MessageIds.h"
#include "core/tuning/TuningTrap.h"

namespace vantrel::session
{
namespace
{
namespace id = messageId;

// Mode 0 is the remaining case, in which the machine's verdict decides.
constexpr std::uint8_t needlesManual = 1, needlesOff = 2;

MessageArg hz1 (double v) noexcept { return numberArg (v, MessageUnit::hz, 1); }
MessageArg db1 (double v) noexcept { return numberArg (v, MessageUnit::db, 1); }
MessageArg dbtp1 (double v) noexcept { return numberArg (v, MessageUnit::dbtp, 1); }
MessageArg seconds1 (double v) noexcept { return numberArg (v, MessageUnit::s, 1); }
// A hand value or a tuning bound shows as it was written: 60 as "60", 62.5 as "62.5".
MessageArg exactHz (double v) noexcept { return exactNumberArg (MessageUnit::hz, v); }

// Messages take a fixed number of arguments, so an absent reading is passed as 0 instead of
// whatever its unset value holds.
double orZero (const OptionalNumber& n) noexcept
{
    return n.present ? n.value : 0.0;
}

NodeRef tuningTable (const EngineTuning& tuning, std::string_view name) noexcept
{
    return tuning.tuning.child (name);
}

// The device term naming a stage in the waiting note.
std::uint16_t deviceTermOf (std::uint8_t stage) noexcept
{
    // Indexed by StageKind: the limiter, stage 5, gives 41. Bands breaks the run with 133, so the
    // term cannot be computed from the stage. A stage added without an entry here would get term 0
    // without a compile error.
    static constexpr std::uint16_t terms[stageKindCount] { 36, 37, 38, 39, 40, 41, 42, 43, 133 };
    if (stage >= stageKindCount)
        tuningTrap();
    return terms[stage];
}

// The "needlesWhy" term of a why code; the pending code has none.
std::optional<std::uint16_t> needlesWhyTerm (NeedlesWhy why) noexcept
{
    const auto code = static_cast<std::uint16_t> (why);
    // Both ranges rely on the order of the enumerators. The second offset is one lower to close
    // the gap left by the pending code: if littleNeed is code n and unmeasured is n + 2, their
    // terms are 43 + n and 44 + n.
    if (why >= NeedlesWhy::shell && why <= NeedlesWhy::littleNeed)
        return static_cast<std::uint16_t> (43 + code);
    if (why >= NeedlesWhy::unmeasured && why <= NeedlesWhy::longNeedles)
        return static_cast<std::uint16_t> (42 + code);
    return std::nullopt;
}

void appendIf (ChainResolution& r, StageKind stage, const std::optional<EngineMessage>& message) noexcept
{
    if (message)
        appendStageNote (r, stage, *message);
}

void glueNotes (ChainResolution& r) noexcept
{
    const GlueParams& g = r.glue;
    // This status gets only this note: the next test returns for it, since tempo and release are
    // explained only for a fully active glue.
    if (g.status == GlueStatus::activeWithoutShortTerm)
        appendStageNote (r, StageKind::glue, makeMessage1 (id::glueUnavailable, db1 (g.depthDb)));
    if (g.status != GlueStatus::active)
        return;
    // A tempo that is present but not detected is a substitute. When a headline tempo exists, the
    // note gives that one first and then the tempo in use; otherwise it gives the tempo in use
    // alone.
    if (g.bpm.present && ! g.tempoDetected)
    {
        const MessageArg bpm = numberArg (g.bpm.value, MessageUnit::bpm, 1);
        if (g.headlineBpm.present)
            appendStageNote (r, StageKind::glue,
                             makeMessage2 (id::glueTempoUnsure, numberArg (g.headlineBpm.value, MessageUnit::bpm, 1), bpm));
        else
            appendStageNote (r, StageKind::glue, makeMessage1 (id::glueTempoFallback, bpm));
    }
    // Both times must be present because the message shows the release in use beside the one in
    // releaseMs; the clamped flag alone is not enough.
    if (g.releaseClamped && g.releaseUsedMs.present && g.releaseMs.present)
        appendStageNote (r, StageKind::glue,
                         makeMessage2 (id::glueReleaseHeld, numberArg (g.releaseUsedMs.value, MessageUnit::ms, 0),
                                       numberArg (g.releaseMs.value, MessageUnit::ms, 0)));
}

void limiterNotes (ChainResolution& r, const EngineTuning& tuning) noexcept
{
    const LimiterStage& l = r.limiter;
    appendStageNote (r, StageKind::limiter, limiterNote (l, tuning));
    // The machine's reason is named only if it has a term; while the verdict is pending there is
    // none and this note is left out.
    if (l.needlesAgainstMachine)
        if (const auto term = needlesWhyTerm (l.need.reason))
            appendStageNote (r, StageKind::limiter, makeMessage1 (id::needlesAgainstMachine, termArg (*term)));
    // The vinyl notes are independent of one another, so together with the two above the limiter
    // can have five notes.
    if (l.vinylCeiling)
        appendStageNote (r, StageKind::limiter, makeMessage2 (id::vinylCeiling, dbtp1 (l.ceilingDbTp), dbtp1 (l.rowTpDbTp)));
    if (l.vinylNeedles)
        appendStageNote (r, StageKind::limiter, makeMessage (id::vinylNeedles));
    // The frequency is kept in Hz and shown in kHz: 16000 becomes 16.
    if (l.vinyl)
        appendStageNote (r, StageKind::limiter,
                         makeMessage1 (id::vinylTop, numberArg (l.vinylTopHz / 1000.0, MessageUnit::khz, 1)));
}

void ditherNote (ChainResolution& r, const EngineTuning& tuning) noexcept
{
    const DitherDecision& d = r.dither;
    const MessageArg bits = integerArg (d.bitDepth);
    const MessageArg upTo = integerArg (tuning.ditherOnUpToBits);
    EngineMessage m;
    // Exactly one note results and the first match wins. The hand switch is tested before
    // "applies", so turning dither off by hand is not reported as a plain "off". The last two
    // cases are reached only when dither does not apply to the target's bit depth.
    if (d.on)
        m = makeMessage1 (id::ditherOn, bits);
    else if (d.offByHand)
        m = makeMessage1 (id::ditherOffByHand, bits);
    else if (d.applies)
        m = makeMessage1 (id::ditherOff, bits);
    else if (d.handWithoutEffect)
        m = makeMessage2 (id::ditherKept, bits, upTo);
    else
        m = makeMessage2 (id::ditherNotApplied, bits, upTo);
    appendStageNote (r, StageKind::dither, m);
}
} // namespace

void appendStageNote (ChainResolution& r, StageKind stage, const EngineMessage& message) noexcept
{
    // Tested before the write, because the array has a fixed size. A full list stops the program
    // instead of dropping a note.
    if (r.noteCount >= stageNoteCapacity)
        tuningTrap();
    r.notes[r.noteCount] = { stage, message };
    ++r.noteCount;
}

EngineMessage comfortMessage (std::uint16_t messageId, double cutoff, double low, double high) noexcept
{
    // The bounds appear as the tuning has them, and only the upper one carries the unit.
    return makeMessage3 (messageId, hz1 (cutoff), exactNumberArg (MessageUnit::none, low), exactHz (high));
}

EngineMessage hpfNote (const ChainResolution& r, const EngineTuning& tuning) noexcept
{
    const HpfMachineDetail& d = r.machineDetail.hpf;
    // A value set or kept by the user, or a stage that is off, is explained by that alone. The
    // other states go on to the machine's reason below. The first two show hpfFq, the frequency in
    // force, while the reasons show the cutoff field.
    switch (d.hpfValueState)
    {
        case ValueState::byHand: return makeMessage1 (id::hpfByHand, hz1 (d.hpfFq));
        case ValueState::kept: return makeMessage1 (id::hpfKept, hz1 (d.hpfFq));
        case ValueState::off: return makeMessage (id::hpfOff);
        default: break;
    }
    const MessageArg cutoff = hz1 (d.cutoff);
    // An absent note becomes 0 here. The arguments are prepared for all reasons at once, though
    // several of the messages below use only the cutoff.
    const MessageArg note = noteArg (d.note.present ? static_cast<std::uint64_t> (d.note.value) : 0u);
    const MessageArg hz = hz1 (orZero (d.noteHz));
    const MessageArg loss = db1 (orZero (d.loss));
    switch (d.reason)
    {
        case HpfReason::fromNote: return makeMessage4 (id::hpfNote, cutoff, note, hz, loss);
        case HpfReason::floorAboveCutoff: return makeMessage4 (id::hpfFloor, cutoff, note, hz, loss);
        case HpfReason::floorAboveNote: return makeMessage4 (id::hpfBelowFloor, cutoff, note, hz, loss);
        case HpfReason::top: return makeMessage3 (id::hpfTop, cutoff, note, hz);
        case HpfReason::noNote: return makeMessage1 (id::hpfUnsure, cutoff);
        case HpfReason::shortInput:
            return makeMessage2 (id::hpfShort, cutoff,
                                 exactNumberArg (MessageUnit::s, tuningTable (tuning, "input").child ("shortSeconds").number()));
        case HpfReason::quietInput: return makeMessage1 (id::hpfQuiet, cutoff);
        case HpfReason::unmeasured: return makeMessage1 (id::hpfUnmeasured, cutoff);
        default: tuningTrap();
    }
}

std::optional<EngineMessage> hpfComfortNote (const ChainResolution& r, const EngineTuning& tuning) noexcept
{
    const HpfMachineDetail& d = r.machineDetail.hpf;
    const ComfortVerdict where = gradeComfort (comfortRange (tuning, knobId::hpfFq), d.hpfFq);
    const NodeRef comfort = tuningTable (tuning, "hpf").child ("comfort");
    // Read before the early return, so a missing bound shows up even when the cutoff lies within
    // the range and no note results.
    const double low = comfort.child ("lowHz").number();
    const double high = comfort.child ("highHz").number();
    if (where.status != ComfortStatus::graded || ! where.defined || where.side == ComfortSide::within)
        return std::nullopt;
    return comfortMessage (where.side == ComfortSide::below ? id::hpfBelowComfort : id::hpfAboveComfort, d.hpfFq, low, high);
}

std::optional<EngineMessage> hpfSlopeNote (const ChainResolution& r, const EngineTuning& tuning) noexcept
{
    const NodeRef normal = tuningTable (tuning, "hpf").child ("slopesNormal");
    const std::uint32_t count = normal.childCount();
    // With an empty list, count - 1 would wrap around to 4294967295 and be used as an index.
    if (count == 0)
        tuningTrap();
    // The list has to be in ascending order, as only its first and last entries are read. With 12
    // and 24, a slope of 6 gives the gentle note with 6 and 12, and 48 gives the steep note with
    // 48 and 24. A slope of 18 gives none, although it is not in the list.
    const auto gentlest = static_cast<std::int64_t> (normal.element (0).number());
    const auto steepest = static_cast<std::int64_t> (normal.element (count - 1).number());
    const std::int64_t slope = r.machineDetail.hpf.hpfSlope;
    if (slope < gentlest)
        return makeMessage2 (id::hpfSlopeGentle, integerArg (slope), integerArg (gentlest));
    if (slope > steepest)
        return makeMessage2 (id::hpfSlopeSteep, integerArg (slope), integerArg (steepest));
    return std::nullopt;
}

std::optional<EngineMessage> monoBassNote (const ChainResolution& r) noexcept
{
    const MonoBassMachineDetail& m = r.machineDetail.monoBass;
    // Relies on quietInput being the last reason. The tests below have no default, so an unknown
    // reason would otherwise pass as "no note".
    if (m.reason > MonoBassReason::quietInput)
        tuningTrap();
    // The user's choice is tested before the loss, so a by-hand or kept stage does not get the
    // anti-phase message from here; buildStageNotes adds it separately.
    if (m.monoBassValueState == ValueState::byHand)
        return makeMessage1 (id::monoBassByHand, exactHz (m.monoBassFq));
    if (m.monoBassValueState == ValueState::kept)
        return makeMessage1 (id::monoBassKept, exactHz (m.monoBassFq));
    if (m.reason == MonoBassReason::warnLoss && m.monoBassValueState == ValueState::asMachine)
        return makeMessage1 (id::monoBassPartial, db1 (orZero (m.loss)));
    if (m.reason == MonoBassReason::highLoss)
        return makeMessage1 (id::monoBassAntiPhase, db1 (orZero (m.loss)));
    // A missing loss is worth a note only when it leaves the stage off. Combinations not listed
    // here give none.
    if (m.reason == MonoBassReason::noLoss && m.monoBassValueState == ValueState::off)
        return makeMessage (id::monoBassUnmeasured);
    return std::nullopt;
}

std::optional<EngineMessage> monoBassZonesNote (const ChainResolution& r, const EngineTuning& tuning) noexcept
{
    const double crossover = r.machineDetail.monoBass.monoBassFq;
    // Any non-zero result means the crossover lies in at least one zone, which needs no note.
    if (monoBassZones (crossover) != 0)
        return std::nullopt;
    const NodeRef zones = tuningTable (tuning, "monoBass").child ("zones");
    const NodeRef club = zones.child ("club");
    const NodeRef vinyl = zones.child ("vinyl");
    const double clubFrom = club.child ("fromHz").number(), vinylFrom = vinyl.child ("fromHz").number();
    // Below both zones the note names where they start, otherwise where they end. With zones of 80
    // to 120 and 150 to 200 Hz, 60 gives the first message with 80 and 150. Both 130, which lies
    // between them, and 250 give the second with 120 and 200.
    if (crossover < clubFrom && crossover < vinylFrom)
        return makeMessage3 (id::monoBassBelowZones, exactHz (crossover), exactHz (clubFrom), exactHz (vinylFrom));
    return makeMessage3 (id::monoBassOutsideZones, exactHz (crossover), exactHz (club.child ("toHz").number()),
                         exactHz (vinyl.child ("toHz").number()));
}

std::optional<EngineMessage> eqOvershootNote (const EqWarning& eq) noexcept
{
    if (! eq.warn)
        return std::nullopt;
    return makeMessage2 (id::eqOvershoot, numberArg (eq.db, MessageUnit::db, 1, SignStyle::explicitSign),
                         numberArg (eq.hz, MessageUnit::hz, 0));
}

EngineMessage limiterNote (const LimiterStage& l, const EngineTuning& tuning) noexcept
{
    const MessageArg ceiling = dbtp1 (l.ceilingDbTp);
    const PeakClipperNeed& need = l.need;
    const NodeRef clipper = tuningTable (tuning, "limiter").child ("peakClipper");
    // An active cut is explained by its size and cause. Everything after this block explains why
    // there is no cut.
    if (l.cutActive)
    {
        const MessageArg cut = db1 (l.cutDb);
        // A cut the machine did not decide (set by hand, or switched on by a share) is the user's.
        if (l.needlesMode == needlesManual || need.decision == 0)
            return makeMessage2 (id::limiterManual, ceiling, cut);
        // Decision 0 has been handled above, so 1 means short needles and any other value the case
        // in between. The dose share is a fraction: 0.25 is shown as 25 percent.
        return makeMessage5 (need.decision == 1 ? id::limiterShort : id::limiterBetween, ceiling, cut,
                             numberArg (orZero (need.p90Ms), MessageUnit::ms, 0),
                             numberArg (orZero (need.bassDoseShare) * 100.0, MessageUnit::percent, 0),
                             db1 (orZero (need.plrDb)));
    }
    // Tested before the reasons, because with the needles switched off the machine's reason does
    // not explain the missing cut.
    if (l.needlesMode == needlesOff)
        return makeMessage1 (id::limiterNeedlesOff, ceiling);
    switch (need.reason)
    {
        case NeedlesWhy::target: return makeMessage1 (id::limiterNoClipper, ceiling);
        case NeedlesWhy::quiet: return makeMessage1 (id::limiterQuiet, ceiling);
        case NeedlesWhy::littleNeed:
            return makeMessage3 (id::limiterLittleNeed, ceiling, db1 (orZero (need.truePeakDelta)),
                                 exactNumberArg (MessageUnit::db, clipper.child ("littleNeedDb").number()));
        case NeedlesWhy::pending: return makeMessage1 (id::limiterPending, ceiling);
        case NeedlesWhy::unmeasured: return makeMessage1 (id::limiterUnmeasured, ceiling);
        case NeedlesWhy::noExcursions: return makeMessage1 (id::limiterNoExcursions, ceiling);
        case NeedlesWhy::clipped:
            return makeMessage2 (id::limiterClipped, ceiling, numberArg (orZero (need.clipsPerMinute), MessageUnit::none, 1));
        case NeedlesWhy::lowPlr:
            return makeMessage3 (id::limiterLowPlr, ceiling, db1 (orZero (need.plrDb)),
                                 exactNumberArg (MessageUnit::db, clipper.child ("longPlrDb").number()));
        case NeedlesWhy::bass:
            return makeMessage2 (id::limiterBass, ceiling, numberArg (orZero (need.bassDoseShare) * 100.0, MessageUnit::percent, 0));
        case NeedlesWhy::longNeedles:
            return makeMessage2 (id::limiterLong, ceiling, numberArg (orZero (need.p90Ms), MessageUnit::ms, 0));
        // The machine may be in favour of cuts while none is active, so this reason also needs a
        // message here and gets the plain one.
        case NeedlesWhy::cuts:
        case NeedlesWhy::shell:
        case NeedlesWhy::noReadings: return makeMessage1 (id::limiterPlain, ceiling);
        default: tuningTrap();
    }
}

// Adds at most 16 notes: three for hpf, four for mono bass, two for glue, five for the limiter,
// one for dither and one for an overshoot. With the waiting note that makes 17 of the 18 slots, so
// a new note here uses up the spare one.
void buildStageNotes (ChainResolution& r, const EngineTuning& tuning, const EqWarning& eq, const StageNoteHands& hands) noexcept
{
    const HpfMachineDetail& hpf = r.machineDetail.hpf;
    appendStageNote (r, StageKind::hpf, hpfNote (r, tuning));
    // Both tests are needed: the state covers the stage as a whole, the flag this one knob. A
    // slope set by hand thus draws no remark on a frequency the user left alone.
    if (hpf.hpfValueState == ValueState::byHand && hands.hpfFq)
        appendIf (r, StageKind::hpf, hpfComfortNote (r, tuning));
    if (hpf.hpfValueState == ValueState::byHand && hands.hpfSlope)
        appendIf (r, StageKind::hpf, hpfSlopeNote (r, tuning));

    const MonoBassMachineDetail& mono = r.machineDetail.monoBass;
    // For a high loss this gives the anti-phase message only when the stage is neither by hand nor
    // kept. The next test covers just those two states, so the message appears once in either
    // case.
    appendIf (r, StageKind::monoBass, monoBassNote (r));
    // The user keeps mono bass on against an anti-phase bass.
    if (mono.reason == MonoBassReason::highLoss && (mono.monoBassValueState == ValueState::byHand || mono.monoBassValueState == ValueState::kept))
        appendStageNote (r, StageKind::monoBass, makeMessage1 (id::monoBassAntiPhase, db1 (orZero (mono.loss))));
    if (mono.covered.present)
        appendStageNote (r, StageKind::monoBass,
                         makeMessage2 (id::monoBassPartWeighed, seconds1 (mono.covered.value), seconds1 (mono.whole)));
    if (mono.monoBassValueState == ValueState::byHand && hands.monoBassFq)
        appendIf (r, StageKind::monoBass, monoBassZonesNote (r, tuning));

    glueNotes (r);
    const bool overshoot = eq.warn && hands.eq;
    // The overshoot note is placed by its stage to keep the list in chain order: tilt comes before
    // the limiter, low and bands after dither.
    if (overshoot && eq.stage == StageKind::tilt)
        appendIf (r, StageKind::tilt, eqOvershootNote (eq));
    limiterNotes (r, tuning);
    ditherNote (r, tuning);
    if (overshoot && (eq.stage == StageKind::low || eq.stage == StageKind::bands))
        appendIf (r, eq.stage, eqOvershootNote (eq));
}

void finishStageNotes (ChainResolution& r) noexcept
{
    // Removes the waiting note of an earlier call first, so that it is replaced and not doubled,
    // and disappears once nothing is awaited. Only the last slot is looked at, so no other note
    // may be appended after it.
    if (r.noteCount > 0 && r.notes[r.noteCount - 1].message.id == id::planWaiting)
    {
        --r.noteCount;
        // Puts the slot back to its free state, so that nothing of the old message remains behind
        // noteCount.
        r.notes[r.noteCount] = StageNote {};
    }
    if (! r.waitingOn.present || ! r.waitingStage.present)
        return;
    const auto analyzer = analyzerTermOf (static_cast<AnalysisKind> (r.waitingOn.value));
    // An analysis without a term cannot be named, so the chain then has no waiting note although
    // it still waits.
    if (! analyzer)
        return;
    const std::uint8_t stage = r.waitingStage.value;
    const std::uint16_t device = deviceTermOf (stage);
    // The progress is a fraction: 0.42 is shown as 42 percent.
    appendStageNote (r, static_cast<StageKind> (stage),
                     makeMessage3 (id::planWaiting, termArg (device), termArg (*analyzer),
                                   numberArg (r.waitingProgress * 100.0, MessageUnit::percent, 0)));
}
} // namespace vantrel::session
