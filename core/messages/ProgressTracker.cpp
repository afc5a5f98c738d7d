#include "core/messages/ProgressTracker.h"

#include "core/messages/MasterLog.h"
#include "core/messages/ProgressStages.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantrel::session
{
namespace
{
constexpr std::int64_t reportInterval = 40'000'000;

// A progress value from the session is outside input: NaN counts as no progress.
double clampUnit (double x) noexcept
{
    if (std::isnan (x))
        return 0.0;
    return std::clamp (x, 0.0, 1.0);
}

MasterStage renderStage (std::uint8_t kind, std::int32_t passNumber, bool modeTarget) noexcept
{
    switch (kind)
    {
        case 3:
            if (modeTarget)
                return passNumber == 0 ? MasterStage::settingLoudness : MasterStage::rendering;
            return passNumber == 0 ? MasterStage::rendering : MasterStage::laterPass;
        case 5:
        case 6:
        case 7:
            return MasterStage::delivering;
        case 8:
        case 9:
            return MasterStage::gradingDamage;
        default:
            return MasterStage::measuringSource;
    }
}
} // namespace

ProgressTracker::ProgressTracker (Report reportTo, std::int32_t expectedPasses, bool mode, Clock clockToUse)
    : report (std::move (reportTo)),
      clock (clockToUse ? std::move (clockToUse) : Clock (steadyNanoseconds)),
      modeTarget (mode)
{
    if (modeTarget)
    {
        measureWeight = 2.0 / 21.0;
        passWeight = 15.0 / 21.0;
        afterWeight = 4.0 / 21.0;
    }
    record.expectedPasses = modeTarget ? 0 : expectedPasses;
}

void ProgressTracker::advance (double fraction)
{
    if (record.complete)
        return;
    const double below = std::min (clampUnit (fraction), std::nextafter (1.0, 0.0));
    record.fraction = std::max (record.fraction, below);
}

void ProgressTracker::publish (bool force)
{
    const std::int64_t now = clock();
    // The first report always goes out, whatever the clock reads at the start.
    if (! force && reported && now - lastReport < reportInterval)
        return;
    lastReport = now;
    reported = true;
    if (report)
        report (record);
}

void ProgressTracker::measured (double fraction)
{
    measureSeen = true;
    const bool sameStage = record.stage == MasterStage::measuringSource;
    record.stage = MasterStage::measuringSource;
    record.stageFraction = sameStage ? std::max (record.stageFraction, clampUnit (fraction)) : clampUnit (fraction);
    advance (record.stageFraction * measureWeight);
    publish (false);
}

void ProgressTracker::pass (std::int32_t phase, const SessionProgress& progress)
{
    const MasterStage stageBefore = record.stage;
    const std::int32_t passBefore = record.pass;
    const std::int32_t stepBefore = record.step;

    const double walkBefore = record.stageFraction;

    if (progress.hasValue)
        record.stageFraction = clampUnit (progress.value);

    if (phase == grading)
    {
        record.steps = 2;
        record.stage = MasterStage::gradingDamage;
        record.step = progress.kind == 8 ? 1 : 2;
        record.gradeFraction = std::max (record.gradeFraction, clampUnit (progress.fraction));
        // The grader walks the source twice, rendering then grading, each from 0 to 1: as one
        // stage the walk runs through both, so its second sweep does not start the walk again.
        if (progress.hasValue)
            record.stageFraction = 0.5 * (static_cast<double> (record.step - 1) + record.stageFraction);
    }
    else
    {
        record.step = 0;
        record.steps = 0;
        if (phase == sourceWork)
        {
            measureSeen = true;
            record.stage = MasterStage::measuringSource;
            advance (clampUnit (progress.fraction) * measureWeight);
        }
        else if (phase == render)
        {
            // A source that needed no measuring gives its share to the render and what follows.
            if (! measureSeen && measureWeight > 0.0 && record.fraction <= 0.0)
            {
                measureWeight = 0.0;
                const double sum = passWeight + afterWeight;
                passWeight /= sum;
                afterWeight /= sum;
            }
            measureSeen = true;
            advance (clampUnit (progress.fraction) * passWeight + measureWeight);
            record.pass = std::max (record.pass, progress.pass);
            record.stage = renderStage (progress.kind, progress.pass, modeTarget);
        }
        else if (phase == afterRender)
        {
            record.stage = MasterStage::measuringImpact;
            double done = 0.0;
            if (progress.kind == 4)
                done = clampUnit (progress.fraction);
            else if (progress.hasValue)
                done = clampUnit (progress.value);
            advance (passWeight + measureWeight + done * afterWeight);
        }
    }

    // The walk tells how far the stage has come: it starts again only with a new stage or a new
    // pass, and never falls within one.
    const bool sameWalk = record.stage == stageBefore && record.pass == passBefore;
    if (sameWalk)
        record.stageFraction = std::max (record.stageFraction, walkBefore);
    else if (! progress.hasValue)
        record.stageFraction = 0.0;
    publish (record.stage != stageBefore || record.pass != passBefore || record.step != stepBefore);
}

void ProgressTracker::finish()
{
    advance (passWeight + measureWeight);
    if (modeTarget && record.stage != MasterStage::measuringImpact)
    {
        record.stage = MasterStage::measuringImpact;
        record.stageFraction = 0.0;
    }
    publish (true);
}

void ProgressTracker::markComplete()
{
    if (record.complete)
        return;
    // The stage goes on after the master is made (its impact, its grading), so its walk stays.
    record.fraction = 1.0;
    publish (true);
    record.complete = true;
}

void ProgressTracker::graded()
{
    const bool changed = record.stage != MasterStage::gradingDamage || record.step != 2 || record.stageFraction < 1.0
                         || record.gradeFraction < 1.0;
    record.stage = MasterStage::gradingDamage;
    record.step = 2;
    record.steps = 2;
    record.stageFraction = 1.0;
    record.gradeFraction = 1.0;
    if (changed)
        publish (true);
}

void ProgressTracker::setStage (MasterStage stage)
{
    if (stage == record.stage)
        return;
    record.stage = stage;
    record.stageFraction = 0.0;
    publish (true);
}
} // namespace vantrel::session
