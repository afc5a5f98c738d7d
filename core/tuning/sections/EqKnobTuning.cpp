/*
 * Reads one equaliser knob from a table, with tilt and low as root tables that share the same
 * routine; usedBands carries claimed bands from knob to knob, so the calls must share one vector.
 */
#include "core/tuning/sections/EqKnobTuning.h"

namespace vantrel::session::config
{
void bindEqKnob (Binder& knob, EqKnobTuning& out, std::vector<std::int32_t>& usedBands)
{
    knob.readBand (out.band, usedBands);
    readEqRanges (knob, out.normal, out.hard, out.domain);
    // The knob's shape, hz and q are not set here and keep what they held.
    knob.readNumber ("step", out.step, { 0.0, true, 3.0, true });
}

void bindTilt (Binder& root, EqKnobTuning& out, std::vector<std::int32_t>& usedBands)
{
    root.readSection ("tilt", false, [&out, &usedBands] (Binder& knob) { bindEqKnob (knob, out, usedBands); });
}

void bindLow (Binder& root, EqKnobTuning& out, std::vector<std::int32_t>& usedBands)
{
    root.readSection ("low", false, [&out, &usedBands] (Binder& knob) { bindEqKnob (knob, out, usedBands); });
}
} // namespace vantrel::session::config
