/*
 * Checks how strongly a gain trace pumps, meaning the RMS of its swings between about 1 and 8 Hz.
 * PumpingFilter designs a high-pass and a low-pass section for the rate of the trace, and
 * PumpingRow runs the points through them in limited steps: begin once, then step with the same
 * trace until it returns true. The first two seconds only settle the filter. A trace that cannot
 * be measured ends with a reason in place of a value.
 */
#include "core/analysis/PumpingRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;
constexpr std::uint32_t sampleRate = 48000;

// A trace of `perSecond` points over `seconds`, each point's value given by its time.
std::vector<GainTracePoint> trace (double perSecond, double seconds, const std::function<double (double)>& value)
{
    // Rounds to the nearest count, so a product that falls just under a whole number does not lose
    // a point.
    const auto n = static_cast<std::size_t> (std::llround (perSecond * seconds));
    std::vector<GainTracePoint> points (n);
    for (std::size_t i = 0; i < n; ++i)
        points[i].value = value (static_cast<double> (i) / perSecond);
    return points;
}

// Runs a trace to its end. Its rate is not passed on but follows from the number of points and the
// length in samples: 2000 points over 960000 samples at 48 kHz are 100 a second.
PumpingRow measure (const std::vector<GainTracePoint>& points, double seconds, std::uint32_t quantum = 1024,
                    std::uint8_t present = 1, std::uint8_t usable = 1)
{
    const PumpingTrace t { points, static_cast<std::uint64_t> (std::llround (seconds * sampleRate)), present, usable };
    PumpingRow row;
    row.begin (t, sampleRate, CostSettings {});
    // The guard ends the loop even if step never returns true, so such an error shows up as a
    // failed check and not as a hanging test.
    for (int guard = 0; guard < 100000 && ! row.step (t, quantum); ++guard)
    {
    }
    return row;
}
} // namespace

TEST (PumpingFilter, RefusesTracesTooSlowForItsBand)
{
    // The default lower limit is 40 points a second, itself included. NaN compares false with
    // everything, so it is refused only if the check is written to let good rates through.
    const std::pair<double, bool> cases[] = { { 30.0, false }, { 39.999, false }, { 40.0, true }, { 100.0, true },
                                              { std::nan (""), false }, { -50.0, false } };
    for (const auto& [traceRate, accepted] : cases)
    {
        PumpingFilter f;
        EXPECT_EQ (f.design (traceRate, CostSettings {}), accepted) << traceRate;
        EXPECT_EQ (f.accumulated, 0u);
    }

    CostSettings atNyquist;
    // Lowers the minimum rate, so that only the rule about half the rate is left to decide: 16 / 2
    // is 8 and not above the edge, 16.5 / 2 is 8.25 and passes.
    atNyquist.minTraceRateHz = 10.0;
    PumpingFilter f;
    EXPECT_FALSE (f.design (16.0, atNyquist)); // the 8 Hz low-pass is not below half of 16
    EXPECT_TRUE (f.design (16.5, atNyquist));

    // A band edge that is not a number would measure NaN as a valid pumping.
    CostSettings noEdge;
    noEdge.highPassHz = std::nan ("");
    EXPECT_FALSE (f.design (100.0, noEdge));
    CostSettings noSettle;
    noSettle.settleSeconds = std::nan ("");
    EXPECT_FALSE (f.design (100.0, noSettle));
}

TEST (PumpingFilter, TheBandPassIsTheButterworthPairOfItsEdges)
{
    PumpingFilter f;
    ASSERT_TRUE (f.design (100.0, CostSettings {}));
    // Both sections pass their own band fully and meet the other edge at the Butterworth corner.
    auto gain = [] (double b0, double b1, double b2, double a1, double a2, double hz) {
        // Evaluates the section on the unit circle at the angle of hz for a trace of 100 points a
        // second. The leading feedback coefficient is 1, which is why only a1 and a2 are passed.
        const double w = 2.0 * pi * hz / 100.0;
        const double nr = b0 + b1 * std::cos (w) + b2 * std::cos (2 * w), ni = -b1 * std::sin (w) - b2 * std::sin (2 * w);
        const double dr = 1.0 + a1 * std::cos (w) + a2 * std::cos (2 * w), di = -a1 * std::sin (w) - a2 * std::sin (2 * w);
        return std::sqrt ((nr * nr + ni * ni) / (dr * dr + di * di));
    };
    EXPECT_NEAR (gain (f.hb0, f.hb1, f.hb2, f.ha1, f.ha2, 1.0), std::sqrt (0.5), 1e-12);
    EXPECT_NEAR (gain (f.lb0, f.lb1, f.lb2, f.la1, f.la2, 8.0), std::sqrt (0.5), 1e-12);
    // Half the trace rate is 50 Hz, so 49.9 Hz is nearly the highest frequency the high-pass can
    // see.
    EXPECT_NEAR (gain (f.hb0, f.hb1, f.hb2, f.ha1, f.ha2, 49.9), 1.0, 1e-4);
    EXPECT_NEAR (gain (f.lb0, f.lb1, f.lb2, f.la1, f.la2, 0.0), 1.0, 1e-12);
}

TEST (PumpingRow, ALevelSwingingAtFourHertzPumpsAndOneAtAFifthOfAHertzHardly)
{
    // The result must not depend on how the work is cut up, whether one point or 1024 at a time.
    for (std::uint32_t quantum : { 1u, 1024u })
    {
        const PumpingRow fast = measure (trace (100.0, 20.0, [] (double t) { return -3.0 + std::sin (2.0 * pi * 4.0 * t); }), 20.0, quantum);
        ASSERT_EQ (fast.reason, MeasureReason::none);
        EXPECT_EQ (fast.valid, 1);
        // A unit sine has an RMS of 0.7071. At 4 Hz the two sections together take about 3 % off,
        // well within the 10 % allowed, and the constant -3 is removed by the high-pass.
        EXPECT_NEAR (fast.rms, 1.0 / std::sqrt (2.0), 0.1 / std::sqrt (2.0));
        EXPECT_EQ (fast.count, 1800u); // the 200 points of the first 2 s only settle the filter

        const PumpingRow slow = measure (trace (100.0, 20.0, [] (double t) { return -3.0 + std::sin (2.0 * pi * 0.2 * t); }), 20.0, quantum);
        ASSERT_EQ (slow.reason, MeasureReason::none);
        // At a fifth of its corner the high-pass passes about 0.2² = 0.04, which leaves an RMS
        // near 0.028.
        EXPECT_LT (slow.rms, 0.05);
    }
}

TEST (PumpingRow, TracesOfEveryShape)
{
    struct Case
    {
        const char* name;
        double perSecond, seconds;
        MeasureReason reason;
    };
    const Case cases[] = {
        { "constant at 100 values a second", 100.0, 10.0, MeasureReason::none },
        { "60 values a second over 1 s", 60.0, 1.0, MeasureReason::tooShort },
        { "30 values a second", 30.0, 10.0, MeasureReason::unsupported },
        { "40 values a second", 40.0, 10.0, MeasureReason::none },
    };
    for (const Case& c : cases)
    {
        const PumpingRow row = measure (trace (c.perSecond, c.seconds, [] (double) { return -2.0; }), c.seconds);
        EXPECT_EQ (row.state, PumpingState::finished) << c.name;
        EXPECT_EQ (row.reason, c.reason) << c.name;
        if (c.reason == MeasureReason::none)
        {
            EXPECT_LT (row.rms, 1e-3) << c.name;
        }
    }
}

TEST (PumpingRow, UnusablePointsAndTracesEndItWithTheirReason)
{
    auto points = trace (100.0, 10.0, [] (double) { return -1.0; });
    // A trace marked absent or unusable, one without points and one without length all end as
    // unsupported; the last two give no rate to design for.
    EXPECT_EQ (measure (points, 10.0, 1024, 0, 1).reason, MeasureReason::unsupported);
    EXPECT_EQ (measure (points, 10.0, 1024, 1, 0).reason, MeasureReason::unsupported);
    EXPECT_EQ (measure ({}, 10.0).reason, MeasureReason::unsupported);
    EXPECT_EQ (measure (points, 0.0).reason, MeasureReason::unsupported);

    points[500].unusable = 1;
    PumpingRow marked = measure (points, 10.0);
    EXPECT_EQ (marked.reason, MeasureReason::nonFinite);
    EXPECT_EQ (marked.count, 300u); // points 200..499 were measured
    points[500].unusable = 0;
    // Point 10 belongs to the settling time and would not be measured, but it passes through the
    // filter and would spoil its state for all later points.
    points[10].value = std::nan ("");
    EXPECT_EQ (measure (points, 10.0).reason, MeasureReason::nonFinite);

    // Swings too large for a sum of squares are no measurement either.
    const PumpingRow huge = measure (trace (100.0, 10.0, [] (double t) { return std::sin (2.0 * pi * 4.0 * t) * 1e300; }), 10.0);
    // The square of 1e300 is beyond the range of a double, so the sum becomes infinite although
    // every point is finite.
    EXPECT_EQ (huge.reason, MeasureReason::nonFinite);
    EXPECT_EQ (huge.valid, 0);
}

TEST (PumpingRow, QuantumZeroDoesNothing)
{
    const auto points = trace (100.0, 20.0, [] (double) { return 0.0; });
    const PumpingTrace t { points, 960000, 1, 1 };
    PumpingRow row;
    row.begin (t, sampleRate, CostSettings {});
    // A step with no quantum returns false and leaves the cursor where it was, so a caller that
    // only ever passes 0 would loop for ever.
    EXPECT_FALSE (row.step (t, 0));
    EXPECT_EQ (row.cursor, 0u);
    EXPECT_FALSE (row.step (t, 5000));
    // One step takes at most 1024 points, however many are asked for. With 2000 points in the
    // trace, the first step cannot finish it.
    EXPECT_EQ (row.cursor, 1024u);
}
