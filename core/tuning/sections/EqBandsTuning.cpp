#include "core/tuning/sections/EqBandsTuning.h"

#include <string_view>

namespace vantrel::session::config
{
void bindEqBands (Binder& bands, EqBandsTuning& out, std::vector<std::int32_t>& usedBands)
{
    // The rows claim their bands in this order, so a clash is reported at the later row.
    const std::pair<std::string_view, EqKnobTuning*> rows[] {
        { "body", &out.body }, { "mud", &out.mud }, { "forward", &out.forward }, { "brightness", &out.brightness }, { "air", &out.air },
    };
    for (const auto& [key, knob] : rows)
        bands.readSection (key, false, [knob, &usedBands] (Binder& row) { bindEqKnob (row, *knob, usedBands); });
}
} // namespace vantrel::session::config
