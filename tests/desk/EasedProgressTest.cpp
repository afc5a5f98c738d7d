#include "brimvale/desk/EasedProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

using tamblet::brimvale::EasedProgress;

namespace
{
auto fieldsOf (const EasedProgress& p)
{
    return std::make_tuple (p.job, p.active, p.shown, p.lastReport, p.rate, p.lastReportTime, p.lastAdvanceTime, p.anchorValue,
                            p.anchorTime);
}

/** Advances at 30 frames a second from `from` to `to`, not finished; false when the bar fell on the way. */
bool advanceFrames (EasedProgress& progress, double from, double to)
{
    bool rising = true;
    for (double t = from; t <= to; t += 1.0 / 30.0)
    {
        const double before = progress.shown;
        progress.advance (t, false);
        rising = rising && progress.shown >= before;
    }
    return rising;
}
} // namespace

TEST (EasedProgress, NothingMovesBeforeTheFirstRestart)
{
    EasedProgress progress;
    const auto before = fieldsOf (progress);
    progress.report (0.5, 1.0);
    progress.advance (2.0, false);
    progress.advance (3.0, true);
    EXPECT_EQ (fieldsOf (progress), before);
    EXPECT_FALSE (progress.active);
}

TEST (EasedProgress, TheFirstRateComesFromTheTracksLength)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {
        { 60.0, 1.0 / 5.25 },   // a minute of track: 5.25 s a stage
        { 240.0, 1.0 / 21.0 },
        { 10.0, 0.5 },          // 1/0.875 per second, capped
        { 0.0, 0.5 },
        { -3.0, 0.5 },
        { nan, 0.5 },
    };
    for (const auto& [expected, rate] : cases)
    {
        SCOPED_TRACE (expected);
        EasedProgress progress;
        progress.shown = 0.7;
        progress.restart (42, expected, 10.0);
        EXPECT_EQ (progress.job, 42);
        EXPECT_TRUE (progress.active);
        EXPECT_EQ (progress.shown, 0.0);
        EXPECT_EQ (progress.lastReport, 0.0);
        EXPECT_NEAR (progress.rate, rate, 1e-12);
        EXPECT_EQ (progress.lastAdvanceTime, 10.0);
        EXPECT_EQ (progress.anchorTime, 10.0);
    }
}

TEST (EasedProgress, AFallingReportIsIgnored)
{
    EasedProgress progress;
    progress.restart (1, 60.0, 0.0);
    progress.report (0.4, 1.0);
    const auto after = fieldsOf (progress);
    progress.report (0.3, 2.0);
    progress.report (0.4, 3.0);
    EXPECT_EQ (fieldsOf (progress), after);
    EXPECT_EQ (progress.lastReport, 0.4);
    progress.report (7.0, 4.0);
    EXPECT_EQ (progress.lastReport, 1.0);
}

TEST (EasedProgress, ABurstOfReportsMovesTheReportButNotTheRate)
{
    EasedProgress progress;
    progress.restart (1, 60.0, 0.0);
    const double first = progress.rate;
    // Half a second of work at 0.5 per second: the estimate moves towards it.
    progress.report (0.25, 0.5);
    EXPECT_GT (progress.rate, first);
    EXPECT_LT (progress.rate, 0.5);
    const double estimated = progress.rate;
    progress.report (0.3, 0.55);
    EXPECT_EQ (progress.lastReport, 0.3);
    EXPECT_EQ (progress.lastReportTime, 0.55);
    EXPECT_EQ (progress.rate, estimated);
    EXPECT_EQ (progress.anchorValue, 0.25);
    // A report a second after the last estimate counts again, measured from that estimate's
    // report: 0.06 in a second, slower than the estimate.
    progress.report (0.31, 1.5);
    EXPECT_EQ (progress.anchorTime, 1.5);
    EXPECT_EQ (progress.anchorValue, 0.31);
    EXPECT_LT (progress.rate, estimated);
}

TEST (EasedProgress, WithoutReportsTheBarStopsJustAboveTheLastOne)
{
    const std::pair<double, double> cases[] = { { 0.0, 0.02 }, { 0.5, 0.52 }, { 0.99, 0.999 } };
    for (const auto& [reported, stop] : cases)
    {
        SCOPED_TRACE (reported);
        EasedProgress progress;
        progress.restart (1, 0.0, 0.0);
        progress.report (reported, 0.0);
        // An hour of frames with no further word from the job.
        EXPECT_TRUE (advanceFrames (progress, 0.0, 3600.0));
        EXPECT_LE (progress.shown, stop + 1e-12);
        EXPECT_NEAR (progress.shown, stop, 1e-9);
    }
}

TEST (EasedProgress, TheBarNeverFallsNorFillsBeforeTheJobEnds)
{
    EasedProgress progress;
    progress.restart (1, 30.0, 100.0);
    // Bursts, a stall, a jump, a repeat and a fall, as a master job reports.
    const std::pair<double, double> reports[] = { { 100.2, 0.05 }, { 100.21, 0.06 }, { 100.22, 0.07 }, { 103.0, 0.4 },
                                                  { 103.5, 0.9 }, { 103.6, 0.9 }, { 104.0, 0.5 }, { 110.0, 0.98 } };
    double t = 100.0;
    for (const auto& [at, fraction] : reports)
    {
        EXPECT_TRUE (advanceFrames (progress, t, at));
        t = at;
        progress.report (fraction, at);
        EXPECT_LE (progress.shown, progress.lastReport + 0.02);
    }
    EXPECT_TRUE (advanceFrames (progress, t, t + 60.0));
    EXPECT_LT (progress.shown, 1.0);
    EXPECT_GT (progress.shown, 0.98);
}

TEST (EasedProgress, ALongPauseCountsAsATenthOfASecond)
{
    EasedProgress progress;
    progress.restart (1, 0.0, 0.0);
    progress.report (0.9, 0.0);
    progress.advance (10.0, false);
    // At most 0.5 per second over the 0.1 s the step is taken as.
    EXPECT_NEAR (progress.shown, 0.05, 1e-12);
    EXPECT_EQ (progress.lastAdvanceTime, 10.0);
}

TEST (EasedProgress, AFinishedJobFillsTheBarWithinATenthOfASecond)
{
    EasedProgress progress;
    progress.restart (1, 60.0, 0.0);
    progress.report (0.6, 5.0);
    progress.shown = 0.6;
    progress.lastAdvanceTime = 5.0;
    progress.advance (5.02, true);
    EXPECT_EQ (progress.lastReport, 1.0);
    EXPECT_NEAR (progress.shown, 0.8, 1e-9);
    EXPECT_LT (progress.shown, 1.0);
    for (double t = 5.04; t < 5.1; t += 0.02)
        progress.advance (t, true);
    progress.advance (5.1, true);
    EXPECT_EQ (progress.shown, 1.0);
    progress.advance (9.0, true);
    EXPECT_EQ (progress.shown, 1.0);
}

TEST (EasedProgress, AnEarlierTimeChangesNothing)
{
    EasedProgress progress;
    progress.restart (1, 0.0, 0.0);
    progress.report (0.5, 0.2);
    progress.advance (1.0, false);
    const auto after = fieldsOf (progress);
    progress.advance (0.5, false);
    progress.advance (0.9, true);
    progress.advance (std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_EQ (fieldsOf (progress), after);
    EXPECT_EQ (progress.lastAdvanceTime, 1.0);
    // The next step is taken from the last advance, not from the earlier time.
    const double shown = progress.shown;
    progress.advance (1.02, false);
    EXPECT_GT (progress.shown, shown);
    EXPECT_LE (progress.shown, shown + 0.5 * 0.02 + 1e-12);
}
