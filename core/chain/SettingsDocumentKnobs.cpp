#include "core/chain/SettingsDocumentKnobs.h"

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
    switch (stage)
    {
        case S::hpf:
            if (i == 0) { visit (s.hpf.machine.on, s.hpf.hand.on); return true; }
            if (i == 1) { visit (s.hpf.machine.fq, s.hpf.hand.fq); return true; }
            if (i == 2) { visit (s.hpf.machine.slope, s.hpf.hand.slope); return true; }
            return false;
        case S::monoBass:
            if (i == 0) { visit (s.monoBass.machine.on, s.monoBass.hand.on); return true; }
            if (i == 1) { visit (s.monoBass.machine.fq, s.monoBass.hand.fq); return true; }
            if (i == 2) { visit (s.monoBass.machine.width, s.monoBass.hand.width); return true; }
            return false;
        case S::glue:
        {
            auto& m = s.glue.machine;
            auto& h = s.glue.hand;
            switch (i)
            {
                case 0: visit (m.on, h.on); return true;
                case 1: visit (m.upToDb, h.upToDb); return true;
                case 2: visit (m.mix, h.mix); return true;
                case 3: visit (m.thresholdDb, h.thresholdDb); return true;
                case 4: visit (m.ratio, h.ratio); return true;
                case 5: visit (m.kneeDb, h.kneeDb); return true;
                case 6: visit (m.attackMs, h.attackMs); return true;
                case 7: visit (m.releaseMs, h.releaseMs); return true;
                case 8: visit (m.share, h.share); return true;
                default: return false;
            }
        }
        case S::saturation:
        {
            auto& m = s.saturation.machine;
            auto& h = s.saturation.hand;
            switch (i)
            {
                case 0: visit (m.on, h.on); return true;
                case 1: visit (m.drive, h.drive); return true;
                case 2: visit (m.mix, h.mix); return true;
                case 4: visit (m.type, h.type); return true;
                case 5: visit (m.share, h.share); return true;
                default: return false;
            }
        }
        case S::tilt:
            if (i == 0) { visit (s.tilt.machine.on, s.tilt.hand.on); return true; }
            if (i == 1) { visit (s.tilt.machine.db, s.tilt.hand.db); return true; }
            return false;
        case S::limiter:
        {
            auto& m = s.limiter.machine;
            auto& h = s.limiter.hand;
            switch (i)
            {
                case 0: visit (m.needles, h.needles); return true;
                case 1: visit (m.needlesDb, h.needlesDb); return true;
                case 2: visit (m.releaseMs, h.releaseMs); return true;
                case 3: visit (m.lookaheadMs, h.lookaheadMs); return true;
                case 4: visit (m.oversampling, h.oversampling); return true;
                case 5: visit (m.cutShare, h.cutShare); return true;
                default: return false;
            }
        }
        case S::dither:
            if (i == 0) { visit (s.dither.machine.on, s.dither.hand.on); return true; }
            return false;
        case S::low:
            if (i == 0) { visit (s.low.machine.on, s.low.hand.on); return true; }
            if (i == 1) { visit (s.low.machine.db, s.low.hand.db); return true; }
            return false;
        case S::bands:
        {
            auto& m = s.bands.machine;
            auto& h = s.bands.hand;
            switch (i)
            {
                case 0: visit (m.body, h.body); return true;
                case 1: visit (m.mud, h.mud); return true;
                case 2: visit (m.forward, h.forward); return true;
                case 3: visit (m.brightness, h.brightness); return true;
                case 4: visit (m.air, h.air); return true;
                case 5: visit (m.on, h.on); return true;
                default: return false;
            }
        }
        default:
            return false;
    }
}
} // namespace

const std::array<DocumentKnob, documentKnobCount> documentKnobs { {
    { S::hpf, 0, "on", F::boolean },
    { S::hpf, 1, "fq", F::number },
    { S::hpf, 2, "slope", F::integer },
    { S::monoBass, 0, "on", F::boolean },
    { S::monoBass, 1, "fq", F::number },
    { S::monoBass, 2, "width", F::number },
    { S::glue, 0, "on", F::boolean },
    { S::glue, 1, "upToDb", F::number },
    { S::glue, 2, "mix", F::number },
    { S::glue, 3, "thresholdDb", F::number },
    { S::glue, 4, "ratio", F::number },
    { S::glue, 5, "kneeDb", F::number },
    { S::glue, 6, "attackMs", F::number },
    { S::glue, 7, "releaseMs", F::number },
    { S::glue, 8, "share", F::number },
    { S::saturation, 0, "on", F::boolean },
    { S::saturation, 1, "drive", F::number },
    { S::saturation, 2, "mix", F::number },
    { S::saturation, 4, "type", F::curve },
    { S::saturation, 5, "share", F::number },
    { S::tilt, 0, "on", F::boolean },
    { S::tilt, 1, "db", F::number },
    { S::limiter, 0, "needles", F::needles },
    { S::limiter, 1, "needlesDb", F::number },
    { S::limiter, 2, "releaseMs", F::number },
    { S::limiter, 3, "lookaheadMs", F::number },
    { S::limiter, 4, "oversampling", F::integer },
    { S::limiter, 5, "cutShare", F::number },
    { S::dither, 0, "on", F::boolean },
    { S::low, 0, "on", F::boolean },
    { S::low, 1, "db", F::number },
    { S::bands, 0, "body", F::number },
    { S::bands, 1, "mud", F::number },
    { S::bands, 2, "forward", F::number },
    { S::bands, 3, "brightness", F::number },
    { S::bands, 4, "air", F::number },
    { S::bands, 5, "on", F::boolean },
} };

std::string_view stageDocumentKey (StageKind stage) noexcept
{
    static constexpr std::string_view keys[stageKindCount] = { "hpf", "monoBass", "glue", "saturation", "tilt",
                                                               "limiter", "dither", "low", "bands" };
    const auto k = static_cast<std::size_t> (stage);
    return k < stageKindCount ? keys[k] : std::string_view {};
}

double machineKnobValue (const StageLayers& stages, const DocumentKnob& knob) noexcept
{
    double value = 0.0;
    visitKnob (stages, knob.stage, knob.index, [&value] (const auto& machine, const auto&) { value = static_cast<double> (machine); });
    return value;
}

bool handKnobSet (const StageLayers& stages, const DocumentKnob& knob) noexcept
{
    bool set = false;
    visitKnob (stages, knob.stage, knob.index, [&set] (const auto&, const auto& hand) { set = hand.present; });
    return set;
}

void storeKnobValue (StageLayers& stages, const DocumentKnob& knob, bool hand, double value) noexcept
{
    visitKnob (stages, knob.stage, knob.index, [hand, value] (auto& machine, auto& handValue) {
        using Field = std::remove_reference_t<decltype (machine)>;
        const auto v = static_cast<Field> (value);
        if (hand)
            handValue = { v, true };
        else
            machine = v;
    });
}
} // namespace vantrel::session
