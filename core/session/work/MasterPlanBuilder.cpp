/*
 * Builds the plan that one master run follows, from the session, the request, the settings and the
 * tuning. A `Builder` carries working values through fixed steps: check the request, read the
 * levels, resolve the stages, decide whether the source can skip the chain, and size the run. Each
 * step relies on fields filled by the earlier ones, so their order matters. When a checking step
 * fails, the plan is returned at once, partly filled, with its status telling why. Otherwise
 * `asIsKind` picks the run planner: 0 goes through the chain, and other values keep the source or
 * adjust it with one render. The curve-4 data is added last, from the finished plan.
 */
#include "core/session/work/MasterPlanBuilder.h"

#include "core/analysis/FindingContext.h"
#include "core/analysis/ObservationStore.h"
#include "core/chain/CeilingApproachPlan.h"
#include "core/chain/CompressorChain.h"
#include "core/chain/LandingPlan.h"
#include "core/chain/LandingRules.h"
#include "core/chain/LimiterStage.h"
#include "core/chain/LoudnessModes.h"
#include "core/chain/MasteredVerdict.h"
#include "core/chain/ModeLaws.h"
#include "core/chain/StageDecisions.h"
#include "core/chain/StageSettingsCheck.h"
#include "core/chain/TargetLevels.h"
#include "core/chain/TargetParams.h"
#include "core/chain/session/SessionChain.h"
#include "core/numeric/ResamplerPlan.h"
#include "core/session/Session.h"
#include "core/session/work/MasterPlanRun.h"

#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The largest signed 32-bit value, because the plan stores its run length as `std::int32_t`.
constexpr std::int64_t largestFrames = 2147483647;
constexpr std::uint32_t lowestRunRate = 8000;

// Refusal codes of a plan, as the request table words them.

double number (NodeRef node) noexcept
{
    return node.numberOrNaN();
}

/** A 32-bit integer node; false for a missing node or another kind. */
bool integerOf (NodeRef node, std::int64_t& out) noexcept
{
    if (node.kind() != 1)
        return false;
    out = node.node().value;
    return true;
}

/** The plan under construction and what the steps before the current one worked out. */
struct Builder
{
    Builder (const Session& s, const MasterPayload& p, const SessionSettings& x, const EngineTuning& t) noexcept
        : session (s), payload (p), settings (x), tuning (t), root (t.tuning)
    {
    }

    // The inputs are held by reference and must outlive the builder, which `buildMasterPlan` keeps
    // as a local.
    const Session& session;
    const MasterPayload& payload;
    const SessionSettings& settings;
    const EngineTuning& tuning;
    NodeRef root;
    MasterPlan plan;

    std::uint8_t mode = 0;
    TargetParams row;
    // The levels start as NaN, so one that was not read fails the finite checks in `readLevels`
    // instead of passing as 0 dB.
    double aim = nan;
    double ceiling = nan;
    double reference = nan;
    double tolerance = nan;
    double peakMargin = nan;
    double ceilingMargin = nan;
    double sourcePeakDb = nan;
    std::uint32_t outputBits = 0;
    std::uint32_t runRate = 0;
    // Set by `readLevels` when a curve-4 session brings its own target and ceiling.
    // `rulesAtOwnLevel` depends on it, so it must be settled before the rules are read.
    bool ownLevels = false;
    // Filled by `resolveStages`, and only when `ownLevels` is set.
    LandingRules ownRules;
    // True when the rule read at the session's own level is usable. It lets `decideAsIs` run even
    // if the request forces the chain.
    bool rule4AtOwnLevel = false;

    // Returns false so that a step can store its code and stop in one statement.
    bool refuse (RefusalCode code) noexcept
    {
        plan.status = code;
        return false;
    }

    config::LoudnessMode loudnessMode() const noexcept { return static_cast<config::LoudnessMode> (mode); }

    bool checkRequest() noexcept;
    bool readLevels() noexcept;
    void resolveStages() noexcept;
    void decideAsIs() noexcept;
    bool sizeRun() noexcept;

    LandingRules rulesAtOwnLevel() const noexcept
    {
        // A search for a quieter take caps the level the rule may reach.
        return readLandingRules (root, loudnessMode(), {}, ownLevels ? session.targetLufs : nan, session.optionalLimit);
    }

    /** The rules a master lands and steers by: a curve-4 master's from the tuning at its own
        level, every other master's from the session's master options. */
    LandingRules landingRules() const noexcept
    {
        // With own levels this returns the stored `ownRules`, so it may be called only after
        // `resolveStages`.
        if (isCurve4Mode (loudnessMode()))
            return ownLevels ? ownRules : rulesAtOwnLevel();
        return session.masterOptions;
    }

    void planCurve4 (const LandingRules& rules) noexcept;
};

void Builder::planCurve4 (const LandingRules& rules) noexcept
{
    Curve4Plan& c = plan.curve4;
    // Cleared first, so each early return below leaves an empty curve-4 plan with `rule` unset.
    c = Curve4Plan {};
    if (plan.status != notRejected || ! isCurve4Mode (loudnessMode()))
        return;
    if (! std::isfinite (rules.lambda) || ! std::isfinite (rules.ceilingLufs))
        return;
    // A source kept as it is has no level to search; one lifted by gain and a push, or mastered
    // through the chain by an approach, does.
    const bool throughChain = plan.asIsKind == 0 && plan.curveRulesPresent != 0;
    const bool lifted = plan.asIsKind == 2 && (plan.landingDecided != 0 || plan.approach != 0);
    if (! throughChain && ! lifted)
        return;
    c.rule = 1;
    // The gain that brings the source's peak up to the ceiling less its margin. With a ceiling of
    // -1, a margin of 0.2 and a source peak of -6 it is 4.8 dB; a peak of -0.5 gives -0.7 dB. An
    // unread peak leaves it NaN.
    c.startOffsetDb = std::isfinite (sourcePeakDb) ? ceiling - ceilingMargin - sourcePeakDb : nan;
    // The lower of target and ceiling level wins: a target of -8 with a ceiling level of -9 gives
    // -9. Without a target the ceiling level stands alone.
    c.deliveredLufs = std::isfinite (rules.targetLufs) ? std::fmin (rules.targetLufs, rules.ceilingLufs) : rules.ceilingLufs;
    c.fixedDrive = std::isfinite (session.drive) ? 1 : 0;
    // Through the chain an unset drive starts at 0. A lifted source has no drive stage to set, so
    // its value stays NaN even when the session fixes one.
    c.driveDb = throughChain ? (c.fixedDrive != 0 ? session.drive : 0.0) : nan;
}

bool Builder::checkRequest() noexcept
{
    if (payload.hasBudgetResolution != 0)
    {
        // Tested before the range, because NaN compares false with both bounds and would pass
        // them.
        if (! std::isfinite (payload.budgetResolution))
            return refuse (rejectedNotFinite);
        if (payload.budgetResolution < 0.05 || payload.budgetResolution > 1.0)
            return refuse (rejectedOutOfDomain);
    }

    // An expected key or generation of 0 means the request does not care. A real mismatch, or a
    // settings origin above 1, returns false without a code of its own, so the plan keeps the
    // status that `masterPlanDefaults` gave it.
    if ((payload.expectedSourceKey != 0 && payload.expectedSourceKey != session.sourceKey)
        || (payload.expectedGeneration != 0 && payload.expectedGeneration != session.generation) || payload.chain.settingsOrigin > 1)
        return false;

    // An output still held has to be released before the next master, since a session holds one
    // delivered output at a time.
    if (session.deliveredOutputHeld)
        return refuse (rejectedOutputPending);
    if (session.channels == 0 || session.frames == 0)
        return refuse (rejectedNoAudio);
    if (! session.hasLoudnessReadings())
        return refuse (rejectedMandatoryUnavailable);
    return true;
}

bool Builder::readLevels() noexcept
{
    const AnalysisItem* loudness = &session.item (AnalysisKind::loudness);
    double value = nan;
    // A missing loudness becomes NaN and is refused further down. A missing true peak is not: it
    // stays NaN, and the later steps allow for that.
    plan.sourceLufs = findReading (loudness, "integratedLufs", value) ? value : nan;
    sourcePeakDb = findReading (loudness, "truePeakDb", value) ? value : nan;

    // A row index the tuning does not hold would stop the row reader: the request does not fit.
    if (settings.targetIndex >= tuning.targetCount)
        return false; // the plan keeps 31

    row = readTargetParams (tuning, settings.targetIndex);
    // A row value of 0 or less means the target does not fix the rate or bit depth, and the
    // source's own is used.
    runRate = row.sampleRate > 0 ? static_cast<std::uint32_t> (row.sampleRate) : detail::wholeRate (session.sampleRate);
    outputBits = row.bitDepth > 0 ? static_cast<std::uint32_t> (row.bitDepth) : session.bitDepth;

    // The request may name a delivery format only to confirm it: asking for 44100 when the row
    // gives 48000 is refused, while 0 leaves the choice to the row.
    if ((payload.chain.bitDepth != 0 && payload.chain.bitDepth != outputBits)
        || (payload.chain.sampleRate != 0 && payload.chain.sampleRate != runRate))
        return refuse (rejectedDeliveryFormat);

    // The mode has to be known before the levels, because only curve-4 modes may take them from
    // the session.
    mode = effectiveLoudnessMode (tuning, settings);

    if (isCurve4Mode (loudnessMode()) && anyLevelSet (session.targetLufs, session.ceilingDbTp))
    {
        if (! targetLevelsInRange (session.targetLufs, session.ceilingDbTp))
            return refuse (rejectedOutOfDomain);
        aim = session.targetLufs;
        ceiling = session.ceilingDbTp;
        ownLevels = true;
    }
    else
    {
        // An override in the settings goes before the target row, separately for loudness and
        // peak.
        aim = settings.lufsOverride.present ? settings.lufsOverride.value : row.lufs.toDouble();
        ceiling = settings.tpOverride.present ? settings.tpOverride.value : row.tp.toDouble();
    }

    reference = number (root.child ("input").child ("referenceLufs"));
    tolerance = number (root.child ("landing").child ("toleranceLu"));
    peakMargin = number (root.child ("landing").child ("truePeakAimDb"));
    ceilingMargin = number (root.child ("limiter").child ("ceilingMarginDb"));
    std::int64_t passes = 0;

    // The tuning must state exactly 12 passes; a missing node, another kind of node or another
    // number refuses the plan.
    if (! integerOf (root.child ("landing").child ("passes"), passes) || passes != 12)
        return refuse (rejectedMandatoryUnavailable);

    const double source = plan.sourceLufs;

    // Everything the gain arithmetic needs must be finite, and the source must be louder than
    // -120. The source may also lie at most 60 from the reference: with a reference of -18, a
    // source of -70 passes and one of -80 is refused.
    if (! std::isfinite (source) || source <= -120.0 || ! std::isfinite (aim) || ! std::isfinite (ceiling) || ! std::isfinite (reference)
        || ! std::isfinite (tolerance) || ! std::isfinite (peakMargin) || ! std::isfinite (ceilingMargin) || std::abs (reference - source) > 60.0)
        return refuse (rejectedMandatoryUnavailable);

    // A curve-4 family that holds a rule must give it whole; curve4Nuke has none to give.
    if (isCurve4Mode (loudnessMode()))
    {
        const LandingRules rules = rulesAtOwnLevel();
        if (rules.ruleRead != 0 && ! std::isfinite (rules.lambda))
            return refuse (rejectedMandatoryUnavailable);
    }

    return true;
}

void Builder::resolveStages() noexcept
{
    plan.chain = payload.chain;
    ChainSettings& chain = plan.chain;

    // Origin 0 means the stages are worked out here from the tuning and the settings. With origin
    // 1 the request's stages are used unchanged, and no vinyl check is made.
    if (chain.settingsOrigin == 0)
    {
        SessionTuning t;
        sessionTuning (session, settings, t);
        readCompressorChain (t, settings.stages, chain);
        // The chain was just filled from the tuning, so the format the request named is put back.
        chain.sampleRate = payload.chain.sampleRate;
        chain.bitDepth = payload.chain.bitDepth;

        VinylCheck& v = plan.vinyl;
        const StageSettings& s = chain.stages;
        const BandSettings& hpf = s.bands[0];
        const bool monoBassOn = chain.layout.monoBassA != 0;
        const bool hpfOn = chain.layout.bands != 0 && hpf.on != 0;
        v.wanted = row.vinyl ? 1 : 0;
        // A stage that is off is recorded as 0 Hz, so it cannot be mistaken for one that meets the
        // target.
        v.monoBassHz = monoBassOn ? s.monoBass.hz : 0.0;
        v.monoBassWidth = s.monoBass.width;
        v.hpfHz = hpfOn ? hpf.slots[0].hz : 0.0;
        v.hpfSlope = hpfOn ? hpf.slots[0].slope : 0;
        v.needlesOn = s.limiter.peakCut ? 1 : 0;
        if (v.needlesOn != 0)
            v.limiterVinylTop = limiterStageTuning (t, settings.stages).vinylTopHz;
        v.targetMonoBassHz = row.monoBass.toDouble();
        v.targetHpfFloorHz = row.hpfFloor.toDouble();
        v.targetTpDbTp = row.tp.toDouble();
        v.targetHpfSlope = row.hpfSlopeDbPerOct;
        v.widthBound = tuning.domainOf (KnobSlot::monoBassWidth).high.toDouble();
        v.stageBits = t.stageMask;
        v.sourceLufs = plan.sourceLufs;
        v.ceilingDbTp = ceiling;
        v.quietInput = isQuietInput (t) ? 1 : 0;

        if (v.wanted != 0)
        {
            // A one-channel source passes whatever the stage does. Otherwise the stage must be on,
            // reach at least the target frequency and be no wider than the bound: with a target of
            // 150 Hz, a setting of 120 Hz falls short.
            const bool monoSafe = session.channels == 1 || (monoBassOn && v.monoBassHz >= v.targetMonoBassHz && v.monoBassWidth <= v.widthBound);
            const bool hpfSafe = hpfOn && v.hpfHz >= v.targetHpfFloorHz && v.hpfSlope >= v.targetHpfSlope;
            v.monoBassShort = monoSafe ? 0 : 1;
            v.hpfShort = hpfSafe ? 0 : 1;
            // The run's ceiling may not be higher than the target's: a target of -3 with a ceiling
            // of -1 sets the flag, and equal values do not.
            v.ceilingAbove = v.targetTpDbTp >= ceiling ? 0 : 1;
            // One raised flag is enough to fail the whole check, and the limiter's peak cut counts
            // as one.
            v.safe = (v.monoBassShort | v.hpfShort | v.ceilingAbove | v.needlesOn) == 0 ? 1 : 0;
        }
        v.assessed = 1;
    }

    if (ownLevels)
    {
        // Read once here, for `decideAsIs` and the run planner to share through `landingRules`.
        ownRules = rulesAtOwnLevel();
        rule4AtOwnLevel = std::isfinite (ownRules.lambda);
    }
}

void Builder::decideAsIs() noexcept
{
    ChainSettings& chain = plan.chain;

    // Returning here leaves `asIsKind` at its default. Settings brought by the request are not
    // weighed against keeping the source, and a forced chain is obeyed unless a curve-4 rule
    // applies at the session's own level.
    if (chain.settingsOrigin == 1 || (payload.forceChain != 0 && ! rule4AtOwnLevel))
        return;

    FindingContext context;
    context.tuning = &tuning;
    context.items = &session.item (AnalysisKind { 0 });
    context.itemCount = analysisKindCount;
    context.channels = session.channels;
    context.sampleRate = detail::wholeRate (session.sampleRate);
    context.frames = session.frames;
    context.bitDepth = session.bitDepth;
    const double ownLufs = ownLevels ? session.targetLufs : nan;
    const double ownTp = ownLevels ? session.ceilingDbTp : nan;
    // The own levels are NaN unless the session set them, so the verdict can tell a given level
    // from an absent one.
    const MasteredVerdict verdict = gradeAlreadyMastered (context, &settings, ownLufs, ownTp);

    // The plan reads 1 as keeping the source and 2 as adjusting it with one render.
    static_assert (static_cast<int> (DeliveryCase::asIs) == 1 && static_cast<int> (DeliveryCase::changed) == 2);
    plan.asIsKind = static_cast<std::uint8_t> (verdict.deliveryCase);
    plan.rule4Mode = isCurve4Mode (loudnessMode()) ? mode : 0;
    plan.asIsGainDb = verdict.gainDb.present ? verdict.gainDb.value : 0.0;
    plan.asIsCeilingDbTp = verdict.ceilingDbtp.present ? verdict.ceilingDbtp.value : ceiling;

    // Curve-3 and curve-4 masters split the distance to their level between gain and a push on
    // the peaks: the curve-4 ones by their rule in the tuning, the curve-3 ones by the session's.
    if (! isCurve3Mode (loudnessMode()) && ! isCurve4Mode (loudnessMode()))
        return;

    const LandingRules rules = landingRules();

    // Without a usable rule the verdict above stands, with its own gain and ceiling.
    if (! std::isfinite (rules.lambda) || ! std::isfinite (rules.ceilingLufs))
        return;

    const double truePeak = verdict.truePeakDbtp.present ? verdict.truePeakDbtp.value : nan;
    const LandingPlan split = planLanding (rules, plan.sourceLufs, truePeak, ceiling, ceiling - ceilingMargin);
    // From here the split replaces the verdict. If nothing could be planned the kind becomes 0,
    // which sends the source through the chain even when the verdict would have kept it.
    plan.asIsKind = split.planned != 0 ? static_cast<std::uint8_t> (split.kind) : 0;
    plan.asIsGainDb = split.gainDb;
    plan.asIsCeilingDbTp = ceiling;
    plan.asIsAtLufs = rules.asIsAtLufs;
    plan.asIsPushDb = split.pushDb;
    plan.asIsRemainderDb = split.extraDb;
    plan.landingDecided = split.planned;
    plan.overLimit = split.overBudget;
    plan.landingQuiet = split.quiet;
    plan.landingTargetLufs = rules.targetLufs;

    // An approach builds on a planned split, so an unplanned one ends here.
    if (split.planned == 0 || ! approachActive (ceilingApproachPlan (rules, floorGain (rules, plan.sourceLufs))))
        return;

    if (split.kind == DeliveryCase::changed)
    {
        plan.asIsRemainderDb = 0.0;
        // Cleared so that later steps follow the approach instead of the decided landing. The
        // remainder moves to `approachRemainderDb`, where `asIsDeliveryNotes` looks for it.
        plan.landingDecided = 0;
        plan.approach = 1;
        plan.approachLimit = std::isnan (rules.targetLufs) ? rules.ceilingLufs : std::fmin (rules.ceilingLufs, rules.targetLufs);
        plan.approachRemainderDb = split.extraDb;
        const double more = rules.limiterPushDb - plan.asIsPushDb;
        // The unused part of the limiter's push is added to the gain, but only if the split
        // already pushes: with a gain of 4, a push of 1 and a limit of 3 the result is 6. With no
        // push it stays 4.
        plan.approachGainDb = plan.asIsGainDb + (plan.asIsPushDb > 0.0 && more > 0.0 ? more : 0.0);
    }
    else if (split.kind == DeliveryCase::asIs)
    {
        // A source that needs no change keeps its decided landing and is only marked.
        plan.approachKeep = 1;
    }
}

bool Builder::sizeRun() noexcept
{
    ChainSettings& chain = plan.chain;
    StageSettings& stages = chain.stages;

    if (plan.asIsKind == 1)
    {
        // A kept source is not converted, so its own rate and bit depth replace those of the
        // target row.
        runRate = detail::wholeRate (session.sampleRate);
        outputBits = session.bitDepth;
        plan.vinyl.assessed = 0;
    }

    if (plan.asIsKind != 0)
    {
        ChainLayout& l = chain.layout;
        plan.asIsDither = plan.asIsKind == 2 && outputBits <= static_cast<std::uint32_t> (tuning.ditherOnUpToBits) ? 1 : 0;
        // All stages are switched off first, then dither is restored where it is due: for an
        // adjusted source whose output depth is within the tuning's limit.
        l.bands = l.monoBassA = l.monoBassB = l.glue = l.saturation = l.limiter = l.dither = 0;
        l.dither = plan.asIsDither;
        stages.ditherBypassed = 0;
        plan.vinyl.assessed = 0;
        // The whole gain sits at the input. The second gain is zeroed so a value left from the
        // resolved chain cannot add to it.
        stages.inputGainDb = plan.asIsGainDb;
        stages.secondGainDb = 0.0;

        // Only a push on the peaks needs the limiter; a pure gain change runs without it.
        if (plan.asIsPushDb > 0.0)
        {
            l.limiter = 1;
            stages.limiterBypassed = 0;
            stages.limiter.peakCut = false;
            // The margin keeps the limiter under the ceiling: -1 with a margin of 0.2 limits at
            // -1.2.
            stages.limiter.ceilingDb = ceiling - ceilingMargin;
        }
    }

    // Checked after the changes above, so the gains and ceiling written here are covered too.
    if (! checkStageSettings (stages))
        return refuse (rejectedNotFinite);

    plan.runRate = runRate;
    chain.sampleRate = runRate;

    // Limiting the frame count here also makes the signed conversion further down exact.
    if (runRate < lowestRunRate || runRate > session.limits.rateLimitHz || session.frames > static_cast<std::uint64_t> (largestFrames))
        return refuse (rejectedOutOfDomain);

    // A kept source runs no chain, so its layout needs no footprint.
    if (plan.asIsKind != 1)
    {
        Footprint footprint;
        if (! planChainFootprint (runRate, static_cast<int> (session.channels), chainPlanRequest (chain.layout), footprint))
            return refuse (rejectedOutOfDomain);
    }

    const auto frames = static_cast<std::int64_t> (session.frames);
    // Length changes with the rate: ten seconds at 44100 are 441000 frames and become about 480000
    // at 48000. It is therefore checked again after resampling, as a source within the limit can
    // grow past it.
    const std::int64_t runFrames =
        static_cast<double> (runRate) == session.sampleRate ? frames : resampledFrames (session.sampleRate, runRate, frames);

    if (runFrames < 1 || runFrames > largestFrames)
        return refuse (rejectedTooLong);

    plan.runFrames = static_cast<std::int32_t> (runFrames);
    plan.search.aim = aim;
    // An adjusted source uses the ceiling its decision settled on, which may come from the verdict
    // rather than the request.
    plan.search.ceiling = plan.asIsKind != 0 ? plan.asIsCeilingDbTp : ceiling;
    chain.bitDepth = static_cast<std::uint8_t> (outputBits);
    stages.dither.bits = static_cast<std::int32_t> (outputBits);
    return true;
}
} // namespace

std::uint8_t effectiveLoudnessMode (const EngineTuning& tuning, const SessionSettings& settings) noexcept
{
    // The override is returned before the index is looked at, so it holds even for an index
    // outside the tuning.
    if (settings.modeOverride.present)
        return settings.modeOverride.value;
    // Falls back to manual because reading a row that the tuning does not hold is not allowed.
    if (settings.targetIndex >= tuning.targetCount)
        return static_cast<std::uint8_t> (config::LoudnessMode::manual);
    return static_cast<std::uint8_t> (readTargetParams (tuning, settings.targetIndex).loudnessMode);
}

MasterPlan buildMasterPlan (const Session& session, const MasterPayload& payload, const SessionSettings& settings,
                            const EngineTuning& tuning) noexcept
{
    Builder b (session, payload, settings, tuning);
    // Must come before the checks, since some refusals return without setting a status and rely on
    // the default.
    masterPlanDefaults (b.plan);

    if (! b.checkRequest() || ! b.readLevels())
        return b.plan;

    b.resolveStages();
    b.decideAsIs();

    if (! b.sizeRun())
        return b.plan;

    // Built only now because `sizeRun` may still change the output depth, and the rules need
    // `resolveStages`. The fields are matched by position, so their order must follow
    // `PlanInputs`.
    const detail::PlanInputs inputs { session, payload, settings, tuning, b.aim, b.ceiling, b.reference, b.tolerance, b.peakMargin,
                                      b.ceilingMargin, b.sourcePeakDb, b.outputBits, b.mode,
                                      b.landingRules() };

    if (b.plan.asIsKind != 0)
        detail::planAsIsRun (inputs, b.plan);
    else
        detail::planChainRun (inputs, b.plan);
    // Runs after the planners because it reads the plan's final status and `curveRulesPresent`,
    // which no builder step sets. It is given the same rules the run was planned with.
    b.planCurve4 (inputs.rules);
    return b.plan;
}

MasterPlan planForMaster (const Session& session, const MasterPayload& payload, const SessionSettings& settings) noexcept
{
    // The engine tuning must be loaded before this is called, since its pointer is dereferenced
    // here.
    return buildMasterPlan (session, payload, settings, *engineTuning());
}
} // namespace vantrel::session
