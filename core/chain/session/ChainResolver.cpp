/*
 * Keeps a session's chain resolution in step with its settings and analyses. resolveChain builds a
 * working view of the session and remakes the resolution only when its key differs from the stored
 * one, then refreshes the progress and notes on each call. The machine values themselves live in
 * the settings, where resolveChainStages writes them. placeStages marks the stages as placed and
 * runs the full sequence; analysisSettled later reworks the machine values as readings arrive,
 * without resolving the chain itself.
 */
#include "core/chain/session/ChainResolver.h"

#include "core/analysis/FindingGrading.h"
#include "core/analysis/plan/AnalysisPassState.h"
#include "core/chain/EqBandList.h"
#include "core/chain/MachineValues.h"
#include "core/chain/StageNotes.h"
#include "core/chain/session/SessionChain.h"
#include "core/messages/MessageIds.h"
#include "core/session/Session.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <span>

namespace vantrel::session
{
namespace
{
constexpr ItemState stoppedState = ItemState::stopped;
// The need and pending masks hold one bit per analysis kind, at the position given by the kind's
// code.
constexpr std::uint32_t excursionBit = 1u << static_cast<unsigned> (AnalysisKind::excursions);
constexpr std::uint32_t tempoBit = 1u << static_cast<unsigned> (AnalysisKind::tempo);

bool offered (const SessionTuning& t, StageKind kind) noexcept
{
    return t.offers (static_cast<std::uint8_t> (kind));
}

// Whether the session's high-pass and mono-bass values are the machine's of today, set by hand,
// or kept from elsewhere (a settings document).
void fillValueStates (const SessionTuning& t, const StageLayers& s, const StageLayers& machine, MachineDetail& d) noexcept
{
    HpfMachineDetail& hpf = d.hpf;
    hpf.hpfFq = effective (s.hpf.hand.fq, s.hpf.machine.fq);
    hpf.hpfSlope = effective (s.hpf.hand.slope, s.hpf.machine.slope);
    // Off is decided before any values are compared, so a stage that is not on reads off even with
    // hand values. A hand value equal to today's machine value counts as asMachine; kept is what
    // remains when the values differ and no hand value is present.
    if (! effectiveOn (s.hpf) || ! offered (t, StageKind::hpf))
        hpf.hpfValueState = ValueState::off;
    else if (hpf.hpfFq == machine.hpf.machine.fq && hpf.hpfSlope == machine.hpf.machine.slope)
        hpf.hpfValueState = ValueState::asMachine;
    else
        hpf.hpfValueState = s.hpf.hand.fq.present || s.hpf.hand.slope.present ? ValueState::byHand : ValueState::kept;

    MonoBassMachineDetail& mono = d.monoBass;
    const bool monoOn = effectiveOn (s.monoBass);
    // Set only when today's machine values leave mono bass off while the session has it on.
    mono.monoBassOnAgainstMachine = machine.monoBass.machine.on == 0 && monoOn ? 1 : 0;
    mono.monoBassFq = effective (s.monoBass.hand.fq, s.monoBass.machine.fq);
    const double width = effective (s.monoBass.hand.width, s.monoBass.machine.width);
    if (! monoOn || ! offered (t, StageKind::monoBass))
        mono.monoBassValueState = ValueState::off;
    else if (mono.monoBassFq == machine.monoBass.machine.fq && width == machine.monoBass.machine.width)
        mono.monoBassValueState = ValueState::asMachine;
    else
        mono.monoBassValueState = s.monoBass.hand.fq.present || s.monoBass.hand.width.present ? ValueState::byHand : ValueState::kept;
}

// The item the chain waits for first: the excursions, then tempo, then the lowest kind.
OptionalByte firstAwaited (std::uint32_t pending) noexcept
{
    if ((pending & excursionBit) != 0)
        return { static_cast<std::uint8_t> (AnalysisKind::excursions), true };
    if ((pending & tempoBit) != 0)
        return { static_cast<std::uint8_t> (AnalysisKind::tempo), true };
    // The shift binds tighter than the mask: a pending value of binary 10100 first matches at k =
    // 2.
    for (std::uint8_t k = 0; k < analysisKindCount; ++k)
        if ((pending >> k & 1u) != 0)
            return { k, true };
    return {};
}

// A "deviceUnmeasured" note for every stage whose machine values wait, naming the first awaited
// analysis of the stage that has a name.
void unmeasuredNotes (ChainResolution& r) noexcept
{
    for (int stage = 0; stage < stageKindCount; ++stage)
    {
        const StageDecision& decision = r.decisions[static_cast<std::size_t> (stage)];
        if (decision.waiting == 0)
            continue;
        // Only analyses that the stage needs and that are still outstanding count: needs 0110 with
        // pending 1100 leaves 0100.
        const std::uint32_t awaited = decision.needs & r.pending;
        for (std::uint8_t k = 0; k < analysisKindCount; ++k)
        {
            if ((awaited >> k & 1u) == 0)
                continue;
            // A kind without a term is passed over so that a later awaited kind can supply the
            // name; if none has one, the stage gets no note. The break limits a stage to one note.
            if (const auto term = analyzerTermOf (static_cast<AnalysisKind> (k)))
            {
                appendStageNote (r, static_cast<StageKind> (stage), makeMessage1 (messageId::deviceUnmeasured, termArg (*term)));
                break;
            }
        }
    }
}

// Clears the whole resolution before refilling it, so nothing in it survives from the previous
// key. The order matters: the decisions must be in place before the notes and findings that read
// them.
void resolveAfresh (Session& s, const SessionTuning& t, std::uint64_t key) noexcept
{
    ++s.resolutionCount;
    s.chain = ChainResolution {};
    ChainResolution& r = s.chain;
    r.key = key;

    // An item state beyond stopped ends the program here, before it can steer the waiting logic
    // below.
    for (std::size_t k = 0; k < analysisKindCount; ++k)
        if (s.items[k].state > stoppedState)
            tuningTrap();

    const StageLayers& stages = s.settings.stages;
    if (! s.stagesPlaced)
    {
        // cannotPlace needs a source with channels and at least one measurement pass that still
        // left no loudness readings; until then the state is none.
        const bool measured = s.channels != 0 && s.measurementPasses != 0;
        r.state = measured && ! s.hasLoudnessReadings() ? ChainState::cannotPlace : ChainState::none;
    }
    else
    {
        // Today's machine values go into a local layer, not into the settings, so that
        // fillValueStates can compare the two.
        StageLayers machine;
        clearStageSettings (machine);
        machineStageValues (t, machine, r.decisions, r.machineDetail);
        fillValueStates (t, stages, machine, r.machineDetail);

        r.inputGain = inputLevels (t.engine, t.analysisItems()).gainDb;
        r.glue = resolveGlueParams (t, stages);
        s.machineGlue = machineGlueParams (t, stages);
        r.saturation = saturationLift (t, stages);
        r.limiter = limiterStageTuning (t, stages);
        r.dither = decideDither (t, stages);

        // This pass lets hand values count, so its needs include analyses wanted only by stages
        // the user switched on.
        DecisionContext withHand { t, true, 0 };
        decideStages (stages, r.decisions, withHand);
        r.needs = withHand.needs;
        r.pending = pendingAnalyses (t, r.needs);

        // The state follows the machine alone: a stage the user switched on may still wait
        // for an analysis while the machine's chain stands.
        StageDecisions scratch {};
        // The second pass leaves the hand values out. Its decisions go to scratch, so those of the
        // first pass stay in the resolution.
        DecisionContext machineOnly { t, false, 0 };
        decideStages (stages, scratch, machineOnly);
        const std::uint32_t awaited = pendingAnalyses (t, machineOnly.needs);
        // The session keeps the machine-only bits while r.pending keeps the wider set. A tempo
        // needed only by a stage switched on by hand shows in r.pending but not here, and the
        // state stays resolved.
        s.chainStageBits = awaited;
        r.state = ChainState::resolved;
        if (awaited != 0)
        {
            r.state = ChainState::waiting;
            // One stopped item among the awaited ones is enough for waitingStopped, even when
            // others are still to come.
            for (std::size_t k = 0; k < analysisKindCount; ++k)
                if ((awaited >> k & 1u) != 0 && s.items[k].state == stoppedState)
                    r.state = ChainState::waitingStopped;
        }

        // Taken from r.pending, not from the machine-only bits, so a resolved chain can still name
        // an analysis. The stage named with it is the lowest one whose needs hold that kind.
        r.waitingOn = firstAwaited (r.pending);
        if (r.waitingOn.present)
            for (std::uint8_t stage = 0; stage < stageKindCount; ++stage)
                if ((r.decisions[stage].needs >> r.waitingOn.value & 1u) != 0)
                {
                    r.waitingStage = { stage, true };
                    break;
                }
    }

    r.notPlaced = s.stagesPlaced ? 0 : 1;
    if (r.state == ChainState::waiting || r.state == ChainState::waitingStopped)
        unmeasuredNotes (r);
    else if (r.state == ChainState::resolved)
    {
        // Tells the notes which values the user set. One flag covers the whole EQ: a hand value or
        // a hand switch in tilt, low or bands raises it.
        StageNoteHands hands;
        hands.hpfFq = stages.hpf.hand.fq.present;
        hands.hpfSlope = stages.hpf.hand.slope.present;
        hands.monoBassFq = stages.monoBass.hand.fq.present;
        hands.eq = anyHandValue (stages.tilt.hand) || stages.tilt.hand.on.present || anyHandValue (stages.low.hand)
                   || stages.low.hand.on.present || anyHandValue (stages.bands.hand) || stages.bands.hand.on.present;
        buildStageNotes (r, t.engine, eqWarningFor (stages, t.engine, static_cast<double> (t.sampleRate)), hands);
    }
    // The unplaced branch above does not write these bits, so any left from an earlier resolution
    // are cleared here.
    if (! s.stagesPlaced)
        s.chainStageBits = 0;

    FindingContext context;
    context.tuning = &t.engine;
    context.items = t.items;
    context.itemCount = t.itemCount;
    context.channels = t.channels;
    context.sampleRate = t.sampleRate;
    context.frames = t.frames;
    // A depth of zero or less is passed as 0, since the cast would turn a negative one into a huge
    // number.
    context.bitDepth = t.bitDepth > 0 ? static_cast<std::uint32_t> (t.bitDepth) : 0u;
    // Before placement the decisions hold only their cleared values, so the findings are graded
    // with both stages off.
    context.hpfOn = s.stagesPlaced && r.decisions[static_cast<std::size_t> (StageKind::hpf)].enabled != 0;
    context.monoBassOn = s.stagesPlaced && r.decisions[static_cast<std::size_t> (StageKind::monoBass)].enabled != 0;
    s.findings = gradeFindings (context);
}
} // namespace

// Only the stage settings are kept from this run; the decisions and the machine detail are
// discarded, and resolveChain makes its own.
void resolveChainStages (const Session& s, SessionSettings& settings) noexcept
{
    SessionTuning t;
    sessionTuning (s, settings, t);
    MachineDetail detail;
    StageDecisions scratch {};
    machineStageValues (t, settings.stages, scratch, detail);
    dropUnofferedHandValues (settings.stages, t.stageMask);
}

void resolveChain (Session& s) noexcept
{
    // A waiting delivery tells why it does not start: the session grades only once its
    // analyses have ended.
    const bool analysing = s.analysisId != 0 || s.excursionId != 0;
    for (std::uint32_t i = 0; i < std::min (s.deliveryCount, deliveryRowCapacity); ++i)
    {
        DeliveryRow& row = s.deliveries[i];
        // A started row ends up with no value at all, while any other row carries 0 or 1.
        row.analysisRunning = OptionalByte {};
        if (row.started != 1)
            row.analysisRunning = { static_cast<std::uint8_t> (analysing ? 1 : 0), true };
    }

    SessionTuning t;
    sessionTuning (s, s.settings, t);
    const std::uint64_t key = resolutionKey (s, t);
    // The count covers the first call, when the stored key could happen to equal the computed one.
    if (key != s.chain.key || s.resolutionCount == 0)
        resolveAfresh (s, t, key);

    ChainResolution& r = s.chain;
    r.documentInForce = s.settingsDocumentLoaded != 0 ? 1 : 0;
    // Reset first, so the progress stays 0 unless one of the two cases below applies.
    r.waitingProgress = 0.0;
    if (r.waitingOn.present && r.waitingOn.value == static_cast<std::uint8_t> (AnalysisKind::excursions) && s.excursionId != 0)
        r.waitingProgress = s.excursionStatus.fraction;
    // Counts only while the running pass stands at its tempo step: 250 of 1000 frames gives 0.25.
    // The frame test guards the division, and the index test must come before the array access.
    if (r.waitingOn.present && r.waitingOn.value == static_cast<std::uint8_t> (AnalysisKind::tempo) && s.analysisPass != nullptr
        && s.frames != 0 && s.analysisPass->orderIndex < analysisOrderEnd
        && analysisOrder[s.analysisPass->orderIndex] == static_cast<std::uint8_t> (AnalysisKind::tempo))
        r.waitingProgress = static_cast<double> (s.analysisPass->framesDone) / static_cast<double> (s.frames);
    finishStageNotes (r);

    // The session's report readiness reads the resolved state as 3.
    static_assert (static_cast<std::uint8_t> (ChainState::resolved) == 3);
    // The state is stored as a plain number, so renumbering the enum would change what its readers
    // see; for resolved, the assertion turns that into a build error.
    s.chainState = static_cast<std::uint8_t> (r.state);
    s.resolvedStagePending = anyStageWaiting (r.decisions);
}

void updateEqCurves (Session& s) noexcept
{
    if (! s.sourceAnalysisDone)
        return;
    const EngineTuning& tuning = *engineTuning();
    eqCurveFull (s.settings.stages, tuning, s.sampleRate, s.eqCurveA);
    eqCurveWithoutHighPass (s.settings.stages, tuning, s.sampleRate, s.eqCurveB);
    // Raised only after both curves are filled, so a set flag means that both have been computed.
    s.eqCurvesReady = true;
}

// The machine values follow the new readings, for the session's settings and for those of a
// master still waiting for the analyses.
void Session::analysisSettled (AnalysisKind kind) noexcept
{
    // These two kinds trigger no rework of the machine values or the curves.
    if (kind == AnalysisKind::waveform || kind == AnalysisKind::excursions)
        return;
    // Settings loaded from a document are left alone. Otherwise the curves are redrawn after the
    // machine values, because they are computed from the same stage settings.
    if (chainReady != 0 && settingsDocumentLoaded == 0)
    {
        resolveChainStages (*this, settings);
        updateEqCurves (*this);
    }
    // The waiting master carries its own settings and its own document flag, so it is reworked
    // apart from the session's settings and may be updated when those are not.
    if (masterActive != 0 && masterWaiting != 0 && activeDocumentFlag == 0)
        resolveChainStages (*this, activeRequest.settings);
}

bool placeStages (Session& s) noexcept
{
    // Placing happens once; later calls report true and change nothing.
    if (s.stagesPlaced)
        return true;
    if (! s.hasLoudnessReadings())
        return false;
    // The flag must be set before resolveChain runs, which would otherwise take its unplaced
    // branch. The machine values come next, so that both the resolution and the curves see the
    // finished settings.
    s.stagesPlaced = true;
    s.chainReady = 1;
    resolveChainStages (s, s.settings);
    resolveChain (s);
    updateEqCurves (s);
    return true;
}
} // namespace vantrel::session
