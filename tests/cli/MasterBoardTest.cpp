/*
 * Feeds hand-made events to a board through the observers it gives out, one for each job, and
 * checks when a job counts as done, what its outcome then holds and what its listener hears. The
 * events are direct calls on the test's own thread, so the board is mostly polled, with wait (0)
 * or a deadline of now. The printer's tests are apart from the board's: they check its wording
 * helpers, then print into a memory stream under a clock that the test moves by hand, so that the
 * times in the expected lines are exact.
 */
#include "cli/ConsolePrinter.h"
#include "cli/MasterBoard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tamblet;
using cli::MasterBoard;

namespace
{
/** Keeps every line a board tells it. */
struct HeardLines final : MasterBoard::Listener
{
    std::vector<std::string> lines;
    // Progress is counted apart from the lines, so a list of expected lines holds messages alone.
    int progressCalls = 0;
    void progress (std::size_t, const brimvale::MasterProgress&) override { ++progressCalls; }
    void message (std::size_t job, const std::string& text) override { lines.push_back (std::to_string (job) + " " + text); }
};

// The one reading and the one line are there to be changed: a later report can replace the
// reading's value or append to the lines, and a test then sees which of them the board kept.
brimvale::MasterResult madeMaster (const std::string& key)
{
    brimvale::MasterResult master;
    master.targetKey = key;
    master.readings.push_back ({ "Integrated", "-14.0 LUFS", "", 5 });
    master.lines.push_back ({ 0.5, "made" });
    return master;
}

// The grade is the same each time, so the words are what tells one result from another.
brimvale::DamageResult gradedDamage (const std::string& words)
{
    brimvale::DamageResult damage;
    damage.grade = 4;
    damage.gradeWords = words;
    return damage;
}

/** What a C stream received, read back once the stream is closed. */
struct CapturedStream
{
    // The stream's two targets must come before it: members are initialised in the order they are
    // declared, and open_memstream keeps both addresses to fill in at a flush or a close.
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream (&data, &size);
    ~CapturedStream()
    {
        // Closing comes first because it may still write to the buffer; the buffer belongs to the
        // caller afterwards and is freed here.
        std::fclose (stream);
        std::free (data);
    }
    std::string text()
    {
        // Data and size are valid just after a flush, and a later write may move the buffer, so
        // the text is returned as a copy.
        std::fflush (stream);
        return std::string (data, size);
    }
};
} // namespace

// Each case gets a new board with one job and polls it after every event; the index of the first
// event after which the wait succeeds is the result. With grading and a stop to come, mastered
// (0), settled (1) and damaged (2) leave the job open, and stopped gives 3.
TEST (MasterBoard, AJobIsDoneByItsEventsRound)
{
    // The event that makes each kind of job done; a later event of the list leaves the count.
    enum Event
    {
        mastered,
        settled,
        damaged,
        stopped,
        fitted,
        failed
    };
    const struct
    {
        const char* name;
        // Grading is set for the whole board, the other two for the job's observer. Where both of
        // those are true, precise wins: the stop then leaves the job open.
        bool grading, precise, endsWithStop;
        std::vector<Event> events;
        int doneAfter; // index into events of the one that makes the job done; -1 never
    } cases[] = {
        { "a plain master on a board without grading", false, false, false, { mastered, settled }, 1 },
        { "a plain master on a grading board", true, false, false, { mastered, settled, damaged }, 2 },
        { "a Damage-stop search without grading", false, false, true, { mastered, settled, stopped }, 2 },
        { "a Damage-stop search with grading", true, false, true, { mastered, settled, damaged, stopped }, 3 },
        { "a precise job is done at its fit", true, true, false, { mastered, damaged, fitted }, 2 },
        { "a precise job never ends at a stop", true, true, true, { mastered, damaged, stopped }, -1 },
        { "a failure ends any job", true, false, true, { mastered, failed }, 1 },
        { "a failure ends a precise job", true, true, false, { failed }, 0 },
        { "a fit ends a first-round job too", false, false, false, { fitted }, 0 },
    };
    for (const auto& c : cases)
    {
        MasterBoard board (1, c.grading, nullptr);
        auto observer = board.observer (0, c.precise, c.endsWithStop);
        int doneAt = -1;
        for (std::size_t i = 0; i < c.events.size(); ++i)
        {
            switch (c.events[i])
            {
                case mastered: observer->mastered (madeMaster ("curve4Dense")); break;
                case settled: observer->settled ({}); break;
                case damaged: observer->damaged (gradedDamage ("imperceptible")); break;
                case stopped: observer->stopped ({}); break;
                case fitted: observer->fitted ({}); break;
                case failed: observer->failed ("no", brimvale::FailReason::other); break;
            }
            // The first success is kept, so events after the job is done cannot move the index.
            if (doneAt < 0 && board.wait (0))
                doneAt = static_cast<int> (i);
        }
        EXPECT_EQ (doneAt, c.doneAfter) << c.name;
        // A single job makes the fraction all or nothing here: no progress is reported, and
        // mastered or damaged alone does not raise it from 0.
        EXPECT_EQ (board.progress(), c.doneAfter >= 0 ? 1.0 : 0.0) << c.name;
    }
}

// The rule needs nothing but the order: curve4Dense ends with a stop, and the same key with a
// drive of 3.0 does not. A key that names no target gives false rather than an error.
TEST (MasterBoard, ThePoolsOwnRuleSaysWhichOrdersEndWithAStop)
{
    const struct
    {
        const char* name;
        std::string key;
        std::optional<double> driveDb;
        bool expected;
    } cases[] = {
        { "a mode", "curve4Dense", std::nullopt, true },
        { "a service", "spotify", std::nullopt, true },
        { "a mode with a fixed drive", "curve4Dense", 3.0, false },
        { "a retired max mode", "maxDense", std::nullopt, false },
        { "a key with no target", "nothing", std::nullopt, false },
    };
    for (const auto& c : cases)
    {
        brimvale::MasterOrder order;
        order.targetKey = c.key;
        order.driveDb = c.driveDb;
        EXPECT_EQ (cli::endsWithStop (order), c.expected) << c.name;
    }
}

// Both jobs get the same three events and then different stops. The first keeps its master with
// what was added to it since; the second takes the stop's master and damage in place of its own.
TEST (MasterBoard, AStopKeepsTheFirstMasterWithItsNotesOrTakesALaterTry)
{
    MasterBoard board (2, true, nullptr);
    auto first = board.observer (0, false, true);
    auto later = board.observer (1, false, true);
    for (auto* observer : { first.get(), later.get() })
    {
        observer->mastered (madeMaster ("curve4Dense"));
        // This reading has the name of the one in madeMaster, so it takes its place: -14.0 LUFS
        // becomes -9.0 LUFS, still at index 0.
        observer->settled ({ { { "Integrated", "-9.0 LUFS", "landed", 5 } }, { { 1.0, "settled" } } });
        observer->damaged (gradedDamage ("annoying"));
    }

    brimvale::StopResult keptFirst;
    // The choice is left at its default, which ends up as try 0, the first master.
    keptFirst.lines = { { 2.0, "the first try is within its limit" } };
    first->stopped (keptFirst);

    brimvale::StopResult keptSecond;
    keptSecond.choice = 2;
    keptSecond.master = madeMaster ("curve4Dense");
    keptSecond.master->integratedLufs = -10.0;
    keptSecond.damage = gradedDamage ("imperceptible");
    keptSecond.lines = { { 3.0, "not appended" } };
    later->stopped (keptSecond);

    ASSERT_TRUE (board.wait (0));
    const auto& kept = board.outcomes()[0];
    EXPECT_EQ (kept.keptTry, 0);
    EXPECT_EQ (kept.master->readings[0].value, "-9.0 LUFS");
    // One line from madeMaster, one from settled and one from the stop make three, in the order
    // they arrived.
    ASSERT_EQ (kept.master->lines.size(), 3u);
    EXPECT_EQ (kept.master->lines[1].text, "settled");
    EXPECT_EQ (kept.master->lines[2].text, "the first try is within its limit");
    EXPECT_EQ (kept.damage->gradeWords, "annoying");

    const auto& replaced = board.outcomes()[1];
    EXPECT_EQ (replaced.keptTry, 2);
    EXPECT_EQ (replaced.master->integratedLufs, -10.0);
    // The one line is the new master's own "made": neither the first master's "settled" nor the
    // stop's "not appended" is carried over.
    ASSERT_EQ (replaced.master->lines.size(), 1u);
    EXPECT_EQ (replaced.damage->gradeWords, "imperceptible");
}

// Job 0 is done at settled, and its late failure is told but not counted again. Job 1 is done at
// its stop although it never reported a master, and the damage that follows is still told.
TEST (MasterBoard, TellsEveryEventInWordsAndCountsAJobOnce)
{
    // Declared before the board and the observers, so it is destroyed after them and outlives
    // whatever may still speak to it.
    HeardLines heard;
    MasterBoard board (2, false, &heard);
    auto a = board.observer (0, false, false);
    auto b = board.observer (1, false, true);
    a->progress ({});
    a->mastered (madeMaster ("lp"));
    a->settled ({});
    a->failed ("late", brimvale::FailReason::other);
    EXPECT_FALSE (board.wait (0));
    // One job of two is done, hence 0.5; counting the late failure as another job would give 1.0.
    EXPECT_DOUBLE_EQ (board.progress(), 0.5);
    brimvale::StopResult stop;
    stop.choice = 1;
    b->stopped (stop);
    b->damaged ({});
    EXPECT_TRUE (board.wait (0));
    EXPECT_EQ (heard.progressCalls, 1);
    const std::vector<std::string> expected { "0 mastered", "0 impact settled", "0 failed: late", "1 damage stop: try 1 kept",
                                              "1 damage graded: not graded" };
    EXPECT_EQ (heard.lines, expected);
}

// Destroying an observer ends its job. Job 0 has a master and so ends without a failure, though
// its stop never came; job 1 has none and gets a failure text.
TEST (MasterBoard, AJobItsPoolLetsGoOfIsDoneWithWhatItMade)
{
    HeardLines heard;
    MasterBoard board (2, true, &heard);
    {
        auto waitingForAStop = board.observer (0, false, true);
        waitingForAStop->mastered (madeMaster ("spotify"));
        waitingForAStop->damaged (gradedDamage ("imperceptible"));
        auto neverStarted = board.observer (1, false, true);
        // Both observers are still alive here, so neither job is done; leaving the block is what
        // ends them.
        EXPECT_FALSE (board.wait (0));
    }
    EXPECT_TRUE (board.wait (0));
    EXPECT_TRUE (board.outcomes()[0].master.has_value());
    EXPECT_EQ (board.outcomes()[0].failure, "");
    EXPECT_EQ (board.outcomes()[1].failure, "no master was made");
    // Locals are destroyed in reverse order, so neverStarted (job 1) speaks before waitingForAStop
    // (job 0). The lines before these two are job 0's own reports.
    const std::vector<std::string> last (heard.lines.end() - 2, heard.lines.end());
    EXPECT_EQ (last, (std::vector<std::string> { "1 ended without its last report", "0 ended without its last report" }));
}

// waitForDone hands over the jobs that have ended since the last call and returns true once no job
// is left open. The three calls that find something or nothing are told apart by the list, which
// is empty before each.
TEST (MasterBoard, HandsOutEachDoneJobOnceAsItEndsAndLetsItsOutcomeBeTaken)
{
    HeardLines heard;
    MasterBoard board (3, false, &heard);
    auto first = board.observer (0, false, false);
    auto second = board.observer (1, false, false);
    auto third = board.observer (2, false, false);
    std::vector<std::size_t> done;
    // The clock is read anew at each call, so the deadline has passed by the time the board looks
    // at it and the call is a poll.
    const auto soon = [] { return std::chrono::steady_clock::now(); };

    EXPECT_FALSE (board.waitForDone (soon(), done));
    EXPECT_TRUE (done.empty());

    second->mastered (madeMaster ("cd"));
    second->settled ({});
    first->failed ("no", brimvale::FailReason::other);
    // Two jobs are ready, so this returns at once in spite of the hour, and returns false because
    // job 2 is open. The order is that of ending, 1 before 0, not that of the indices.
    EXPECT_FALSE (board.waitForDone (soon() + std::chrono::hours (1), done));
    EXPECT_EQ (done, (std::vector<std::size_t> { 1, 0 }));

    // A job is handed out once, also when a later event of it comes.
    second->fitted ({});
    done.clear();
    EXPECT_FALSE (board.waitForDone (soon(), done));
    EXPECT_TRUE (done.empty());

    // Taking the outcome leaves the board's own without a master, yet the job can still be spoken
    // for through tell.
    const cli::MasterOutcome taken = board.take (1);
    ASSERT_TRUE (taken.master.has_value());
    EXPECT_EQ (taken.master->targetKey, "cd");
    EXPECT_FALSE (board.outcomes()[1].master.has_value());
    board.tell (1, "written: song (CD).wav");
    EXPECT_EQ (heard.lines.back(), "1 written: song (CD).wav");

    // Letting go of the observer ends the last job, which makes the next call return true.
    third.reset();
    EXPECT_TRUE (board.waitForDone (soon() + std::chrono::hours (1), done));
    EXPECT_EQ (done, (std::vector<std::size_t> { 2 }));
}

// With no job to wait for, the wait does not use its timeout, and the fraction is 1.0 rather than
// a division by zero.
TEST (MasterBoard, AnEmptyBoardIsDoneAtOnce)
{
    MasterBoard board (0, true, nullptr);
    EXPECT_TRUE (board.wait (1000));
    EXPECT_EQ (board.progress(), 1.0);
}

// The observer is a temporary and is destroyed at the end of the statement. The failure already
// given stands and is not replaced by the text for a job without a master.
TEST (MasterBoard, AJobFailedBeforeItStartsHoldsItsFailure)
{
    MasterBoard board (1, true, nullptr);
    board.observer (0, false, true)->failed ("cannot read song.wav", brimvale::FailReason::other);
    EXPECT_TRUE (board.wait (0));
    EXPECT_EQ (board.outcomes()[0].failure, "cannot read song.wav");
    EXPECT_EQ (board.progress(), 1.0);
}

// A pass number takes the place of the stage's words, as in "Pass 3", and a take above 0 puts its
// try in front. The dot joins two parts, so a try without stage words has none. Stages 0 and 9
// have no words.
TEST (ConsolePrinter, ProgressWordsNameTheStageAndALaterTry)
{
    const struct
    {
        std::uint8_t stage;
        int pass, take;
        const char* expected;
    } cases[] = {
        { 1, 0, 0, "Measuring the source" },
        { 4, 3, 0, "Pass 3" },
        { 3, 0, 1, "Gentler: try 1 \u00b7 Rendering" },
        { 0, 0, 2, "Gentler: try 2" },
        { 0, 0, 0, "" },
        { 9, 0, 0, "" },
    };
    for (const auto& c : cases)
    {
        brimvale::MasterProgress progress;
        progress.stage = static_cast<brimvale::MasterStage> (c.stage);
        progress.pass = c.pass;
        progress.take = c.take;
        EXPECT_EQ (cli::progressText (progress), c.expected) << int (c.stage);
    }
}

// The 71 reports have the same words, so time alone decides: they print at 0, 3 and 6 s. The new
// stage prints at 7 s, though 9 s would be the next turn, and so does the message.
TEST (ConsolePrinter, PrintsAtAChangeOfWordsOrEveryThreeSeconds)
{
    using namespace std::chrono;
    // The printer's clock reads this variable by reference, so setting it is what moves time.
    steady_clock::time_point now {};
    CapturedStream captured;
    cli::ConsolePrinter printer ({ "Dense", "song.wav Dense" }, captured.stream, [&now] { return now; });

    brimvale::MasterProgress rendering;
    rendering.stage = brimvale::MasterStage::rendering;
    rendering.fraction = 0.4;
    rendering.stageFraction = 0.125;
    rendering.pass = 2;
    rendering.expectedPasses = 4;
    // Reported every 100 ms for 7 s: a line at once, then at 3 s and at 6 s.
    for (int tenth = 0; tenth <= 70; ++tenth)
    {
        now = steady_clock::time_point (milliseconds (100 * tenth));
        printer.progress (0, rendering);
    }
    // Just the stage differs from the last report. That changes the words and also the pass field,
    // from 2/4 to 2/2.
    brimvale::MasterProgress grading = rendering;
    grading.stage = brimvale::MasterStage::gradingDamage;
    printer.progress (0, grading);
    printer.message (1, "failed: cannot read mix.wav");

    EXPECT_EQ (captured.text(), "[    0.0s] Dense      bar  40.0%  walk  12.5%  pass 2/4  Rendering\n"
                                "[    3.0s] Dense      bar  40.0%  walk  12.5%  pass 2/4  Rendering\n"
                                "[    6.0s] Dense      bar  40.0%  walk  12.5%  pass 2/4  Rendering\n"
                                "[    7.0s] Dense      bar  40.0%  walk  12.5%  pass 2/2  Grading damage\n"
                                "[    7.0s] song.wav Dense failed: cannot read mix.wav\n");
}

// While rendering, the total is the larger of the expected and the reached pass: 5 of 4 reads 5/5.
// Once the render has ended, the total is the pass reached, so 4 of 12 reads 4/4. For a later try
// a full bar is no sign of that, since it stays full: 2 of 12 remains 2/12. The field brings its
// own two trailing spaces, so an empty one leaves no gap.
TEST (ConsolePrinter, ThePassFieldCountsToThePassesTaken)
{
    const struct
    {
        const char* name;
        std::uint8_t stage;
        int pass, expected, take;
        double fraction;
        const char* field;
    } cases[] = {
        { "the first pass of twelve", 3, 0, 12, 0, 0.1, "pass 0/12  " },
        { "a later pass", 4, 3, 12, 0, 0.5, "pass 3/12  " },
        { "more passes than expected", 4, 5, 4, 0, 0.9, "pass 5/5  " },
        { "the render has ended", 6, 4, 12, 0, 0.99, "pass 4/4  " },
        { "the master is made in its last pass", 4, 4, 12, 0, 1.0, "pass 4/4  " },
        { "grading", 7, 2, 12, 0, 1.0, "pass 2/2  " },
        { "a later try renders", 4, 2, 12, 1, 1.0, "pass 2/12  " },
        { "a later try is graded", 7, 3, 12, 1, 1.0, "pass 3/3  " },
        { "a master made as it is", 7, 0, 12, 0, 1.0, "" },
        { "a loudness mode expects no count", 3, 3, 0, 0, 0.5, "" },
        { "a fit's combined bar", 7, 0, 0, 0, 0.6, "" },
    };
    for (const auto& c : cases)
    {
        brimvale::MasterProgress progress;
        progress.stage = static_cast<brimvale::MasterStage> (c.stage);
        progress.pass = c.pass;
        progress.expectedPasses = c.expected;
        progress.take = c.take;
        progress.fraction = c.fraction;
        EXPECT_EQ (cli::passField (progress), c.field) << c.name;
    }
}

TEST (ConsolePrinter, AStagesEndAndTheMastersAreAlwaysPrinted)
{
    using namespace std::chrono;
    steady_clock::time_point now {};
    CapturedStream captured;
    cli::ConsolePrinter printer ({ "Dense" }, captured.stream, [&now] { return now; });

    // Reports 100 ms apart, all within 3 s: only a new stage, a walk or a bar at its end prints,
    // and only a bar at its end reads 100 %.
    const struct
    {
        std::uint8_t stage;
        double fraction, walk;
    } reports[] = {
        { 1, 0.0, 0.0 }, { 1, 0.05, 0.5 }, { 1, 2.0 / 21.0, 1.0 }, { 1, 2.0 / 21.0, 1.0 },
        { 3, 0.5, 0.0 }, { 6, std::nextafter (1.0, 0.0), 0.2 },   { 6, 1.0, 0.2 },
        { 6, 1.0, 0.3 }, { 7, 1.0, 0.0 },  { 7, 1.0, 0.6 },        { 7, 1.0, 1.0 },        { 7, 1.0, 1.0 },
    };
    int tenth = 0;
    for (const auto& r : reports)
    {
        // The twelve reports run from 0.0 to 1.1 s, so the three-second rule prints none of them.
        // The repeats at 0.3 and 1.1 s show that an end is printed once. The fraction just below
        // 1.0 must read 99.9, not round up to 100.0.
        now = steady_clock::time_point (milliseconds (100 * tenth++));
        brimvale::MasterProgress progress;
        progress.stage = static_cast<brimvale::MasterStage> (r.stage);
        progress.fraction = r.fraction;
        progress.stageFraction = r.walk;
        printer.progress (0, progress);
    }
    EXPECT_EQ (captured.text(), "[    0.0s] Dense      bar   0.0%  walk   0.0%  Measuring the source\n"
                                "[    0.2s] Dense      bar   9.5%  walk 100.0%  Measuring the source\n"
                                "[    0.4s] Dense      bar  50.0%  walk   0.0%  Rendering\n"
                                "[    0.5s] Dense      bar  99.9%  walk  20.0%  Measuring impact\n"
                                "[    0.6s] Dense      bar 100.0%  walk  20.0%  Measuring impact\n"
                                "[    0.8s] Dense      bar 100.0%  walk   0.0%  Grading damage\n"
                                "[    1.0s] Dense      bar 100.0%  walk 100.0%  Grading damage\n");
}

// The board passes on the highest fraction the job has reached: 0.1 after 0.2 is heard as 0.2, and
// the later try's 0.0 and 0.4 are heard as 1.0.
TEST (MasterBoard, AJobsBarNeverFallsAndItsListenerSeesItSo)
{
    struct Bars final : MasterBoard::Listener
    {
        std::vector<double> seen;
        void progress (std::size_t, const brimvale::MasterProgress& p) override { seen.push_back (p.fraction); }
        void message (std::size_t, const std::string&) override {}
    } bars;
    MasterBoard board (1, true, &bars);
    auto observer = board.observer (0, false, true);
    // The first take reaches its end; a later try of a Damage-stop search starts a bar of its own.
    const struct
    {
        double fraction;
        int take;
    } reports[] = { { 0.2, 0 }, { 0.1, 0 }, { 1.0, 0 }, { 0.0, 1 }, { 0.4, 1 } };
    for (const auto& r : reports)
    {
        brimvale::MasterProgress p;
        p.fraction = r.fraction;
        p.take = r.take;
        observer->progress (p);
    }
    EXPECT_EQ (bars.seen, (std::vector<double> { 0.2, 0.2, 1.0, 1.0, 1.0 }));
    // No event has made the job done; the board's fraction follows the job's bar as well.
    EXPECT_EQ (board.progress(), 1.0);
}
