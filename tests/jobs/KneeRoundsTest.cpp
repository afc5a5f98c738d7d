/*
 * Runs KneeRounds against scripted takes to check which gentler master a fit chooses and what it
 * reports. A table maps each drive to a loudness and a damage. The fit plans drives below the
 * source, makes those takes, may add one in a later round, and looks for the point after which
 * damage per LU climbs too steeply. The tests follow this from the planned drives through the
 * choice, report lines, early ends and spawners to the shared progress bar. Throughout, a fit must
 * end exactly once.
 */
#include "core/jobs/KneeRounds.h"

#include "support/FakeTakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using namespace faketakes;

namespace
{
// Written as byte escapes so that the expected report lines do not depend on the encoding the
// compiler assumes for this source. This one precedes a level, the next one stands between a
// number and its unit.
const std::string minus = "\xE2\x88\x92";
const std::string nb = "\xC2\xA0";

struct Result
{
    double lufs;
    double damage;
};
using Results = std::map<double, Result>;

FitOrder fitOrder (double drive, double lufs, double damage)
{
    FitOrder order;
    order.targetKey = "spotify";
    order.fromDriveDb = drive;
    order.fromStartLufs = -14.0;
    order.fromIntegratedLufs = lufs;
    // The order carries the damage with its sign reversed, so a damage of 1.20 goes in as -1.20.
    order.fromOdg = -damage;
    return order;
}

// The source master at drive 1.7 and its gentler takes: the damage climbs steeply above 1.45.
const FitOrder steepAbove = fitOrder (1.7, -9.5, 1.20);
// Up to drive 1.45 each step costs 0.1 damage a LU, for example (0.40 - 0.35) / 0.5. The last one
// up to the source costs (1.20 - 0.425) / 0.25 = 3.1.
const Results steepResults = { { 1.2, { -10.0, 0.40 } }, { 0.7, { -10.5, 0.35 } }, { 0.2, { -11.0, 0.30 } }, { 1.45, { -9.75, 0.425 } } };

// A fit whose takes reach the loudness and damage the table gives for their drive; a drive not
// in the table makes a take that fails.
struct Fit
{
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<Takes> takes = std::make_shared<Takes>();
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<KneeRounds> rounds;
    // Counts the calls of the end callback, so that both a missing and a repeated end show up.
    int ends = 0;

    Fit (const FitOrder& order, Results results, bool gradeReports = false, std::function<void (Script&, int)> adjust = {})
    {
        auto scriptFor = [results, gradeReports, adjust] (double drive, int number)
        {
            Script s;
            // The drives are computed by subtraction, and 1.7 - 0.5 need not equal the literal 1.2
            // bit for bit. An exact map lookup could miss and turn a good take into a failing one.
            const auto found = std::find_if (results.begin(), results.end(),
                                             [drive] (const auto& r) { return std::abs (r.first - drive) < 1e-9; });
            s.runs = found != results.end();
            if (s.runs)
            {
                s.integratedLufs = found->second.lufs;
                s.damage = found->second.damage;
            }
            s.runProgress = { progressAt (MasterStage::rendering, 0.4), progressAt (MasterStage::rendering, 1.0) };
            if (gradeReports)
                s.gradeProgress = { progressAt (MasterStage::gradingDamage, 1.0, 1.0) };
            // Runs last so that a test can override anything set from the table. The number counts
            // the takes from 0 in the order they are made.
            if (adjust)
                adjust (s, number);
            return s;
        };
        rounds = std::make_shared<KneeRounds> (order, recorder, cancel, maker (takes, scriptFor));
    }

    // By default each task runs at once on the calling thread, which keeps the order of takes
    // fixed. The end callback holds the address of this Fit, so the object must not move during a
    // run.
    void run (KneeRounds::Spawner spawn = [] (std::function<void()> task) { task(); })
    {
        rounds->run (std::move (spawn), [this] { ++ends; });
    }

    // The making number of the take made at `drive`.
    std::size_t takeAt (double drive) const
    {
        for (std::size_t i = 0; i < takes->asked.size(); ++i)
            if (std::abs (takes->asked[i] - drive) < 1e-9)
                return i;
        // No such take: the index is one past the end, so a lookup with at() throws instead of
        // reading the wrong take.
        return takes->asked.size();
    }
};
} // namespace

TEST (KneeRounds, FirstRoundDrives)
{
    struct Case
    {
        double drive;
        double damage;
        std::vector<double> drives;
    };
    // Up to three drives are planned in steps of 0.5 below the source, and none below zero: 1.2
    // gives 0.7 and 0.2, since -0.3 is dropped. A source at 0.5 - 1e-10 still gets the drive 0.0,
    // so a rounding error does not lose a take. Without a source damage there is nothing to
    // compare with, and the plan is empty.
    const Case cases[] = {
        { 1.7, 1.2, { 1.2, 0.7, 0.2 } },
        { 2.5, 1.2, { 2.0, 1.5, 1.0 } },
        { 1.2, 1.2, { 0.7, 0.2 } },
        { 1.0, 1.2, { 0.5, 0.0 } },
        { 0.5 - 1e-10, 1.2, { 0.0 } },
        { 0.3, 1.2, {} },
        { 1.7, missing, {} },
    };
    for (const Case& c : cases)
    {
        const std::vector<double> drives = KneeRounds::planDrives (fitOrder (c.drive, -9.5, c.damage));
        ASSERT_EQ (drives.size(), c.drives.size()) << c.drive;
        for (std::size_t i = 0; i < drives.size(); ++i)
            EXPECT_NEAR (drives[i], c.drives[i], 1e-9) << c.drive;
    }
}

TEST (KneeRounds, StepsBackToTheTakeBeforeTheSteepBreak)
{
    struct Case
    {
        double damageAt145;
        int chosen;
        int take;
        double drive;
    };
    // At 0.425 the damage still follows the gentle line, so the break lies above drive 1.45 (the
    // fit's fourth take); at 0.80 it starts above drive 1.2 (its first).
    const Case cases[] = { { 0.425, 3, 4, 1.45 }, { 0.80, 2, 1, 1.2 } };
    // With 0.80 at drive 1.45 the step up from 1.2 already costs (0.80 - 0.40) / 0.25 = 1.6 a LU,
    // far above the threshold of 0.2, so the choice falls back to 1.2.
    for (const Case& c : cases)
    {
        Results results = steepResults;
        results[1.45].damage = c.damageAt145;
        Fit fit (steepAbove, results);
        fit.run();

        EXPECT_EQ (fit.recorder->results(), (std::vector<std::string> { "mastered", "settled", "damaged", "fitted" }));
        EXPECT_EQ (fit.ends, 1);
        // Three takes come from the first round, and the fourth at 1.45 lies halfway between 1.2
        // and the source at 1.7.
        ASSERT_EQ (fit.takes->asked.size(), 4u);
        EXPECT_TRUE (fit.takes->alive.empty());

        const FitResult& result = fit.recorder->fits.at (0);
        EXPECT_EQ (result.outcome, FitResult::steppedBack);
        EXPECT_EQ (result.chosen, c.chosen);
        ASSERT_EQ (result.points.size(), 5u);
        // The chosen index counts points by rising drive, while the take number follows the order
        // of making. Index 3 is therefore take 4 at 1.45, and index 2 is take 1 at 1.2.
        EXPECT_EQ (result.points[static_cast<std::size_t> (c.chosen)].take, c.take);
        // A point passes when the step up from it is cheap enough. The chosen point is the one
        // just before the break, so its own step fails.
        EXPECT_FALSE (result.points[static_cast<std::size_t> (c.chosen)].passed);
        for (std::size_t i = 1; i < result.points.size(); ++i)
            EXPECT_LT (result.points[i - 1].driveDb, result.points[i].driveDb);

        const std::size_t chosen = fit.takeAt (c.drive);
        // The bracket lookup needs the exact key, which works because the case and the table use
        // the same literals.
        EXPECT_DOUBLE_EQ (fit.recorder->masters.at (0).integratedLufs, results[c.drive].lufs);
        const std::vector<std::string> chosenCalls = { "finish", "announce" };
        // Only the chosen take is finished and then announced. The others must stay untouched.
        for (std::size_t i = 0; i < fit.takes->calls.size(); ++i)
            EXPECT_EQ (fit.takes->calls[i], i == chosen ? chosenCalls : std::vector<std::string> {});
        // One line for each of the five points and a closing line.
        ASSERT_EQ (fit.takes->notes.at (chosen).size(), 6u);
        EXPECT_EQ (fit.takes->notes[chosen].back(),
                   "Knee fit: stepped back to master " + std::to_string (c.take) + ", before the steep break");
    }
}

TEST (KneeRounds, ReportLinesOfASteppedBackFit)
{
    Fit fit (steepAbove, steepResults);
    fit.run();
    const auto& notes = fit.takes->notes.at (fit.takeAt (1.45));
    const auto db = [] (const char* digits) { return std::string (digits) + nb + "dB"; };
    const auto lufs = [] (const char* digits) { return minus + digits + nb + "LUFS"; };
    // Lines run by rising drive, not by take number. Each step up is measured to the next line, so
    // the source master, which comes last, has none.
    EXPECT_EQ (notes, (std::vector<std::string> {
        "Knee fit, master 3: drive " + db ("0.20") + ", " + lufs ("11.00") + ", damage 0.300, the step up 0.100 a LU (threshold 0.200, passed)",
        "Knee fit, master 2: drive " + db ("0.70") + ", " + lufs ("10.50") + ", damage 0.350, the step up 0.100 a LU (threshold 0.200, passed)",
        "Knee fit, master 1: drive " + db ("1.20") + ", " + lufs ("10.00") + ", damage 0.400, the step up 0.100 a LU (threshold 0.200, passed)",
        "Knee fit, master 4: drive " + db ("1.45") + ", " + lufs ("9.75") + ", damage 0.425, the step up 3.100 a LU (threshold 0.200, too dear)",
        "Knee fit, the chosen master: drive " + db ("1.70") + ", " + lufs ("9.50") + ", damage 1.200",
        "Knee fit: stepped back to master 4, before the steep break",
    }));
}

TEST (KneeRounds, EndsWithOneFittedOrOneCancelled)
{
    struct Case
    {
        const char* name;
        FitOrder order;
        Results results;
        bool cancelFirst;
        std::vector<std::string> events;
        std::uint8_t outcome;
        std::size_t points;
        int chosen;
        std::size_t takesMade;
    };
    // Every step here costs 0.1 a LU, up to the source at -10.0 with 0.40. The drive 0.0 is not in
    // the first plan for 1.2, so it is the third take, made in a later round.
    const Results gentle = { { 0.7, { -10.5, 0.35 } }, { 0.2, { -11.0, 0.30 } }, { 0.0, { -11.2, 0.28 } } };
    Results failing = steepResults;
    failing.erase (0.7);
    const Case cases[] = {
        // Nothing gentler to try: the source master stays the choice.
        { "drive 0.3", fitOrder (0.3, -11.0, 0.3), {}, false, { "fitted" }, FitResult::keptStart, 1, 0, 0 },
        // The damage never climbs steeply: the knee is the source master, and nothing is reported
        // of the gentler takes.
        { "knee at the source", fitOrder (1.2, -10.0, 0.4), gentle, false, { "fitted" }, FitResult::keptStart, 4, 3, 3 },
        // A first-round take that fails leaves the model ungraded: no later take, no step back.
        { "a take fails", steepAbove, failing, false, { "fitted" }, FitResult::otherEnd, 2, 1, 3 },
        { "no source damage", fitOrder (1.7, -9.5, missing), {}, false, { "fitted" }, FitResult::otherEnd, 0, -1, 0 },
        { "cancelled", steepAbove, steepResults, true, { "failed" }, 0, 0, 0, 1 },
    };
    for (const Case& c : cases)
    {
        Fit* self = nullptr;
        // The script needs the Fit that is still being constructed, so it captures the pointer by
        // reference and reads it only when a take is made. The pointer must be set before run, or
        // the cancelling take would dereference null.
        Fit fit (c.order, c.results, false,
                 [&self, cancelFirst = c.cancelFirst] (Script& s, int n)
                 {
                     if (cancelFirst && n == 0)
                         s.onRun = [self] { *self->cancel = true; };
                 });
        self = &fit;
        fit.run();

        EXPECT_EQ (fit.recorder->results(), c.events) << c.name;
        EXPECT_EQ (fit.recorder->terminals(), 1) << c.name;
        EXPECT_EQ (fit.ends, 1) << c.name;
        EXPECT_EQ (fit.takes->asked.size(), c.takesMade) << c.name;
        EXPECT_TRUE (fit.takes->alive.empty()) << c.name;
        // Only a fit that steps back reports its lines, into the chosen take.
        for (std::size_t i = 0; i < fit.takes->calls.size(); ++i)
            EXPECT_TRUE (fit.takes->calls[i].empty() && fit.takes->notes[i].empty()) << c.name;
        if (c.cancelFirst)
        {
            ASSERT_EQ (fit.recorder->failures.size(), 1u) << c.name;
            EXPECT_EQ (fit.recorder->failures[0].first, "cancelled") << c.name;
            EXPECT_EQ (fit.recorder->failures[0].second, FailReason::other) << c.name;
            // A cancelled fit delivers no FitResult, so the checks below would have nothing to
            // read.
            continue;
        }
        EXPECT_TRUE (fit.recorder->failures.empty()) << c.name;
        const FitResult& result = fit.recorder->fits.at (0);
        EXPECT_EQ (result.outcome, c.outcome) << c.name;
        EXPECT_EQ (result.points.size(), c.points) << c.name;
        EXPECT_EQ (result.chosen, c.chosen) << c.name;
    }

    // Cancelling before the start must still give one failure and one end, but no take may be
    // made.
    Fit early (steepAbove, steepResults);
    *early.cancel = true;
    early.run();
    EXPECT_EQ (early.recorder->results(), (std::vector<std::string> { "failed" }));
    EXPECT_TRUE (early.takes->asked.empty());
    EXPECT_EQ (early.ends, 1);
}

TEST (KneeRounds, TasksThePoolNeverRunsDoNotLeaveTheFitUnended)
{
    std::vector<std::function<void()>> later;
    struct Case
    {
        const char* name;
        KneeRounds::Spawner spawn;
    };
    // All four spawners must give the same result. The last two never run a task, so the fit has
    // to complete within run itself. Tasks that run late find the fit over and must not make
    // another take or end it twice.
    const Case cases[] = {
        { "run at once", [] (std::function<void()> task) { task(); } },
        { "run after", [&later] (std::function<void()> task) { later.push_back (std::move (task)); } },
        { "dropped", [] (std::function<void()>) {} },
        { "no spawner", {} },
    };
    for (const Case& c : cases)
    {
        // Tasks kept from an earlier case belong to a fit that is already gone.
        later.clear();
        Fit fit (steepAbove, steepResults);
        fit.run (c.spawn);
        for (const auto& task : later)
            task();
        EXPECT_EQ (fit.recorder->results(), (std::vector<std::string> { "mastered", "settled", "damaged", "fitted" })) << c.name;
        EXPECT_EQ (fit.ends, 1) << c.name;
        EXPECT_EQ (fit.takes->asked.size(), 4u) << c.name;
    }
}

TEST (KneeRounds, OneBarForAllTakesThatNeverReachesOne)
{
    struct Case
    {
        bool gradeReports;
        double top;
    };
    // Four takes that are made but report no grading fill 4 * 0.5 / 4 = 0.5 of the bar. With full
    // grading the sum would be 1.0, which is held at 0.99.
    const Case cases[] = { { false, 0.5 }, { true, 0.99 } };
    for (const Case& c : cases)
    {
        Fit fit (steepAbove, steepResults, c.gradeReports);
        fit.run();
        const auto& reports = fit.recorder->progresses;
        ASSERT_FALSE (reports.empty());
        // The fourth take starts after the first three have finished, and its low early fractions
        // must not pull the bar back.
        for (std::size_t i = 1; i < reports.size(); ++i)
            EXPECT_LE (reports[i - 1].fraction, reports[i].fraction) << i;
        EXPECT_DOUBLE_EQ (reports.back().fraction, c.top);
        for (const MasterProgress& p : reports)
        {
            EXPECT_LT (p.fraction, 1.0);
            // A single take's completion must not look like the end of the whole fit.
            EXPECT_FALSE (p.complete);
            EXPECT_EQ (p.take, 0);
        }
    }
}
