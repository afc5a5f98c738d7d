/*
 * Chooses, one pass at a time, the gain a master run renders next and the gain its landing search
 * ends on. The caller keeps the pass series and one SearchState and calls landingSearchStep after
 * each pass until it returns NaN. Flags in the state tell the call which phase it is in: climbing
 * by full steps, judging a half step, or narrowing a bracket around the ceiling, and neither later
 * phase goes back to climbing. openBracket fills the bracket, bracketStep updates it from the
 * latest pass, and nextProbe picks a gain inside it.
 */
#include "core/chain/LandingSearch.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr double nan = LandingRules::nan;
// Caps the probes whatever approachProbes asks, since each one costs a further pass.
constexpr std::int32_t mostProbes = 5;

double passLevel (const CeilingApproachPlan& plan, const double* levels, const double* corrections, std::int32_t i) noexcept
{
    // Null corrections count as 0. A reading of -9.0 with a correction of 0.3 and an offset of 0
    // gives -9.3.
    return levels[i] - (corrections != nullptr ? corrections[i] : 0.0) + plan.levelOffset;
}

double finish (const CeilingApproachPlan& plan, SearchState& state, double gain) noexcept
{
    // NaN tells the caller to stop, so an ending can record its result and return in one
    // statement.
    state.gainDb = gain;
    state.resultDb = gain - plan.gainOffsetDb;
    state.done = 1;
    return nan;
}

bool strictlyInside (double x, double lo, double hi) noexcept
{
    // Both ends are excluded because those gains have already been run. A NaN point fails the
    // comparisons too.
    return x > std::min (lo, hi) && x < std::max (lo, hi);
}

/** How far the pass lies over the ceiling, NaN when that cannot be told. */
double overCeiling (const CeilingApproachPlan& plan, const double* levels, const double* corrections, std::int32_t i) noexcept
{
    // NaN fails the callers' over > 0 tests, so without corrections or a finite ceiling the climb
    // is bounded by slope and maximum gain alone.
    if (corrections == nullptr || ! std::isfinite (plan.ceilingLufs))
        return nan;
    return passLevel (plan, levels, corrections, i) - plan.ceilingLufs;
}

/** The pass that ran at `gain`, searching back from the latest; -1 when none did. */
std::int32_t passAt (const double* gains, std::int32_t n, double gain) noexcept
{
    for (std::int32_t i = n - 1; i >= 0; --i)
        if (gains[i] == gain)
            return i;
    return -1;
}

/** The probe after a pass within the bracket, or the best gain once the probes are spent. */
double bracketStep (const CeilingApproachPlan& plan, const double* gains, const double* levels, std::int32_t n,
                    SearchState& state, const double* corrections) noexcept
{
    ++state.probeCount;
    const double gain = gains[n - 1];
    const double level = passLevel (plan, levels, corrections, n - 1);
    // A level exactly on the ceiling counts as below it. A NaN level fails the comparison and
    // counts as over, so it can never become the best gain.
    const std::int32_t side = plan.ceilingLufs >= level ? -1 : 1;
    state.sameSide = side == state.side ? 1 : 0;
    state.side = side;
    if (side < 0)
    {
        state.loGainDb = gain;
        state.loLevel = level;
        if (level > state.bestLevel)
        {
            state.bestGainDb = gain;
            state.bestLevel = level;
        }
    }
    else
    {
        state.hiGainDb = gain;
        state.hiLevel = level;
    }

    if (plan.approach == config::CeilingApproach::hybrid && state.bestLevel >= plan.ceilingLufs - plan.approachWithinLu)
        return finish (plan, state, state.bestGainDb);
    // Spent probes and a NaN probe end alike, on the best gain already run.
    if (state.probeCount < std::min (plan.approachProbes, mostProbes))
        if (const double probe = nextProbe (plan, state); ! std::isnan (probe))
            return probe;
    return finish (plan, state, state.bestGainDb);
}
} // namespace

double nextProbe (const CeilingApproachPlan& plan, const SearchState& state) noexcept
{
    const double lo = state.loGainDb, hi = state.hiGainDb;
    // With 3 dB at -10.4, 4 dB at -9.6 and a target of -10.0, the secant gives 3 + 0.4 / 0.8 x 1 =
    // 3.5 dB. Levels that do not rise give NaN, which also avoids dividing by zero.
    const double secant = state.hiLevel > state.loLevel
                              ? lo + (state.targetLevel - state.loLevel) / (state.hiLevel - state.loLevel) * (hi - lo)
                              : nan;
    const double mid = (lo + hi) / 2.0;
    double point = nan;
    switch (plan.approach)
    {
        case config::CeilingApproach::bisect: point = mid; break;
        case config::CeilingApproach::secant:
        case config::CeilingApproach::aimed: point = secant; break;
        case config::CeilingApproach::hybrid:
            // Two passes on one side mean the same end keeps moving, so the midpoint is taken to
            // halve the bracket.
            point = state.sameSide != 0 || ! strictlyInside (secant, lo, hi) ? mid : secant;
            break;
        default: return nan;
    }
    return strictlyInside (point, lo, hi) ? point : nan;
}

double openBracket (const CeilingApproachPlan& plan, const double* gains, const double* levels, const double* corrections,
                    std::int32_t lo, std::int32_t hi, SearchState& state) noexcept
{
    state.bracketing = 1;
    state.probeCount = 0;
    // The high pass ran last and was over, so the first probe's side is compared with +1.
    state.side = 1;
    state.sameSide = 0;
    state.loGainDb = gains[lo];
    state.loLevel = passLevel (plan, levels, corrections, lo);
    state.hiGainDb = gains[hi];
    state.hiLevel = passLevel (plan, levels, corrections, hi);
    state.bestGainDb = state.loGainDb;
    state.bestLevel = state.loLevel;
    // For a ceiling of -9 and a push of 1 dB, aimed targets -9.8. If the low pass already reads
    // -9.5, the secant falls below its gain and no probe follows. Hybrid with a reach of 0.05
    // targets -9.025, the middle of the band it accepts.
    switch (plan.approach)
    {
        case config::CeilingApproach::aimed: state.targetLevel = plan.ceilingLufs - 0.8 * plan.limiterPushDb; break;
        case config::CeilingApproach::hybrid: state.targetLevel = plan.ceilingLufs - plan.approachWithinLu * 0.5; break;
        default: state.targetLevel = plan.ceilingLufs; break;
    }
    if (! approachActive (plan))
        return nan;
    if (plan.approach == config::CeilingApproach::hybrid && state.bestLevel >= plan.ceilingLufs - plan.approachWithinLu)
        return nan;
    return nextProbe (plan, state);
}

double landingSearchStep (const CeilingApproachPlan& plan, const double* gains, const double* levels, std::int32_t n,
                          SearchState& state, const double* corrections) noexcept
{
    if (state.done != 0)
        return nan;
    // Bypass outranks a fixed gain. A fixed gain of 6 dB under a maximum of 4 runs one pass at 4
    // and ends marked as stopped at the maximum.
    if (! std::isnan (plan.fixedGainDb) && plan.bypass == 0)
    {
        const double r = std::fmin (plan.fixedGainDb, plan.maxGainDb);
        if (n < 1)
            return r;
        state.gainDb = state.resultDb = r;
        state.stoppedAtMax = plan.maxGainDb > r ? 0 : 1;
        state.done = 1;
        return nan;
    }
    if (n < 1)
        return 0.0;
    // Passes without their series cannot be judged: the search ends where it started.
    if (gains == nullptr || levels == nullptr)
        return finish (plan, state, 0.0);
    if (plan.bypass != 0)
        return finish (plan, state, 0.0);

    // Must precede the climbing branch, because halfStepTried is still false when a full step
    // opened the bracket.
    if (state.bracketing != 0)
        return bracketStep (plan, gains, levels, n, state, corrections);

    if (! state.halfStepTried)
    {
        if (n > 1)
        {
            const double slope = (levels[n - 1] - levels[n - 2]) / (gains[n - 1] - gains[n - 2]);
            // Written as a negation so that a NaN slope or lambda also stops the climb. Going from
            // 2 to 3 dB for 0.3 LU with a lambda of 0.5 falls back to 2 dB, and a half step of 0.5
            // then tries 2.5.
            if (! (slope >= plan.lambda))
            {
                state.gainDb = gains[n - 2];
                if (plan.halfStepDb > 0.0 && plan.halfStepDb < plan.stepDb)
                {
                    state.halfStepTried = true;
                    return gains[n - 2] + plan.halfStepDb;
                }
                return finish (plan, state, gains[n - 2]);
            }
        }
        // Tested after the slope, so a pass that is too weak and over the ceiling takes the
        // fallback above, not the bracket.
        if (const double over = overCeiling (plan, levels, corrections, n - 1); over > 0.0)
        {
            state.overByLu = over;
            state.bracketed = 1;
            // A first pass already over the ceiling has no pass below it to bracket with.
            if (n < 2)
                return finish (plan, state, gains[0]);
            state.gainDb = gains[n - 2];
            const double probe = openBracket (plan, gains, levels, corrections, n - 2, n - 1, state);
            return std::isnan (probe) ? finish (plan, state, gains[n - 2]) : probe;
        }
        const double next = gains[n - 1] + plan.stepDb;
        if (next <= plan.maxGainDb || std::isnan (plan.maxGainDb))
            return next;
        state.stoppedAtMax = 1;
        state.done = 1;
        state.gainDb = state.resultDb = gains[n - 1];
        return nan;
    }

    const double remembered = state.gainDb;
    // The count n - 1 leaves out the latest pass, the half step itself. Exact matching works
    // because the remembered gain was copied from this series.
    const std::int32_t at = passAt (gains, n - 1, remembered);
    if (at < 0)
        return finish (plan, state, remembered);
    // The two passes lie halfStepDb apart: 0.2 LU over 0.5 dB is 0.4 per dB, which fails a lambda
    // of 0.5.
    const double h = (levels[n - 1] - levels[at]) / plan.halfStepDb;
    if (! (h >= plan.lambda))
        return finish (plan, state, remembered);
    const double over = overCeiling (plan, levels, corrections, n - 1);
    if (over > 0.0)
    {
        state.overByLu = over;
        state.bracketed = 1;
        const double probe = openBracket (plan, gains, levels, corrections, at, n - 1, state);
        if (! std::isnan (probe))
            return probe;
        return finish (plan, state, remembered);
    }
    // The half step passed both tests, so its gain is the result and no full step follows it.
    return finish (plan, state, remembered + plan.halfStepDb);
}
} // namespace vantrel::session
