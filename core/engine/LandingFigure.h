#pragma once

#include "core/engine/CauseKind.h"
#include "core/engine/PassTotals.h"

#include <cstdint>

namespace vantrel::session
{
/** One figure of a landing summary as a landing message quotes it: which figure, its value and
    whether it is a share to be shown as a percentage. An invalid figure carries nothing, not
    even its code. */
struct LandingFigure
{
    CauseKind code = CauseKind::none;
    double value = 0.0;
    std::uint8_t percent = 0;
    std::uint8_t valid = 0;
};

/** The figure `code` names of a landing summary: the low end the first band share and dull the
    second (as percentages), peaks the measurement's second-trace maximum, otherwise the absolute
    final distance, the chosen gain the gain, the kept true peak the measurement's true peak, any
    other code but none the value 0. None and a value that is not finite give an invalid figure. */
LandingFigure landingFigure (const PassTotals& summary, CauseKind code) noexcept;
} // namespace vantrel::session
