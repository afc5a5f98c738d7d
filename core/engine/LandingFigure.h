#pragma once

#include "core/engine/PassTotals.h"

#include <cstdint>

namespace vantrel::session
{
/** One figure of a landing summary as a landing message quotes it: which figure, its value and
    whether it is a share to be shown as a percentage. An invalid figure carries nothing, not
    even its code. */
struct LandingFigure
{
    std::uint8_t code = 0;
    double value = 0.0;
    std::uint8_t percent = 0;
    std::uint8_t valid = 0;
};

/** The figure `code` names of a landing summary: 1 the first band share and 3 the second (as
    percentages), 2 the measurement's second-trace maximum, 4 the absolute final distance, 5 the
    gain, 6 the measurement's true peak, any other code but 0 the value 0. Code 0 and a value that
    is not finite give an invalid figure. */
LandingFigure landingFigure (const PassTotals& summary, std::uint8_t code) noexcept;
} // namespace vantrel::session
