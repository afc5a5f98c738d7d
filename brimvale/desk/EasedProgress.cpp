#include "brimvale/desk/EasedProgress.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
constexpr double maxRate = 0.5;           // per second
constexpr double secondsPerTrackSecond = 0.0875;
constexpr double burst = 0.1;             // s: reports closer than this leave the rate
constexpr double longestStep = 0.1;       // s
constexpr double fillTime = 0.1;          // s from empty to full once finished
constexpr double reach = 1.0;             // s past the last report the rate is trusted for
constexpr double lead = 0.02;             // how far the bar may run ahead of the last report
constexpr double mostBeforeDone = 0.999;
constexpr double easing = 0.2;            // s, the time constant towards the goal
constexpr double steepest = 0.5;          // per second
} // namespace

void EasedProgress::restart (std::int64_t jobId, double expectedSeconds, double now)
{
    job = jobId;
    active = true;
    shown = lastReport = anchorValue = 0.0;
    anchorTime = lastReportTime = lastAdvanceTime = now;
    // Written so that a length not a number falls to the default too.
    rate = expectedSeconds > 0.0 ? std::min (1.0 / (expectedSeconds * secondsPerTrackSecond), maxRate) : maxRate;
}

void EasedProgress::report (double fraction, double now)
{
    // A time that is no number would poison every later estimate.
    if (! active || ! std::isfinite (now))
        return;
    fraction = std::clamp (fraction, 0.0, 1.0);
    if (! (fraction > lastReport))
        return;
    lastReport = fraction;
    lastReportTime = now;

    const double dt = now - anchorTime;
    if (dt < burst)
        return;
    const double observed = (fraction - anchorValue) / dt;
    rate = std::clamp (rate + (1.0 - std::exp (-dt)) * (observed - rate), 0.0, maxRate);
    anchorValue = fraction;
    anchorTime = now;
}

void EasedProgress::advance (double now, bool finished)
{
    if (! active || ! std::isfinite (now))
        return;
    const double step = std::clamp (now - lastAdvanceTime, 0.0, longestStep);
    lastAdvanceTime = std::max (now, lastAdvanceTime);
    if (step == 0.0)
        return;

    if (finished)
    {
        lastReport = 1.0;
        shown = std::min (shown + step / fillTime, 1.0);
        return;
    }
    const double since = std::min (std::max (now - lastReportTime, 0.0), reach);
    const double goal = std::min ({ lastReport + rate * since, lastReport + lead, mostBeforeDone });
    const double eased = shown + (1.0 - std::exp (-step / easing)) * (goal - shown);
    shown = std::min (std::max (eased, shown), shown + steepest * step);
}
} // namespace tamblet::brimvale
