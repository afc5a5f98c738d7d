/*
 * Tests the search for a loudness whose damage stays within a limit, on two levels. The static
 * functions work on a plain RoundRecord: nextDrive proposes a loudness, addTry stores the outcome,
 * and chooseTry, verdict and report read the result. The Search fixture runs the same rules live,
 * with scripted takes and a recorder that collects the events. A live search goes through start()
 * and then step(), and ends with a single stopped or failed event.
 */
#include "core/jobs/DamageRounds.h"

#include "support/FakeTakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using namespace faketakes;

namespace
{
// The report uses a true minus sign and a no-break space, so an expected text with a plain hyphen
// or blank would not match.
const std::string minus = "\xE2\x88\x92";
const std::string nb = "\xC2\xA0";

// Takes the digits without a sign: "9.0" becomes minus 9.0 LUFS.
std::string lufs (const std::string& digits)
{
    return minus + digits + nb + "LUFS";
}

// Plays a record through: each try reaches the loudness it was asked for with the next damage
// (NaN: not made), and the asked loudnesses are listed.
std::vector<double> play (RoundRecord& record, double limit, double start, double first, double firstDamage,
                          const std::vector<double>& damages)
{
    // The first take is entered as having reached just what it was asked for, hence the same value
    // twice.
    DamageRounds::open (record, limit, start, first, first, firstDamage);
    std::vector<double> asked;
    for (const double damage : damages)
    {
        const double next = DamageRounds::nextDrive (record);
        // NaN means the search wants no further try. The list returned can therefore be shorter
        // than the damages supplied, and its length is itself a result.
        if (std::isnan (next))
            break;
        asked.push_back (next);
        // A try that was not made is stored without a loudness, but it still counts as a try and
        // still narrows the interval.
        DamageRounds::addTry (record, std::isnan (damage) ? missing : next, damage);
    }
    return asked;
}

// Scripts a take that reaches the given loudness with the given damage and reports progress once,
// halfway through rendering. Search uses it for the later tries as well as for the first.
Script firstTake (double made, double damage)
{
    Script s;
    s.startLufs = -14.0;
    s.deliveredLufs = made;
    s.integratedLufs = made;
    s.damage = damage;
    s.runProgress = { progressAt (MasterStage::rendering, 0.5) };
    return s;
}

// A search whose first take reaches `made` with `firstDamage` and whose later tries reach the
// loudness they are asked for with the damages in turn.
struct Search
{
    // The recorder, the takes and the cancel flag are shared with the search, so a test can
    // inspect them after the run or set the flag during it.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<Takes> takes = std::make_shared<Takes>();
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>> (false);
    std::unique_ptr<DamageRounds> rounds;

    Search (double limit, Script first, std::vector<double> damages, std::function<void (Script&, int)> adjust = {})
    {
        // Captured by value because the search keeps this function and calls it long after the
        // constructor's parameters are gone.
        auto scriptFor = [first, damages, adjust] (double asked, int number)
        {
            // Take 0 is the first one, so try n uses damages[n - 1]. The list needs an entry for
            // each try the search can ask for.
            Script s = number == 0 ? first : firstTake (asked, damages[static_cast<std::size_t> (number - 1)]);
            // A missing damage stands for a take that could not be made, so its run fails.
            if (number > 0 && std::isnan (s.damage))
                s.runs = false;
            // Comes last so that a test can override anything set above.
            if (adjust)
                adjust (s, number);
            return s;
        };
        rounds = std::make_unique<DamageRounds> (limit, recorder, cancel, maker (takes, scriptFor));
    }

    // start() makes the first take and tells whether the search is still open. A single step()
    // then grades it and carries out the remaining tries.
    void run()
    {
        if (rounds->start())
            rounds->step();
    }
};
} // namespace

TEST (DamageRounds, RecordedRoundsBisectAndChoose)
{
    // damages holds the outcomes offered in turn and asked the loudnesses the search should
    // request. The verdicts are 1 within the max, 2 not graded, 3 lowered, 4 over the max at every
    // try and 5 a floor.
    struct Case
    {
        const char* name;
        double start, first, firstDamage;
        std::vector<double> damages;
        std::vector<double> asked;
        int choice, verdict;
    };
    // The search halves the interval between start and first take. In "lowered" it opens as -14 to
    // -9 and asks -11.5; 0.60 passes, so the bottom rises and -10.25 is next; 0.90 fails, so the
    // top drops and -10.875 follows; 0.70 passes, then -10.5625 fails with 0.80. Try 3 is the
    // loudest pass. In "five failing tries" the first drop of 0.15 exceeds the wanted 0.2 * (1.20
    // - 0.75) = 0.09, so there is no floor.
    const Case cases[] = {
        // Over the max at every try: tries 1 and 2 lie within 0.02 of the least damage (1.04),
        // and try 1 is the louder.
        { "five failing tries", -14.0, -9.0, 1.20, { 1.05, 1.04, 1.07, 1.10 }, { -11.5, -12.75, -13.375, -13.6875 }, 1, 4 },
        // The damage fell 0.05 where 0.2 * (1.3 - 0.75) = 0.11 was wanted: a floor.
        { "floor", -14.0, -9.0, 1.30, { 1.25, 1.0 }, { -11.5 }, 0, 5 },
        { "within at once", -14.0, -9.0, 0.50, { 0.1 }, {}, 0, 1 },
        { "not graded", -14.0, -9.0, missing, { 0.1 }, {}, 0, 2 },
        // Up after a pass, down after a failure; the loudest pass is kept.
        { "lowered", -14.0, -9.0, 1.20, { 0.60, 0.90, 0.70, 0.80 }, { -11.5, -10.25, -10.875, -10.5625 }, 3, 3 },
        // A try not made counts as too loud: the top of the interval moves to its asked loudness.
        { "not made", -14.0, -9.0, 1.20, { missing, 0.5, 0.5, 0.5 }, { -11.5, -12.75, -12.125, -11.8125 }, 4, 3 },
        // An interval of exactly 0.15 LU is not wider than 0.15 (-0.15 - -0.3 is 0.15 in doubles,
        // where -13.85 - -14 is a little more).
        { "interval 0.15", -0.3, -0.15, 1.20, { 0.1 }, {}, 0, 4 },
        { "interval 0.16", -14.0, -13.84, 1.20, { 0.1 }, { -13.92 }, 1, 3 },
    };
    for (const Case& c : cases)
    {
        RoundRecord record;
        const std::vector<double> asked = play (record, 0.75, c.start, c.first, c.firstDamage, c.damages);
        // Must stop the test on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ (asked.size(), c.asked.size()) << c.name;
        for (std::size_t i = 0; i < asked.size(); ++i)
            EXPECT_NEAR (asked[i], c.asked[i], 1e-9) << c.name << " " << i;
        // Shows that the search itself has ended, not merely that the scripted damages ran out.
        EXPECT_TRUE (std::isnan (DamageRounds::nextDrive (record))) << c.name;
        // The first take counts as try 0, hence one more than the loudnesses asked for.
        EXPECT_EQ (DamageRounds::tries (record), static_cast<int> (c.asked.size()) + 1) << c.name;
        EXPECT_EQ (DamageRounds::chooseTry (record), c.choice) << c.name;
        EXPECT_EQ (DamageRounds::verdict (record), c.verdict) << c.name;
    }
}

TEST (DamageRounds, RecordEdges)
{
    // A record that was never opened has verdict 0, proposes nothing and accepts no tries.
    RoundRecord record;
    EXPECT_EQ (DamageRounds::verdict (record), 0);
    EXPECT_TRUE (std::isnan (DamageRounds::nextDrive (record)));
    DamageRounds::addTry (record, -10.0, 0.1); // nothing asked: nothing recorded
    EXPECT_EQ (DamageRounds::tries (record), 0);

    // A missing limit leaves nothing to search for, even though the first take's damage is known.
    DamageRounds::open (record, missing, -14.0, -9.0, -9.0, 1.2);
    EXPECT_EQ (DamageRounds::verdict (record), 0);
    EXPECT_TRUE (std::isnan (DamageRounds::nextDrive (record)));

    // Opening the same record again starts it afresh, now with a limit.
    play (record, 0.75, -14.0, -9.0, 1.2, { 1.05, 1.04 });
    // An index out of range is moved to the nearest try: -3 gives try 0 and 99 gives try 2, the
    // last.
    EXPECT_DOUBLE_EQ (DamageRounds::tryAt (record, -3).madeLufs, -9.0);
    EXPECT_DOUBLE_EQ (DamageRounds::tryAt (record, 99).madeLufs, -12.75);
    // Neither try passed, so the bottom still is the start, while the top has come down to the
    // last failure, -12.75.
    EXPECT_DOUBLE_EQ (record.low, -14.0);
    EXPECT_DOUBLE_EQ (record.high, -12.75);
}

TEST (DamageRounds, ReportLines)
{
    RoundRecord failing;
    // The report rounds to one decimal: -12.75 is shown as 12.8 and -13.6875 as 13.7. The choice
    // itself works on the unrounded values.
    play (failing, 0.75, -14.0, -9.0, 1.20, { 1.05, 1.04, 1.07, 1.10 });
    EXPECT_EQ (DamageRounds::report (failing, 0.75), (std::vector<std::string> {
        "Damage stop, try 0: " + lufs ("9.0") + " under a " + lufs ("9.0") + " ceiling, damage 1.20 (max 0.75)",
        "Damage stop, try 1: " + lufs ("11.5") + " under a " + lufs ("11.5") + " ceiling, damage 1.05 (max 0.75)",
        "Damage stop, try 2: " + lufs ("12.8") + " under a " + lufs ("12.8") + " ceiling, damage 1.04 (max 0.75)",
        "Damage stop, try 3: " + lufs ("13.4") + " under a " + lufs ("13.4") + " ceiling, damage 1.07 (max 0.75)",
        "Damage stop, try 4: " + lufs ("13.7") + " under a " + lufs ("13.7") + " ceiling, damage 1.10 (max 0.75)",
        "Damage stop: over the max at every try, the least damage, try 1 delivered",
    }));

    // A missing asked value means the first take ran under the plan's own ceiling, so its line has
    // no "under a ... ceiling" part. A damage that is not known is printed as a dash.
    struct Case
    {
        double asked, damage;
        std::vector<double> damages;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { missing, 0.5, {}, { "Damage stop, try 0: " + lufs ("9.0") + ", damage 0.50 (max 0.75)", "Damage stop: within the max, try 0 delivered" } },
        { -9.0, missing, {}, { "Damage stop, try 0: " + lufs ("9.0") + " under a " + lufs ("9.0") + " ceiling, damage \xE2\x80\x94 (max 0.75)",
                           "Damage stop: not graded, try 0 delivered" } },
        { missing, 1.3, { 1.25 }, { "Damage stop, try 0: " + lufs ("9.0") + ", damage 1.30 (max 0.75)",
                                "Damage stop, try 1: " + lufs ("11.5") + " under a " + lufs ("11.5") + " ceiling, damage 1.25 (max 0.75)",
                                "Damage stop: a floor, the damage hardly fell, try 0 delivered" } },
        { missing, 1.2, { missing, 0.5 }, { "Damage stop, try 0: " + lufs ("9.0") + ", damage 1.20 (max 0.75)",
                                    "Damage stop, try 1: not made",
                                    "Damage stop, try 2: " + lufs ("12.8") + " under a " + lufs ("12.8") + " ceiling, damage 0.50 (max 0.75)",
                                    "Damage stop: lowered, try 2 delivered" } },
    };
    for (const Case& c : cases)
    {
        RoundRecord record;
        DamageRounds::open (record, 0.75, -14.0, c.asked, -9.0, c.damage);
        // A try that was not made is added without calling nextDrive, yet the following one is
        // asked for -12.75. The record works out by itself which loudness was pending and lowers
        // the top to it.
        for (const double damage : c.damages)
            DamageRounds::addTry (record, std::isnan (damage) ? missing : DamageRounds::nextDrive (record), damage);
        EXPECT_EQ (DamageRounds::report (record, 0.75), c.lines);
    }
}

TEST (DamageRounds, FailingTriesKeepTheLouderNearLeastTakeAndOnlyItsRivalsInMemory)
{
    // The same numbers as "five failing tries" above, so the live search has to agree with the
    // recorded one.
    Search search (0.75, firstTake (-9.0, 1.20), { 1.05, 1.04, 1.07, 1.10 });
    search.run();

    Takes& takes = *search.takes;
    ASSERT_EQ (takes.asked.size(), 5u);
    EXPECT_TRUE (std::isnan (takes.asked[0])); // the plan's own ceiling
    const double asked[] = { -11.5, -12.75, -13.375, -13.6875 };
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ (takes.asked[i + 1], asked[i]);

    // After each try only the choice and the takes within 0.02 of the least damage stay.
    const std::vector<std::set<int>> alive = { {}, { 0 }, { 1 }, { 1, 2 }, { 1, 2 } };
    // Take 0 is released once take 1 shows 1.05 against its 1.20. Take 2 with 1.04 is the new
    // least, but take 1 lies within 0.02 and is louder, so both stay. Take 3 with 1.07 is too far
    // off and is gone before take 4 is made.
    EXPECT_EQ (takes.aliveAtMake, alive);
    // The rival is still held while the stop is reported; after that nothing may remain.
    EXPECT_EQ (takes.aliveAtStop, (std::set<int> { 1, 2 }));
    EXPECT_TRUE (takes.alive.empty());

    // The first take is finished and announced before the outcome is known. The closing call then
    // goes to the chosen take alone.
    EXPECT_EQ (takes.calls[0], (std::vector<std::string> { "finish", "announce" }));
    EXPECT_EQ (takes.calls[1], (std::vector<std::string> { "stop 1" }));
    EXPECT_EQ (search.recorder->results(), (std::vector<std::string> { "mastered", "settled", "damaged", "stopped" }));

    const StopResult& stop = search.recorder->stops.at (0);
    EXPECT_EQ (stop.choice, 1);
    // The stop carries a master and a grading here because a later take replaced the first, which
    // the caller already has.
    ASSERT_TRUE (stop.master.has_value() && stop.damage.has_value());
    EXPECT_DOUBLE_EQ (stop.master->integratedLufs, -11.5);
    // The score is the damage with its sign turned: 1.05 is stored as -1.05.
    EXPECT_DOUBLE_EQ (stop.damage->score->odg, -1.05);
    // Five lines for the tries and one for the outcome. They travel with the replacing master, so
    // the stop's own list stays empty.
    ASSERT_EQ (stop.master->lines.size(), 6u);
    EXPECT_EQ (stop.master->lines.back().text, "Damage stop: over the max at every try, the least damage, try 1 delivered");
    EXPECT_TRUE (stop.lines.empty());

    // Each take's progress carries its index; every take after the first counts as complete.
    const auto& progresses = search.recorder->progresses;
    ASSERT_EQ (progresses.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (progresses[static_cast<std::size_t> (i)].take, i);
        EXPECT_EQ (progresses[static_cast<std::size_t> (i)].complete, i > 0);
    }
}

TEST (DamageRounds, EverySearchEndsWithOneTerminalEvent)
{
    const std::string cancelled = "cancelled";
    // Describes one way a search can end. adjust changes the script of the take with the given
    // number and may set the cancel flag; firstCalls and firstNotes are what take 0 sees. An empty
    // failure means the search ends with a stop. The last two members have defaults, so most rows
    // leave them out.
    struct Case
    {
        const char* name;
        double firstDamage;
        std::function<void (Script&, int, std::atomic<bool>&)> adjust;
        std::vector<std::string> results;
        std::vector<std::string> firstCalls;
        std::vector<std::string> firstNotes;
        std::size_t takesMade;
        std::string failure;
        int choice = 0;
        std::vector<double> damages = { 1.05, 1.04, 1.07, 1.10 };
    };
    const std::string line0 = "Damage stop, try 0: " + lufs ("9.0") + " under a " + lufs ("9.0") + " ceiling, damage ";
    // What separates the outcomes is the cancel flag. A failed first grading without it still
    // delivers take 0 as not graded, while the same failure with the flag set ends as cancelled.
    // The flag counts even when the last try has been graded well. An exception in a try costs
    // just that try, but one in the first grading ends the search with the exception's text. A
    // first take that fails without a message is reported as cancelled.
    const Case cases[] = {
        { "within at once", 0.5, {}, { "mastered", "settled", "damaged", "stopped" }, { "finish", "announce", "stop 0" },
          { line0 + "0.50 (max 0.75)", "Damage stop: within the max, try 0 delivered" }, 1, "" },
        { "as is", 1.2, [] (Script& s, int n, std::atomic<bool>&) { s.asIs = n == 0; },
          { "mastered", "settled", "damaged", "stopped" }, { "finish", "announce", "stop 0" }, {}, 1, "" },
        { "floor keeps the first", 1.3, {}, { "mastered", "settled", "damaged", "stopped" }, { "finish", "announce", "stop 0" }, {}, 2, "",
          0, { 1.25 } },
        { "first take fails", 1.2, [] (Script& s, int n, std::atomic<bool>&) { s.runs = n != 0; },
          { "failed" }, {}, {}, 1, "No target is named x" },
        { "first take fails silently", 1.2, [] (Script& s, int n, std::atomic<bool>&) { if (n == 0) { s.runs = false; s.failure.clear(); } },
          { "failed" }, {}, {}, 1, cancelled },
        // A grading that fails without a cancel delivers the first take ungraded.
        { "first grading fails", 1.2, [] (Script& s, int n, std::atomic<bool>&) { s.grades = n != 0; },
          { "mastered", "settled", "damaged", "stopped" }, { "finish", "announce", "stop 0" },
          { line0 + "\xE2\x80\x94 (max 0.75)", "Damage stop: not graded, try 0 delivered" }, 1, "" },
        { "cancelled while grading", 1.2,
          [] (Script& s, int n, std::atomic<bool>& cancel)
          {
              if (n == 0)
              {
                  // Both are needed: the grading fails and the flag is set while it runs. With the
                  // failure alone the search would deliver the take as not graded.
                  s.grades = false;
                  s.onGrade = [&cancel] { cancel = true; };
              }
          },
          { "mastered", "settled", "failed" }, { "finish" }, {}, 1, cancelled },
        { "cancelled during a try", 1.2,
          [] (Script& s, int n, std::atomic<bool>& cancel)
          {
              if (n == 2)
              {
                  // Without the flag this would be an ordinary try not made, and the search would
                  // go on to take 3.
                  s.runs = false;
                  s.failure = "cancelled";
                  s.onRun = [&cancel] { cancel = true; };
              }
          },
          { "mastered", "settled", "damaged", "failed" }, { "finish", "announce" }, {}, 3, cancelled },
        { "cancelled after the last try", 1.2,
          [] (Script& s, int n, std::atomic<bool>& cancel) { if (n == 4) s.onGrade = [&cancel] { cancel = true; }; },
          { "mastered", "settled", "damaged", "failed" }, { "finish", "announce" }, {}, 5, cancelled },
        // A try that throws is one not made; the search goes on.
        { "a try throws", 1.2, [] (Script& s, int n, std::atomic<bool>&) { s.throws = n == 1; },
          { "mastered", "settled", "damaged", "stopped" }, { "finish", "announce" }, {}, 5, "", 2 },
        { "the first grading throws", 1.2,
          [] (Script& s, int n, std::atomic<bool>&) { if (n == 0) s.onGrade = [] { throw std::runtime_error ("grading threw"); }; },
          { "mastered", "settled", "failed" }, { "finish" }, {}, 1, "grading threw" },
    };
    for (const Case& c : cases)
    {
        // The callback needs the cancel flag of the very Search it is passed to, which does not
        // exist yet. It captures this pointer by reference, and the pointer is filled in before
        // run(), so no script may be asked for earlier.
        Search* self = nullptr;
        Search search (0.75, firstTake (-9.0, c.firstDamage), c.damages,
                       [&self, adjust = c.adjust] (Script& s, int n) { if (adjust) adjust (s, n, *self->cancel); });
        self = &search;
        search.run();

        EXPECT_EQ (search.recorder->results(), c.results) << c.name;
        EXPECT_EQ (search.recorder->terminals(), 1) << c.name;
        EXPECT_EQ (search.takes->asked.size(), c.takesMade) << c.name;
        // at() throws if take 0 was never created, so a search that made nothing cannot pass
        // unnoticed.
        EXPECT_EQ (search.takes->calls.at (0), c.firstCalls) << c.name;
        EXPECT_EQ (search.takes->notes.at (0), c.firstNotes) << c.name;
        // Takes are released on each of these endings, cancelled and throwing ones included.
        EXPECT_TRUE (search.takes->alive.empty()) << c.name;
        if (! c.failure.empty())
        {
            ASSERT_EQ (search.recorder->failures.size(), 1u) << c.name;
            EXPECT_EQ (search.recorder->failures[0].first, c.failure) << c.name;
            // A cancel has no reason code of its own; just the text tells it from other failures.
            EXPECT_EQ (search.recorder->failures[0].second, FailReason::other) << c.name;
        }
        for (const StopResult& stop : search.recorder->stops)
        {
            EXPECT_EQ (stop.choice, c.choice) << c.name;
            // When the first take is kept there is no new master to hand over.
            EXPECT_EQ (stop.master.has_value(), c.choice > 0) << c.name;
        }

        // Nothing follows the end.
        search.rounds->step();
        search.rounds->dropped();
        EXPECT_EQ (search.recorder->terminals(), 1) << c.name;
    }
}

TEST (DamageRounds, ADroppedStepEndsTheSearchAsCancelled)
{
    Search search (0.75, firstTake (-9.0, 1.2), { 1.05, 1.04, 1.07, 1.10 });
    // After start() the first take has been made and settled but not yet graded, which is why no
    // "damaged" event appears below.
    ASSERT_TRUE (search.rounds->start());
    search.rounds->dropped();
    // The second call and the step after it find the search closed and add nothing.
    search.rounds->dropped();
    search.rounds->step();
    EXPECT_EQ (search.recorder->results(), (std::vector<std::string> { "mastered", "settled", "failed" }));
    EXPECT_EQ (search.recorder->failures.at (0).first, "cancelled");
    // Dropping the step also releases the first take, which was still held for grading.
    EXPECT_TRUE (search.takes->alive.empty());
}

TEST (DamageRounds, ATryNotMadeNeverReachesTheCallerAndLowersTheTop)
{
    // Try 1 fails to run; the remaining three pass at 0.5.
    Search search (0.75, firstTake (-9.0, 1.2), { missing, 0.5, 0.5, 0.5 });
    search.run();
    ASSERT_EQ (search.takes->asked.size(), 5u);
    // -12.75 is the middle of -14 and -11.5: the top moved to the loudness of the take that was
    // not made, as if it had been too loud.
    EXPECT_DOUBLE_EQ (search.takes->asked[2], -12.75);
    // The failed run stays inside the search and shows up just as a line in the report.
    EXPECT_TRUE (search.recorder->failures.empty());
    const StopResult& stop = search.recorder->stops.at (0);
    // With three passes at -12.75, -12.125 and -11.8125, the loudest is the last one, try 4.
    EXPECT_EQ (stop.choice, 4);
    EXPECT_EQ (stop.master->lines.at (1).text, "Damage stop, try 1: not made");
    EXPECT_EQ (stop.master->lines.back().text, "Damage stop: lowered, try 4 delivered");
}
