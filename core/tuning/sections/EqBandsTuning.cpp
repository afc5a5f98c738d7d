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
    // The knob is captured by name: clang 14, which builds the fuzzers, cannot capture a
    // structured binding.
    for (const auto& row : rows)
    {
        EqKnobTuning* knob = row.second;
        bands.readSection (row.first, false, [knob, &usedBands] (Binder& section) { bindEqKnob (section, *knob, usedBands); });
    }
}
} // namespace vantrel::session::config
