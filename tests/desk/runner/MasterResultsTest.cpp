/*
 * Drives a MasterRunner over a real project folder and checks what a job's result leaves behind in
 * three places: the Desk in memory, the wav files in the folder and the rows of project.db. The
 * jobs are scripted, so a test plays the worker itself: it takes the observer of a started job,
 * reports to it through fromWorker, then pumps messages until the outcome reaches the Desk. The
 * file work in between runs on the threads of IoJobs, and IoGate or HeldMove can stop it there, so
 * that a deletion, a project change or the runner's end falls into the gap. Rows are read with the
 * separate sqlite3 program, so a test sees what is committed in the file and not what the store
 * has in memory.
 */
#include "brimvale/desk/DeskWords.h"
#include "brimvale/desk/runner/FileSamples.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/shared/ChangeHook.h"
#include "brimvale/store/IoJobs.h"
#include "brimvale/store/ProjectStore.h"
#include "brimvale/store/Sqlite.h"
#include "dorvel/i18n/Phrasebook.h"
#include "tests/desk/runner/ProjectSetup.h"
#include "tests/desk/runner/SampleFiles.h"
#include "tests/desk/runner/ScriptedJobs.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempUser.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
using messagepump::runPendingMessages;
using scriptedjobs::fromWorker;
using scriptedjobs::ScriptedJobs;

/** What a program prints for the command, read whole. */
std::string outputOf (const std::string& command)
{
    // Stays empty when the pipe cannot be opened, and also when the command prints nothing to
    // standard output. The count queries below expect at least "0\n", so a sqlite3 that did not
    // run shows up as a mismatch and not as "no rows".
    std::string out;
    FILE* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    // fgets returns at a newline or after 511 characters, so a longer line comes in pieces that
    // the appends join again.
    while (std::fgets (buffer, sizeof buffer, pipe) != nullptr)
        out.append (buffer);
    pclose (pipe);
    return out;
}

/** The rows the sqlite3 program finds in the project's database, "|" between columns. */
std::string rowsOf (const juce::File& folder, const std::string& query)
{
    // The shell sees the path in single quotes and the query in double quotes. A path must
    // therefore hold no single quote, and a query no double quote, dollar sign or backquote. Each
    // row ends in a newline, which is why the expected strings do too.
    return outputOf (std::string ("sqlite3 '")
                         .append (folder.getChildFile ("project.db").getFullPathName().toStdString())
                         .append ("' \"")
                         .append (query)
                         .append ("\""));
}

/** A made master as a job reports it: a second of a stereo sine at the level. */
MasterResult madeResult (float level, double integratedLufs, double rate = 44100.0)
{
    // The key is the same whatever target the job was started for, so names such as "#2
    // Spotify.wav" have to come from the desk's master and not from this result. The loudness is
    // just set, not worked out from the samples, and need not fit the level.
    MasterResult result;
    result.targetKey = "curve4Dense";
    result.sampleRate = rate;
    result.integratedLufs = integratedLufs;
    // As many samples as the rate has per second: 44100 for the default, 48000 where a test asks
    // for another rate.
    std::vector<float> samples (static_cast<std::size_t> (rate));
    // A step of 0.0625 radians gives a period of about 100.5 samples, roughly 439 Hz at 44100.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = level * static_cast<float> (std::sin (0.0625 * static_cast<double> (i)));
    result.channels = { samples, samples };
    // Exactly one line, which a later count of the master's log_lines relies on.
    result.lines.push_back ({ 0.5, "made" });
    return result;
}

/** The names of the files in the folder. */
std::vector<std::string> namesIn (const juce::File& folder)
{
    // Not recursive and files only, so neither subfolders nor their contents are listed.
    std::vector<std::string> names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.push_back (entry.getFile().getFileName().toStdString());
    return names;
}

/** Holds both file-job threads until released, so that a job posted meanwhile starts only then. */
class IoGate
{
public:
    // Call it before the work that is to wait is posted, since a job already queued would run
    // ahead of the gate. It must be followed by release(), or both threads wait for ever.
    void hold (IoJobs& io)
    {
        // One waiting job for each of the two threads; with a single one, the other thread would
        // still take new work. Each job has its own copy of the shared future and so never touches
        // the gate object.
        for (int i = 0; i < 2; ++i)
            io.post ([opened = opened] { opened.wait(); });
    }

    // May be called again: TearDown calls it after tests that have already released. Without the
    // flag, the second set_value would throw std::future_error.
    void release()
    {
        if (! released)
            open.set_value();
        released = true;
    }

private:
    std::promise<void> open;
    // Built from `open`, so it has to be declared after it.
    std::shared_future<void> opened = open.get_future().share();
    bool released = false;
};

/** Stops the file job that moves a file into `watched` at that point until `go` is set. */
class HeldMove final : public files::ChangeHook
{
public:
    // Installs itself for all file changes, and the destructor sets the hook to null, not to an
    // earlier one, so two of these must not live at the same time.
    explicit HeldMove (juce::File file) : watched (std::move (file)) { files::setChangeHook (this); }
    ~HeldMove() override { files::setChangeHook (nullptr); }

    // Runs on the thread that made the change, so waiting here stops that file job and leaves the
    // test's thread free.
    void written (const juce::File& file) override
    {
        if (file != watched)
            return;
        // Both promises work once: a second write of the watched file during this object's life
        // would throw. The test waits on `reached` to know that the file is in place, then sets
        // `go` to let the job continue.
        reached.set_value();
        go.get_future().wait();
    }

    void removed (const juce::File&) override {}

    juce::File watched;
    std::promise<void> reached;
    std::promise<void> go;
};

// Gives each test its own project, made from a new source, with a desk and a runner that have
// already opened and read it. A test body starts with no job running and no master made.
class MasterResultsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { projectsetup::prepareOnce(); }

    void SetUp() override
    {
        source = projectsetup::newSource ("tone.wav");
        folder = projectFolderFor (source);
        // The runner takes ownership of the scripted jobs, so the plain pointer is taken before
        // the move. It dangles once the runner is reset.
        auto scripted = std::make_unique<ScriptedJobs>();
        jobs = scripted.get();
        runner = std::make_unique<MasterRunner> (desk, std::move (scripted));
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // project that was not opened.
        ASSERT_TRUE (projectsetup::openAndRead (*runner, source));
    }

    void TearDown() override
    {
        // The order matters. The gate opens first because a held thread could not finish its jobs
        // while the runner goes; messages still queued are then delivered without a runner, while
        // the desk still exists.
        gate.release();
        runner.reset();
        runPendingMessages();
    }

    /** Delivers messages until the condition holds, while the file jobs work; false when it never
        does within a generous bound. */
    template <typename Condition>
    bool until (Condition condition)
    {
        // 6000 rounds with a 5 ms pause each make at least 30 seconds before it gives up. A
        // condition that holds early returns at once, so the bound costs time only when a test
        // fails.
        for (int i = 0; i < 6000; ++i)
        {
            // Messages come before the check, because the file jobs' outcome reaches the desk only
            // through them.
            runPendingMessages();
            if (condition())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return false;
    }

    /** Job `index` reports its master made, and the test waits until the file job is through. */
    void make (std::size_t index, MasterResult result)
    {
        // `index` counts started jobs from 0 and is not the master's number. The relay behind the
        // observer knows the number, so the wait below follows the right master even when the two
        // differ by more than one.
        const auto observer = jobs->jobs.at (index).observer;
        const auto relay = std::dynamic_pointer_cast<MasterRunner::Relay> (observer);
        ASSERT_NE (relay, nullptr);
        const std::int32_t number = relay->number();
        fromWorker ([observer, &result] { observer->mastered (std::move (result)); });
        // A missing or failed master ends the wait as well, so that tests which expect a failure
        // can use this helper. A master that is already made would satisfy it at once, so it only
        // suits a job's first result. A failed ASSERT returns from this helper and not from the
        // test, which is why callers check the state themselves.
        ASSERT_TRUE (until ([this, number] {
            const Desk::Master* m = desk.find (number);
            return m == nullptr || m->state == MasterState::made || m->state == MasterState::failed;
        }));
    }

    juce::File folder;
    juce::File source;
    // Declared before the runner, so it is destroyed after it.
    Desk desk { Edition::one };
    // Not owned; valid only while `runner` is.
    ScriptedJobs* jobs = nullptr;
    std::unique_ptr<MasterRunner> runner;
    IoGate gate;
};

// The plain path with nothing in the way: one result must show up in the folder, on the desk and
// in the database alike.
TEST_F (MasterResultsTest, AMadeMasterIsWrittenAsFloatWavMeasuredAndStored)
{
    runner->go ({ "curve4Dense" });
    ASSERT_EQ (jobs->jobs.size(), 1u);
    make (0, madeResult (0.5f, -9.0));

    const Desk::Master* m = desk.find (1);
    ASSERT_EQ (m->state, MasterState::made) << m->error;
    const juce::File file = folder.getChildFile ("#1 Dense.wav");
    EXPECT_EQ (m->file, file);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("#1 Dense.wav.part").exists());
    // Format tag 3 is IEEE float in a WAV header; then come two channels, the rate and 32 bits per
    // sample.
    EXPECT_EQ (projectsetup::wavChunkFormat (file), "3 2 44100 32");

    ASSERT_TRUE (m->result.has_value());
    EXPECT_TRUE (m->result->channels.empty()) << "the desk keeps no copy of the samples";
    EXPECT_EQ (m->result->integratedLufs, -9.0);
    ASSERT_TRUE (m->measured.has_value());
    EXPECT_EQ (m->measured->report.sampleRate, 44100.0);
    // One second of master: a hundred points of wave trace for its block, the delta and the ruler.
    ASSERT_TRUE (m->measured->report.waveColumns.has_value());
    EXPECT_EQ (m->measured->report.waveColumns->size(), 100u);
    // The samples are now read through the file, which is what allows the desk to drop the
    // channels. One second at 44100 gives the length.
    auto* samples = dynamic_cast<FileSamples*> (m->samples.get());
    ASSERT_NE (samples, nullptr);
    EXPECT_EQ (samples->length(), 44100);
    EXPECT_EQ (samples->sampleRate(), 44100.0);

    EXPECT_EQ (rowsOf (folder, "SELECT file_name, sample_rate FROM masters WHERE number = 1"), "#1 Dense.wav|44100.0\n");
    EXPECT_EQ (rowsOf (folder, "SELECT sample_rate, channels, round(seconds, 3) FROM measures WHERE master = 1"),
               "44100.0|2|1.0\n");
    // One row for each of the hundred points counted above.
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM measure_columns WHERE master = 1"), "100\n");
}

TEST_F (MasterResultsTest, AMasterWrittenWhileTheProjectChangesLeavesNothing)
{
    runner->go ({ "curve4Dense" });
    // Held before the result is reported, so the write can be queued but not begun.
    gate.hold (runner->io());
    const auto observer = jobs->jobs[0].observer;
    fromWorker ([observer] { observer->mastered (madeResult (0.5f, -9.0)); });
    runPendingMessages();
    // `finishing` is the state between the arrival of the result and the end of its file job.
    ASSERT_EQ (desk.find (1)->state, MasterState::finishing);

    // The write was queued for the project before; it runs only after another one is opened.
    runner->open (projectsetup::newSource ("next.wav"));
    gate.release();
    projectsetup::settle (*runner);
    ASSERT_NE (runner->sourceSamples(), nullptr);

    // `folder` was set in SetUp, so it still names the project that was left.
    EXPECT_FALSE (folder.getChildFile ("#1 Dense.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("#1 Dense.wav.part").exists());
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM measures WHERE master = 1"), "0\n");
    // The new project's master #1 is not the old one's: nothing of that write reaches it.
    runner->go ({ "curve4Dense" });
    projectsetup::settle (*runner);
    const Desk::Master* m = desk.find (1);
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->state, MasterState::making);
    EXPECT_FALSE (m->measured.has_value());
    EXPECT_EQ (m->file, juce::File());
}

TEST_F (MasterResultsTest, AMasterDeletedBeforeItsResultArrivesWritesNothing)
{
    runner->go ({ "curve4Dense" });
    // This copy keeps the observer alive after the deletion, so a worker that finishes late can
    // still report to it.
    const auto observer = jobs->jobs[0].observer;
    runner->deleteMaster (1);
    fromWorker ([observer] { observer->mastered (madeResult (0.5f, -9.0)); });
    runPendingMessages();
    ASSERT_TRUE (runner->stopIo (10000));

    // The files of masters start with '#', the unfinished .part ones included, so the first
    // character is enough to find a leftover of any kind.
    for (const std::string& name : namesIn (folder))
        EXPECT_NE (name.front(), '#') << name;
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM masters"), "0\n");
    EXPECT_TRUE (desk.masters().empty());
}

// Here the file job is in the middle of its work when the runner goes. What it does on disk must
// be complete, while nothing may reach the desk on behalf of a runner that no longer exists.
TEST_F (MasterResultsTest, AFileJobThatOutlivesTheRunnerEndsWithoutIt)
{
    runner->go ({ "curve4Dense" });
    const juce::File file = folder.getChildFile ("#1 Dense.wav");
    HeldMove held (file);
    std::future<void> reached = held.reached.get_future();
    // A weak pointer does not keep the token alive; it expires when the runner gives it up, and
    // the thread below uses that to tell how far the destruction has come.
    const std::weak_ptr<int> token = runner->ticket().token;
    const auto observer = jobs->jobs[0].observer;
    fromWorker ([observer] { observer->mastered (madeResult (0.5f, -9.0)); });
    runPendingMessages();
    // Can block without pumping messages, because the job runs on a file thread and signals from
    // there.
    reached.wait();

    // Let the job go on only once the runner is past its token, on its way out.
    std::thread releaser ([&held, token] {
        // Needs a thread of its own, since reset() occupies this one. After 20000 rounds of 1 ms,
        // about 20 seconds, it sets `go` anyway, so a token that never expires cannot leave the
        // job stuck.
        for (int i = 0; i < 20000 && ! token.expired(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        held.go.set_value();
    });
    runner.reset();
    releaser.join();
    runPendingMessages();

    const Desk::Master* m = desk.find (1);
    ASSERT_NE (m, nullptr);
    // Still `finishing`, because the message that would have made it `made` found no runner to act
    // for.
    EXPECT_EQ (m->state, MasterState::finishing);
    EXPECT_FALSE (m->measured.has_value());
    EXPECT_EQ (m->samples, nullptr);
    // The project itself is still whole: the file took its name and its measurement is kept.
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM measures WHERE master = 1"), "1\n");
}

// Unlike a first take, a second one that lands too late must be undone on disk, as the first take
// is still a valid master with its own file and rows.
TEST_F (MasterResultsTest, AChosenTakeWrittenAsTheRunnerGoesLeavesTheFirstTakeAsStored)
{
    runner->go ({ "curve4Dense" });
    make (0, madeResult (0.5f, -9.0));
    ASSERT_EQ (desk.find (1)->state, MasterState::made);
    const juce::File first = folder.getChildFile ("#1 Dense.wav");
    // The number in brackets is the `choice` that the search reports below.
    const juce::File chosen = folder.getChildFile ("#1 Dense (2).wav");
    HeldMove held (chosen);
    std::future<void> reached = held.reached.get_future();
    const std::weak_ptr<int> token = runner->ticket().token;

    const auto observer = jobs->jobs[0].observer;
    fromWorker ([observer] {
        StopResult stop;
        stop.choice = 2;
        // Another rate than the first take's, so that a measurement of it is told apart.
        stop.master = madeResult (0.35f, -10.5, 48000.0);
        stop.damage = DamageResult {};
        stop.damage->grade = 4;
        observer->stopped (std::move (stop));
    });
    runPendingMessages();
    reached.wait();

    // The take is in place only once the runner is past its token: its change can never reach
    // the store's row of the master, so nothing of it may stay.
    std::thread releaser ([&held, token] {
        for (int i = 0; i < 20000 && ! token.expired(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        held.go.set_value();
    });
    runner.reset();
    releaser.join();
    runPendingMessages();

    EXPECT_TRUE (first.existsAsFile());
    EXPECT_FALSE (chosen.exists());
    EXPECT_FALSE (folder.getChildFile ("#1 Dense (2).wav.part").exists());
    EXPECT_EQ (rowsOf (folder, "SELECT file_name FROM masters WHERE number = 1"), "#1 Dense.wav\n");
    // A row left by the chosen take would read 48000.0 and a larger size: 48000 frames of 8 bytes
    // are 384000 bytes of samples, against 352800 for the first take.
    EXPECT_EQ (rowsOf (folder, "SELECT sample_rate, file_size FROM measures WHERE master = 1"),
               std::string ("44100.0|").append (std::to_string (first.getSize())).append ("\n"));
}

// The full replacement: file, rows, loudness, damage and log lines all have to become the second
// take's, while the figures of the first survive in gentlerKept.
TEST_F (MasterResultsTest, ASearchsChosenTryReplacesTheFirstTakeAndKeepsItAsTheGentlerRecord)
{
    runner->go ({ "curve4Clean", "curve4Extreme", "curve4Dense" });
    ASSERT_EQ (jobs->jobs.size(), 3u);
    // Three targets put Dense at master 3 and job index 2, so a mix-up of number and index would
    // show.
    ASSERT_EQ (desk.find (3)->targetName, "Dense");
    make (2, madeResult (0.5f, -9.0));
    ASSERT_EQ (desk.find (3)->state, MasterState::made);
    const juce::File first = folder.getChildFile ("#3 Dense.wav");
    ASSERT_TRUE (first.existsAsFile());

    const auto observer = jobs->jobs[2].observer;
    fromWorker ([observer] {
        DamageResult graded;
        graded.grade = 3;
        graded.score = DamageScore { -2.5, 0.3 };
        graded.reading.label = "Damage";
        graded.reading.value = "slightly annoying";
        // Grades the first take before the search ends. These values are the ones expected as the
        // "before" figures; without them there would be nothing to compare the chosen take with.
        observer->damaged (graded);

        StopResult stop;
        stop.choice = 2;
        stop.master = madeResult (0.35f, -10.5);
        stop.master->lines.push_back ({ 2.0, "try 2" });
        stop.damage = DamageResult {};
        stop.damage->grade = 4;
        stop.damage->score = DamageScore { -1.0, 0.05 };
        stop.damage->reading.label = "Damage";
        stop.damage->reading.value = "perceptible";
        observer->stopped (std::move (stop));
    });
    const juce::File chosen = folder.getChildFile ("#3 Dense (2).wav");
    // Waits for both signs, since the state is `made` before and after the swap and would tell
    // nothing.
    ASSERT_TRUE (until ([this, &chosen] { return desk.find (3)->file == chosen && ! desk.find (3)->grading.has_value(); }));

    const Desk::Master* m = desk.find (3);
    EXPECT_EQ (m->state, MasterState::made);
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (folder.getChildFile ("#3 Dense (2).wav.part").exists());
    EXPECT_EQ (projectsetup::wavChunkFormat (chosen), "3 2 44100 32");

    ASSERT_TRUE (m->gentlerKept.has_value());
    // The chosen take's loudness less the first one's: -10.5 - (-9.0) = -1.5.
    EXPECT_DOUBLE_EQ (m->gentlerKept->quieterLu, -1.5);
    EXPECT_EQ (m->gentlerKept->gradeBefore, 3);
    ASSERT_TRUE (m->gentlerKept->damageBefore.has_value());
    EXPECT_EQ (m->gentlerKept->damageBefore->odg, -2.5);
    EXPECT_EQ (m->gentlerKept->damageBefore->audibleShare, 0.3);

    EXPECT_EQ (m->damageGrade, 4);
    ASSERT_TRUE (m->damage.has_value());
    EXPECT_EQ (m->damage->odg, -1.0);
    ASSERT_TRUE (m->damageReading.has_value());
    EXPECT_EQ (m->damageReading->value, "perceptible");
    EXPECT_TRUE (m->settled);
    ASSERT_TRUE (m->result.has_value());
    EXPECT_EQ (m->result->integratedLufs, -10.5);
    EXPECT_EQ (m->result->lines.back().text, "try 2");
    ASSERT_NE (dynamic_cast<FileSamples*> (m->samples.get()), nullptr);

    EXPECT_EQ (rowsOf (folder, "SELECT file_name, damage, damage_odg, settled FROM masters WHERE number = 3"),
               "#3 Dense (2).wav|4|-1.0|1\n");
    // The new measurement takes the place of the old row; a second row beside it would give 2.
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM measures WHERE master = 3"), "1\n");
}

// A chosen take is an optional gain: when its file fails, the master stays made with no error, and
// the take's grade of 5 must not be credited to the first file.
TEST_F (MasterResultsTest, AChosenTakeThatCannotBeWrittenLeavesTheFirstAndClearsTheGrading)
{
    runner->go ({ "curve4Dense" });
    make (0, madeResult (0.5f, -9.0));
    ASSERT_EQ (desk.find (1)->state, MasterState::made);
    const juce::File first = folder.getChildFile ("#1 Dense.wav");

    const auto observer = jobs->jobs[0].observer;
    fromWorker ([observer] {
        StopResult stop;
        stop.choice = 1;
        // A take without samples cannot be written.
        stop.master = MasterResult {};
        stop.damage = DamageResult {};
        stop.damage->grade = 5;
        observer->stopped (std::move (stop));
    });
    runPendingMessages();
    // The state does not change in this case, so the end of the grading is what shows that the
    // runner is done with the take.
    ASSERT_TRUE (until ([this] { return ! desk.find (1)->grading.has_value(); }));

    const Desk::Master* m = desk.find (1);
    EXPECT_EQ (m->state, MasterState::made);
    EXPECT_EQ (m->file, first);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_FALSE (m->gentlerKept.has_value());
    EXPECT_TRUE (m->error.empty());
    // Zero is the grade of a master that has none: the first take was never graded here.
    EXPECT_EQ (m->damageGrade, 0);
    EXPECT_FALSE (folder.getChildFile ("#1 Dense (1).wav").exists());
    EXPECT_FALSE (folder.getChildFile ("#1 Dense (1).wav.part").exists());
    EXPECT_EQ (rowsOf (folder, "SELECT file_name FROM masters WHERE number = 1"), "#1 Dense.wav\n");
}

TEST_F (MasterResultsTest, ASearchThatDeliversNoTryEndsTheGradingAndKeepsItsLines)
{
    runner->go ({ "curve4Dense" });
    make (0, madeResult (0.5f, -9.0));
    // Set by hand because no progress was reported; otherwise the check that it is cleared would
    // hold from the start.
    desk.find (1)->grading = MasterProgress {};

    const auto observer = jobs->jobs[0].observer;
    fromWorker ([observer] {
        StopResult stop;
        // With choice 0 no master comes along in `stop`, only lines. They are added after those of
        // the first take, both on the desk and in log_lines.
        stop.choice = 0;
        stop.lines.push_back ({ 3.0, "the first try stays" });
        observer->stopped (std::move (stop));
    });
    runPendingMessages();

    const Desk::Master* m = desk.find (1);
    EXPECT_FALSE (m->grading.has_value());
    EXPECT_EQ (m->result->lines.back().text, "the first try stays");
    EXPECT_EQ (m->file, folder.getChildFile ("#1 Dense.wav"));
    EXPECT_EQ (rowsOf (folder, "SELECT text FROM log_lines WHERE master = 1 ORDER BY position DESC LIMIT 1"),
               "the first try stays\n");
}

TEST_F (MasterResultsTest, APreciseMasterIsNamedForTheMasterItIsFittedFrom)
{
    runner->go ({ "curve4Dense", "curve4Clean", "curve4Extreme" });
    // Only the first of the three jobs reports. The other two stay open, so fitFrom adds master 4
    // as the fourth job, at index 3.
    make (0, madeResult (0.5f, -9.0));
    Desk::Master* from = desk.find (1);
    ASSERT_EQ (from->state, MasterState::made);
    // madeResult brings neither these facts nor any damage, so the test puts them on the master
    // before it is fitted from.
    from->result->rule4 = Rule4Facts { 3.5, -12.0, -8.5, false };
    from->damageGrade = 4;
    from->damage = DamageScore { -1.2, 0.1 };

    runner->fitFrom (1);
    ASSERT_EQ (jobs->jobs.size(), 4u);
    ASSERT_EQ (desk.masters().back().number, 4);
    make (3, madeResult (0.4f, -10.0));

    const Desk::Master* precise = desk.find (4);
    ASSERT_EQ (precise->state, MasterState::made) << precise->error;
    EXPECT_EQ (precise->file, folder.getChildFile ("#4 Dense (precise).wav"));
    EXPECT_TRUE (precise->file.existsAsFile());
}

// Measures a file that no job has just delivered. Only a file that can be read as audio gives a
// measurement, samples and a row; the others end as failed, with the reason.
TEST_F (MasterResultsTest, MeasuringAStoredMasterFileLater)
{
    struct Case
    {
        const char* what;
        bool text;
        bool wav;
        MasterState state;
        std::string error;
    };
    const std::vector<Case> cases {
        { "missing", false, false, MasterState::failed, "File not found." },
        { "not audio", true, false, MasterState::failed, "Not an audio file" },
        { "a master file", false, true, MasterState::made, "" },
    };
    for (const Case& c : cases)
    {
        // Every case starts with a new master 1 in the `finishing` state, because leaving that
        // state is what the wait below looks for.
        desk.removeMaster (1);
        desk.addMaster ("ebu", "EBU", 1).state = MasterState::finishing;
        const juce::File file = folder.getChildFile ("#1 EBU.wav");
        // Clears the file of the case before, so that "missing" really has none.
        file.deleteFile();
        if (c.text)
            file.replaceWithText ("not really audio");
        if (c.wav)
        {
            ASSERT_TRUE (samplefiles::writeWav (file, madeResult (0.5f, -9.0, 48000.0).channels, 32, 48000.0));
        }
        desk.find (1)->file = file;

        runner->measureLater (1, file);
        ASSERT_TRUE (until ([this] { return desk.find (1)->state != MasterState::finishing; })) << c.what;

        const Desk::Master* m = desk.find (1);
        EXPECT_EQ (m->state, c.state) << c.what;
        // Compares only as many characters as are expected, 17 for "Not an audio file", so the
        // message may go on with details. An empty expectation matches any error.
        EXPECT_EQ (m->error.substr (0, c.error.size()), c.error) << c.what << ": " << m->error;
        // `wav` says both what was written and what is expected: only the real wave file yields a
        // measurement.
        EXPECT_EQ (m->measured.has_value(), c.wav) << c.what;
        EXPECT_EQ (m->samples != nullptr, c.wav) << c.what;
        EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM measures WHERE master = 1"), c.wav ? "1\n" : "0\n") << c.what;
    }
}

// `complete` decides whether a report counts as grading, and the take does not: takes 0 and 2 both
// count when complete, while take 0 without it is ignored.
TEST_F (MasterResultsTest, TheFirstTakesGradingOfAMadeMasterIsItsGradingProgress)
{
    runner->go ({ "curve4Dense" });
    make (0, madeResult (0.5f, -9.0));
    ASSERT_EQ (desk.find (1)->state, MasterState::made);
    const auto observer = jobs->jobs[0].observer;

    struct Case
    {
        bool complete;
        int take;
        bool graded;
    };
    for (const Case c : { Case { true, 0, true }, Case { true, 2, true }, Case { false, 0, false } })
    {
        // Cleared each time, so that the last case cannot pass or fail on what an earlier one
        // left.
        desk.find (1)->grading.reset();
        fromWorker ([observer, c] {
            MasterProgress progress;
            progress.fraction = 1.0;
            progress.stage = MasterStage::gradingDamage;
            progress.gradeFraction = 0.4;
            progress.take = c.take;
            progress.complete = c.complete;
            observer->progress (progress);
        });
        runPendingMessages();
        const Desk::Master* m = desk.find (1);
        EXPECT_EQ (m->grading.has_value(), c.graded) << c.complete << " take " << c.take;
        if (m->grading.has_value())
        {
            EXPECT_EQ (m->grading->gradeFraction, 0.4);
        }
        // The report carried gradingDamage, so this shows it went to `grading` and did not
        // overwrite the master's own progress.
        EXPECT_EQ (m->progress.stage, MasterStage::writingFile)
            << "a made master's own progress stays";
    }
}
TEST_F (MasterResultsTest, AReplacedFileGoesOnlyWhenNoMasterHasIt)
{
    runner->go ({ "curve4Dense" });
    make (0, madeResult (0.5f, -9.0));
    const juce::File own = desk.find (1)->file;
    const juce::File loose = folder.getChildFile ("#1 Dense (1).wav");
    ASSERT_TRUE (loose.replaceWithText ("an earlier take"));

    runner->dropReplaced (own);
    // A default juce::File names nothing; dropping it must have no effect, as happens when there
    // was no file to replace.
    runner->dropReplaced (juce::File());
    runner->dropReplaced (loose);
    EXPECT_TRUE (own.existsAsFile());
    EXPECT_FALSE (loose.exists());
}

// Failure can come at two steps, while writing the samples or while giving the file its final
// name, and both have to end without a row that says the file is there.
TEST_F (MasterResultsTest, AMasterWhoseFileCannotBeWrittenLeavesNoRowClaimingIt)
{
    struct Case
    {
        const char* what;
        bool samples;
        /** A folder of the file's name, with something in it, that no rename replaces. */
        bool nameTaken;
        const char* error;
    };
    const std::vector<Case> cases {
        { "not written", false, false, "no samples" },
        { "not named", true, true, "cannot name" },
    };
    // Counts jobs across the cases: each go() adds one, and the earlier ones stay in the list.
    std::size_t index = 0;
    for (const Case& c : cases)
    {
        desk.removeMaster (1);
        runner->go ({ "curve4Dense" });
        // Read from the desk and not assumed, as a master was removed just before in the second
        // round.
        const std::int32_t number = desk.masters().back().number;
        const juce::File file = folder.getChildFile ("#" + juce::String (number) + " Dense.wav");
        if (c.nameTaken)
        {
            // create() also makes the parent folders, so a folder now stands under the wav's name,
            // and with a file inside a rename cannot replace it.
            ASSERT_TRUE (file.getChildFile ("inside").create().wasOk()) << c.what;
        }
        MasterResult result = madeResult (0.5f, -9.0);
        if (! c.samples)
            result.channels.clear();
        make (index, std::move (result));

        const Desk::Master* m = desk.find (number);
        ASSERT_EQ (m->state, MasterState::failed) << c.what;
        EXPECT_NE (m->error.find (c.error), std::string::npos) << c.what << ": " << m->error;
        const std::string claim = "SELECT count(*) FROM masters WHERE number = " + std::to_string (number) + " AND has_facts = 1";
        EXPECT_EQ (rowsOf (folder, claim), "0\n") << c.what;

        // The job goes on grading the result that has no file: that brings no row back.
        const auto observer = jobs->jobs.at (index).observer;
        fromWorker ([observer] {
            DamageResult graded;
            graded.grade = 4;
            observer->damaged (graded);
        });
        runPendingMessages();
        // The desk still takes the grade, so the report was handled; only the database has to stay
        // without the row.
        EXPECT_EQ (desk.find (number)->damageGrade, 4) << c.what;
        EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM masters WHERE number = " + std::to_string (number)), "0\n") << c.what;
        // Deletes recursively because in the second case the name belongs to a folder with a file
        // in it.
        file.deleteRecursively();
        ++index;
    }
}

// The deletion falls after the result was accepted but before its write runs, so the queued job
// itself has to find out that its master is gone.
TEST_F (MasterResultsTest, AMasterDeletedWhileItsFileIsWrittenDoesNotComeBack)
{
    runner->go ({ "curve4Dense" });
    gate.hold (runner->io());
    const auto observer = jobs->jobs[0].observer;
    fromWorker ([observer] { observer->mastered (madeResult (0.5f, -9.0)); });
    runPendingMessages();
    ASSERT_EQ (desk.find (1)->state, MasterState::finishing);

    // The write is queued when the user deletes the master; it runs only afterwards.
    runner->deleteMaster (1);
    gate.release();
    projectsetup::settle (*runner);

    EXPECT_FALSE (folder.getChildFile ("#1 Dense.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("#1 Dense.wav.part").exists());
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM masters"), "0\n");
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM measures WHERE master = 1"), "0\n");
    // Opening the project again reads it from disk, where a stray file or row could bring the
    // master back.
    ASSERT_TRUE (projectsetup::openAndRead (*runner, source));
    EXPECT_TRUE (desk.masters().empty());
}

// One click deletes a made master and loses nothing for good: its file lies in the user's Trash
// with the info file that says where it was, and the block and its rows are gone. A Trash that
// refuses the file (here one that cannot be made) leaves the master, its file and its rows as
// they were, and says so.
TEST_F (MasterResultsTest, ADeletedMastersFileGoesToTheTrashOrTheMasterStays)
{
    const std::filesystem::path home = tempuser::userFolder();
    // Starts with no Trash: a file of the same name left in it would make the new one take another
    // name, and the exact path is checked below.
    std::filesystem::remove_all (home / ".local/share/Trash");
    runner->go ({ "curve4Dense" });
    make (0, madeResult (0.5f, -9.0));
    ASSERT_EQ (desk.find (1)->state, MasterState::made);
    const juce::File file = folder.getChildFile ("#1 Dense.wav");
    ASSERT_TRUE (file.existsAsFile());
    // Noted while the file is still in the folder, to compare with the copy in the Trash.
    const auto bytes = static_cast<std::uintmax_t> (file.getSize());
    std::vector<juce::File> told;
    runner->onNotTrashed = [&told] (const juce::File& refused) { told.push_back (refused); };

    // XDG_DATA_HOME is the folder in which the Trash is looked for. With a plain file already
    // named "Trash" there, the folder cannot be made. The variable is changed for one deletion
    // only and then set back.
    const std::filesystem::path refusing = home / "refusing";
    std::filesystem::create_directories (refusing);
    ASSERT_TRUE (juce::File ((refusing / "Trash").string()).replaceWithText ("a file where the Trash would be"));
    ::setenv ("XDG_DATA_HOME", refusing.c_str(), 1);
    runner->deleteMaster (1);
    ::setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    EXPECT_EQ (told, std::vector<juce::File> { file });
    ASSERT_NE (desk.find (1), nullptr);
    EXPECT_EQ (desk.find (1)->state, MasterState::made);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM masters WHERE number = 1 AND has_facts = 1"), "1\n");

    runner->deleteMaster (1);
    // Still one call, so the second deletion was not refused.
    EXPECT_EQ (told.size(), 1u);
    EXPECT_EQ (desk.find (1), nullptr);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM masters"), "0\n");
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM measures WHERE master = 1"), "0\n");
    const std::filesystem::path trash = home / ".local/share/Trash";
    ASSERT_TRUE (std::filesystem::is_regular_file (trash / "files/#1 Dense.wav"));
    EXPECT_EQ (std::filesystem::file_size (trash / "files/#1 Dense.wav"), bytes);
    // Python's own reading of the info file: the path it names, unquoted.
    const std::string info = (trash / "info/#1 Dense.wav.trashinfo").string();
    // The path is stored percent-encoded, and configparser would take '%' for interpolation, hence
    // interpolation=None. The info file's own name has a space and '#', so it is quoted for the
    // shell; print adds the newline expected at the end.
    EXPECT_EQ (outputOf ("python3 -c \"import configparser, sys, urllib.parse; c = configparser.ConfigParser(interpolation=None); "
                         "c.read(sys.argv[1], encoding='utf-8'); print(urllib.parse.unquote(c['Trash Info']['Path']))\" '"
                         + info + "'"),
               file.getFullPathName().toStdString() + "\n");
    // Opened again, the project finds no master to adopt.
    ASSERT_TRUE (projectsetup::openAndRead (*runner, source));
    EXPECT_TRUE (desk.masters().empty());
}

TEST_F (MasterResultsTest, ARestoredTakeMadeAgainLeavesNoEarlierTakeBehind)
{
    const juce::File take = folder.getChildFile ("#1 Dense (2).wav");
    {
        // Master 1 lies in its search's second try, but its result was never stored.
        Desk::Master stored = projectsetup::storedMaster (folder, 1, "curve4Dense", "Dense", false);
        // The helper's own wave is replaced by one under the second take's name, and the row is
        // stored with that name. The inner block closes the store before the project is opened.
        stored.file.deleteFile();
        stored.file = projectsetup::writeWave (take, 2400);
        auto store = projectsetup::storeOf (source);
        store->put (stored);
    }
    ASSERT_TRUE (projectsetup::openAndRead (*runner, source));
    // No go() was called: opening the project alone started this job.
    ASSERT_EQ (jobs->jobs.size(), 1u) << "the restored master is made again";
    make (0, madeResult (0.5f, -9.0));

    const Desk::Master* m = desk.find (1);
    ASSERT_EQ (m->state, MasterState::made) << m->error;
    // A master made again starts over as a first take, so its file has no number in brackets, and
    // the old "(2)" file has to go.
    EXPECT_EQ (m->file, folder.getChildFile ("#1 Dense.wav"));
    EXPECT_TRUE (m->file.existsAsFile());
    EXPECT_FALSE (take.exists());
    EXPECT_EQ (rowsOf (folder, "SELECT file_name FROM masters WHERE number = 1"), "#1 Dense.wav\n");
}

// Two files are at stake: the first take, already in place, and the chosen one, still queued when
// the master is deleted. Neither may remain.
TEST_F (MasterResultsTest, AMasterDeletedWhileItsChosenTakeIsWrittenKeepsNothingOfIt)
{
    runner->go ({ "curve4Dense" });
    make (0, madeResult (0.5f, -9.0));
    ASSERT_EQ (desk.find (1)->state, MasterState::made);
    gate.hold (runner->io());
    const auto observer = jobs->jobs[0].observer;
    fromWorker ([observer] {
        StopResult stop;
        stop.choice = 2;
        stop.master = madeResult (0.35f, -10.5);
        stop.damage = DamageResult {};
        stop.damage->grade = 4;
        observer->stopped (std::move (stop));
    });
    runPendingMessages();

    runner->deleteMaster (1);
    gate.release();
    projectsetup::settle (*runner);

    for (const std::string& name : namesIn (folder))
        EXPECT_NE (name.front(), '#') << name;
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM masters"), "0\n");
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM measures WHERE master = 1"), "0\n");
}
} // namespace

// Another program holding project.db's write lock while masters are made loses none of them: the
// rows wait on the file jobs' thread and are in the file once the lock goes. A project left while
// the lock is still held names the masters whose rows were given up; their files stay.
TEST_F (MasterResultsTest, MastersMadeWhileAnotherProgramHoldsTheProjectAreKeptOnceItLetsGo)
{
    std::vector<StoreDelay> told;
    std::vector<juce::StringArray> names;
    runner->onStoreDelayed = [&] (const StoreDelay& delay, const juce::StringArray& masters) {
        told.push_back (delay);
        names.push_back (masters);
    };
    runner->go ({ "curve4Dense", "spotify" });
    ASSERT_EQ (jobs->jobs.size(), 2u);
    const std::string path = folder.getChildFile ("project.db").getFullPathName().toStdString();
    {
        const auto other = sqlite::openDatabase (path);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without a write. Reading stays
        // possible, so rowsOf can show that the rows are not there yet.
        sqlite::execScript (other.get(), "BEGIN IMMEDIATE");
        make (0, madeResult (0.5f, -9.0));
        // The master counts as made on the desk although its rows are still waiting; the lock
        // delays only the database.
        ASSERT_EQ (desk.find (1)->state, MasterState::made);
        EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM masters"), "0\n");
        sqlite::execScript (other.get(), "COMMIT");
    }
    // Polled, because the commit only frees the lock; the waiting rows follow from the file jobs'
    // thread some time later.
    EXPECT_TRUE (until ([this] {
        return rowsOf (folder, "SELECT count(*) FROM masters WHERE number = 1 AND has_facts = 1") == "1\n"
               && rowsOf (folder, "SELECT count(*) FROM measures WHERE master = 1") == "1\n";
    }));
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM log_lines WHERE master = 1"), "1\n");

    const auto other = sqlite::openDatabase (path);
    sqlite::execScript (other.get(), "BEGIN IMMEDIATE");
    make (1, madeResult (0.25f, -14.0));
    // Closed while the lock is still held, so the rows of master 2 have no later chance. The
    // commit comes after it on purpose: earlier, they might still have been written.
    runner->closeSource();
    sqlite::execScript (other.get(), "COMMIT");
    ASSERT_FALSE (told.empty());
    // Looks at the last report only, as others about delays may have come before it.
    EXPECT_EQ (told.back().kind, StoreDelay::Kind::lost);
    EXPECT_EQ (names.back(), juce::StringArray ("#2 Spotify"));
    EXPECT_TRUE (folder.getChildFile ("#2 Spotify.wav").existsAsFile());
    EXPECT_EQ (rowsOf (folder, "SELECT count(*) FROM masters WHERE number = 2"), "0\n");
}
