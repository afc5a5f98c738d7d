/*
 * Grades one value by how far it has moved from the comfort range towards the warning edge.
 */
#include "core/chain/ComfortVerdict.h"

#include <cmath>

namespace vantrel::session
{
ComfortVerdict gradeComfort (const ComfortRange& range, double value) noexcept
{
    ComfortVerdict v;
    // Tested before the range, so a NaN is unknown even for a knob without one.
    if (! std::isfinite (value))
    {
        v.status = ComfortStatus::unknown;
        return v;
    }
    if (! range.present)
        return v;
    v.defined = true;
    const config::Comfort& c = range.bounds;
    if (value < c.low)
    {
        v.side = ComfortSide::below;
        // With low 10 and warning low 6, a value of 8 gives 2 / 4 = 0.5. For a band without width
        // the next line discards this quotient.
        const double share = (c.low - value) / (c.low - c.warningLow);
        v.severity = c.low > c.warningLow && share < 1.0 ? share : 1.0;
    }
    else if (value > c.high)
    {
        v.side = ComfortSide::above;
        const double share = (value - c.high) / (c.warningHigh - c.high);
        v.severity = c.warningHigh > c.high && share < 1.0 ? share : 1.0;
    }
    return v;
}
} // namespace vantrel::session
