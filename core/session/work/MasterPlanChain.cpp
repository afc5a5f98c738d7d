/*
 * Fills in a master plan for a run through the chain: trace sizes, the settings of the gain
 * search, the steered stages and the memory booking. `planChainRun` drives it, and each step reads
 * what earlier ones left in the shared `MasterPlan`, so the order matters: the search's start gain
 * comes first, then the hand-share or curve steering, then bit depth and ceiling, and memory last,
 * since it sizes the finished layouts and copies the finished search. A step that refuses sets
 * `status` and the run of steps ends there. Acceptance is set at one place, the end of
 * `planMemory`.
 */
#include "core/session/work/MasterPlanRun.h"

#include "core/analysis/ObservationStore.h"
#include "core/analysis/PumpingRow.h"
#include "core/chain/BandSettings.h"
#include "core/chain/CeilingApproachPlan.h"
#include "core/chain/ChainWorkArea.h"
#include "core/chain/CompressorChain.h"
#include "core/chain/GlueStage.h"
#include "core/chain/LevelStatistics.h"
#include "core/chain/LoudnessModes.h"
#include "core/chain/MasterFootprint.h"
#include "core/chain/ModeLaws.h"
#include "core/chain/ModeProfile.h"
#include "core/chain/PassMemory.h"
#include "core/chain/session/SessionChain.h"
#include "core/engine/DeliveryRounds.h"
#include "core/engine/MeasureRounds.h"
#include "core/engine/SectionSplitter.h"
#include "core/engine/TraceRounds.h"
#include "core/grading/DamagePlan.h"
#include "core/numeric/LoudnessHopPlan.h"
#include "core/numeric/PortableMath.h"
#include "core/session/MasterRecord.h"
#include "core/session/Session.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace vantrel::session::detail
{
namespace
{
// Stands for "not set" in the search and clipper fields, where 0 would be a real value; readers
// must test it with `isnan` or `isfinite`, never with `==`.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The pass, oversampled stage and cache sizes are all worked out from this one step, so a change
// here moves all three estimates together.
constexpr double histogramStep = 0.01;
constexpr std::uint64_t mebibyte = 1048576;
constexpr double viewMostPoints = SectionSplitter::mostSections; // a view trace holds no more points
// The largest 32-bit signed value: above it the point count could not be cast to `std::int32_t`.
constexpr double mostPumpingPoints = 2147483647.0;
// Each point of the limiter gain's own trace: a section in the running and the landing totals
// and the point the pumping measure reads.
constexpr std::uint64_t pumpingPointBytes = 2 * sizeof (SectionRecord) + sizeof (GainTracePoint);

// Goes down one child per key, so { "landing", "max", "floorLufs" } visits three nodes in turn; an
// empty path gives back the root itself.
NodeRef at (NodeRef root, std::initializer_list<std::string_view> path) noexcept
{
    for (const std::string_view key : path)
        root = root.child (key);
    return root;
}

// Callers depend on the NaN: they test with `isfinite`, or with comparisons that are false for
// NaN, to refuse the master or skip the step that needs the value.
double number (NodeRef root, std::initializer_list<std::string_view> path) noexcept
{
    return at (root, path).numberOrNaN();
}

/** A positive 32-bit integer node; 0 for anything else. */
std::int64_t positiveInteger (NodeRef node) noexcept
{
    // For the trace bucket limits the 0 turns into a refusal, as `fillSearch` demands a least of 1
    // and a most no smaller than the least.
    return node.kind() == 1 && node.node().value >= 1 && node.node().value <= 2147483647 ? node.node().value : 0;
}

// Decibels to an amplitude ratio: 0 dB gives 1, 20 dB gives 10. `db (x) - 1` is therefore the
// excess over unity, which is 0 at 0 dB and must not be a divisor there.
double db (double x) noexcept
{
    return portableExp10 (x / 20.0);
}

// A stage can be in the layout and still be bypassed, which is how `mergeResolved` leaves it for
// the other set of stages. Testing the layout alone would count such a stage as running.
bool glueRuns (const ChainSettings& c) noexcept
{
    return c.layout.glue != 0 && c.stages.glueRouting.glueBypassed == 0;
}

bool saturationRuns (const ChainSettings& c) noexcept
{
    return c.layout.saturation != 0 && c.stages.saturationBypassed == 0;
}

std::uint64_t heldBesideEngines (const Session& s) noexcept
{
    const double held = s.memoryInUse() - static_cast<double> (s.masterEngineBytes) - static_cast<double> (s.deliveryEngineBytes);
    // The difference is taken in double and clamped before the cast, because a negative double has
    // no defined unsigned value: 500 in use less 300 and 250 for the engines gives 0.
    return held > 0.0 ? static_cast<std::uint64_t> (held) : 0;
}

/** The stages resolved again from other stage layers, as the compressor-chain reader fills a
    chain for the session's tuning. */
ChainSettings resolveAgain (const PlanInputs& in, const StageLayers& layers) noexcept
{
    // The result starts from the payload's chain, not from `plan.chain`, so edits already made to
    // the plan's chain are absent from it. That is why both callers merge the two afterwards.
    SessionTuning t;
    sessionTuning (in.session, in.settings, t);
    ChainSettings result = in.payload.chain;
    readCompressorChain (t, layers, result);
    return result;
}

/** Joins a second resolution to the plan's chain: a stage only the second one runs is switched
    on in the chain but bypassed there, and one only the chain runs is bypassed in the second. */
void mergeResolved (ChainSettings& chain, ChainSettings& resolved) noexcept
{
    // Afterwards the chain's layout covers the glue and saturation of both sets, and `planMemory`
    // sizes from that one layout. Example: with glue only in `resolved`, the chain gains a
    // bypassed glue stage and still sounds without it. The layout of `resolved` is not raised,
    // since the callers keep just its stages.
    if (resolved.layout.glue != 0 && chain.layout.glue == 0)
    {
        chain.layout.glue = 1;
        chain.stages.glueRouting.glueBypassed = 1;
    }
    else if (chain.layout.glue != 0 && resolved.layout.glue == 0)
    {
        resolved.stages.glueRouting.glueBypassed = 1;
    }

    if (resolved.layout.saturation != 0 && chain.layout.saturation == 0)
    {
        chain.layout.saturation = 1;
        chain.stages.saturationBypassed = 1;
    }
    else if (chain.layout.saturation != 0 && resolved.layout.saturation == 0)
    {
        resolved.stages.saturationBypassed = 1;
    }
}

/** The points a gain-reduction trace of `frames` frames at `rate` needs so that the pumping
    measure, which reads the limiter's trace, gets at least `traceRateHz` points a second; 0 when
    the rate is not a positive number. */
double pumpingTracePoints (std::int64_t frames, double rate, double traceRateHz) noexcept
{
    // The comparisons are written so that NaN fails them, which makes a missing tuning entry end
    // as 0 points.
    if (! (traceRateHz > 0.0) || ! std::isfinite (traceRateHz) || ! (rate > 0.0) || frames <= 0)
        return 0.0;
    const double f = static_cast<double> (frames);
    // 441000 frames at 44100 Hz and 100 points a second need exactly 1000 points; 44101 frames
    // give 100.002 and round up to 101.
    double n = std::ceil (f / rate * traceRateHz);
    // The measure takes its rate as n x rate / frames: the count must not round below the rate.
    if (n * rate / f < traceRateHz)
        n += 1.0;
    return n;
}

/** Steps 1 to 6 of a master through the chain: the traces' sizes and the gain search's landing. */
bool fillSearch (const PlanInputs& in, MasterPlan& plan) noexcept
{
    const Session& s = in.session;
    const NodeRef root = in.tuning.tuning;
    const double window = number (root, { "cost", "grWindowSeconds" });
    const std::int64_t least = positiveInteger (at (root, { "cost", "grTraceBucketsMin" }));
    const std::int64_t most = positiveInteger (at (root, { "cost", "grTraceBucketsMax" }));

    // `std::clamp` below is undefined when its lower bound exceeds its upper one, so `most <
    // least` has to be refused before it is reached.
    if (! (std::isfinite (window) && window > 0.0) || least < 1 || most < least)
    {
        plan.status = rejectedOutOfDomain;
        return false;
    }

    const double rate = plan.runRate;
    const std::int64_t frames = plan.runFrames;
    // One bucket per window: 2880000 frames at 48000 Hz last 60 s, and a window of 0.5 s asks for
    // 120 buckets. With a least of 200 the clamp raises that to 200.
    const double wanted = std::ceil (static_cast<double> (frames) / rate / window);
    const double clamped = std::clamp (wanted, static_cast<double> (least), static_cast<double> (most));
    // The frame count is applied after the clamp, so a run of 150 frames gets 150 buckets even
    // where the tuning's least is 200.
    plan.grTraceBuckets = static_cast<std::int32_t> (std::min ({ static_cast<double> (frames), clamped, viewMostPoints }));
    // The pumping measure reads the limiter's gain: where its view is too coarse for the measure's
    // least trace rate, the gain gets a trace of its own, sized from the master's length.
    const double pumping = std::min (pumpingTracePoints (frames, rate, number (root, { "cost", "pumping", "minTraceRateHz" })), static_cast<double> (frames));
    // 0 means no trace of its own: either the view trace already has enough points or the count
    // would not fit. With 1200 buckets, a need of 6000 gives 6000 points and a need of 1000 gives
    // 0.
    const std::int32_t pumpingPoints = pumping > plan.grTraceBuckets && pumping <= mostPumpingPoints ? static_cast<std::int32_t> (pumping) : 0;

    // A 100 ms block is ten rounded 10 ms steps: 11025 Hz gives 110 frames a step and 1100 a
    // block, not 1102.5. The least of 1 keeps the block lengths from being 0 where they divide
    // below.
    const auto tenMs = [] (double r) { return std::max (1.0, std::floor (r * 0.01 + 0.5)); };
    plan.blockFrames = static_cast<std::uint64_t> (10.0 * tenMs (rate));
    const auto sourceBlock = static_cast<std::uint64_t> (10.0 * tenMs (s.sampleRate));
    // The source and the run may differ in rate, so the count has room for the larger of the two.
    // Ten seconds give 100 blocks for a 48000 Hz run and 100 + 1 for a 44100 Hz source, hence 101.
    plan.blocks100ms = std::max (static_cast<std::uint64_t> (frames) / plan.blockFrames, s.frames / sourceBlock + 1);
    plan.statisticBlocks = std::max (plan.blocks100ms, plan.bandEnergyHops);
    plan.traceBlockFrames = static_cast<std::uint64_t> (std::min<std::int64_t> (frames, 2048));
    plan.traceBlockSamples = plan.traceBlockFrames * s.channels;

    SearchSettings& q = plan.search;
    q.tolerance = in.tolerance;
    // The gain that brings the source to the reference: a source at -20 with a reference of -14
    // starts at +6 dB. An aim of -10 then lies 4 dB over the reference.
    q.startGain = in.reference - plan.sourceLufs;
    q.peakMargin = in.peakMargin;
    q.ceiling = in.ceiling;
    q.aimOverReferenceDb = in.aim - in.reference;
    q.ceilingMarginDb = in.ceilingMargin;
    q.maxPasses = 12;
    q.rebalanceAllowed = 1;
    q.grTraceBuckets = plan.grTraceBuckets;
    q.pumpingPoints = pumpingPoints;
    q.statisticCap = limiterBudgetDb (root, in.aim);
    q.cappedStatistic = CappedStatistic::p95;
    q.limiterActiveInputDb = number (root, { "cost", "limiterActiveInputDb" });
    q.saturationLoudShare = number (root, { "saturation", "cut", "loudShare" });
    const NodeRef gate = at (root, { "landing", "onSourceGate" });

    // The share is tested as a negated range so that NaN is refused too. The gate's kind is
    // checked here because its raw value is read as a flag just below.
    if (! std::isfinite (q.statisticCap) || ! std::isfinite (q.limiterActiveInputDb) || ! (q.saturationLoudShare > 0.0 && q.saturationLoudShare <= 1.0)
        || gate.kind() != 3)
    {
        plan.status = rejectedMandatoryUnavailable;
        return false;
    }

    // The passes are gated like the source when its momentary loudness is at hand.
    const ObservationArray* momentary = findArray (s.item (AnalysisKind::loudness), "momentary");

    if (gate.node().value != 0 && momentary != nullptr && momentary->values != nullptr && momentary->count > 0)
    {
        q.momentaryPresent = 1;
        // Borrowed from the session's own array, which must stay in place for as long as the plan
        // is in use.
        q.momentaryValues = momentary->values;
        q.momentaryCount = momentary->count;
        q.momentaryStep = momentary->axis[0];
    }

    plan.mode = in.mode;
    // The payload's own resolution wins over the tuning. The step is required in every mode, so a
    // request without one needs the tuning entry even when its mode is not a max mode.
    q.step = in.payload.hasBudgetResolution != 0 ? in.payload.budgetResolution : number (root, { "landing", "max", "budgetResolutionDb" });

    if (! std::isfinite (q.step))
    {
        plan.status = rejectedMandatoryUnavailable;
        return false;
    }

    const auto loudness = static_cast<config::LoudnessMode> (in.mode);

    // A max mode takes its aim from the tuning and replaces the limiter budget set above with its
    // own, so all three values must be finite. The other modes get the limiter slope values
    // instead.
    if (isMaxMode (loudness))
    {
        plan.floorLufs = number (root, { "landing", "max", "floorLufs" });
        q.aim = number (root, { "landing", "max", "ceilingLufs" });
        q.statisticCap = maxModeBudgetDb (root, in.mode);
        q.capExtrapolation = 1;
        if (! std::isfinite (plan.floorLufs) || ! std::isfinite (q.aim) || ! std::isfinite (q.statisticCap))
        {
            plan.status = rejectedMandatoryUnavailable;
            return false;
        }
    }
    else
    {
        q.efficiencyFloor = number (root, { "landing", "limiterSlopeBelow" });
        q.leastStatisticChange = number (root, { "landing", "limiterSlopeSpacingDb" });
    }
    return true;
}

/** Step 7: the shares a user set by hand on a master that is not a curve master. */
void steerHandShares (const PlanInputs& in, MasterPlan& plan) noexcept
{
    const NodeRef root = in.tuning.tuning;
    const StageLayers& layers = in.settings.stages;
    SearchSettings& q = plan.search;
    ChainSettings& chain = plan.chain;

    // A share set by hand to 0 stays 0 and still counts as set; an absent one becomes NaN.
    const auto hand = [] (const OptionalNumber& v) { return v.present ? v.value : nan; };
    q.glueShareHand = hand (layers.glue.hand.share);
    q.saturationShareHand = hand (layers.saturation.hand.share);
    q.cutShareHand = hand (layers.limiter.hand.cutShare);

    const double clipMax = at (root, { "limiter", "peakClipper", "manualDomain" }).element (1).numberOrNaN();
    // Without a usable entry the search keeps the clip maximum it already holds.
    if (std::isfinite (clipMax))
        q.manualClipMaxDb = clipMax;

    const double steerMax = number (root, { "saturation", "steerDriveMaxDb" });
    const double drive = saturationDrive (in.tuning, layers.saturation);
    const double chainDrive = chain.stages.saturation.liftDb;

    // Applies when the user chose a share but no drive, leaving the drive free to steer. The 0.01
    // dB bound keeps the divisor below, `db (drive) - 1`, away from 0.
    if (layers.saturation.hand.share.present && ! layers.saturation.hand.drive.present && chain.stages.saturationBypassed == 0
        && drive > 0.01 && std::isfinite (chainDrive) && chainDrive > 0.0 && std::isfinite (steerMax))
    {
        // The ratio compares excess over unity, not decibels. A chain drive of 6.02 dB (ratio 2)
        // against a drive of 9.54 dB (ratio 3) gives 1 / 2 = 0.5; a steering maximum of 12.04 dB
        // (ratio 4) then becomes 3 x 0.5 + 1 = 2.5, about 7.96 dB.
        plan.handDriveRatio = (db (chainDrive) - 1.0) / (db (drive) - 1.0);
        q.steeredDriveDb = 20.0 * portableLog10 ((db (steerMax) - 1.0) * plan.handDriveRatio + 1.0);
    }

    const std::string_view place = at (root, { "limiter", "peakClipper", "place" }).text();

    // An unset share is NaN and fails the comparison, so the clipper is moved only for a real hand
    // share and only when the glue or the saturation runs.
    if (place != "limiter" && q.cutShareHand > 0.0005 && (glueRuns (chain) || saturationRuns (chain)))
    {
        PeakClipperBlock& clipper = chain.stages.peakClipper;
        chain.layout.truePeak = 1;
        // A cut already in the block wins over the tuning's value. It has to be read here, since
        // the "start" case below clears `cutDb`.
        clipper.betweenCutDb = std::isfinite (clipper.cutDb) ? clipper.cutDb : number (root, { "limiter", "peakClipper", "betweenCutDb" });
        clipper.expectedInputTruePeakDbTp = nan;
        clipper.bypass = 0;
        if (place == "start")
        {
            clipper.cutDb = nan;
            clipper.referenceDb = nan;
            chain.stages.limiter.peakCut = false;
        }
    }

    // A max mode that lands cleaner keeps a second set of stages without the hand shares, which
    // the engine falls back to when the shares cannot be met.
    const bool anyShare = ! std::isnan (q.glueShareHand) || ! std::isnan (q.saturationShareHand) || ! std::isnan (q.cutShareHand);

    if (anyShare && maxModeCleaner (root, in.mode) != 0)
    {
        // Just the shares are removed; the other hand settings, such as a drive or a mix, still
        // shape the fallback stages.
        StageLayers withoutShares = layers;
        withoutShares.glue.hand.share = {};
        withoutShares.saturation.hand.share = {};
        withoutShares.limiter.hand.cutShare = {};
        ChainSettings resolved = resolveAgain (in, withoutShares);
        mergeResolved (chain, resolved);
        // The clipper step above may have added the true-peak stage to the chain's layout. The
        // fallback set, resolved from the payload, may not use that stage and has to bypass it.
        if (chain.layout.truePeak != 0 && resolved.layout.truePeak == 0)
            resolved.stages.peakClipper.bypass = 1;
        plan.altStages = resolved.stages;
        plan.altStagesPresent = 1;
    }
}

/** Step 8: the steering of a curve master. False with the status set on a refusal. */
bool steerCurve (const PlanInputs& in, MasterPlan& plan) noexcept
{
    const NodeRef root = in.tuning.tuning;
    const StageLayers& layers = in.settings.stages;
    plan.profile = modeProfile (root, in.mode);
    const ModeProfile& profile = plan.profile;
    const double budget = maxModeBudgetDb (root, in.mode);
    const double glueMix = number (root, { "glue", "mix" });
    const double glueBound = at (root, { "glue", "domain" }).element (1).numberOrNaN();
    const double steerMax = number (root, { "saturation", "steerDriveMaxDb" });

    if (profile.valid == 0 || ! std::isfinite (budget) || ! (glueMix > 0.0) || ! std::isfinite (glueBound) || ! (steerMax > 0.0))
    {
        plan.status = rejectedMandatoryUnavailable;
        return false;
    }

    const bool curve3 = profile.curve3 != 0;
    // Peak over loudness: a peak of -1 with a loudness of -15 gives 14 dB.
    const double plr = in.sourcePeakDb - plan.sourceLufs;
    plan.needDb = curve3 ? lawOffsetValue (profile, plr, in.ceiling, in.aim) : 0.0;
    const bool glueByHand = layers.glue.hand.on.present && layers.glue.hand.on.value != 0;
    const bool glueOffByHand = layers.glue.hand.on.present && layers.glue.hand.on.value == 0;
    // The default differs by profile: a `curve3` profile uses glue only when it is switched on by
    // hand, the others unless it is switched off by hand. For the latter a share of 0.25 of an 8
    // dB budget gives 2 dB.
    plan.glueDepthDb = curve3 ? (glueByHand ? gainLawValue (profile, plan.needDb, plr) : 0.0) : (glueOffByHand ? 0.0 : profile.glueShare * budget);
    const double wet = wetReductionOrZero (plan.glueDepthDb, glueMix, glueBound);
    plan.curveGlueOn = wet > 0.0 ? 1 : 0;
    plan.glueWetReductionDb = wet;

    // The steered stages: the glue at the wet reduction the mode asks for, the saturation at the
    // profile's knob and a small share of the cut for the limiter, the hand shares set aside.
    const double knob = profile.saturationKnobDb;
    // Works on a copy, so the user's layers stay readable further down, where a `curve3` profile
    // takes the drive and mix set by hand into account.
    StageLayers steered = layers;
    steered.glue.hand.on = { static_cast<std::uint8_t> (wet > 0.0 ? 1 : 0), true };
    steered.glue.hand.upToDb = { wet, true };
    steered.glue.hand.mix = { glueMix, true };
    steered.glue.hand.share = {};
    steered.saturation.hand.on = { 1, true };
    steered.saturation.hand.drive = { knob, true };
    steered.saturation.hand.mix = { 1.0, true };
    steered.saturation.hand.share = {};
    steered.limiter.hand.cutShare = { 0.1, true };

    ChainSettings resolved = resolveAgain (in, steered);
    ChainSettings& chain = plan.chain;
    mergeResolved (chain, resolved);

    // The steered chain cuts its peaks before the limiter from the level the source will reach.
    plan.steerStartGainDb = resolved.stages.inputGainDb + in.sourcePeakDb + plan.search.startGain;
    const auto armClipper = [&] (ChainSettings& c)
    {
        c.stages.peakClipper.betweenCutDb = 0.0;
        c.stages.peakClipper.expectedInputTruePeakDbTp = plan.steerStartGainDb;
        c.stages.peakClipper.bypass = 1;
    };
    armClipper (resolved);
    // A chain that already has the true-peak stage keeps its own clipper settings. Otherwise the
    // stage is added bypassed, so that the layout holds it for the steered stages.
    if (chain.layout.truePeak == 0)
    {
        armClipper (chain);
        chain.layout.truePeak = 1;
    }

    // The render search chooses the knob unless the plan fixes it below.
    plan.presetKnob = nan;
    plan.saturation.settings = resolved.stages.saturation;
    plan.saturation.knobDb = knob;
    plan.saturation.driveRatio = 1.0;
    plan.share = 0.0;

    if (saturationRuns (resolved) && knob > 0.0)
    {
        const double drive = resolved.stages.saturation.liftDb;
        // The same excess-over-unity ratio as for the hand drive, here between the resolved lift
        // and the knob; `knob > 0.0` above keeps the divisor from being 0.
        plan.saturation.driveRatio = drive > 0.0 ? (db (drive) - 1.0) / (db (knob) - 1.0) : 1.0;
        // The upper end of the knob scale, in multiples of the profile's knob: a maximum of 12 dB
        // over a knob of 4 dB allows 3, and the prior is cut to that.
        plan.share = steerMax / knob;
        resolved.stages.saturation = driveToDb (plan.saturation, std::min (profile.priorU, plan.share));
    }

    if (curve3)
    {
        const SaturationHand& hand = layers.saturation.hand;
        if (hand.drive.present && hand.mix.present && knob > 0.0)
        {
            // Up to the profile's knob the mix sets the position, beyond it the drive does. With a
            // knob of 4 dB, a drive of 4 and a mix of 0.6 give 0.6, while a drive of 8 gives 2.
            // The small tolerance keeps a rounded drive equal to the knob on the mix side.
            const double handKnob = hand.drive.value <= knob + 1e-9 ? hand.mix.value : hand.drive.value / knob;
            plan.presetKnob = std::clamp (handKnob, 0.0, plan.share);
        }

        // A finite `lambda` marks the landing rules as present. They override a knob derived from
        // the hand settings, fix it at 1 and bypass the glue unless it is on by hand. The flag
        // also makes `planMemory` book the approach.
        if (std::isfinite (in.rules.lambda))
        {
            plan.curveRulesPresent = 1;
            plan.curveRules = in.rules;
            // How far the rules' floor gain lies from the search's start: 7.5 against 6 gives 1.5
            // dB.
            plan.needOffsetDb = floorGain (in.rules, plan.sourceLufs) - plan.search.startGain;
            plan.presetKnob = 1.0;
            resolved.stages.saturation = driveToDb (plan.saturation, 1.0);
            if (! glueByHand)
                resolved.stages.glueRouting.glueBypassed = 1;
        }
    }

    plan.curveModeRun = 1;
    plan.glueBudgetDb = curve3 ? 0.0 : budget;
    plan.limiterShareDb = curve3 ? profile.limiterBaseDb : logKneeCurve (profile, budget);
    plan.glueMix = glueMix;
    // Taken after the last change to `resolved`; an edit made to it below this point would not
    // reach the plan.
    plan.secondStages = resolved.stages;
    plan.secondStages.dither.bits = static_cast<std::int32_t> (in.outputBits);
    // `planChainRun` sets bits and ceiling for the chain and the fallback stages but not for
    // these, so it is done here. A ceiling of -1 with a margin of 0.1 gives the limiter -1.1.
    plan.secondStages.limiter.ceilingDb = in.ceiling - in.ceilingMargin;
    return true;
}

/** Step 11: the memory of the run. */
void planMemory (const PlanInputs& in, MasterPlan& plan) noexcept
{
    const Session& s = in.session;
    const ChainSettings& chain = plan.chain;
    const std::uint32_t channels = s.channels;
    const bool converted = static_cast<double> (plan.runRate) != s.sampleRate;

    if (channels > 16)
        return;

    // A pass keeps histograms and traces only for the band filter slots its stages use; all 120
    // a chain could have would book some 28 MB a pass that no run holds.
    const std::int32_t slots = std::max (plan.altStagesPresent != 0 ? activeBandSlots (plan.altStages.bands) : 0, activeBandSlots (chain.stages.bands));
    // The pass needs room for the steered stages too, while the cache further down is sized from
    // `slots` alone.
    const std::int32_t passSlots = plan.curveModeRun != 0 ? std::max (slots, activeBandSlots (plan.secondStages.bands)) : slots;
    const PassMemory pass = planPassMemory (static_cast<std::int64_t> (s.frames), static_cast<std::int32_t> (channels), plan.runRate,
                                            plan.runFrames, plan.grTraceBuckets, passSlots, histogramStep);
    const std::uint64_t chainBytes = chainWorkBytes (plan.runRate, channels, chain.layout);
    const std::uint64_t stageBytes = oversampledStageBytes (feederBlock, chain.layout.block, chain.layout.oversamplingFactor, histogramStep);
    // 0 is also how a failed size shows, so the refusal below tests this value only when the rates
    // really differ.
    const std::uint64_t sourceChainBytes = converted ? chainWorkBytes (s.sampleRate, channels, chain.layout) : 0;
    // Either way this is the source's rate, which matches the source frame count passed with it.
    const BandMeterFootprint meter = planBandMeterFootprint (converted ? s.sampleRate : plan.runRate, static_cast<int> (channels),
                                                             static_cast<std::int64_t> (s.frames), plan.crest);
    std::uint64_t converter = 0;
    const bool converterPlanned = converterBytes (s, plan, converter);

    if (pass.ok == 0 || chainBytes == 0 || stageBytes == 0 || ! meter.ok || ! converterPlanned || (converted && sourceChainBytes == 0))
    {
        plan.status = rejectedOutOfDomain;
        return;
    }

    plan.bandEnergyHops = meter.hops;
    // The meter has just supplied the hop count, so the figure from `fillSearch` is renewed before
    // the scratch and peak sums use it.
    plan.statisticBlocks = std::max (plan.blocks100ms, plan.bandEnergyHops);
    const std::uint64_t meterBytes = 4 * (meter.bandValues + 6 * meter.hops + 620 * meter.channels + 2 * meter.channelScratch);
    LoudnessHopPlan hops;
    // A failed hop plan does not refuse the master: the flag stays 0 and no bytes are booked for
    // it.
    plan.hopPlanOk = loudnessHopPlan (plan.runRate, static_cast<double> (plan.runFrames), hops) ? 1 : 0;
    const std::uint64_t hopBytes = plan.hopPlanOk != 0 ? 8 * (hops.momentarySlots + hops.shortTermSlots) : 0;

    // The trace is needed when either set of stages runs the glue. Asking only the chain would
    // miss a stage that `mergeResolved` left bypassed there for the steered stages.
    plan.glueTraceOn = glueRuns (chain) || (plan.curveModeRun != 0 && chain.layout.glue != 0 && plan.secondStages.glueRouting.glueBypassed == 0) ? 1 : 0;
    plan.saturationTraceOn =
        saturationRuns (chain) || (plan.curveModeRun != 0 && chain.layout.saturation != 0 && plan.secondStages.saturationBypassed == 0) ? 1 : 0;
    const std::uint64_t buckets = static_cast<std::uint64_t> (plan.grTraceBuckets);
    // With both traces on a bucket takes 160 bytes, with one of them 120 and with neither 80.
    const std::uint64_t perBucket = (plan.glueTraceOn != 0 ? 120 : 80) + (plan.saturationTraceOn != 0 ? 40 : 0);
    plan.scratchBytes = 120 * plan.bandEnergyHops + buckets * perBucket + 256 * plan.traceBlockFrames + 64 * plan.blocks100ms
                        + 56 * plan.traceBlockSamples + 8 * plan.statisticBlocks + 2304;

    const std::uint64_t channelBytes = channelScratchBytes * channels;
    // The peak is the largest single part, whereas `memory` is the sum, so a part that is added
    // twice below, such as the pass output, does not raise the peak twice. A new buffer must be
    // entered in both.
    std::uint64_t peak = std::max ({ pass.outputBytes, pass.workBytes, chainBytes, stageBytes, converter, channelBytes, engineRecordBytes,
                                     120 * plan.bandEnergyHops, hopBytes, 48 * plan.blocks100ms, 56 * plan.traceBlockSamples,
                                     256 * plan.traceBlockFrames, 8 * plan.statisticBlocks, meterBytes, sourceChainBytes });

    PlanBytes memory;
    memory.add (planProduct (pumpingPointBytes, static_cast<std::uint64_t> (plan.search.pumpingPoints)));
    memory.add (plan.scratchBytes).add (pass.workBytes).add (stageBytes).add (chainBytes).add (pass.outputBytes).add (pass.outputBytes)
        .add (converter).add (channelBytes).add (engineHolderBytes).add (hopBytes).add (meterBytes).add (sourceChainBytes)
        .add (channelBytes).add (engineScratchBytes).add (DeliveryRounds::bytes (static_cast<std::int32_t> (channels), s.teamMembers()))
        .add (TraceRounds::bytes (feederBlock, chain.layout.block, chain.layout.oversamplingFactor, s.teamMembers()));

    // An invalid damage plan is no refusal; the run just books nothing for grading.
    plan.damage = damagePlan (static_cast<std::int32_t> (std::min<std::uint32_t> (wholeRate (s.sampleRate), 2147483647)), static_cast<std::int64_t> (s.frames),
                              static_cast<std::int32_t> (channels), chain.layout, s.teamMembers());
    if (plan.damage.valid != 0)
    {
        memory.add (gradingBytes (plan.damage));
        peak = std::max (peak, plan.damage.largestPartBytes);
    }

    // The pre-limiter cache replays the signal before the limiter instead of rendering it again:
    // granted only when it fits both limits beside everything the run and the session hold.
    const std::int64_t entries = static_cast<std::int64_t> (std::ceil (static_cast<double> (plan.runRate))) + plan.runFrames;
    // `entries` is the run plus one second of frames: 2880000 frames at 48000 Hz make 2928000.
    const std::uint64_t cache = preLimiterFootprint (static_cast<std::int32_t> (channels), entries, plan.runFrames, plan.grTraceBuckets, slots, histogramStep);
    const std::uint64_t cacheSamples = cacheSampleBytes (static_cast<std::int32_t> (channels), entries);
    const double cacheMb = number (in.tuning.tuning, { "landing", "preLimiterCacheMb" });

    // A cache that is not granted never refuses the master; the grant simply is not written. A
    // missing tuning entry is NaN and fails `>= 0.0`, and a limit of 512 allows 536870912 bytes.
    if (cache != 0 && ! memory.overflow && cacheMb >= 0.0 && static_cast<double> (cache) <= cacheMb * mebibyte)
    {
        PlanBytes needed;
        needed.add (masterRecordBytes (s)).add (cache).add (memory.value).add (heldBesideEngines (s));
        PlanBytes work;
        work.add (cacheSamples).add (4096);
        if (! needed.overflow && ! work.overflow && s.limits.memoryLimitBytes >= needed.value && s.limits.workLimit >= work.value)
        {
            plan.preLimiterCacheGrant = cache;
            memory.add (cache);
            peak = std::max (peak, cacheSamples);
        }
    }

    if (plan.curveModeRun != 0)
    {
        const ModeProfile& profile = plan.profile;
        const std::uint64_t columns =
            profile.curve3 != 0 ? cutColumnBytes (blockCount (plan.runRate, plan.runFrames, msToFrames (plan.runRate, profile.cutColumnMs)))
                                : 4 * ceilDiv (static_cast<std::int64_t> (s.frames), roundHundredths (s.sampleRate));
        memory.add (columns).add (pass.outputBytes).add (pass.workBytes).add (renderSearchBytes);
        peak = std::max ({ peak, columns, renderSearchBytes });

        if (plan.curveRulesPresent != 0)
        {
            const ChainLayout& l = chain.layout;
            const LimiterLayout limiter { l.limiterLookaheadMs, l.oversamplingFactor, l.tapsPerPhase, 0 };
            const MasterEngineRecords records { sizeof (LevelStatistics), (sizeof (MasterPlan) + 7) / 8 };
            std::uint64_t largest = 0;
            // Sized for the run plus one second at its own rate. A footprint of 0 is a refusal,
            // and `largest` then feeds the peak.
            const std::uint64_t footprint = planMasterFootprint (plan.runRate, static_cast<std::int32_t> (channels), l.block, limiter,
                                                                 static_cast<std::uint64_t> (plan.runFrames) + plan.runRate, largest, records);
            if (footprint == 0)
            {
                plan.status = rejectedTooLong;
                return;
            }
            memory.add (footprint);
            peak = std::max (peak, largest);
        }

        // A master with landing rules runs an approach beside the render search: it keeps its
        // best render whole while it tries the next one, and has a converter of its own that
        // brings the source to the run's rate into that render. The engine allocates them at
        // set-up, so that no step allocates.
        if (plan.curveRulesPresent != 0)
        {
            // Four bytes for each sample of the whole run: 2 channels of 2880000 frames take
            // 23040000 bytes.
            plan.approachRenderBytes = planProduct (4 * std::uint64_t { channels }, static_cast<std::uint64_t> (plan.runFrames));
            memory.add (plan.approachRenderBytes).add (approachRecordBytes).add (converter);
            // With a team the renders' measurement runs a round behind the chain, in rooms of its own.
            if (s.teamMembers() > 1)
                memory.add (measureRoundsBytes (static_cast<std::int32_t> (channels), chain.layout.block));
            peak = std::max (peak, plan.approachRenderBytes);
        }

        SearchSettings& second = plan.secondSearch;
        // Copies the first search as it stands, output bits included, so it has to follow every
        // change to `plan.search`. The lines below replace what a steered search treats
        // differently.
        second = plan.search;
        second.aim = in.aim;
        // An infinite cap never binds, so the limiter statistic does not hold this search back.
        second.statisticCap = inf;
        second.cappedStatistic = CappedStatistic::maximum;
        second.cappedQuantile = 0.95;
        second.aimOverReferenceDb = in.aim - in.reference;
        second.capExtrapolation = 0;
        second.efficiencyFloor = 0.0;
        // NaN means "not set": the hand shares steer the first search but not this one.
        second.glueShareHand = second.saturationShareHand = second.cutShareHand = nan;
        second.firstStepOvershoot = profile.gainProbeDb;
        second.priorSlope = profile.gainSlope;
        second.maxPasses = plan.curveRulesPresent != 0 ? 32 : profile.passes;
        second.steered = 1;
    }

    // The sum is trusted only after this test, which therefore has to come after the last `add`.
    if (memory.overflow)
    {
        plan.status = rejectedTooLong;
        return;
    }

    plan.memoryBytes = memory.value;
    // The same 4096 bytes are added when the cache's samples are held against the work limit.
    plan.peakWorkBytes = peak + 4096;
    plan.status = notRejected;
}
} // namespace

// Expects the plan to hold its chain, run rate, run frames and source loudness already; the steps
// read them and do not work them out.
void planChainRun (const PlanInputs& in, MasterPlan& plan) noexcept
{
    if (! fillSearch (in, plan))
        return;

    const auto loudness = static_cast<config::LoudnessMode> (in.mode);

    // Steering applies only to a chain whose `settingsOrigin` is 0. With any other origin the
    // chain keeps its stages and gets just the bits and the ceiling below.
    if (plan.chain.settingsOrigin == 0 && ! isCurveMode (loudness))
        steerHandShares (in, plan);

    if (plan.chain.settingsOrigin == 0 && isCurveMode (loudness) && ! steerCurve (in, plan))
        return;

    // Follows the steering because the fallback stages are resolved from the payload again and
    // would otherwise lack these values.
    ChainSettings& chain = plan.chain;
    chain.bitDepth = static_cast<std::uint8_t> (in.outputBits);
    chain.stages.dither.bits = static_cast<std::int32_t> (in.outputBits);
    plan.search.outputBits = in.outputBits;
    chain.stages.limiter.ceilingDb = in.ceiling - in.ceilingMargin;

    if (plan.altStagesPresent != 0)
    {
        plan.altStages.dither.bits = static_cast<std::int32_t> (in.outputBits);
        plan.altStages.limiter.ceilingDb = in.ceiling - in.ceilingMargin;
    }

    const double inputGain = chain.stages.inputGainDb;

    // The negated comparison refuses a NaN start gain as well as a total beyond 60 dB either way:
    // a source at -75 with a reference of -14 needs +61 dB and is refused at an input gain of 0.
    if (! std::isfinite (inputGain) || ! (std::abs (inputGain + plan.search.startGain) <= 60.0) || ! std::isfinite (chain.stages.secondGainDb))
    {
        plan.status = rejectedNotFinite;
        return;
    }

    planMemory (in, plan);
}
} // namespace vantrel::session::detail
