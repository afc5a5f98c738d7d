/*
 * Works out the values each stage of the chain gets without a hand setting, and records why. A
 * target row and the tuning first give plain defaults; the source's analysis then moves the
 * high-pass corner, switches mono bass, and can switch off the glue and low stages or change the
 * limiter's needles. For each stage the order is the same: copy the default, let the source
 * decide, and let a stage that is not offered override both. Values go to the machine layers,
 * reasons and flags to the decisions, and the findings behind the high-pass and mono bass to the
 * detail. The two deciders build on values and cleared flags that must be in place before they
 * run.
 */
#include "core/chain/MachineValues.h"

#include "core/chain/EqCurve.h"
#include "core/chain/GlueParams.h"
#include "core/chain/ItemReadings.h"
#include "core/chain/LimiterNeeds.h"
#include "core/chain/LowEndReaders.h"
#include "core/chain/TargetParams.h"
#include "core/chain/TuningLaws.h"
#include "core/tuning/TuningTrap.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
// A machine value the chain can use: NaN, infinities and -0.0 (from a target value that does
// not convert) become +0.0.
double usable (double x) noexcept
{
    return std::isfinite (x) && x != 0.0 ? x : 0.0;
}

constexpr std::size_t at (StageKind kind) noexcept
{
    return static_cast<std::size_t> (kind);
}

config::SaturationShape boundShape (const EngineTuning& tuning) noexcept
{
    // The bound shape falls back to tanh for a name outside the curve list; a machine default
    // must never quietly change curve, so anything but "tanh" itself stops here.
    if (tuning.saturationShape == config::SaturationShape::tanh
        && tuning.tuning.child ("saturation").child ("shape").text() != "tanh")
        tuningTrap();
    return tuning.saturationShape;
}

// The low-end item that measured this crossover: of items 3 and 13, the last done one whose
// first finite "crossoverHz" equals it exactly.
const AnalysisItem* measuringItem (const SessionTuning& t, double crossover) noexcept
{
    const AnalysisItem* found = nullptr;
    for (const AnalysisKind kind : { AnalysisKind::lowEnd120, AnalysisKind::lowEnd150 })
    {
        const AnalysisItem* item = t.item (kind);
        if (! itemDone (item))
            continue;
        const Observation* r = findFiniteReading (item->readings, item->readingCount, "crossoverHz");
        // The match is exact because a loss belongs to the crossover it was measured at. If
        // neither item matches, the null result reads as no loss measured.
        if (r != nullptr && r->value == crossover)
            found = item;
    }
    return found;
}

// A stopped item still counts as waiting, like a pending one; an absent item does not.
bool waitsFor (const AnalysisItem* item) noexcept
{
    return item != nullptr
           && (item->state == ItemState::pending
               || item->state == ItemState::stopped);
}
} // namespace

void stageDefaults (const EngineTuning& tuning, TargetRowIndex row, std::uint32_t channels, StageLayers& out) noexcept
{
    const TargetParams target = readTargetParams (tuning, row);

    HpfValues& hpf = out.hpf.machine;
    hpf.on = tuning.stageEq;
    hpf.fq = usable (target.hpfFloor.toDouble());
    hpf.slope = target.hpfSlopeDbPerOct;

    MonoBassValues& mono = out.monoBass.machine;
    // Only a channel count of exactly 1 rules mono bass out; a count of 0 leaves the tuning's
    // switch in force.
    mono.on = tuning.stageMonoBass != 0 && channels != 1 ? 1 : 0;
    mono.fq = usable (target.monoBass.toDouble());
    mono.width = usable (tuning.monoBassLowWidth);

    GlueValues& glue = out.glue.machine;
    // Without a glue depth in the target row the stage is off, yet its knobs below are still
    // filled, from the tuning's default depth.
    glue.on = tuning.stageCompressor != 0 && target.glueByTarget.present ? 1 : 0;
    glue.upToDb = usable (target.glueByTarget.present ? target.glueByTarget.value.toDouble() : tuning.glueDefault);
    glue.mix = usable (tuning.glueMix);
    // The threshold sits at the top of its domain: the depth, not the threshold, sets the glue.
    glue.thresholdDb = usable (tuning.domainOf (KnobSlot::glueThresholdDb).high.toDouble());
    // The shape follows from the depth, so upToDb has to be set first. The release needs the shape
    // in turn, and uses the tempo meant for an unsure reading, as no source is looked at here.
    const GlueShape shape = glueShapeForReduction (tuning, glue.upToDb);
    glue.ratio = usable (shape.ratio);
    glue.kneeDb = usable (shape.kneeDb);
    glue.attackMs = usable (shape.attackMs);
    glue.releaseMs = usable (releaseForTempo (tuning, shape, bpmWhenUnsure (tuning)));
    glue.share = 0.0;

    SaturationValues& sat = out.saturation.machine;
    sat.on = tuning.stageClipper;
    sat.drive = usable (tuning.saturationDriveDb);
    sat.mix = usable (tuning.saturationMix);
    // Stops the program if the tuning names a shape that could not be bound.
    sat.type = static_cast<std::uint8_t> (boundShape (tuning));
    sat.share = 0.0;

    out.tilt.machine = {};

    LimiterValues& limiter = out.limiter.machine;
    // The same value 2 is written further down for a quiet source and for a limiter that is not
    // offered.
    limiter.needles = target.noClipper ? 2 : 0;
    limiter.needlesDb = usable (tuning.limiterNeedlesDb);
    limiter.releaseMs = usable (tuning.limiterReleaseMs);
    limiter.lookaheadMs = usable (tuning.limiterLookaheadMs);
    limiter.oversampling = tuning.limiterOversampling;
    limiter.cutShare = 0.0;

    // The limit itself is included: if dither is on up to 16 bits, a 16-bit target gets it and a
    // 24-bit target does not.
    out.dither.machine.on = tuning.stageDither != 0 && target.bitDepth <= tuning.ditherOnUpToBits ? 1 : 0;

    out.low.machine.on = tuning.stageEq != 0 && target.lowDb.present ? 1 : 0;
    out.low.machine.db = target.lowDb.present ? usable (target.lowDb.value.toDouble()) : 0.0;

    out.bands.machine = {};
    // Unlike the other stages, the bands are on whatever the tuning or the target row says.
    out.bands.machine.on = 1;
}

// Reads machine.slope, so the defaults must be in machine already; it changes only the corner,
// never the switch. Flags are added with OR, so the caller clears the decision first. An analysis
// item that is neither waiting, done nor not run stops the program.
void decideHpfMachine (const SessionTuning& t, HpfValues& machine, StageDecision& decision, HpfMachineDetail& detail) noexcept
{
    const TargetParams target = readTargetParams (t.engine, t.targetIndex);
    const double floor = target.hpfFloor.toDouble();
    const double top = t.engine.hpfMachineTopHz;

    decision.machineFlags |= 4;
    detail.reason = HpfReason::unmeasured;
    // The floor is the starting answer, and every path that finds no usable note ends with it.
    detail.cutoff = floor;
    if (t.itemCount > 0 && t.sampleRate > 0)
    {
        // Quiet and short sources are settled before the item's state is looked at, so they never
        // show as waiting.
        if (isQuietInput (t))
            detail.reason = HpfReason::quietInput;
        else if (isShortInput (t))
            detail.reason = HpfReason::shortInput;
        else if (const AnalysisItem* lowEnd = t.item (AnalysisKind::lowEnd120); waitsFor (lowEnd))
        {
            // The corner rests on the floor for now. Returning here keeps the why code at waiting,
            // because the reason is still unmeasured and the end of the function would overwrite
            // it; the flag for a settled corner is not set either.
            machine.fq = usable (floor);
            decision.machineWhy = MachineWhy::waiting;
            decision.waiting |= 2;
            return;
        }
        else if (itemDone (lowEnd))
        {
            if (const auto note = lowestSoundingNote (t.engine, lowEnd))
            {
                const double rate = static_cast<double> (t.sampleRate);
                // The corner the note alone would allow, before the floor and the top limit it.
                const double v = highPassCornerFor (note->noteHz, target.noteLossDb.toDouble(), machine.slope, rate);
                // With a floor of 30 Hz and a top of 60 Hz, a corner of 40 stays 40, one of 70
                // becomes 60 and one of 25 becomes 30. In the last case a note at 41 Hz gives
                // floorAboveCutoff, while a note at 28 Hz, itself under the floor, gives
                // floorAboveNote.
                if (floor > v)
                    detail.reason = floor > note->noteHz ? HpfReason::floorAboveNote : HpfReason::floorAboveCutoff;
                else if (top < v)
                    detail.reason = HpfReason::top;
                else
                    detail.reason = HpfReason::fromNote;
                detail.cutoff = detail.reason == HpfReason::fromNote ? v : detail.reason == HpfReason::top ? top : floor;
                detail.note = { note->note, true };
                detail.noteHz = { note->noteHz, true };
                // Taken at the corner really used, not at the one the note allows, so a floor that
                // wins can show more loss than the row's noteLossDb.
                detail.loss = { highPassLossAt (detail.cutoff, machine.slope, rate, note->noteHz), true };
            }
            else
                detail.reason = HpfReason::noNote;
        }
        else if (lowEnd != nullptr && lowEnd->state != ItemState::notRun)
            tuningTrap();
    }
    machine.fq = usable (detail.cutoff);

    // Exactly one of the two flags is set: the first when the note moved the corner or drove it to
    // the top, the second when the floor stands.
    if (detail.reason == HpfReason::fromNote || detail.reason == HpfReason::top)
        decision.machineFlags2 |= 2;
    else
        decision.machineFlags |= 2;
    if (detail.reason == HpfReason::unmeasured)
        decision.machineWhy = MachineWhy::unmeasured;
}

// Takes the crossover from machine.fq, so the defaults must be in machine already. The tests run
// from what rules a reading out to the reading itself, and the first that applies gives the
// reason. Every path writes machine.on, replacing the default switch.
void decideMonoBassMachine (const SessionTuning& t, MonoBassValues& machine, StageDecision& decision,
                            MonoBassMachineDetail& detail) noexcept
{
    // Both limits are read before any test, so a missing key shows up whatever the source is.
    const NodeRef lossKeys = t.engine.tuning.child ("monoBass").child ("loss");
    const double warnFromDb = lossKeys.child ("warnFromDb").number();
    const double offAboveDb = lossKeys.child ("offAboveDb").number();

    decision.machineFlags |= 2;
    const double crossover = machine.fq;
    // Two lookups with different jobs: this item supplies the loss and must be done, while the one
    // chosen below is only asked whether it is still to come.
    const AnalysisItem* measuring = measuringItem (t, crossover);
    const auto k = lowEndItemFor (t, crossover);

    MonoBassReason reason = MonoBassReason::noLoss;
    if (! stageApplies (t.engine, t.targetIndex, static_cast<std::int32_t> (t.channels), StageKind::monoBass))
        reason = MonoBassReason::monoSource;
    else if (t.itemCount == 0)
        reason = MonoBassReason::noLoss;
    else if (isQuietInput (t))
        reason = MonoBassReason::quietInput;
    else if (k && monoLossMeasurable (t) && waitsFor (t.item (*k)))
    {
        // Off until the analysis ends. The early return keeps the why code at waiting, where the
        // switch below would turn the same reason into unmeasured.
        detail.reason = MonoBassReason::noLoss;
        machine.on = 0;
        decision.machineWhy = MachineWhy::waiting;
        decision.waiting |= 1;
        return;
    }
    else if (const auto loss = monoBassLoss (t.engine, measuring))
    {
        // With a warning level of 1 dB and an off level of 3 dB, 0.9 is lowLoss, 1.0 and 3.0 are
        // both warnLoss, and 3.1 is highLoss. The infinite loss of bass that is all side lands in
        // highLoss too.
        reason = loss->lossDb < warnFromDb ? MonoBassReason::lowLoss
                 : loss->lossDb <= offAboveDb ? MonoBassReason::warnLoss
                                              : MonoBassReason::highLoss;
        detail.loss = { loss->lossDb, true };
        detail.soundingSeconds = loss->soundingSeconds;
        if (t.sampleRate > 0)
            if (const auto covered = monoBassCovered (measuring))
            {
                detail.covered = { *covered, true };
                // Set only along with covered, so the two can be told as a pair: 14400000 frames
                // at 48000 Hz are 300 s.
                detail.whole = static_cast<double> (t.frames) / static_cast<double> (t.sampleRate);
            }
    }
    detail.reason = reason;

    switch (reason)
    {
        case MonoBassReason::lowLoss:
        case MonoBassReason::warnLoss:
            // No why code is written here, so the one the caller set stays; a warning shows only
            // in the detail's reason.
            machine.on = 1;
            break;
        case MonoBassReason::highLoss:
            machine.on = 0;
            decision.machineWhy = MachineWhy::bySource;
            break;
        case MonoBassReason::noLoss:
            machine.on = 0;
            decision.machineWhy = MachineWhy::unmeasured;
            break;
        case MonoBassReason::monoSource:
            machine.on = 0;
            decision.machineWhy = MachineWhy::monoSource;
            break;
        // Only quietInput is left to arrive here.
        default:
            machine.on = 0;
            decision.machineWhy = MachineWhy::quietInput;
            break;
    }
    // Relies on the enum's order: the three reasons that come from a measured loss are the lowest
    // values.
    if (reason <= MonoBassReason::highLoss)
        decision.machineFlags2 |= 1;
}

void machineStageValues (const SessionTuning& t, StageLayers& out, StageDecisions& decisions, MachineDetail& detail) noexcept
{
    // Defaults go to a local set and only the machine layers are copied over, which leaves the
    // hand values in out untouched.
    StageLayers defaults;
    stageDefaults (t.engine, t.targetIndex, t.channels, defaults);
    for (StageDecision& d : decisions)
    {
        // Flags and waiting bits are only ever added further down, so without this reset those of
        // an earlier call would linger.
        d.machineWhy = MachineWhy::none;
        d.machineFlags = 0;
        d.machineFlags2 = 0;
        d.waiting = 0;
    }
    // This also clears the fields the chain resolution fills, so that step has to come afterwards.
    detail = {};

    const TargetParams target = readTargetParams (t.engine, t.targetIndex);
    const bool quiet = isQuietInput (t);
    const auto notOffered = [&t] (StageKind kind) { return ! t.offers (static_cast<std::uint8_t> (kind)); };

    StageDecision& hpf = decisions[at (StageKind::hpf)];
    // The copy must precede the call, which reads the slope from it.
    out.hpf.machine = defaults.hpf.machine;
    decideHpfMachine (t, out.hpf.machine, hpf, detail.hpf);
    if (notOffered (StageKind::hpf))
    {
        // Replaces whatever reason the source gave; the corner, flags, waiting bits and detail
        // stay as decided.
        hpf.machineWhy = MachineWhy::notOffered;
        out.hpf.machine.on = 0;
    }

    StageDecision& mono = decisions[at (StageKind::monoBass)];
    out.monoBass.machine = defaults.monoBass.machine;
    detail.monoBass.crossover = out.monoBass.machine.fq;
    decideMonoBassMachine (t, out.monoBass.machine, mono, detail.monoBass);
    if (notOffered (StageKind::monoBass))
    {
        mono.machineWhy = MachineWhy::notOffered;
        out.monoBass.machine.on = 0;
    }

    StageDecision& glue = decisions[at (StageKind::glue)];
    out.glue.machine = defaults.glue.machine;
    // A row without a glue depth is already off by default and gets no why code. Otherwise the
    // glue also needs the source's short-term level, and a quiet source is reported as quiet even
    // if that level is missing.
    if (target.glueByTarget.present)
    {
        glue.machineFlags |= 3;
        if (quiet)
        {
            out.glue.machine.on = 0;
            glue.machineWhy = MachineWhy::quietInput;
        }
        else if (! inputLevels (t.engine, t.analysisItems()).shortTermP95Db.present)
        {
            out.glue.machine.on = 0;
            glue.machineWhy = MachineWhy::unmeasured;
        }
    }
    if (notOffered (StageKind::glue))
    {
        glue.machineWhy = MachineWhy::notOffered;
        out.glue.machine.on = 0;
    }

    out.saturation.machine = defaults.saturation.machine;
    if (notOffered (StageKind::saturation))
    {
        decisions[at (StageKind::saturation)].machineWhy = MachineWhy::notOffered;
        out.saturation.machine.on = 0;
    }

    out.tilt.machine = defaults.tilt.machine;
    if (notOffered (StageKind::tilt))
    {
        decisions[at (StageKind::tilt)].machineWhy = MachineWhy::notOffered;
        out.tilt.machine.on = 0;
    }

    StageDecision& limiter = decisions[at (StageKind::limiter)];
    out.limiter.machine = defaults.limiter.machine;
    // Only the quiet case changes the needles here. The other cases just record the reason, since
    // a row with noClipper already brought 2 from the defaults.
    switch (limiterNeedTuning (t).reason)
    {
        case NeedlesWhy::target:
            limiter.machineWhy = MachineWhy::byTarget;
            limiter.machineFlags |= 1;
            break;
        case NeedlesWhy::quiet:
            out.limiter.machine.needles = 2;
            limiter.machineWhy = MachineWhy::quietInput;
            break;
        case NeedlesWhy::unmeasured:
            limiter.machineWhy = MachineWhy::unmeasured;
            break;
        case NeedlesWhy::clipped:
        case NeedlesWhy::lowPlr:
        case NeedlesWhy::bass:
        case NeedlesWhy::longNeedles:
            limiter.machineWhy = MachineWhy::bySource;
            break;
        default:
            break;
    }
    if (notOffered (StageKind::limiter))
    {
        limiter.machineWhy = MachineWhy::notOffered;
        // The limiter is not switched off like the other stages; only its needles are set.
        out.limiter.machine.needles = 2;
    }

    StageDecision& dither = decisions[at (StageKind::dither)];
    out.dither.machine = defaults.dither.machine;
    dither.machineFlags |= 1;
    // Only the reason is added here; the switch itself came with the defaults.
    if (! stageApplies (t.engine, t.targetIndex, static_cast<std::int32_t> (t.channels), StageKind::dither))
        dither.machineWhy = MachineWhy::byTarget;
    if (notOffered (StageKind::dither))
    {
        dither.machineWhy = MachineWhy::notOffered;
        out.dither.machine.on = 0;
    }

    StageDecision& low = decisions[at (StageKind::low)];
    out.low.machine = defaults.low.machine;
    // A row without a low gain stays off from the defaults, with neither flags nor a why code.
    if (target.lowDb.present)
    {
        low.machineFlags |= 3;
        if (quiet)
        {
            out.low.machine.on = 0;
            low.machineWhy = MachineWhy::quietInput;
        }
    }
    if (notOffered (StageKind::low))
    {
        low.machineWhy = MachineWhy::notOffered;
        out.low.machine.on = 0;
    }

    out.bands.machine = defaults.bands.machine;
    // Not offered, the bands keep their switch; their decision keeps them out of the chain.
    if (notOffered (StageKind::bands))
        decisions[at (StageKind::bands)].machineWhy = MachineWhy::notOffered;
}
} // namespace vantrel::session
