#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Why a render search stopped. Off its plan, a curve master's result reports the number as its
    stop reason (`CurveResult::StopReason`). */
enum class RenderEnd : std::uint8_t
{
    aimMet = 0,
    notLanded = 1,
    knobAtMaximum = 2,
    knobAtZero = 3,
    leverTooWeak = 4,
    rendersUsedUp = 5,
    noLimiterWork = 6,
    fallbackRendered = 7
};
} // namespace vantrel::session
