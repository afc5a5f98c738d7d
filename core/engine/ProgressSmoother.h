#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Keeps a reported progress from going backwards: the first update starts from a floor, and a
    change of the span re-bases the curve on the figure already shown. */
struct ProgressSmoother
{
    std::uint8_t set = 0;
    double base = 0.0;
    double zeroPoint = 0.0;
    double span = 0.0;
    double lastReported = 0.0;
    double lastInput = 0.0;

    /** The progress for `raw` out of `span`, from `floor` on the first call: base + (1 - base)
        x the share of raw between the zero point and the span, never below the last result. */
    double update (double floor, double raw, double newSpan) noexcept;
};

/** The progress of a search that has made `passes` passes of `expected` (at least 1): the
    expected passes fill 80 %, and every pass beyond them halves what is left of the last 20 %
    (one more gives 0.9, two more 0.95, half a pass more 0.85). */
double progressFromPasses (double passes, double expected) noexcept;
} // namespace vantrel::session
