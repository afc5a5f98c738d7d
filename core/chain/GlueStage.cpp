/*
 * Settles the glue and saturation stages from two layers, the machine's values and those set by
 * hand, and writes them into the compressor and saturation blocks. The depth or drive comes first,
 * since a stage ticked without one takes a default from the tuning. The glue's parameters are then
 * computed from that depth, the source's levels and its tempo, and hand values go on last so that
 * they win. The functions share no state; fillCompressorBlock brings both stages together.
 */
#include "core/chain/GlueStage.h"

#include "core/chain/StageKind.h"
#include "core/numeric/PortableMath.h"

namespace vantrel::session
{
namespace
{
bool stageOffered (const SessionTuning& t, StageKind kind) noexcept
{
    return t.offers (static_cast<std::uint8_t> (kind));
}

const AnalysisItem* tempoItem (const SessionTuning& t) noexcept
{
    return t.item (AnalysisKind::tempo);
}

void override (OptionalNumber& field, const OptionalNumber& hand) noexcept
{
    if (hand.present)
        field = hand;
}
} // namespace

// Each hand value replaces only its own field. The switch is worked out from both layers, but only
// with useHand; without it the machine's own switch is returned as it stands.
GlueValues effectiveGlueSetting (const GlueLayers& glue, bool useHand) noexcept
{
    GlueValues v = glue.machine;
    if (! useHand)
        return v;
    const GlueHand& h = glue.hand;
    v.upToDb = effective (h.upToDb, v.upToDb);
    v.mix = effective (h.mix, v.mix);
    v.thresholdDb = effective (h.thresholdDb, v.thresholdDb);
    v.ratio = effective (h.ratio, v.ratio);
    v.kneeDb = effective (h.kneeDb, v.kneeDb);
    v.attackMs = effective (h.attackMs, v.attackMs);
    v.releaseMs = effective (h.releaseMs, v.releaseMs);
    v.share = effective (h.share, v.share);
    v.on = effectiveOn (glue) ? 1 : 0;
    return v;
}

// A hand depth of 0 still counts as a depth: the result is false, glueDepth gives 0 and the glue
// does not run. The negated comparison also takes a NaN machine depth as none.
bool glueTickedWithoutDepth (const GlueLayers& glue) noexcept
{
    return isTicked (glue) && ! glue.hand.upToDb.present && ! (glue.machine.upToDb > 0.0);
}

double glueDepth (const EngineTuning& tuning, const GlueLayers& glue) noexcept
{
    if (glueTickedWithoutDepth (glue))
        return tuning.tuning.child ("glue").child ("whenTicked").number();
    return effective (glue.hand.upToDb, glue.machine.upToDb);
}

bool saturationTickedWithoutDrive (const SaturationLayers& saturation) noexcept
{
    return isTicked (saturation) && ! saturation.hand.drive.present && ! (saturation.machine.drive > 0.0);
}

double saturationDrive (const EngineTuning& tuning, const SaturationLayers& saturation) noexcept
{
    if (saturationTickedWithoutDrive (saturation))
        return tuning.tuning.child ("saturation").child ("whenTicked").number();
    return effective (saturation.hand.drive, saturation.machine.drive);
}

// Looks at neither the switch, the share nor whether the stage is offered, and lays on no hand
// value besides the depth.
GlueParams machineGlueParams (const SessionTuning& t, const StageLayers& stages) noexcept
{
    GlueParams p = glueParamsForReduction (t.engine, glueDepth (t.engine, stages.glue), false,
                                           inputLevels (t.engine, t.analysisItems()), tempoItem (t));
    if (glueTickedWithoutDepth (stages.glue))
        applyGlueTicked (t.engine, p);
    return p;
}

GlueParams resolveGlueParams (const SessionTuning& t, const StageLayers& stages) noexcept
{
    const GlueLayers& glue = stages.glue;
    const double depth = glueDepth (t.engine, glue);
    const GlueValues eff = effectiveGlueSetting (glue, true);
    // A share set by hand can run the glue although the effective switch is off, but only while
    // there is no hand switch.
    const bool shareOnly = ! glue.hand.on.present && glue.hand.share.present;
    const bool shareZero = handShareZero (glue.hand.share);
    const InputLevels levels = inputLevels (t.engine, t.analysisItems());

    const bool active = stageOffered (t, StageKind::glue) && (eff.on != 0 || shareOnly) && depth > 0.0 && ! shareZero;
    GlueParams p;
    if (active)
    {
        // The threshold is placed from the short-term level. Without one the ratio, threshold and
        // times stay absent, and the early return keeps hand values from filling them.
        if (! levels.shortTermP95Db.present)
        {
            p.status = GlueStatus::activeWithoutShortTerm;
            p.depthDb = depth;
            p.mix = eff.mix;
            return p;
        }
        // With true, a missing tempo leaves an active glue's release absent; the inactive path
        // below passes false and gets the unsure tempo instead.
        p = glueParamsForReduction (t.engine, depth, true, levels, tempoItem (t));
        p.status = GlueStatus::active;
    }
    else
        p = glueParamsForReduction (t.engine, depth, false, levels, tempoItem (t));

    // The ticked defaults must go in before the hand values, or they would overwrite a ratio,
    // knee, attack or release set by hand.
    if (glueTickedWithoutDepth (glue))
        applyGlueTicked (t.engine, p);
    p.mix = eff.mix;

    const GlueHand& h = glue.hand;
    override (p.ratio, h.ratio);
    override (p.kneeDb, h.kneeDb);
    override (p.attackMs, h.attackMs);
    override (p.thresholdDb, h.thresholdDb);
    // A hand release is used as given, without the release limits, and follows no tempo, so the
    // fields that describe a tempo-derived release are cleared.
    if (h.releaseMs.present)
    {
        p.releaseMs = h.releaseMs;
        p.releaseUsedMs = h.releaseMs;
        p.releaseClamped = false;
        p.tempoDetected = false;
        p.bpm = {};
        p.headlineBpm = {};
    }
    return p;
}

// The drive is filled in even when the stage does not run. The lift depends on the source's true
// peak, so without that reading the stage counts as inactive here.
SaturationLift saturationLift (const SessionTuning& t, const StageLayers& stages) noexcept
{
    const SaturationLayers& sat = stages.saturation;
    SaturationLift lift;
    lift.driveDb = saturationDrive (t.engine, sat);
    const bool shareOnly = ! sat.hand.on.present && sat.hand.share.present;
    const InputLevels levels = inputLevels (t.engine, t.analysisItems());
    if (stageOffered (t, StageKind::saturation) && (effectiveOn (sat) || shareOnly) && lift.driveDb > 0.0
        && levels.truePeakDb.present && ! handShareZero (sat.hand.share))
    {
        lift.active = true;
        lift.peakDb = levels.truePeakDb;
        lift.liftDb = { saturationLiftDb (lift.driveDb, levels.truePeakDb.value), true };
    }
    return lift;
}

void fillCompressorBlock (const SessionTuning& t, const StageLayers& stages, GlueSaturationBlocks& out) noexcept
{
    writeCompressorBlock (t.engine, resolveGlueParams (t, stages), out.compressor, out.routing);
    const SaturationLayers& sat = stages.saturation;
    const auto curve = static_cast<config::SaturationShape> (effective (sat.hand.type, sat.machine.type));
    const SaturationLift lift = saturationLift (t, stages);
    // A saturation that is not active still gets its curve and mix written, only with an absent
    // lift.
    writeSaturationBlock (t.engine, curve, effective (sat.hand.mix, sat.machine.mix), lift.active ? lift.liftDb : OptionalNumber {},
                          out.saturation);
    out.saturationLiftMissing = lift.active ? 0 : 1;
}
} // namespace vantrel::session
