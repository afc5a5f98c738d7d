/*
 * Works out, before any processing, how a source reaches its level with a plain gain and a limited
 * push into the limiter, and words the outcome as messages. planLanding rejects non-finite input
 * and then takes the quiet or the as-is route by the rules' quiet flag. Both routes first choose a
 * gain, keep it if the raised peak fits under the ceiling, and otherwise split the excess over the
 * limiter's aim between push and gain. landingPlanNotes reads only the finished plan and the
 * rules.
 */
#include "core/chain/LandingPlan.h"

#include "core/messages/MessageIds.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
LandingPlan planQuiet (const LandingRules& rules, double a, double b, double c, double d) noexcept
{
    LandingPlan plan;
    // A finite ceiling below the target lowers the level to land on; a ceiling that is not finite
    // is ignored.
    const double level = std::isfinite (rules.ceilingLufs) ? std::fmin (rules.targetLufs, rules.ceilingLufs) : rules.targetLufs;
    if (! std::isfinite (level))
        return plan;
    const double tolerance = rules.targetLufs - rules.asIsAtLufs;
    // Written as a negation so that a NaN tolerance also ends without a plan.
    if (! (tolerance >= 0.0))
        return plan;

    const double gain = std::fabs (a - level) <= tolerance ? 0.0 : level - a;
    plan.planned = 1;
    plan.quiet = 1;
    plan.kind = DeliveryCase::changed;
    if (c >= gain + b)
    {
        plan.gainDb = gain;
        if (gain == 0.0)
            plan.kind = DeliveryCase::asIs;
        return plan;
    }
    // The part of the need that the limiter may not take comes off the gain.
    const double need = std::fmax (0.0, gain + b - d);
    const double push = std::fmin (need, std::fmax (0.0, rules.quietLimiterMaxDb));
    // With a gain of 4, a peak of -3, an aim of -1.5 and a limiter maximum of 1.5, the need is
    // 2.5: the push takes 1.5, the remaining 1 comes off, and the gain ends at 3.
    plan.extraDb = need - push;
    plan.pushDb = push;
    plan.gainDb = gain - plan.extraDb;
    return plan;
}

LandingPlan planAsIs (const LandingRules& rules, double a, double b, double c, double d) noexcept
{
    LandingPlan plan;
    if (! (std::isfinite (rules.asIsAtLufs) && a >= rules.asIsAtLufs))
        return plan;
    const double tolerance = rules.targetLufs - rules.asIsAtLufs;
    // Only a source louder than the target by more than the tolerance is turned down. For a source
    // at -8, a target of -10 and a tolerance of 0.5 the gain is -2; without a finite target it is
    // 0.
    const double gain = std::isfinite (tolerance) && a - rules.targetLufs > tolerance ? rules.targetLufs - a : 0.0;
    if (c >= gain + b)
    {
        plan.planned = 1;
        plan.gainDb = gain;
        plan.kind = gain < 0.0 ? DeliveryCase::changed : DeliveryCase::asIs;
        return plan;
    }
    const double need = std::fmax (0.0, gain + b - d);
    plan.extraDb = need;
    const double limiterMax = std::fmax (0.0, rules.asIsLimiterMaxDb);
    const double gainMax = std::fmax (0.0, rules.asIsGainMaxDb);
    // Over budget, planned stays 0 while extraDb keeps the whole need, which the note reports.
    if (need > gainMax + limiterMax)
    {
        plan.overBudget = 1;
        return plan;
    }
    plan.planned = 1;
    plan.kind = DeliveryCase::changed;
    // The limiter is used up before the gain: a need of 2 with a limiter maximum of 1.5 gives a
    // push of 1.5 and lowers the gain by 0.5.
    plan.pushDb = std::min (need, limiterMax);
    plan.gainDb = gain - (need - plan.pushDb);
    return plan;
}

MessageArg lufsArg (double v) noexcept { return numberArg (v, MessageUnit::lufs, 1); }
MessageArg dbArg (double v) noexcept { return numberArg (v, MessageUnit::db, 1); }
MessageArg luArg (double v) noexcept { return numberArg (v, MessageUnit::lu, 1); }
} // namespace

LandingPlan planLanding (const LandingRules& rules, double a, double b, double c, double d) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b) && std::isfinite (c) && std::isfinite (d)))
        return {};
    return rules.quiet != 0 ? planQuiet (rules, a, b, c, d) : planAsIs (rules, a, b, c, d);
}

LandingNotes landingPlanNotes (const LandingRules& rules, const LandingPlan& plan) noexcept
{
    LandingNotes notes;
    const auto add = [&notes] (const EngineMessage& m) { notes.messages[notes.count++] = m; };
    // Tested before planned, because an over-budget plan has planned at 0 and would otherwise give
    // no note. No path adds more than two notes, which is all the array holds.
    if (plan.overBudget != 0)
        add (landingNote630 (rules.asIsAtLufs, plan.extraDb));
    else if (plan.planned == 0)
        return notes;
    else if (plan.quiet != 0 && plan.kind == DeliveryCase::changed)
    {
        add (landingNote631 (rules.targetLufs, plan.gainDb, plan.pushDb));
        if (plan.extraDb > 0.0)
            add (landingNote632 (plan.pushDb, plan.extraDb));
    }
    else
        add (landingNote627 (rules.asIsAtLufs, plan.kind, plan.pushDb, plan.gainDb));
    return notes;
}

EngineMessage landingNote627 (double atLufs, DeliveryCase kind, double limiterDb, double gainDb) noexcept
{
    if (kind == DeliveryCase::asIs)
        return makeMessage1 (messageId::rule4AsIs, lufsArg (atLufs));
    // A reduction smaller than 0.05 dB is left out of the message, which then names only the
    // limiter.
    if (gainDb <= -0.05)
        return makeMessage3 (messageId::rule4AsIsPeaksGain, lufsArg (atLufs), dbArg (limiterDb), dbArg (gainDb));
    return makeMessage2 (messageId::rule4AsIsPeaks, lufsArg (atLufs), dbArg (limiterDb));
}

EngineMessage landingNote630 (double atLufs, double overDb) noexcept
{
    return makeMessage2 (messageId::rule4AsIsTooHot, lufsArg (atLufs), dbArg (overDb));
}

EngineMessage landingNote631 (double targetLufs, double gainDb, double limiterDb) noexcept
{
    return makeMessage3 (messageId::rule4Quiet, lufsArg (targetLufs), dbArg (gainDb), dbArg (limiterDb));
}

EngineMessage landingNote632 (double limiterDb, double underLu) noexcept
{
    return makeMessage2 (messageId::rule4QuietHeld, dbArg (limiterDb), luArg (underLu));
}
} // namespace vantrel::session
