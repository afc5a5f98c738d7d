/*
 * Checks the tracker that turns the reports of a mastering take into one bar, a stage, a fraction
 * within the stage and a limited stream of outgoing reports. Each test builds a Rig, feeds it
 * calls in the order a take makes them, and reads either the tracker's current state or the
 * reports it sent. The usual path is measuring, rendering, finish, work after the render,
 * completion and then grading. The bar does not fall along the way and reaches exactly 1 at
 * completion, while grading moves fractions of its own. Time comes from a counter the tests set
 * themselves.
 */
#include "core/messages/ProgressTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
// One millisecond in the clock's unit, the nanosecond.
constexpr std::int64_t ms = 1'000'000;

// A tracker on a hand-moved clock that keeps every report it sends.
struct Rig
{
    // The tracker is declared last, so the clock value and the report list its callbacks use
    // already exist when it is built.
    std::int64_t now = 0;
    std::vector<TrackedProgress> reports;
    ProgressTracker tracker;

    // Both callbacks capture this, so a Rig has to stay where it was built; a copy's tracker would
    // still write to the first one's list.
    explicit Rig (bool modeTarget, std::int32_t expectedPasses = 0)
        : tracker ([this] (const TrackedProgress& p) { reports.push_back (p); }, expectedPasses, modeTarget,
                   [this] { return now; })
    {
    }
};

// Sets no value, so such a report can move the bar but leaves the fraction within a stage as it
// was.
SessionProgress progress (std::uint8_t kind, double fraction, std::int32_t passNumber = 0)
{
    SessionProgress p;
    p.kind = kind;
    p.fraction = fraction;
    p.pass = passNumber;
    return p;
}

// Adds a value of its own beside the overall fraction. hasValue has to be set with it, as 0.0 is
// also a genuine value.
SessionProgress valued (std::uint8_t kind, double fraction, double value)
{
    SessionProgress p = progress (kind, fraction);
    p.value = value;
    p.hasValue = true;
    return p;
}

// The largest double below 1, where the bar is held until the take is marked complete.
const double belowOne = std::nextafter (1.0, 0.0);
} // namespace

TEST (ProgressTracker, WeightsOfEachTake)
{
    struct Case
    {
        bool modeTarget;
        bool measureFirst;
        double measure, render, after;
        std::int32_t expectedPasses;
    };
    // A loudness-mode take weighs measuring, rendering and the rest as 2, 15 and 4 parts of 21.
    // Without a measurement its 2 parts fall away and the others are shares of 19. With a fixed
    // target the render has the whole bar, measured or not. The expected pass count of 3 is kept
    // for the fixed target and dropped to 0 in loudness mode.
    const Case cases[] = {
        { true, true, 2.0 / 21.0, 15.0 / 21.0, 4.0 / 21.0, 0 },
        { true, false, 0.0, 15.0 / 19.0, 4.0 / 19.0, 0 },
        { false, true, 0.0, 1.0, 0.0, 3 },
        { false, false, 0.0, 1.0, 0.0, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.modeTarget << c.measureFirst);
        Rig rig (c.modeTarget, 3);
        EXPECT_EQ (rig.tracker.progress().expectedPasses, c.expectedPasses);
        if (c.measureFirst)
            rig.tracker.measured (0.5);
        // The shares are read after the first render report, when it is known whether a
        // measurement came before it.
        rig.tracker.pass (ProgressTracker::render, progress (3, 0.0));
        EXPECT_DOUBLE_EQ (rig.tracker.measureShare(), c.measure);
        EXPECT_DOUBLE_EQ (rig.tracker.passShare(), c.render);
        EXPECT_DOUBLE_EQ (rig.tracker.afterShare(), c.after);
        EXPECT_DOUBLE_EQ (rig.tracker.measureShare() + rig.tracker.passShare() + rig.tracker.afterShare(), 1.0);
    }
}

TEST (ProgressTracker, ALoudnessModeTakeRunsItsBarThroughThePhases)
{
    // Each row: the call, then the bar, the stage, the stage fraction, the pass and the step after it.
    Rig rig (true);
    ProgressTracker& t = rig.tracker;
    struct Row
    {
        std::function<void()> call;
        double fraction;
        std::uint8_t stage;
        double stageFraction;
        std::int32_t passNumber, step;
    };
    // The bar adds the shares already done to the part of the current one. Half the measurement is
    // 1/21; a render at 0.2 is 2/21 + 3/21 = 5/21; finish fills the render's share to 17/21. After
    // the render a value is used in place of the fraction, so 0.75 gives 17/21 + 3/21 = 20/21.
    // Reports without a value leave the stage fraction alone, and grading leaves the bar at 1.
    const Row rows[] = {
        { [&] { t.measured (0.5); }, 1.0 / 21.0, 1, 0.5, 0, 0 },
        { [&] { t.pass (ProgressTracker::sourceWork, progress (4, 1.0)); }, 2.0 / 21.0, 1, 0.5, 0, 0 },
        { [&] { t.pass (ProgressTracker::render, progress (3, 0.2)); }, 2.0 / 21.0 + 0.2 * 15.0 / 21.0, 2, 0.0, 0, 0 },
        { [&] { t.pass (ProgressTracker::render, progress (3, 0.6, 1)); }, 2.0 / 21.0 + 0.6 * 15.0 / 21.0, 3, 0.0, 1, 0 },
        { [&] { t.finish(); }, 17.0 / 21.0, 6, 0.0, 1, 0 },
        { [&] { t.pass (ProgressTracker::afterRender, progress (4, 0.5)); }, 17.0 / 21.0 + 0.5 * 4.0 / 21.0, 6, 0.0, 1, 0 },
        { [&] { t.pass (ProgressTracker::afterRender, valued (2, 0.1, 0.75)); }, 17.0 / 21.0 + 0.75 * 4.0 / 21.0, 6, 0.75, 1, 0 },
        { [&] { t.markComplete(); }, 1.0, 6, 0.75, 1, 0 },
        { [&] { t.setStage (MasterStage::gradingDamage); }, 1.0, 7, 0.0, 1, 0 },
        { [&] { t.pass (ProgressTracker::grading, progress (8, 0.4)); }, 1.0, 7, 0.0, 1, 1 },
        { [&] { t.pass (ProgressTracker::grading, progress (9, 0.2)); }, 1.0, 7, 0.0, 1, 2 },
        { [&] { t.graded(); }, 1.0, 7, 1.0, 1, 2 },
    };
    int index = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE (index++);
        row.call();
        const TrackedProgress& p = t.progress();
        EXPECT_NEAR (p.fraction, row.fraction, 1e-12);
        EXPECT_EQ (p.stage, static_cast<MasterStage> (row.stage));
        EXPECT_DOUBLE_EQ (p.stageFraction, row.stageFraction);
        EXPECT_EQ (p.pass, row.passNumber);
        EXPECT_EQ (p.step, row.step);
        // The number of steps stays 0 until grading starts and is 2 from then on, one for each
        // sweep.
        EXPECT_EQ (p.steps, row.step == 0 ? 0 : 2);
        // The index was already raised for the trace, so 8 means the eighth row, the one that
        // calls markComplete.
        EXPECT_EQ (p.complete, index >= 8);
        EXPECT_EQ (p.take, 0);
    }
    EXPECT_DOUBLE_EQ (t.progress().gradeFraction, 1.0) << "the grading's end fills its fraction";
    // Every report's bar never fell, and the last one tells the grading at its end.
    for (std::size_t i = 1; i < rig.reports.size(); ++i)
        EXPECT_GE (rig.reports[i].fraction, rig.reports[i - 1].fraction);
    // Stops the test here if nothing was sent, because back() on an empty vector is undefined.
    ASSERT_FALSE (rig.reports.empty());
    EXPECT_EQ (rig.reports.back().stageFraction, 1.0);
    EXPECT_EQ (rig.reports.back().gradeFraction, 1.0);
}

TEST (ProgressTracker, RenderStageFollowsTheProgressKind)
{
    struct Case
    {
        bool modeTarget;
        std::uint8_t kind;
        std::int32_t passNumber;
        std::uint8_t stage;
    };
    // Kind 3 is the one that looks at the pass: in loudness mode passes 0 and 1 are stages 2 and
    // 3, while with a fixed target pass 0 is already stage 3 and pass 2 is stage 4. Kinds 5 to 7
    // give stage 5, kinds 8 and 9 give 7, and the remaining kinds here, unknown ones included,
    // give 1.
    const Case cases[] = {
        { true, 3, 0, 2 }, { true, 3, 1, 3 }, { false, 3, 0, 3 }, { false, 3, 2, 4 },
        { true, 4, 0, 1 }, { false, 5, 0, 5 }, { false, 6, 0, 5 }, { true, 7, 0, 5 },
        { false, 8, 0, 7 }, { true, 9, 0, 7 }, { false, 0, 0, 1 }, { false, 2, 0, 1 },
        { true, 10, 0, 1 }, { false, 255, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.modeTarget << " kind " << int (c.kind) << " pass " << c.passNumber);
        Rig rig (c.modeTarget, 4);
        rig.tracker.measured (0.0);
        rig.tracker.pass (ProgressTracker::render, progress (c.kind, 0.5, c.passNumber));
        EXPECT_EQ (rig.tracker.progress().stage, static_cast<MasterStage> (c.stage));
        EXPECT_EQ (rig.tracker.progress().pass, c.passNumber);
    }
}

TEST (ProgressTracker, ABarOutOfRangeNeverFallsBelowZeroOrReachesOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double fraction;
        double bar;
    };
    // Negative values, minus infinity and NaN count as 0. From 1 up the bar is held just below 1,
    // because exactly 1 is kept for completion. The target is fixed so that the render's fraction
    // is the bar itself.
    const Case cases[] = { { -0.5, 0.0 }, { -inf, 0.0 }, { nan, 0.0 }, { 0.3, 0.3 }, { 1.0, belowOne }, { 7.0, belowOne }, { inf, belowOne } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.fraction);
        Rig rig (false, 2);
        rig.tracker.pass (ProgressTracker::render, progress (3, c.fraction));
        EXPECT_EQ (rig.tracker.progress().fraction, c.bar);
        // A second, lower report shows that the bar keeps its highest point: after 0.3 it stays at
        // 0.3, and after a clamped 0 it rises to 0.1.
        rig.tracker.pass (ProgressTracker::render, progress (3, 0.1));
        EXPECT_EQ (rig.tracker.progress().fraction, std::max (c.bar, 0.1)) << "a smaller fraction leaves the bar";
    }
}

TEST (ProgressTracker, ReportsAreRateLimitedUnlessForced)
{
    // Each row: the clock in ms, the call, and whether a report went out.
    Rig rig (true);
    ProgressTracker& t = rig.tracker;
    struct Row
    {
        std::int64_t at;
        std::function<void()> call;
        bool reports;
    };
    // Ordinary reports need 40 ms since the last one sent, so 39 is held back and 40 goes out. A
    // change of stage, pass or step goes out at once and restarts the wait: after the one at 50,
    // 89 is held and 90 is sent. finish and the first markComplete are sent at once too, while
    // setting the same stage again or completing twice sends nothing.
    const Row rows[] = {
        { 0, [&] { t.measured (0.1); }, true },    // the first report goes out even at clock 0
        { 10, [&] { t.measured (0.2); }, false },
        { 39, [&] { t.measured (0.3); }, false },
        { 40, [&] { t.measured (0.4); }, true },
        { 41, [&] { t.pass (ProgressTracker::render, progress (3, 0.1)); }, true },     // stage 1 to 2
        { 45, [&] { t.pass (ProgressTracker::render, progress (3, 0.2)); }, false },
        { 50, [&] { t.pass (ProgressTracker::render, progress (3, 0.3, 1)); }, true },  // pass and stage
        { 55, [&] { t.pass (ProgressTracker::render, progress (3, 0.4, 1)); }, false },
        { 89, [&] { t.pass (ProgressTracker::render, progress (3, 0.5, 1)); }, false },
        { 90, [&] { t.pass (ProgressTracker::render, progress (3, 0.6, 1)); }, true },
        { 91, [&] { t.finish(); }, true },
        { 92, [&] { t.pass (ProgressTracker::afterRender, progress (4, 0.5)); }, false },
        { 93, [&] { t.setStage (MasterStage::measuringImpact); }, false },                                        // the same stage
        { 94, [&] { t.markComplete(); }, true },
        { 95, [&] { t.markComplete(); }, false },
        { 96, [&] { t.setStage (MasterStage::gradingDamage); }, true },
        { 97, [&] { t.pass (ProgressTracker::grading, progress (8, 0.1)); }, true },   // step 0 to 1
        { 98, [&] { t.pass (ProgressTracker::grading, progress (8, 0.2)); }, false },
        { 99, [&] { t.pass (ProgressTracker::grading, progress (9, 0.3)); }, true },   // step 1 to 2
        { 100, [&] { t.pass (ProgressTracker::render, progress (3, 0.9, 1)); }, true }, // back to the render's stage
    };
    int index = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE (index++);
        rig.now = row.at * ms;
        // Counting the difference also catches a call that sends two reports.
        const std::size_t before = rig.reports.size();
        row.call();
        EXPECT_EQ (rig.reports.size() - before, row.reports ? 1u : 0u);
    }
    EXPECT_EQ (t.progress().fraction, 1.0) << "after completion the bar stays at 1 whatever the render reports";
}

TEST (ProgressTracker, MarkCompleteReportsExactlyOneOnce)
{
    // The clock stays at 0, so the completion gets through by being forced, not by waiting. The
    // two reports are the render's and the first completion's; the second markComplete adds none.
    Rig rig (false, 2);
    rig.tracker.pass (ProgressTracker::render, progress (3, 0.99, 1));
    rig.tracker.markComplete();
    rig.tracker.markComplete();
    ASSERT_EQ (rig.reports.size(), 2u);
    EXPECT_EQ (rig.reports.back().fraction, 1.0);
    EXPECT_FALSE (rig.reports.back().complete) << "the report goes out before the take is marked complete";
    EXPECT_TRUE (rig.tracker.progress().complete);
    // A late report at 0.0 must not pull a completed bar back.
    rig.tracker.pass (ProgressTracker::afterRender, progress (4, 0.0));
    EXPECT_EQ (rig.tracker.progress().fraction, 1.0);
}

TEST (ProgressTracker, AFixedTargetGivesTheWholeBarToTheRender)
{
    Rig rig (false, 3);
    rig.tracker.pass (ProgressTracker::render, progress (3, 0.5, 2));
    EXPECT_DOUBLE_EQ (rig.tracker.progress().fraction, 0.5);
    EXPECT_EQ (rig.tracker.progress().stage, MasterStage::laterPass);
    // finish fills the render's share, here the whole bar, but stops one double short of 1, which
    // is left to markComplete. It sends a report although neither the stage nor the clock has
    // changed.
    rig.tracker.finish();
    EXPECT_EQ (rig.tracker.progress().fraction, belowOne);
    EXPECT_EQ (rig.tracker.progress().stage, MasterStage::laterPass) << "only a loudness-mode take moves on to measuring impact";
    EXPECT_EQ (rig.reports.size(), 2u);
}

TEST (ProgressTracker, ARenderAfterMeasuringKeepsTheMeasuringShare)
{
    // A render whose bar already moved keeps its shares even without a measurement seen.
    Rig rig (true);
    // Work after the render puts the bar past the measuring share first. The render report that
    // follows then keeps the 21 parts; switching to 19 at that point would change the scale under
    // a bar already shown.
    rig.tracker.pass (ProgressTracker::afterRender, progress (4, 0.5));
    rig.tracker.pass (ProgressTracker::render, progress (3, 0.0));
    EXPECT_DOUBLE_EQ (rig.tracker.measureShare(), 2.0 / 21.0);
    EXPECT_DOUBLE_EQ (rig.tracker.passShare(), 15.0 / 21.0);
}

TEST (ProgressTracker, TheWalkNeverFallsWithinAStageAndPass)
{
    // Each case: the calls after the first, and the walk each of them leaves.
    struct Step
    {
        std::int32_t phase; // -1: measured
        SessionProgress progress;
        // The stage fraction expected after the call.
        double walk;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Within one stage and pass the walk keeps its highest value. Each grading sweep covers half
    // of it: kind 8 at 0.5 gives 0.25, and kind 9 at 0.6 gives 0.5 + 0.3 = 0.8. A later 0.2 in the
    // second sweep would be 0.6, so 0.8 stays. A new pass or stage drops the old value: after 0.9,
    // grading at 0.2 starts at 0.1.
    const Case cases[] = {
        { "the measurement's share told lower later",
          { { -1, valued (0, 0.6, 0.6), 0.6 }, { -1, valued (0, 0.3, 0.3), 0.6 }, { -1, valued (0, 0.7, 0.7), 0.7 } } },
        { "the source's analysis after the shared measurement",
          { { -1, valued (0, 1.0, 1.0), 1.0 }, { ProgressTracker::sourceWork, valued (4, 0.1, 0.1), 1.0 } } },
        { "the grading's two sweeps run as one walk",
          { { ProgressTracker::grading, valued (8, 0.1, 0.5), 0.25 },
            { ProgressTracker::grading, valued (8, 0.3, 1.0), 0.5 },
            { ProgressTracker::grading, progress (8, 0.4), 0.5 },
            { ProgressTracker::grading, valued (9, 0.5, 0.0), 0.5 },
            { ProgressTracker::grading, valued (9, 0.7, 0.6), 0.8 },
            { ProgressTracker::grading, valued (9, 0.6, 0.2), 0.8 } } },
        { "a new pass starts the walk again",
          { { ProgressTracker::render, valued (3, 0.2, 0.8), 0.8 },
            { ProgressTracker::render, valued (3, 0.3, 0.4), 0.8 },
            { ProgressTracker::render, progress (3, 0.4, 1), 0.0 } } },
        { "a new stage starts it again",
          { { ProgressTracker::afterRender, valued (2, 0.0, 0.9), 0.9 },
            { ProgressTracker::grading, valued (8, 0.0, 0.2), 0.1 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case has a fresh tracker, as a walk left over from the case before would hide a
        // lower value.
        Rig rig (false, 4);
        int index = 0;
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE (index++);
            // The measurement takes a bare number, so of these steps only the value is used.
            if (step.phase < 0)
                rig.tracker.measured (step.progress.value);
            else
                rig.tracker.pass (step.phase, step.progress);
            EXPECT_DOUBLE_EQ (rig.tracker.progress().stageFraction, step.walk);
        }
    }
}

TEST (ProgressTracker, TheGradingsEndIsToldOnceAndAtOnce)
{
    Rig rig (true);
    rig.tracker.markComplete();
    rig.tracker.setStage (MasterStage::gradingDamage);
    // The second sweep at 0.9 puts the walk at 0.95, which leaves graded something to fill.
    rig.tracker.pass (ProgressTracker::grading, valued (9, 0.95, 0.9));
    const std::size_t before = rig.reports.size();
    // The clock has not moved since the last report, so this one has to bypass the 40 ms wait;
    // otherwise a listener could be left with grading just short of its end.
    rig.tracker.graded();
    ASSERT_EQ (rig.reports.size(), before + 1) << "told although the last report was just now";
    const TrackedProgress& last = rig.reports.back();
    EXPECT_EQ (last.fraction, 1.0);
    EXPECT_EQ (last.stage, MasterStage::gradingDamage);
    EXPECT_EQ (last.step, 2);
    EXPECT_EQ (last.steps, 2);
    EXPECT_EQ (last.stageFraction, 1.0);
    EXPECT_EQ (last.gradeFraction, 1.0);
    rig.tracker.graded();
    EXPECT_EQ (rig.reports.size(), before + 1) << "an end already told is not told again";
}
