#include "core/jobs/RoundModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
constexpr double missing = std::numeric_limits<double>::quiet_NaN();

struct Result
{
    double lufs;
    double damage;
};

// Answers every drive the model asks with the table's result and lists the drives asked.
std::vector<double> answer (RoundModel& model, const std::map<double, Result>& results)
{
    std::vector<double> asked;
    while (model.status() == RoundModel::probing && asked.size() < 8)
    {
        const double drive = model.result();
        for (int i = 0; i < curveFitRank (model); ++i)
            EXPECT_GT (std::abs (model.clampedRound (i).driveDb - drive), 1e-9) << "asked twice: " << drive;
        asked.push_back (drive);
        // Planned drives are sums of 0.5 dB steps, so 1.7 - 1.5 is not the literal 0.2.
        const auto found = std::find_if (results.begin(), results.end(),
                                         [drive] (const auto& r) { return std::abs (r.first - drive) < 1e-9; });
        if (found == results.end())
            model.addPoint (missing, missing);
        else
            model.addPoint (found->second.lufs, found->second.damage);
    }
    return asked;
}

void expectDrives (const std::vector<double>& drives, const std::vector<double>& expected, const char* name)
{
    ASSERT_EQ (drives.size(), expected.size()) << name;
    for (std::size_t i = 0; i < drives.size(); ++i)
        EXPECT_NEAR (drives[i], expected[i], 1e-9) << name << " " << i;
}
} // namespace

TEST (KneeThreshold, TwiceTheDamagePerLuAboveTheReferenceAndNeverBelowTheFloor)
{
    struct Case
    {
        double lufs, damage, ref, threshold;
    };
    const Case cases[] = {
        { -10.0, 0.40, -14.0, 0.2 },
        { -12.0, 1.00, -14.0, 1.0 },
        { -13.0, 0.05, -14.0, 0.12 },
        { -10.0, missing, -14.0, 0.12 },
        { -14.0, 0.40, -14.0, 0.12 },
        { -15.0, 0.40, -14.0, 0.12 },
        { -10.0, 0.40, missing, 0.12 },
        { missing, 0.40, -14.0, 0.12 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ (kneeThreshold (c.lufs, c.damage, c.ref), c.threshold) << c.lufs << " " << c.damage;
}

TEST (RoundModel, KneeBeforeTheSteepLastStepAsksForTheMidpointAbove)
{
    RoundModel model;
    model.start (1.7, -14.0, -9.5, 1.20);
    expectDrives (answer (model, { { 1.2, { -10.0, 0.40 } }, { 0.7, { -10.5, 0.35 } }, { 0.2, { -11.0, 0.30 } } }),
                  { 1.2, 0.7, 0.2, 1.45 }, "example");

    // The four points are fitted once the third planned drive is answered: the knee is point 2
    // (drive 1.2), whose threshold is max (0.12, 0.80 / 4.0) while the step up to 1.7 is 1.6 a LU.
    RoundModel four;
    four.start (1.7, -14.0, -9.5, 1.20);
    four.addPoint (-10.0, 0.40);
    four.addPoint (-10.5, 0.35);
    four.addPoint (-11.0, 0.30);
    ASSERT_EQ (curveFitRank (four), 4);
    EXPECT_EQ (four.kneeIndex(), 2);
    EXPECT_EQ (four.status(), RoundModel::probing);
    EXPECT_NEAR (four.result(), 1.45, 1e-9);

    struct Expected
    {
        double drive, stepUp, threshold;
        bool passed;
        int take;
    };
    const Expected points[] = {
        { 0.2, 0.1, 0.2, true, 3 },
        { 0.7, 0.1, 0.2, true, 2 },
        { 1.2, 1.6, 0.2, false, 1 },
        { 1.7, missing, missing, true, 0 },
    };
    for (int i = 0; i < 4; ++i)
    {
        const FitPoint& p = four.clampedRound (i);
        const Expected& e = points[i];
        EXPECT_NEAR (p.driveDb, e.drive, 1e-9) << i;
        EXPECT_EQ (p.take, e.take) << i;
        EXPECT_EQ (p.passed, e.passed) << i;
        if (std::isnan (e.stepUp))
        {
            EXPECT_TRUE (std::isnan (p.stepUp) && std::isnan (p.threshold)) << i;
        }
        else
        {
            EXPECT_NEAR (p.stepUp, e.stepUp, 1e-9) << i;
            EXPECT_NEAR (p.threshold, e.threshold, 1e-9) << i;
        }
    }

    // The fifth point keeps the knee at drive 1.2 and ends the fit, stepped back.
    four.addPoint (-9.75, 0.80);
    EXPECT_EQ (curveFitRank (four), 5);
    EXPECT_EQ (four.kneeIndex(), 2);
    EXPECT_EQ (four.status(), RoundModel::steppedBack);
    EXPECT_TRUE (std::isnan (four.result()));
    four.addPoint (-9.0, 0.5);
    EXPECT_EQ (curveFitRank (four), 5);
}

TEST (RoundModel, ScenariosAskDistinctDrivesAndEnd)
{
    struct Case
    {
        const char* name;
        double drive, lufs, damage;
        std::map<double, Result> results;
        std::vector<double> asked;
        RoundModel::Status status;
        int knee;
        int count;
    };
    const Case cases[] = {
        { "steep break", 1.7, -9.5, 1.20, { { 1.2, { -10.0, 0.40 } }, { 0.7, { -10.5, 0.35 } }, { 0.2, { -11.0, 0.30 } }, { 1.45, { -9.75, 0.425 } } },
          { 1.2, 0.7, 0.2, 1.45 }, RoundModel::steppedBack, 3, 5 },
        // Gentle all the way: one probe below the lowest take, then the top is kept.
        { "gentle", 1.2, -10.0, 0.40, { { 0.7, { -10.5, 0.35 } }, { 0.2, { -11.0, 0.30 } }, { 0.0, { -11.2, 0.28 } } },
          { 0.7, 0.2, 0.0 }, RoundModel::kept, 3, 4 },
        // Steep from the lowest take on: the knee is point 0, and one probe goes below it.
        { "steep throughout", 1.7, -9.5, 2.0, { { 1.2, { -10.0, 1.5 } }, { 0.7, { -10.5, 1.0 } }, { 0.2, { -11.0, 0.5 } }, { 0.0, { -11.2, 0.3 } } },
          { 1.2, 0.7, 0.2, 0.0 }, RoundModel::steppedBack, 0, 5 },
        // A lowest take at drive 0 leaves nothing below to probe.
        { "down to zero", 1.0, -10.0, 0.40, { { 0.5, { -10.5, 0.35 } }, { 0.0, { -11.0, 0.30 } } },
          { 0.5, 0.0 }, RoundModel::kept, 2, 3 },
        { "ungraded", 1.7, -9.5, 1.20, {}, { 1.2 }, RoundModel::ungraded, 0, 1 },
        { "drive 0.4", 0.4, -9.5, 1.20, {}, {}, RoundModel::kept, 0, 1 },
        { "no damage", 1.7, -9.5, missing, {}, {}, RoundModel::empty, 0, 0 },
        { "no drive", missing, -9.5, 1.20, {}, {}, RoundModel::empty, 0, 0 },
    };
    for (const Case& c : cases)
    {
        RoundModel model;
        model.start (c.drive, -14.0, c.lufs, c.damage);
        expectDrives (answer (model, c.results), c.asked, c.name);
        EXPECT_EQ (model.status(), c.status) << c.name;
        EXPECT_EQ (model.kneeIndex(), c.knee) << c.name;
        EXPECT_EQ (curveFitRank (model), c.count) << c.name;
        EXPECT_TRUE (std::isnan (model.result())) << c.name;
        for (int i = 1; i < curveFitRank (model); ++i)
            EXPECT_LE (model.clampedRound (i - 1).driveDb, model.clampedRound (i).driveDb) << c.name;
    }
}

TEST (RoundModel, PlansHalfDecibelStepsThatStopBelowZero)
{
    struct Case
    {
        double drive;
        std::vector<double> plan;
    };
    const Case cases[] = {
        { 1.7, { 1.2, 0.7, 0.2 } },
        { 1.2, { 0.7, 0.2 } },
        { 2.5, { 2.0, 1.5, 1.0 } },
        { 1.0, { 0.5, 0.0 } },
        { 0.5, { 0.0 } },
        { 0.5 - 1e-10, { 0.0 } },   // a hair below zero counts as zero
        { 0.5 - 1e-8, {} },
        { 0.3, {} },
    };
    for (const Case& c : cases)
    {
        RoundModel model;
        model.start (c.drive, -14.0, -9.0, 1.0);
        std::vector<double> plan;
        // Results equal to the source's keep the answers coming until the plan is used up.
        while (model.status() == RoundModel::probing && plan.size() < c.plan.size())
        {
            plan.push_back (model.result());
            model.addPoint (-9.0, 1.0);
        }
        expectDrives (plan, c.plan, "plan");
        if (c.plan.empty())
        {
            EXPECT_EQ (model.status(), RoundModel::kept) << c.drive;
            EXPECT_EQ (curveFitRank (model), 1) << c.drive;
        }
    }
}

TEST (RoundModel, AResultWithoutLoudnessOrDamageEndsTheFitAtOnce)
{
    const std::pair<double, double> results[] = { { missing, 0.3 }, { -10.0, missing } };
    for (const auto& [lufs, damage] : results)
    {
        RoundModel model;
        model.start (1.7, -14.0, -9.5, 1.2);
        model.addPoint (-10.0, 0.4);
        model.addPoint (lufs, damage);
        EXPECT_EQ (model.status(), RoundModel::ungraded);
        EXPECT_TRUE (std::isnan (model.result()));
        EXPECT_EQ (curveFitRank (model), 2);
        EXPECT_EQ (model.kneeIndex(), 1);
        EXPECT_TRUE (std::isnan (model.clampedRound (0).threshold)); // not fitted
        model.addPoint (-10.5, 0.35);
        EXPECT_EQ (curveFitRank (model), 2);
    }
}

TEST (RoundModel, HingeRefusesPivotsAtOrBelowTheFloor)
{
    // Points at -d, 0 and d broken at the middle one: the smallest pivot of the normal equations
    // is d * d / 2, so d = 1e-6 falls under 1e-12 and d = 1e-5 stays above it.
    struct Case
    {
        double spread;
        bool valid;
    };
    const Case cases[] = { { 1.0, true }, { 1e-5, true }, { 1e-6, false }, { 0.0, false } };
    for (const Case& c : cases)
    {
        const double x[] = { -c.spread, 0.0, c.spread };
        const double y[] = { 0.1, 0.2, 0.5 };
        const HingeFit fit = RoundModel::fitHinge (x, y, 0, 2, 1);
        EXPECT_EQ (fit.valid, c.valid) << c.spread;
        if (c.valid)
        {
            EXPECT_NEAR (fit.below * c.spread, 0.1, 1e-6) << c.spread;
            EXPECT_NEAR (fit.above * c.spread, 0.3, 1e-6) << c.spread;
            EXPECT_NEAR (fit.residual, 0.0, 1e-9) << c.spread;
        }
    }

    // A break at the first point leaves no point below it: nothing to fit a slope to.
    const double x[] = { -11.0, -10.5, -10.0 };
    const double y[] = { 0.3, 0.35, 0.4 };
    EXPECT_FALSE (RoundModel::fitHinge (x, y, 0, 2, 0).valid);
}

TEST (RoundModel, FindKneeOnStraightLinesAndFlatSegments)
{
    struct Case
    {
        const char* name;
        std::vector<double> x, y;
        int knee;
        std::vector<double> steps;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "gentle line", { -11.0, -10.5, -10.0 }, { 0.30, 0.35, 0.40 }, 2, { 0.1, 0.1 } },
        { "steep line", { -11.0, -10.5, -10.0 }, { 0.30, 0.55, 0.80 }, 0, { 0.5, 0.5 } },
        { "two points", { -11.0, -10.0 }, { 0.30, 1.30 }, 0, { 1.0 } },
        { "one point", { -11.0 }, { 0.30 }, 0, {} },
        // No loudness gained: a rise in damage is infinitely steep, none is free.
        { "louder for nothing", { -11.0, -11.0 }, { 0.30, 0.40 }, 0, { inf } },
        { "quieter for nothing", { -11.0, -11.0 }, { 0.40, 0.30 }, 1, { 0.0 } },
    };
    for (const Case& c : cases)
    {
        std::vector<double> steps (c.x.size(), 0.0);
        const int n = static_cast<int> (c.x.size());
        EXPECT_EQ (RoundModel::findKnee (c.x, c.y, n, -14.0, steps), c.knee) << c.name;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            if (std::isinf (c.steps[i]))
                EXPECT_EQ (steps[i], c.steps[i]) << c.name;
            else
                EXPECT_NEAR (steps[i], c.steps[i], 1e-9) << c.name << " " << i;
        }
    }
    std::vector<double> none;
    EXPECT_EQ (RoundModel::findKnee (none, none, 0, -14.0, none), 0);
}
