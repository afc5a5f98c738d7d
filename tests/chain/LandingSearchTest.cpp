#include "core/chain/LandingSearch.h"
#include "core/chain/PushTrial.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace vantrel::session;
using config::CeilingApproach;
using config::LoudnessMode;

namespace
{
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

CeilingApproachPlan planWith (CeilingApproach approach, double ceilingLufs = -11.0, std::int32_t probes = 5)
{
    LandingRules rules = readRule4 (engineTuning()->tuning, LoudnessMode::curve4Clean, {});
    rules.approach = approach;
    rules.approachProbes = probes;
    rules.ceilingLufs = ceilingLufs;
    return ceilingApproachPlan (rules, 0.0);
}

/** Runs a search against a source whose pass level is `level (gain)`, with no corrections, and
    gives the gains of the passes it asked for. */
std::vector<double> runSearch (const CeilingApproachPlan& plan, const std::function<double (double)>& level, SearchState& state,
                               int passLimit = 80)
{
    std::vector<double> gains, levels, corrections;
    for (int i = 0; i < passLimit; ++i)
    {
        const double next = landingSearchStep (plan, gains.data(), levels.data(), static_cast<std::int32_t> (gains.size()), state,
                                               corrections.data());
        if (std::isnan (next))
            break;
        gains.push_back (next);
        levels.push_back (level (next));
        corrections.push_back (0.0);
    }
    return gains;
}
} // namespace

TEST (LandingSearch, PlanFromTheRules)
{
    const LandingRules rules = readRule4 (engineTuning()->tuning, LoudnessMode::curve4Clean, {});
    const double x = floorGain (rules, -20.0);
    EXPECT_EQ (x, 6.0);
    EXPECT_EQ (floorGain (LandingRules {}, -10.0), 0.0) << "above the floor without a rule";
    const CeilingApproachPlan plan = ceilingApproachPlan (rules, x);
    EXPECT_EQ (plan.maxGainDb, 54.0);
    EXPECT_EQ (plan.halfStepDb, 0.5);
    EXPECT_EQ (plan.slopeMin, 0.9);
    EXPECT_EQ (plan.gainOffsetDb, 0.0);
    EXPECT_EQ (plan.ceilingLufs, -11.0);
    EXPECT_TRUE (approachActive (plan));
    EXPECT_FALSE (approachActive (planWith (CeilingApproach::whole)));
    EXPECT_FALSE (approachActive (planWith (CeilingApproach::fill)));
    EXPECT_FALSE (approachActive (planWith (CeilingApproach::bisect, unset)));
    EXPECT_FALSE (approachActive (planWith (CeilingApproach::bisect, -11.0, 0)));
}

TEST (LandingSearch, ProbeRule)
{
    SearchState s;
    s.loGainDb = 0.0;
    s.loLevel = -12.0;
    s.hiGainDb = 4.0;
    s.hiLevel = -8.0;
    s.targetLevel = -9.5;
    EXPECT_EQ (nextProbe (planWith (CeilingApproach::bisect), s), 2.0);
    EXPECT_EQ (nextProbe (planWith (CeilingApproach::secant), s), 2.5);
    EXPECT_EQ (nextProbe (planWith (CeilingApproach::aimed), s), 2.5);
    EXPECT_EQ (nextProbe (planWith (CeilingApproach::hybrid), s), 2.5);
    s.sameSide = 1;
    EXPECT_EQ (nextProbe (planWith (CeilingApproach::hybrid), s), 2.0) << "two probes on one side bisect";
    EXPECT_EQ (nextProbe (planWith (CeilingApproach::secant), s), 2.5);
    s.sameSide = 0;
    EXPECT_TRUE (std::isnan (nextProbe (planWith (CeilingApproach::whole), s)));
    EXPECT_TRUE (std::isnan (nextProbe (planWith (CeilingApproach::fill), s)));

    // A secant outside the bracket: none for secant, the middle for hybrid.
    s.targetLevel = -7.0;
    EXPECT_TRUE (std::isnan (nextProbe (planWith (CeilingApproach::secant), s)));
    EXPECT_EQ (nextProbe (planWith (CeilingApproach::hybrid), s), 2.0);
    // A flat bracket has no secant.
    s.hiLevel = -12.0;
    EXPECT_TRUE (std::isnan (nextProbe (planWith (CeilingApproach::secant), s)));
}

TEST (LandingSearch, BracketOpensAtTheOverPass)
{
    // Passes at 0 and 4 dB read -12 and -8 LUFS; the second is over a -9.5 LUFS ceiling.
    const double gains[] = { 0.0, 4.0 };
    const double levels[] = { -12.0, -8.0 };
    const double corrections[] = { 0.0, 0.0 };
    const struct
    {
        CeilingApproach approach;
        double probe;
    } cases[] = { { CeilingApproach::bisect, 2.0 }, { CeilingApproach::secant, 2.5 }, { CeilingApproach::hybrid, 2.475 } };
    for (const auto& c : cases)
    {
        CeilingApproachPlan plan = planWith (c.approach, -9.5);
        plan.stepDb = 4.0;
        SearchState s;
        EXPECT_EQ (landingSearchStep (plan, gains, levels, 1, s, corrections), 4.0);
        EXPECT_DOUBLE_EQ (landingSearchStep (plan, gains, levels, 2, s, corrections), c.probe) << int (c.approach);
        EXPECT_EQ (s.bracketed, 1);
        EXPECT_DOUBLE_EQ (s.overByLu, 1.5);
        EXPECT_EQ (s.loGainDb, 0.0);
        EXPECT_EQ (s.hiGainDb, 4.0);
    }

    // Hybrid: after two probes under the ceiling it bisects what is left of the bracket.
    CeilingApproachPlan plan = planWith (CeilingApproach::hybrid, -9.5);
    plan.stepDb = 4.0;
    std::vector<double> g { 0.0, 4.0 }, l { -12.0, -8.0 }, k { 0.0, 0.0 };
    SearchState s;
    landingSearchStep (plan, g.data(), l.data(), 1, s, k.data());
    const double first = landingSearchStep (plan, g.data(), l.data(), 2, s, k.data());
    g.push_back (first);
    l.push_back (-10.0);
    k.push_back (0.0);
    const double second = landingSearchStep (plan, g.data(), l.data(), 3, s, k.data());
    EXPECT_EQ (s.sameSide, 0);
    EXPECT_GT (second, first);
    g.push_back (second);
    l.push_back (-9.8);
    k.push_back (0.0);
    const double third = landingSearchStep (plan, g.data(), l.data(), 4, s, k.data());
    EXPECT_EQ (s.sameSide, 1);
    EXPECT_EQ (third, (second + 4.0) / 2.0);
}

TEST (LandingSearch, HalfStepWhenTheSlopeFalls)
{
    // The second pass buys 0.85 LU for 1 dB against a lambda of 0.9: a half step from the first
    // pass's gain is tried. Levels are chosen so that the differences come out exactly.
    const CeilingApproachPlan plan = planWith (CeilingApproach::hybrid);
    const double gains[] = { 0.0, 1.0, 0.5 };
    const double corrections[] = { 0.0, 0.0, 0.0 };
    {
        const double levels[] = { -13.9, -13.05, -13.45 }; // the half step buys 0.45 LU, 0.9 per dB
        SearchState s;
        EXPECT_EQ (landingSearchStep (plan, gains, levels, 0, s, corrections), 0.0);
        EXPECT_EQ (landingSearchStep (plan, gains, levels, 1, s, corrections), 1.0);
        EXPECT_EQ (landingSearchStep (plan, gains, levels, 2, s, corrections), 0.5);
        EXPECT_EQ (s.halfStepTried, 1);
        EXPECT_TRUE (std::isnan (landingSearchStep (plan, gains, levels, 3, s, corrections)));
        EXPECT_EQ (s.done, 1);
        EXPECT_EQ (s.gainDb, 0.5);
        EXPECT_EQ (s.resultDb, 0.5);
        EXPECT_TRUE (std::isnan (landingSearchStep (plan, gains, levels, 3, s, corrections))) << "a finished search stays done";
    }
    {
        const double levels[] = { -13.9, -13.05, -13.6 }; // 0.3 LU for the half step: 0.6 per dB
        SearchState s;
        for (std::int32_t n = 0; n < 3; ++n)
            landingSearchStep (plan, gains, levels, n, s, corrections);
        EXPECT_TRUE (std::isnan (landingSearchStep (plan, gains, levels, 3, s, corrections)));
        EXPECT_EQ (s.gainDb, 0.0);
    }
}

TEST (LandingSearch, ClosesInOnTheCeiling)
{
    // One LU per dB from -20 LUFS at gain 0: the ceiling of -11 lies at a gain of 9.
    const auto level = [] (double g) { return -20.0 + g; };
    for (const auto approach : { CeilingApproach::bisect, CeilingApproach::secant, CeilingApproach::hybrid })
    {
        SearchState s;
        const std::vector<double> gains = runSearch (planWith (approach, -10.55), level, s);
        EXPECT_EQ (s.done, 1);
        EXPECT_EQ (s.bracketed, 1);
        EXPECT_LE (s.probeCount, 5);
        EXPECT_LE (-20.0 + s.gainDb, -10.55) << "the result stays under the ceiling";
        EXPECT_GE (s.gainDb, 9.0);
        // Eleven climbing passes (0..10 dB), the last over the ceiling, then one pass per probe.
        EXPECT_EQ (gains.size(), 11u + static_cast<std::size_t> (s.probeCount)) << int (approach);
    }

    // Bisect spends all five probes; hybrid stops once within 0.05 LU of the ceiling.
    SearchState bisect;
    runSearch (planWith (CeilingApproach::bisect, -10.55), level, bisect);
    EXPECT_EQ (bisect.probeCount, 5);
    SearchState hybrid;
    runSearch (planWith (CeilingApproach::hybrid, -10.55), level, hybrid);
    EXPECT_LT (hybrid.probeCount, 5);
    EXPECT_GE (hybrid.bestLevel, -10.55 - 0.05);

    // Without an approach the search ends at the last pass under the ceiling.
    SearchState whole;
    const std::vector<double> gains = runSearch (planWith (CeilingApproach::whole, -10.55), level, whole);
    EXPECT_EQ (gains.size(), 11u);
    EXPECT_EQ (whole.gainDb, 9.0);
}

TEST (LandingSearch, MaxGainIsNeverPassed)
{
    // A source that keeps buying a full LU per dB and never reaches its ceiling.
    LandingRules rules = readRule4 (engineTuning()->tuning, LoudnessMode::curve4Clean, {});
    rules.ceilingLufs = 0.0;
    const CeilingApproachPlan plan = ceilingApproachPlan (rules, 52.5); // max gain 7.5
    SearchState s;
    const std::vector<double> gains = runSearch (plan, [] (double g) { return -100.0 + g; }, s);
    for (const double g : gains)
        EXPECT_LE (g, plan.maxGainDb);
    EXPECT_EQ (gains.back(), 7.0);
    EXPECT_EQ (s.stoppedAtMax, 1);
    EXPECT_EQ (s.gainDb, 7.0);

    // A fixed gain above the maximum is held to it.
    CeilingApproachPlan fixed = plan;
    fixed.fixedGainDb = 9.0;
    SearchState f;
    EXPECT_EQ (landingSearchStep (fixed, nullptr, nullptr, 0, f, nullptr), 7.5);
    const double one[] = { 7.5 };
    EXPECT_TRUE (std::isnan (landingSearchStep (fixed, one, one, 1, f, one)));
    EXPECT_EQ (f.gainDb, 7.5);
    EXPECT_EQ (f.stoppedAtMax, 1);
}

TEST (LandingSearch, EdgesNeverTrap)
{
    const CeilingApproachPlan plan = planWith (CeilingApproach::hybrid);
    SearchState s;
    EXPECT_TRUE (std::isnan (landingSearchStep (plan, nullptr, nullptr, 3, s, nullptr)));
    EXPECT_EQ (s.done, 1);

    // A first pass already over the ceiling ends the search there.
    const double gains[] = { 0.0 };
    const double levels[] = { -5.0 };
    const double corrections[] = { 0.0 };
    SearchState over;
    EXPECT_TRUE (std::isnan (landingSearchStep (plan, gains, levels, 1, over, corrections)));
    EXPECT_EQ (over.bracketed, 1);
    EXPECT_EQ (over.gainDb, 0.0);

    CeilingApproachPlan bypass = plan;
    bypass.bypass = 1;
    SearchState b;
    EXPECT_TRUE (std::isnan (landingSearchStep (bypass, gains, levels, 1, b, corrections)));
    EXPECT_EQ (b.gainDb, 0.0);
    EXPECT_EQ (b.resultDb, 0.0);
}

TEST (PushTrial, PushOnTopOfTheAcceptedGain)
{
    const CeilingApproachPlan plan = planWith (CeilingApproach::hybrid); // push 0.2 dB, ceiling -11
    PushTrialState s;
    std::uint8_t accepted = 0;
    // An unconfirmed pass is run once more with the same value.
    EXPECT_EQ (pushTrialStep (plan, s, 3.0, -12.0, 0.0, false, accepted, -12.0), 3.0);
    EXPECT_EQ (s.retried, 1);
    // Confirmed: accepted, and the push follows.
    EXPECT_DOUBLE_EQ (pushTrialStep (plan, s, 3.0, -12.0, 0.0, true, accepted, -12.0), 3.2);
    EXPECT_EQ (accepted, 1);
    EXPECT_EQ (s.acceptedGainDb, 3.0);
    // The push pass confirmed: accepted and done.
    EXPECT_TRUE (std::isnan (pushTrialStep (plan, s, 3.2, -11.8, 0.0, true, accepted, -11.8)));
    EXPECT_EQ (accepted, 1);
    EXPECT_EQ (s.acceptedGainDb, 3.2);

    // The room under the ceiling cuts the push.
    PushTrialState tight;
    EXPECT_DOUBLE_EQ (pushTrialStep (plan, tight, 3.0, -11.125, 0.0, true, accepted, -11.125), 3.125);
    EXPECT_DOUBLE_EQ (tight.overRoomDb, 0.075);

    // The fill approach raises the push into the room, up to 1.5 dB.
    PushTrialState fill;
    EXPECT_DOUBLE_EQ (pushTrialStep (planWith (CeilingApproach::fill), fill, 3.0, -14.0, 0.0, true, accepted, -14.0), 4.5);
    EXPECT_DOUBLE_EQ (fill.fillDb, 1.3);

    // A pass over the limit is marked and ends the search.
    PushTrialState over;
    EXPECT_TRUE (std::isnan (pushTrialStep (plan, over, 3.0, -12.0, 20.0, true, accepted, -12.0)));
    EXPECT_EQ (over.peakOver, 1);
    EXPECT_EQ (accepted, 0);
}
