/*
 * Folds the progress of takes running at once into one report whose overall fraction never falls.
 * Each progress call raises its take's bar, settles which take leads, and sends the leader's stage
 * with the combined fraction. One mutex guards all this state.
 */
#include "core/jobs/FitBar.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
// A NaN fraction counts as none done rather than poisoning the sum of the bars.
double clampedFraction (double fraction) noexcept
{
    return std::isnan (fraction) ? 0.0 : std::clamp (fraction, 0.0, 1.0);
}
} // namespace

FitBar::FitBar (std::shared_ptr<MasterObserver> observerToUse)
    : observer (std::move (observerToUse))
{
}

// Callers hold the mutex; growing the vector invalidates references returned earlier.
FitBar::Entry& FitBar::entry (std::size_t take)
{
    if (take >= entries.size())
        entries.resize (take + 1);

    return entries[take];
}

void FitBar::done (std::size_t take)
{
    const std::lock_guard<std::mutex> lock (mutex);
    entry (take).done = true;

    if (hasLeader && leader == take)
        hasLeader = false;
}

void FitBar::progress (std::size_t take, const MasterProgress& p)
{
    const std::lock_guard<std::mutex> lock (mutex);
    Entry& e = entry (take);

    // A take graded halfway stands at 0.5 + 0.5 * 0.5 = 0.75.
    const double bar = p.stage == MasterStage::gradingDamage
                           ? 0.5 + 0.5 * clampedFraction (p.gradeFraction)
                           : 0.5 * clampedFraction (p.fraction);
    e.bar = std::max (e.bar, bar);

    double sum = 0.0;

    for (const Entry& each : entries)
        sum += each.bar;

    // Bars of 1, 0.8 and 0.6 give 0.25 * 2.4 = 0.6.
    overall = std::max (overall, std::min (0.25 * sum, 0.99));

    const bool stageWentBack = p.stageFraction < e.lastStageFraction;
    e.lastStageFraction = p.stageFraction;

    if (! hasLeader && ! e.done)
    {
        hasLeader = true;
        leader = take;
    }

    const bool fromLeader = hasLeader && leader == take;

    if (fromLeader)
        leaderProgress = p;

    MasterProgress report = leaderProgress;
    report.fraction = overall;
    report.take = 0;
    report.complete = false;
    report.pass = 0;
    report.expectedPasses = 0;

    // A new leader in the same stage and step must not pull the stage fraction back; only the
    // leader's own restart may.
    if (sent && leaderProgress.stage == lastSent.stage && leaderProgress.step == lastSent.step
        && ! (fromLeader && stageWentBack))
        report.stageFraction = std::max (lastSent.stageFraction, leaderProgress.stageFraction);

    lastSent = report;
    sent = true;

    // The mutex is not recursive, so the observer must not call back into this bar.
    if (observer != nullptr)
        observer->progress (report);
}
} // namespace tamblet::brimvale
