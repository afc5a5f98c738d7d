#pragma once

#include "core/measure/CoreLoudnessMeter.h"

#include <cstdint>

namespace vantrel::session
{
/** One budgeted step of the integrated loudness (ITU-R BS.1770 gating) over the meter's stored
    gating-block powers, kept in the meter's walk state (`CoreLoudnessMeter::resetIntegration`
    first). Walks at most `budget` values; `done` tells how many it walked. True when the
    loudness is in `out` (−120 LUFS when nothing passes the gates); false for more calls, and at
    once for a budget of 0 or less. */
bool gatedLoudnessStep (CoreLoudnessMeter& meter, std::int32_t budget, double& out, std::int32_t& done) noexcept;

/** One budgeted step of the loudness range (EBU Tech 3342) over the meter's stored short-term
    powers, in the same walk state (reset it first). Walks at most `budget` values or histogram
    bins; `done` tells how many. True when the range in LU is in `out` (0 for fewer than two
    gated values); false for more calls, and at once for a budget of 0 or less. */
bool loudnessRangeStep (CoreLoudnessMeter& meter, std::int32_t budget, double& out, std::int32_t& done) noexcept;
} // namespace vantrel::session
