/*
 * Sorts a loudness report into one of four verdicts by testing limits in a fixed order, the first
 * match winning.
 */
#include "core/measure/UnmasteredKind.h"

namespace tamblet
{
UnmasteredKind unmasteredKind (const LoudnessReport& report) noexcept
{
    if (! report.integratedLufs)
        return UnmasteredKind::none;
    // A missing true peak counts as −200 dBTP, which is over neither peak limit.
    const double tp = report.truePeakDbtp.value_or (-200.0);
    if (tp > 2.0)
        return UnmasteredKind::peaksOver;
    const double integrated = *report.integratedLufs;
    if (integrated <= -15.0)
        return UnmasteredKind::quiet;
    if (integrated > -13.0)
        return UnmasteredKind::none;
    if (tp > 1.0)
        return UnmasteredKind::peaksOver;
    if (report.clipRuns >= 3)
        return UnmasteredKind::clipped;
    return UnmasteredKind::none;
}
} // namespace tamblet
