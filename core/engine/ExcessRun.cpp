/*
 * Opens one run of a landing model's scan: it checks the context, fills the run record from the
 * start and current indices, sets the threshold by kind and asks the model's callback for a score.
 */
#include "core/engine/ExcessRun.h"

#include <cmath>
#include <limits>

namespace vantrel::session
{
double openExcessRun (ExcessRunContext& c, std::int64_t index) noexcept
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const ExcessLimit& l = c.limit;
    if (l.kind < 1 || l.kind > 4 || l.count <= 0 || std::isnan (l.limit) || c.levelsA == nullptr || c.levelsB == nullptr
        || c.values == nullptr || index < 0 || index >= c.length || c.current < 0 || c.current >= c.length)
        return nan;

    const double d = c.levelsA[index] - c.levelsB[index] + c.offset;
    // Written as a negation so that a NaN difference also opens nothing.
    if (! (l.limit >= d))
        return nan;

    ExcessRunRecord& r = c.run;
    r.open = 1;
    r.length = 0;
    r.overCount = 0;
    r.startValue = c.values[index];
    r.startDifference = d;
    r.currentValue = c.values[c.current];
    r.currentDifference = c.levelsA[c.current] - c.levelsB[c.current] + c.offset;
    r.peakValue = r.startValue;
    r.peakDifference = d;
    // With a limit of 10, kind 3 and a secondary of 2 give 8.4, while kind 4 and a margin of 2
    // give 9.
    if (l.kind == 3)
        r.threshold = l.limit - 0.8 * (std::isnan (l.secondary) ? 0.0 : l.secondary);
    else if (l.kind == 4)
        r.threshold = l.limit - 0.5 * l.margin;
    else
        r.threshold = l.limit;

    // The record is already open here, so NaN alone does not mean that nothing opened.
    if ((l.kind == 4 && d >= l.limit - l.margin) || c.score == nullptr)
        return nan;
    return c.score (l, r, c.scoreUser);
}
} // namespace vantrel::session
