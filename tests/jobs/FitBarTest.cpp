/*
 * Checks how FitBar merges the progress of several takes into one report for a MasterObserver.
 * Calls go in through progress and done, and a recorder keeps the merged reports in order for
 * comparison. The expected overall fractions are means over four takes, where making a take fills
 * half of its share and grading it the other half. The stage and its fraction follow a leading
 * take instead, so they are tested apart from the overall fraction.
 */
#include "core/jobs/FitBar.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
struct Recorder : MasterObserver
{
    std::vector<MasterProgress> reports;

    void progress (const MasterProgress& p) override { reports.push_back (p); }
    void mastered (MasterResult) override {}
    void settled (SettledResult) override {}
    void damaged (DamageResult) override {}
    void stopped (StopResult) override {}
    void fitted (FitResult) override {}
    void failed (std::string, FailReason) override {}
};

// The take, pass and complete fields get values other than zero and false, so a bar that passed
// them through unchanged would be caught.
MasterProgress at (MasterStage stage, double fraction, double stageFraction = 0.0, double gradeFraction = 0.0)
{
    MasterProgress p;
    p.stage = stage;
    p.fraction = fraction;
    p.stageFraction = stageFraction;
    p.gradeFraction = gradeFraction;
    p.pass = 3;
    p.expectedPasses = 4;
    p.take = 2;
    p.complete = true;
    return p;
}
} // namespace

TEST (FitBar, FourTakesFillHalfWhenMadeAndStopShortOfOneWhenGraded)
{
    struct Case
    {
        MasterProgress each;
        double overall;
    };
    // With four equal takes the mean equals the share of one: rendering at 0.5 gives 0.5 * 0.5 =
    // 0.25, and grading at 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Full grading would give 1.0 but is
    // held at 0.99. The 7.0 counts as 1.0. NaN counts as 0.0, which needs its own check because
    // std::clamp returns NaN unchanged.
    const Case cases[] = {
        { at (MasterStage::rendering, 1.0), 0.5 },
        { at (MasterStage::rendering, 0.5), 0.25 },
        { at (MasterStage::gradingDamage, 1.0, 0.0, 1.0), 0.99 },
        { at (MasterStage::gradingDamage, 1.0, 0.0, 0.5), 0.75 },
        { at (MasterStage::rendering, 7.0), 0.5 },
        { at (MasterStage::rendering, std::numeric_limits<double>::quiet_NaN()), 0.0 },
    };
    for (const Case& c : cases)
    {
        auto recorder = std::make_shared<Recorder>();
        FitBar bar (recorder);
        for (std::size_t take = 0; take < 4; ++take)
            bar.progress (take, c.each);
        ASSERT_EQ (recorder->reports.size(), 4u);
        EXPECT_DOUBLE_EQ (recorder->reports.back().fraction, c.overall) << c.each.fraction;
        const MasterProgress& last = recorder->reports.back();
        // These fields describe a single take, so the merged report clears them.
        EXPECT_EQ (last.take, 0);
        EXPECT_FALSE (last.complete);
        EXPECT_EQ (last.pass, 0);
        EXPECT_EQ (last.expectedPasses, 0);
    }
}

TEST (FitBar, TheOverallFractionNeverGoesBack)
{
    auto recorder = std::make_shared<Recorder>();
    FitBar bar (recorder);
    // One take of four at 0.8 gives 0.8 * 0.5 / 4 = 0.1. The next two reports carry less and must
    // leave it there.
    bar.progress (0, at (MasterStage::rendering, 0.8));
    bar.progress (0, at (MasterStage::measuringSource, 0.1));
    bar.progress (1, at (MasterStage::measuringSource, 0.0));
    for (const MasterProgress& report : recorder->reports)
        EXPECT_DOUBLE_EQ (report.fraction, 0.1);
}

TEST (FitBar, ADoneTakeNeverLeadsAgain)
{
    auto recorder = std::make_shared<Recorder>();
    FitBar bar (recorder);
    bar.progress (0, at (MasterStage::rendering, 0.2));
    bar.done (0);
    bar.progress (1, at (MasterStage::delivering, 0.2));
    // A late report from a finished take still produces a report, but shows the stage of take 1,
    // which leads now.
    bar.progress (0, at (MasterStage::settingLoudness, 0.2));
    bar.done (1);
    // With both takes done nobody can lead, so the last stage shown stays.
    bar.progress (0, at (MasterStage::measuringSource, 0.2));
    const MasterStage stages[] = { MasterStage::rendering, MasterStage::delivering, MasterStage::delivering, MasterStage::delivering };
    // Six calls give four reports, because done reports nothing by itself.
    ASSERT_EQ (recorder->reports.size(), std::size (stages));
    for (std::size_t i = 0; i < std::size (stages); ++i)
        EXPECT_EQ (recorder->reports[i].stage, stages[i]) << i;
}

TEST (FitBar, TheStageFractionHoldsUnlessTheLeaderItselfWentBack)
{
    struct Step
    {
        std::size_t take;
        bool doneFirst;
        MasterProgress progress;
        double shown;
    };
    const Step steps[] = {
        { 0, false, at (MasterStage::rendering, 0.1, 0.6), 0.6 },
        { 1, false, at (MasterStage::rendering, 0.1, 0.1), 0.6 },
        { 0, true, at (MasterStage::rendering, 0.1, 0.6), 0.6 },
        { 1, false, at (MasterStage::rendering, 0.1, 0.2), 0.6 },   // the new leader starts lower
        { 1, false, at (MasterStage::rendering, 0.1, 0.7), 0.7 },
        { 1, false, at (MasterStage::rendering, 0.1, 0.3), 0.3 },   // its own fraction went back
        { 1, false, at (MasterStage::laterPass, 0.1, 0.0), 0.0 },   // a new stage starts from its own
    };
    auto recorder = std::make_shared<Recorder>();
    FitBar bar (recorder);
    for (const Step& step : steps)
    {
        if (step.doneFirst)
            bar.done (step.take);
        bar.progress (step.take, step.progress);
        EXPECT_DOUBLE_EQ (recorder->reports.back().stageFraction, step.shown) << recorder->reports.size();
    }
}

TEST (FitBar, WithoutAnObserverNothingIsReported)
{
    // Neither the missing observer nor the indices 5 and 9, beyond the four takes, may cause a
    // crash.
    FitBar bar (nullptr);
    bar.progress (5, at (MasterStage::rendering, 0.5));
    bar.done (9);
    SUCCEED();
}
