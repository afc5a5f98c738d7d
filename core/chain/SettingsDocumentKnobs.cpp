/*
 * Maps a stage knob, given as a stage and an index, to the pair of typed fields that hold its
 * machine and hand values, so the document code can treat every knob as a double. The table of
 * knobs gives the document reader its keys, forms and order, while one visitor template owns the
 * mapping from knob to fields. Reading a machine value, testing for a hand value and storing
 * either layer all go through that visitor and differ only in the lambda they pass. No state is
 * kept here beyond constant tables; the layers belong to the caller. A new knob needs both a table
 * row and a visitor branch, since a row without a branch reads as 0 and drops whatever is stored.
 */
#include "core/chain/SettingsDocumentKnobs.h"

#include "core/chain/StageKnobs.h"

#include <type_traits>

namespace vantrel::session
{
namespace
{
using F = DocumentKnobForm;
using S = StageKind;

/** Calls visit (machine field, hand field) for a knob; false for a knob the stage lacks. Works
    on const and mutable layers alike. */
template <typename Layers, typename Visit>
bool visitKnob (Layers& s, StageKind stage, std::uint8_t i, Visit&& visit)
{
    // The fields of different knobs may have different types, so no common pointer could be
    // returned; the generic visitor is instantiated for each pair instead. It runs at most once
    // per call, and the result tells whether it ran.
    switch (stage)
    {
        case S::hpf:
            if (i == knob::hpfOn) { visit (s.hpf.machine.on, s.hpf.hand.on); return true; }
            if (i == knob::hpfFq) { visit (s.hpf.machine.fq, s.hpf.hand.fq); return true; }
            if (i == knob::hpfSlope) { visit (s.hpf.machine.slope, s.hpf.hand.slope); return true; }
            return false;
        case S::monoBass:
            if (i == knob::monoBassOn) { visit (s.monoBass.machine.on, s.monoBass.hand.on); return true; }
            if (i == knob::monoBassFq) { visit (s.monoBass.machine.fq, s.monoBass.hand.fq); return true; }
            if (i == knob::monoBassWidth) { visit (s.monoBass.machine.width, s.monoBass.hand.width); return true; }
            return false;
        case S::glue:
        {
            // `auto&` takes its constness from `Layers`: reading through const layers yields const
            // fields, while storing gets writable ones from the same code.
            auto& m = s.glue.machine;
            auto& h = s.glue.hand;
            switch (i)
            {
                case knob::glueOn: visit (m.on, h.on); return true;
                case knob::glueUpToDb: visit (m.upToDb, h.upToDb); return true;
                case knob::glueMix: visit (m.mix, h.mix); return true;
                case knob::glueThresholdDb: visit (m.thresholdDb, h.thresholdDb); return true;
                case knob::glueRatio: visit (m.ratio, h.ratio); return true;
                case knob::glueKneeDb: visit (m.kneeDb, h.kneeDb); return true;
                case knob::glueAttackMs: visit (m.attackMs, h.attackMs); return true;
                case knob::glueReleaseMs: visit (m.releaseMs, h.releaseMs); return true;
                case knob::glueShare: visit (m.share, h.share); return true;
                default: return false;
            }
        }
        case S::saturation:
        {
            auto& m = s.saturation.machine;
            auto& h = s.saturation.hand;
            switch (i)
            {
                case knob::saturationOn: visit (m.on, h.on); return true;
                case knob::saturationDrive: visit (m.drive, h.drive); return true;
                case knob::saturationMix: visit (m.mix, h.mix); return true;
                case knob::saturationType: visit (m.type, h.type); return true;
                case knob::saturationShare: visit (m.share, h.share); return true;
                default: return false;
            }
        }
        case S::tilt:
            if (i == knob::tiltOn) { visit (s.tilt.machine.on, s.tilt.hand.on); return true; }
            if (i == knob::tiltDb) { visit (s.tilt.machine.db, s.tilt.hand.db); return true; }
            return false;
        case S::limiter:
        {
            auto& m = s.limiter.machine;
            auto& h = s.limiter.hand;
            switch (i)
            {
                case knob::limiterNeedles: visit (m.needles, h.needles); return true;
                case knob::limiterNeedlesDb: visit (m.needlesDb, h.needlesDb); return true;
                case knob::limiterReleaseMs: visit (m.releaseMs, h.releaseMs); return true;
                case knob::limiterLookaheadMs: visit (m.lookaheadMs, h.lookaheadMs); return true;
                case knob::limiterOversampling: visit (m.oversampling, h.oversampling); return true;
                case knob::limiterCutShare: visit (m.cutShare, h.cutShare); return true;
                default: return false;
            }
        }
        case S::dither:
            if (i == knob::ditherOn) { visit (s.dither.machine.on, s.dither.hand.on); return true; }
            return false;
        case S::low:
            if (i == knob::lowOn) { visit (s.low.machine.on, s.low.hand.on); return true; }
            if (i == knob::lowDb) { visit (s.low.machine.db, s.low.hand.db); return true; }
            return false;
        case S::bands:
        {
            auto& m = s.bands.machine;
            auto& h = s.bands.hand;
            switch (i)
            {
                case knob::bandsBody: visit (m.body, h.body); return true;
                case knob::bandsMud: visit (m.mud, h.mud); return true;
                case knob::bandsForward: visit (m.forward, h.forward); return true;
                case knob::bandsBrightness: visit (m.brightness, h.brightness); return true;
                case knob::bandsAir: visit (m.air, h.air); return true;
                case knob::bandsOn: visit (m.on, h.on); return true;
                default: return false;
            }
        }
        // A stage value outside the listed kinds visits nothing. The three callers ignore the
        // returned false, so they fall back on their own starting value or store nothing.
        default:
            return false;
    }
}
} // namespace

// The row number is shared: the reader records a knob's places under the same index that the later
// comparison uses to find them, and difference rows come out in this order. Keys such as "on",
// "mix" and "share" repeat, so a key identifies a knob only together with its stage. Removing a
// row without lowering `documentKnobCount` still compiles and leaves a default entry at the end:
// hpf, index 0, empty key.
const std::array<DocumentKnob, documentKnobCount> documentKnobs { {
    { S::hpf, knob::hpfOn, "on", F::boolean },
    { S::hpf, knob::hpfFq, "fq", F::number },
    { S::hpf, knob::hpfSlope, "slope", F::integer },
    { S::monoBass, knob::monoBassOn, "on", F::boolean },
    { S::monoBass, knob::monoBassFq, "fq", F::number },
    { S::monoBass, knob::monoBassWidth, "width", F::number },
    { S::glue, knob::glueOn, "on", F::boolean },
    { S::glue, knob::glueUpToDb, "upToDb", F::number },
    { S::glue, knob::glueMix, "mix", F::number },
    { S::glue, knob::glueThresholdDb, "thresholdDb", F::number },
    { S::glue, knob::glueRatio, "ratio", F::number },
    { S::glue, knob::glueKneeDb, "kneeDb", F::number },
    { S::glue, knob::glueAttackMs, "attackMs", F::number },
    { S::glue, knob::glueReleaseMs, "releaseMs", F::number },
    { S::glue, knob::glueShare, "share", F::number },
    { S::saturation, knob::saturationOn, "on", F::boolean },
    { S::saturation, knob::saturationDrive, "drive", F::number },
    { S::saturation, knob::saturationMix, "mix", F::number },
    { S::saturation, knob::saturationType, "type", F::curve },
    { S::saturation, knob::saturationShare, "share", F::number },
    { S::tilt, knob::tiltOn, "on", F::boolean },
    { S::tilt, knob::tiltDb, "db", F::number },
    { S::limiter, knob::limiterNeedles, "needles", F::needles },
    { S::limiter, knob::limiterNeedlesDb, "needlesDb", F::number },
    { S::limiter, knob::limiterReleaseMs, "releaseMs", F::number },
    { S::limiter, knob::limiterLookaheadMs, "lookaheadMs", F::number },
    { S::limiter, knob::limiterOversampling, "oversampling", F::integer },
    { S::limiter, knob::limiterCutShare, "cutShare", F::number },
    { S::dither, knob::ditherOn, "on", F::boolean },
    { S::low, knob::lowOn, "on", F::boolean },
    { S::low, knob::lowDb, "db", F::number },
    { S::bands, knob::bandsBody, "body", F::number },
    { S::bands, knob::bandsMud, "mud", F::number },
    { S::bands, knob::bandsForward, "forward", F::number },
    { S::bands, knob::bandsBrightness, "brightness", F::number },
    { S::bands, knob::bandsAir, "air", F::number },
    { S::bands, knob::bandsOn, "on", F::boolean },
} };

std::string_view stageDocumentKey (StageKind stage) noexcept
{
    // Indexed by the number of the stage kind, so the order must follow the enum: the kind
    // numbered 5 gets "limiter". The views refer to string literals and stay valid after the call.
    static constexpr std::string_view keys[stageKindCount] = { "hpf", "monoBass", "glue", "saturation", "tilt",
                                                               "limiter", "dither", "low", "bands" };
    // The bound check turns a kind past the last stage into an empty view instead of a read beyond
    // the array.
    const auto k = static_cast<std::size_t> (stage);
    return k < stageKindCount ? keys[k] : std::string_view {};
}

double machineKnobValue (const StageLayers& stages, const DocumentKnob& knob) noexcept
{
    // Stays 0.0 when the visitor finds no such knob, which a caller cannot tell from a real value
    // of 0 or a switch that is off.
    double value = 0.0;
    // The cast gives every field type one comparable form: a switch that is on becomes 1.0, and a
    // needles mode of "off" becomes 2.0.
    visitKnob (stages, knob.stage, knob.index, [&value] (const auto& machine, const auto&) { value = static_cast<double> (machine); });
    return value;
}

bool handKnobSet (const StageLayers& stages, const DocumentKnob& knob) noexcept
{
    bool set = false;
    // The flag alone counts, not the value: a hand switch stored as off is { false, true } and is
    // reported as set.
    visitKnob (stages, knob.stage, knob.index, [&set] (const auto&, const auto& hand) { set = hand.present; });
    return set;
}

void storeKnobValue (StageLayers& stages, const DocumentKnob& knob, bool hand, double value) noexcept
{
    // Only the chosen layer is written. A hand value leaves the machine value beneath it intact,
    // so the saved machine value can still be compared with today's.
    visitKnob (stages, knob.stage, knob.index, [hand, value] (auto& machine, auto& handValue) {
        using Field = std::remove_reference_t<decltype (machine)>;
        // The machine field's type serves both layers. The cast comes before the braces because
        // brace initialization rejects narrowing a double to a smaller type. It checks nothing
        // itself: a fraction is dropped for an integer field, any nonzero value turns a switch on,
        // and a number beyond an integer field's range is undefined behaviour, so values must be
        // validated before they get here.
        const auto v = static_cast<Field> (value);
        if (hand)
            handValue = { v, true };
        else
            machine = v;
    });
}
} // namespace vantrel::session
