#pragma once

#include "core/tuning/sections/EqKnobTuning.h"

#include <cstdint>
#include <vector>

namespace vantrel::session::config
{
/** The five tone-band knobs of the equaliser, in the order they are bound. */
struct EqBandsTuning
{
    EqKnobTuning body;
    EqKnobTuning mud;
    EqKnobTuning forward;
    EqKnobTuning brightness;
    EqKnobTuning air;
};

/** Reads the bands table: the required rows body, mud, forward, brightness and air, in this
    order, each as a knob claiming its band in usedBands. */
void bindEqBands (Binder& bands, EqBandsTuning& out, std::vector<std::int32_t>& usedBands);
} // namespace vantrel::session::config
