/*
 * Judges a lever by turning its planned share into dB and comparing that with the measured
 * reduction. The cases are tried in a fixed order: no share, not run, within tolerance, no knob
 * reading; after them the knob's position decides between a limit and `offPlan`. `shareOf` takes
 * no part in this.
 */
#include "core/engine/LeverVerdict.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
LeverVerdict leverVerdict (const LeverPlan& plan, double share, double measuredDb, bool ran, std::optional<double> knob,
                           bool thirdLever) noexcept
{
    LeverVerdict v;
    v.measuredDb = measuredDb;
    if (plan.measuredTotalDb > 0.0)
        v.measuredShare = measuredDb / plan.measuredTotalDb;
    if (ran)
        v.knob = knob;
    if (std::isnan (share))
    {
        v.code = LeverVerdict::noPlan;
        return v;
    }
    const double planned = std::clamp (share, 0.0, 1.0) * plan.total;
    v.planned = planned;

    if (! ran)
    {
        v.code = planned <= 0.0005 && measuredDb <= 0.05 ? LeverVerdict::asPlanned : LeverVerdict::didNotRun;
        return v;
    }
    const double scale = plan.scaleDb;
    const double tolerance = std::isnan (scale) ? 0.1 : std::max (0.1, 0.03 * scale);
    // With a scale of 6 dB the tolerance is 0.18 dB, so a planned 0.5 agrees with 2.9 dB measured.
    // A scale that is NaN makes this test false, and the knob decides.
    if (std::fabs (planned * scale - measuredDb) <= tolerance)
    {
        v.code = LeverVerdict::asPlanned;
        return v;
    }
    // A lever that ran without a knob reading cannot be said to sit at a limit.
    if (! knob.has_value())
    {
        v.code = LeverVerdict::offPlan;
        return v;
    }
    const double k = *knob;
    if (planned > v.measuredShare)
    {
        // A knob maximum that is NaN fails this comparison and gives `offPlan`.
        if (thirdLever)
            v.code = k >= plan.thirdKnobMaximum - 0.01 ? LeverVerdict::cutShortAtKnobMaximum : LeverVerdict::offPlan;
        else
            v.code = k >= 0.999 ? LeverVerdict::shortAtKnobMaximum : LeverVerdict::offPlan;
    }
    else
    {
        if (thirdLever)
            v.code = k <= 0.01 ? LeverVerdict::cutBeyondAtKnobMinimum : LeverVerdict::offPlan;
        else
            v.code = k <= 0.001 ? LeverVerdict::beyondAtKnobMinimum : LeverVerdict::offPlan;
    }
    return v;
}

std::optional<double> shareOf (double a, double b) noexcept
{
    if (! (b > 0.0))
        return std::nullopt;
    return std::clamp (a / b, 0.0, 1.0);
}
} // namespace vantrel::session
