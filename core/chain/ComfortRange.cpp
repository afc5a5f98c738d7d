/*
 * Turns a numeric knob id into two things read from the engine tuning: its domain, and its comfort
 * range with the warning band around it. The domain path goes through slotOf into the tuning's
 * domain table. The comfort path picks one document table per id and hands it to the reader for
 * that table's layout. The four readers bring their differing key names into one order, low, high,
 * warning low, warning high, which gradeComfort later relies on. Nothing is kept between calls, so
 * each lookup reads the documents again.
 */
#include "core/chain/ComfortRange.h"

#include "core/tuning/TuningTrap.h"
#include "core/tuning/sections/HzComfort.h"

#include <string_view>

namespace vantrel::session
{
namespace
{
// The node kind that readRangePair takes as an array; a node of another kind is read there by its
// "min" and "max" keys.
constexpr std::uint8_t kindArray = 4;

// Maps the ids to domain slots one by one, since they have gaps, such as the jump from 16 to 134.
// An id not listed, such as 6, gives no slot, and knobDomain then gives no domain. A new knob
// needs a case here for its domain and a separate one in comfortRange for its comfort range.
std::optional<KnobSlot> slotOf (KnobId knob) noexcept
{
    switch (knob)
    {
        case knobId::targetLufs: return KnobSlot::targetLufs;
        case knobId::targetTp: return KnobSlot::targetTp;
        case knobId::hpfFq: return KnobSlot::hpfFq;
        case knobId::monoBassFq: return KnobSlot::monoBassFq;
        case knobId::monoBassWidth: return KnobSlot::monoBassWidth;
        case knobId::glueUpToDb: return KnobSlot::glueUpToDb;
        case knobId::saturationDrive: return KnobSlot::saturationDrive;
        case knobId::saturationMix: return KnobSlot::saturationMix;
        case knobId::tiltDb: return KnobSlot::tiltDb;
        case knobId::limiterNeedlesDb: return KnobSlot::limiterNeedlesDb;
        case knobId::lowDb: return KnobSlot::lowDb;
        case knobId::bandsBody: return KnobSlot::bandsBody;
        case knobId::bandsMud: return KnobSlot::bandsMud;
        case knobId::bandsForward: return KnobSlot::bandsForward;
        case knobId::bandsBrightness: return KnobSlot::bandsBrightness;
        case knobId::bandsAir: return KnobSlot::bandsAir;
        case knobId::glueMix: return KnobSlot::glueMix;
        case knobId::glueThresholdDb: return KnobSlot::glueThresholdDb;
        case knobId::glueRatio: return KnobSlot::glueRatio;
        case knobId::glueKneeDb: return KnobSlot::glueKneeDb;
        case knobId::glueAttackMs: return KnobSlot::glueAttackMs;
        case knobId::glueReleaseMs: return KnobSlot::glueReleaseMs;
        case knobId::limiterReleaseMs: return KnobSlot::limiterReleaseMs;
        case knobId::limiterLookaheadMs: return KnobSlot::limiterLookaheadMs;
        default: return std::nullopt;
    }
}

// A target knob's edit table: "green" is comfortable, "from" to "to" tolerable.
config::Comfort editComfort (NodeRef edit) noexcept
{
    const auto green = readRangePair (edit.child ("green"));
    // With "green" 8 to 10, "from" 6 and "to" 12, the comfortable range is 8 to 10 and the warning
    // edges are 6 and 12.
    return { green[0], green[1], edit.child ("from").number(), edit.child ("to").number() };
}

config::Comfort hzComfort (NodeRef table) noexcept
{
    const config::HzComfort hz { table.child ("lowHz").number(), table.child ("highHz").number(),
                                 table.child ("warningLowHz").number(), table.child ("warningHighHz").number() };
    // The four values share one type, so the compiler would not notice a swapped pair; the order
    // here has to match config::Comfort.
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
    // The "hard" pair becomes the warning edges: with "normal" -2 to 2 and "hard" -4 to 4,
    // gradeComfort puts a value of 3 halfway to the edge, at severity 0.5.
    return { normal[0], normal[1], hard[0], hard[1] };
}
} // namespace

std::optional<KnobDomain> knobDomain (const EngineTuning& tuning, KnobId knob) noexcept
{
    const auto slot = slotOf (knob);
    // The slot is dereferenced below, so an id without one has to leave here.
    if (! slot)
        return std::nullopt;
    return tuning.domainOf (*slot);
}

// Mono-bass width, saturation mix and limiter needles have a slot in slotOf but no case here, so
// they come back with present false, just as an unknown id does.
ComfortRange comfortRange (const EngineTuning& tuning, KnobId knob) noexcept
{
    const NodeRef t = tuning.tuning;
    const NodeRef glue = t.child ("glue");
    const NodeRef bands = t.child ("bands");
    // Sets the present flag in one place for the cases below; without it gradeComfort would leave
    // the verdict undefined.
    const auto found = [] (const config::Comfort& c) { return ComfortRange { c, true }; };
    switch (knob)
    {
        // The two target knobs read the targets document; the cases after them read the tuning
        // document.
        case knobId::targetLufs: return found (editComfort (tuning.targets.child ("edit").child ("lufs")));
        case knobId::targetTp: return found (editComfort (tuning.targets.child ("edit").child ("tp")));
        case knobId::hpfFq: return found (hzComfort (t.child ("hpf").child ("comfort")));
        case knobId::monoBassFq: return found (hzComfort (t.child ("monoBass").child ("comfort")));
        case knobId::glueUpToDb: return found (namedComfort (glue.child ("comfort")));
        case knobId::saturationDrive: return found (namedComfort (t.child ("saturation").child ("driveComfort")));
        case knobId::tiltDb: return found (eqComfort (t.child ("tilt")));
        case knobId::lowDb: return found (eqComfort (t.child ("low")));
        case knobId::bandsBody: return found (eqComfort (bands.child ("body")));
        case knobId::bandsMud: return found (eqComfort (bands.child ("mud")));
        case knobId::bandsForward: return found (eqComfort (bands.child ("forward")));
        case knobId::bandsBrightness: return found (eqComfort (bands.child ("brightness")));
        case knobId::bandsAir: return found (eqComfort (bands.child ("air")));
        case knobId::glueMix: return found (namedComfort (glue.child ("mixComfort")));
        case knobId::glueThresholdDb: return found (namedComfort (glue.child ("thresholdDbComfort")));
        case knobId::glueRatio: return found (namedComfort (glue.child ("ratioComfort")));
        case knobId::glueKneeDb: return found (namedComfort (glue.child ("kneeDbComfort")));
        case knobId::glueAttackMs: return found (namedComfort (glue.child ("attackMsComfort")));
        case knobId::glueReleaseMs: return found (namedComfort (glue.child ("releaseMsComfort")));
        case knobId::limiterReleaseMs: return found (namedComfort (t.child ("limiter").child ("releaseMsComfort")));
        case knobId::limiterLookaheadMs: return found (namedComfort (t.child ("limiter").child ("lookaheadMsComfort")));
        default: return {};
    }
}

std::array<double, 2> readRangePair (NodeRef node) noexcept
{
    if (node.kind() == kindArray)
    {
        // The count is checked before the elements are read, so a one-element array stops the
        // program here. Elements past the second are ignored: [20, 40, 60] gives 20 and 40.
        if (node.childCount() < 2)
            tuningTrap();
        return { node.element (0).number(), node.element (1).number() };
    }
    return { node.child ("min").number(), node.child ("max").number() };
}
} // namespace vantrel::session
