/*
 * Decides after each pass whether its gain is accepted and which gain to try next, with NaN ending
 * the search. The state carries the last accepted gain and the retry marks from call to call. A
 * plan with a limiter push makes one capped jump; a plan without one climbs in fixed steps while
 * the loudness still rises enough, then may try one half step.
 */
#include "core/chain/PushTrial.h"

#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
constexpr double nan = LandingRules::nan;
constexpr std::int32_t mostRetries = 2;
// The fill approach's cap on the push when the pump model gives no second cap.
constexpr double fillCapDb = 1.5;

void accept (PushTrialState& s, double a, double b, std::uint8_t& accepted) noexcept
{
    s.acceptedGainDb = a;
    s.acceptedLoudness = b;
    accepted = 1;
}

/** The push the rule allows, cut to the room under the ceiling or, for the fill approach, raised
    into it. */
double allowedPush (const CeilingApproachPlan& plan, PushTrialState& s, double e) noexcept
{
    double push = std::isnan (s.modelCapDb) ? plan.limiterPushDb : s.modelCapDb;
    s.overRoomDb = 0.0;
    s.fillDb = 0.0;
    double room = std::numeric_limits<double>::infinity();
    if (! std::isnan (plan.ceilingLufs) && ! std::isnan (e))
    {
        room = plan.ceilingLufs - e;
        // A level already above the ceiling leaves no room, not a negative push.
        room = room > 0.0 ? room : 0.0;
    }
    // With a push of 2, a ceiling of -9 and a level of -10, the room is 1: the push becomes 1 and
    // overRoomDb 1.
    if (push > room)
    {
        s.overRoomDb = push - room;
        push = room;
    }
    else if (plan.approach == config::CeilingApproach::fill)
    {
        // With a push of 0.5, a room of 1 and no second cap, this gives 1, so fillDb becomes 0.5.
        const double upTo = std::fmin (room, std::isnan (s.secondCapDb) ? fillCapDb : s.secondCapDb);
        if (upTo > push)
        {
            s.fillDb = upTo - push;
            push = upTo;
        }
    }
    return push;
}
} // namespace

double pushTrialStep (const CeilingApproachPlan& plan, PushTrialState& s, double a, double b, double c, bool confirm,
                      std::uint8_t& accepted, double e) noexcept
{
    accepted = 0;
    const bool over = c > plan.overLimit;
    if (over)
        s.peakOver = 1;
    // An unconfirmed pass that is not over the limit is run once more at the same gain before it
    // is judged.
    if (! confirm && ! over && s.retried == 0)
    {
        s.retried = 1;
        return a;
    }
    s.retried = 0;

    const bool pushRule = ! std::isnan (plan.limiterPushDb);
    if (std::isnan (s.acceptedGainDb))
    {
        if (confirm && ! over)
            accept (s, a, b, accepted);
        if (pushRule)
        {
            // Worked out before the limit check, so overRoomDb and fillDb are updated even when
            // the search ends here.
            const double push = allowedPush (plan, s, e);
            if (over)
                return nan;
            if (accepted == 0)
            {
                if (push > 0.0)
                    return a + push;
                if (s.retryCount < mostRetries)
                {
                    ++s.retryCount;
                    // Marks the repeat as used, so the next unconfirmed pass is judged at once. A
                    // gain that is never confirmed and has no push runs four times in all.
                    s.retried = 1;
                    return a;
                }
                return nan;
            }
            return push > 0.0 ? a + push : nan;
        }
        return over ? nan : a + plan.stepDb;
    }

    if (! pushRule)
    {
        const bool q = confirm && ! over && (b - s.acceptedLoudness) / (a - s.acceptedGainDb) >= plan.slopeMin;
        if (! s.halfStepTried)
        {
            if (q)
            {
                accept (s, a, b, accepted);
                return a + plan.stepDb;
            }
            if (plan.halfStepDb > 0.0 && plan.halfStepDb < plan.stepDb)
            {
                s.halfStepTried = true;
                // Measured from the accepted gain, not the failed one: accepted 3, failed 4 and a
                // half step of 0.5 give 3.5.
                return s.acceptedGainDb + plan.halfStepDb;
            }
        }
        else if (q)
            accept (s, a, b, accepted);
        return nan;
    }

    if (confirm && ! over)
        accept (s, a, b, accepted);
    return nan;
}
} // namespace vantrel::session
