/*
 * Steers a push search one pass at a time, keeping its place in the `Rule4Push` it is handed. A
 * call with no passes names the first trial and leaves it pending; a later call checks that the
 * newest pass ran that trial, steps the search and makes the answer the new pending trial. A NaN
 * pending trial means that no pass is awaited, so calls with passes then report the search as
 * done. The hook only unwraps its user pointer and narrows the status to a bool.
 */
#include "core/engine/Rule4Push.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace vantrel::session
{
Rule4Push::Status pushTrialCallback (Rule4Push& push, const ProbeRow* passes, std::int32_t passCount, bool confirm,
                                     bool& accepted, double& next) noexcept
{
    // Both answers get their neutral values before the first return, so a refused call never
    // leaves old ones behind.
    accepted = false;
    next = Rule4Push::nan;
    if (push.reportPresent == 0)
        return Rule4Push::noReport;
    Rule4Report& report = push.report;
    const CeilingApproachPlan& plan = push.plan;
    PushTrialState& s = push.state;

    if (passCount > 0 && passes != nullptr && ! std::isnan (push.pendingTrialDb))
    {
        const ProbeRow& latest = passes[passCount - 1];
        const double a = latest.gainDb - latest.offsetDb;
        // A gain of 5.0 dB with an offset of 2.0 dB is a trial of 3.0 dB, which must match the
        // pending one within 1e-6. The negated test also refuses a NaN.
        if (! (std::abs (a - push.pendingTrialDb) <= 1e-6))
            return Rule4Push::notPendingTrial;
        std::uint8_t took = 0;
        const double trial = pushTrialStep (plan, s, a, latest.loudness, latest.statistic, confirm, took, latest.loudness);
        if (s.overRoomDb > 0.0)
        {
            report.overRoom = 1;
            report.overRoomDb = s.overRoomDb;
            report.pushDb = std::max (0.0, report.pushDb - s.overRoomDb);
        }
        if (s.fillDb > 0.0)
        {
            report.filled = 1;
            report.fillDb = s.fillDb;
            report.pushDb += s.fillDb;
        }
        // The rows are copied afresh at each step and stop at the report's size: of 40 passes, the
        // first 32 are kept.
        report.passCount = std::min (passCount, Rule4Report::mostPasses);
        for (std::int32_t i = 0; i < report.passCount; ++i)
        {
            const ProbeRow& r = passes[i];
            report.passes[static_cast<std::size_t> (i)] = { r.gainDb, r.offsetDb, r.loudness, r.truePeak, r.statistic };
        }
        if (took != 0)
            report.acceptedPass = passCount - 1;
        const LevelStatistics* model = push.stages != nullptr ? push.stages->pumpModel.get() : nullptr;
        if (model != nullptr && s.modelBuilt != 0 && ! std::isnan (s.acceptedGainDb))
            report.pumpingAtAccepted = model->pumpingAt (a - s.acceptedGainDb);
        report.peakOver = s.peakOver;
        accepted = took != 0;
        // A NaN answer is stored too; it ends the search and keeps later passes from stepping it
        // again.
        push.pendingTrialDb = trial;
        next = trial;
        return std::isnan (trial) ? Rule4Push::searchDone : Rule4Push::trialNamed;
    }

    if (passCount == 0)
    {
        if (std::isnan (push.firstStartDb))
            return Rule4Push::noStartReading;
        // A missing second reading counts as 0 dB: with a first reading of -3 dB the trial is 3
        // dB, and with a second of -1 dB it is 2 dB.
        push.pendingTrialDb = (std::isnan (push.secondStartDb) ? 0.0 : push.secondStartDb) - push.firstStartDb;
        report.startTrialDb = push.pendingTrialDb;
        report.pushDb = plan.limiterPushDb;
        LevelStatistics* model = push.stages != nullptr ? push.stages->pumpModel.get() : nullptr;
        if (s.modelBuilt == 0 && ! std::isnan (plan.limiterPushDb) && model != nullptr)
        {
            // Set before the build, so a build that fails is not tried again on a later call.
            s.modelBuilt = 1;
            const bool fill = plan.approach == config::CeilingApproach::fill && std::isfinite (plan.ceilingLufs);
            const double second = fill ? std::max (1.5, plan.limiterPushDb) : Rule4Push::nan;
            const EngineStages& st = *push.stages;
            // An envelope entry still being filled counts as one more, but the span must not reach
            // past the envelope's storage.
            const std::uint64_t count = std::min<std::uint64_t> (st.envelopeCount + (st.envelopeFill > 0 ? 1 : 0),
                                                                 st.envelope.length());
            const bool built = model->buildPumpModel (std::span<const float> (st.envelope.data(), count), st.envelopeBlock,
                                                      push.firstStartDb, std::isnan (push.secondStartDb) ? 0.0 : push.secondStartDb,
                                                      plan.limiterPushDb, second);
            report.pumpingAtLimit = model->pumpingAt (plan.limiterPushDb);
            if (! std::isnan (plan.pumpCapDb))
            {
                // Without a built model the cap is 0 dB, so `capBelowLimit` is set for any
                // positive limiter push.
                s.modelCapDb = built ? model->largestPushWithin (plan.pumpCapDb, plan.limiterPushDb) : 0.0;
                s.secondCapDb = built && ! std::isnan (second) ? model->largestPushWithin (plan.pumpCapDb, second) : Rule4Push::nan;
                report.capBelowLimit = s.modelCapDb < plan.limiterPushDb ? 1 : 0;
            }
        }
        next = push.pendingTrialDb;
        return Rule4Push::trialNamed;
    }
    return Rule4Push::searchDone;
}

bool pushTrialHook (void* user, const ProbeRow* rows, std::int32_t count, bool passes, bool& acceptNewest,
                    double& nextValue) noexcept
{
    acceptNewest = false;
    nextValue = Rule4Push::nan;
    if (user == nullptr)
        return false;
    return pushTrialCallback (*static_cast<Rule4Push*> (user), rows, count, passes, acceptNewest, nextValue)
           == Rule4Push::trialNamed;
}
} // namespace vantrel::session
