#include "core/chain/ApproachLanding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vantrel::session;
using vantrel::session::config::CeilingApproach;

namespace
{
/** A landing that climbs 4 dB per render under a -9.5 LUFS ceiling with five probes. */
ApproachLanding landingWith (CeilingApproach approach)
{
    ApproachLanding landing;
    landing.plan.lambda = 0.8;
    landing.plan.gainOffsetDb = 0.0;
    landing.plan.stepDb = 4.0;
    landing.plan.halfStepDb = 2.0;
    landing.plan.ceilingLufs = -9.5;
    landing.plan.limiterPushDb = 0.0;
    landing.plan.approach = approach;
    landing.plan.approachProbes = 5;
    landing.plan.approachWithinLu = 0.05;
    return landing;
}

/** Plans after each row in turn, as the approach asks before each render; the last answer. */
double planThrough (ApproachLanding& landing, const std::vector<double>& gains, const std::vector<double>& loudness)
{
    const std::vector<double> impact (gains.size(), -1.0);
    double next = planApproachGain (landing, gains.data(), loudness.data(), 0, impact.data());
    for (std::size_t n = 1; n <= gains.size(); ++n)
    {
        EXPECT_DOUBLE_EQ (next, gains[n - 1]) << "the rows ran at the planned gains";
        next = planApproachGain (landing, gains.data(), loudness.data(), static_cast<std::int32_t> (n), impact.data());
    }
    return next;
}
} // namespace

TEST (ApproachLanding, TheFirstOverRenderOpensTheBracketByTheApproach)
{
    struct Case
    {
        CeilingApproach approach;
        double probe;   // NaN: the approach ends at the last render under the ceiling
    };
    const double none = std::nan ("");
    // Under (0 dB, -12 LUFS) and over (4 dB, -8 LUFS): the middle is 2, the secant to -9.5 is 2.5,
    // the hybrid's secant aims 0.025 LU lower.
    const Case cases[] { { CeilingApproach::bisect, 2.0 },  { CeilingApproach::secant, 2.5 },
                         { CeilingApproach::aimed, 2.5 },   { CeilingApproach::hybrid, 2.475 },
                         { CeilingApproach::whole, none },  { CeilingApproach::fill, none } };
    for (const auto& c : cases)
    {
        ApproachLanding landing = landingWith (c.approach);
        const double next = planThrough (landing, { 0.0, 4.0 }, { -12.0, -8.0 });
        if (std::isnan (c.probe))
        {
            EXPECT_TRUE (std::isnan (next)) << int (c.approach);
            EXPECT_EQ (landing.resultPresent, 1) << int (c.approach);
            EXPECT_DOUBLE_EQ (landing.chosenGainDb, 0.0) << int (c.approach);
        }
        else
        {
            EXPECT_NEAR (next, c.probe, 1e-12) << int (c.approach);
            EXPECT_EQ (landing.resultPresent, 0) << int (c.approach);
        }
    }
}

TEST (ApproachLanding, HybridBisectsWhenTwoProbesFellOnOneSide)
{
    ApproachLanding landing = landingWith (CeilingApproach::hybrid);
    // The first probe at the secant falls under: the next is the secant again.
    const double second = 2.475 + (-9.525 + 10.0) / 2.0 * (4.0 - 2.475);
    EXPECT_NEAR (planThrough (landing, { 0.0, 4.0, 2.475 }, { -12.0, -8.0, -10.0 }), second, 1e-12);
    // It falls under too: the middle of the bracket.
    ApproachLanding again = landingWith (CeilingApproach::hybrid);
    EXPECT_NEAR (planThrough (again, { 0.0, 4.0, 2.475, second }, { -12.0, -8.0, -10.0, -9.7 }), (second + 4.0) / 2.0, 1e-12);
}

TEST (ApproachLanding, EndsWithTheBestRenderUnderTheCeiling)
{
    ApproachLanding landing = landingWith (CeilingApproach::hybrid);
    // The probe lands 0.02 LU under the ceiling: within reach, the approach ends on it.
    EXPECT_TRUE (std::isnan (planThrough (landing, { 0.0, 4.0, 2.475 }, { -12.0, -8.0, -9.52 })));
    EXPECT_EQ (landing.resultPresent, 1);
    EXPECT_DOUBLE_EQ (landing.chosenGainDb, 2.475);
    const double gains[] { 0.0 };
    EXPECT_TRUE (std::isnan (planApproachGain (landing, gains, gains, 1, gains))) << "an ended approach stays ended";
}

TEST (ApproachLanding, BadRowsEndWithoutAResult)
{
    ApproachLanding landing = landingWith (CeilingApproach::bisect);
    EXPECT_TRUE (std::isnan (planApproachGain (landing, nullptr, nullptr, 2, nullptr)));
    EXPECT_TRUE (std::isnan (planApproachGain (landing, nullptr, nullptr, -1, nullptr)));
    const std::vector<double> rows (200, -12.0);
    EXPECT_TRUE (std::isnan (planApproachGain (landing, rows.data(), rows.data(), 129, rows.data())));
    EXPECT_EQ (landing.resultPresent, 0);
    EXPECT_DOUBLE_EQ (planApproachGain (landing, nullptr, nullptr, 0, nullptr), 0.0) << "still able to start";
}
