#include "core/chain/ComfortRange.h"

#include "core/tuning/TuningTrap.h"
#include "core/tuning/sections/HzComfort.h"

#include <string_view>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindArray = 4;

std::optional<KnobSlot> slotOf (KnobId knob) noexcept
{
    switch (knob)
    {
        case 3: return KnobSlot::targetLufs;
        case 4: return KnobSlot::targetTp;
        case 5: return KnobSlot::hpfFq;
        case 7: return KnobSlot::monoBassFq;
        case 8: return KnobSlot::monoBassWidth;
        case 9: return KnobSlot::glueUpToDb;
        case 10: return KnobSlot::saturationDrive;
        case 11: return KnobSlot::saturationMix;
        case 13: return KnobSlot::tiltDb;
        case 15: return KnobSlot::limiterNeedlesDb;
        case 16: return KnobSlot::lowDb;
        case 134: return KnobSlot::bandsBody;
        case 135: return KnobSlot::bandsMud;
        case 136: return KnobSlot::bandsForward;
        case 137: return KnobSlot::bandsBrightness;
        case 138: return KnobSlot::bandsAir;
        case 151: return KnobSlot::glueMix;
        case 154: return KnobSlot::glueThresholdDb;
        case 155: return KnobSlot::glueRatio;
        case 156: return KnobSlot::glueKneeDb;
        case 157: return KnobSlot::glueAttackMs;
        case 158: return KnobSlot::glueReleaseMs;
        case 159: return KnobSlot::limiterReleaseMs;
        case 160: return KnobSlot::limiterLookaheadMs;
        default: return std::nullopt;
    }
}

// A target knob's edit table: "green" is comfortable, "from" to "to" tolerable.
config::Comfort editComfort (NodeRef edit) noexcept
{
    const auto green = readRangePair (edit.child ("green"));
    return { green[0], green[1], edit.child ("from").number(), edit.child ("to").number() };
}

config::Comfort hzComfort (NodeRef table) noexcept
{
    const config::HzComfort hz { table.child ("lowHz").number(), table.child ("highHz").number(),
                                 table.child ("warningLowHz").number(), table.child ("warningHighHz").number() };
    return { hz.lowHz, hz.highHz, hz.warningLowHz, hz.warningHighHz };
}

config::Comfort namedComfort (NodeRef table) noexcept
{
    return { table.child ("low").number(), table.child ("high").number(), table.child ("warningLow").number(),
             table.child ("warningHigh").number() };
}

// An equaliser knob's table: "normal" is comfortable, "hard" tolerable.
config::Comfort eqComfort (NodeRef table) noexcept
{
    const auto normal = readRangePair (table.child ("normal"));
    const auto hard = readRangePair (table.child ("hard"));
    return { normal[0], normal[1], hard[0], hard[1] };
}
} // namespace

std::optional<KnobDomain> knobDomain (const EngineTuning& tuning, KnobId knob) noexcept
{
    const auto slot = slotOf (knob);
    if (! slot)
        return std::nullopt;
    return tuning.domainOf (*slot);
}

ComfortRange comfortRange (const EngineTuning& tuning, KnobId knob) noexcept
{
    const NodeRef t = tuning.tuning;
    const NodeRef glue = t.child ("glue");
    const NodeRef bands = t.child ("bands");
    const auto found = [] (const config::Comfort& c) { return ComfortRange { c, true }; };
    switch (knob)
    {
        case 3: return found (editComfort (tuning.targets.child ("edit").child ("lufs")));
        case 4: return found (editComfort (tuning.targets.child ("edit").child ("tp")));
        case 5: return found (hzComfort (t.child ("hpf").child ("comfort")));
        case 7: return found (hzComfort (t.child ("monoBass").child ("comfort")));
        case 9: return found (namedComfort (glue.child ("comfort")));
        case 10: return found (namedComfort (t.child ("saturation").child ("driveComfort")));
        case 13: return found (eqComfort (t.child ("tilt")));
        case 16: return found (eqComfort (t.child ("low")));
        case 134: return found (eqComfort (bands.child ("body")));
        case 135: return found (eqComfort (bands.child ("mud")));
        case 136: return found (eqComfort (bands.child ("forward")));
        case 137: return found (eqComfort (bands.child ("brightness")));
        case 138: return found (eqComfort (bands.child ("air")));
        case 151: return found (namedComfort (glue.child ("mixComfort")));
        case 154: return found (namedComfort (glue.child ("thresholdDbComfort")));
        case 155: return found (namedComfort (glue.child ("ratioComfort")));
        case 156: return found (namedComfort (glue.child ("kneeDbComfort")));
        case 157: return found (namedComfort (glue.child ("attackMsComfort")));
        case 158: return found (namedComfort (glue.child ("releaseMsComfort")));
        case 159: return found (namedComfort (t.child ("limiter").child ("releaseMsComfort")));
        case 160: return found (namedComfort (t.child ("limiter").child ("lookaheadMsComfort")));
        default: return {};
    }
}

std::array<double, 2> readRangePair (NodeRef node) noexcept
{
    if (node.kind() == kindArray)
    {
        if (node.childCount() < 2)
            tuningTrap();
        return { node.element (0).number(), node.element (1).number() };
    }
    return { node.child ("min").number(), node.child ("max").number() };
}
} // namespace vantrel::session
