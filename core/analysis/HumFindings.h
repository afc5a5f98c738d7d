#pragma once

#include "core/analysis/Finding.h"
#include "core/analysis/FindingContext.h"

namespace vantrel::session
{
/** Mains hum from the hum item. Without `wandered`, the `hum` finding: the most prominent line of
    a channel whose own verdict is a hum, raised to warning from "warningFromSeverity". With it,
    the `humWandered` finding: the most prominent candidate line that did not hold its frequency,
    its confidence capped at "confidenceCeiling". `value1` is the fundamental in Hz, `value2` the
    prominence in dB, `value3` the tone power against the programme in dB. A hum item that was not
    run but holds readings is graded like a done one. */
Finding gradeHum (const FindingContext& context, bool wandered) noexcept;
} // namespace vantrel::session
