#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/desk/runner/SourceSamples.h"
#include "brimvale/store/IoJobs.h"
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"
#include "tests/desk/runner/ProjectSetup.h"
#include "tests/desk/runner/ScriptedJobs.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tamblet::brimvale;
using namespace projectsetup;

namespace
{
using scriptedjobs::ScriptedJobs;
/** A desk of the edition with a runner on scripted jobs. */
struct Bench
{
    explicit Bench (Edition edition = Edition::one) : desk (edition)
    {
        auto scripted = std::make_unique<ScriptedJobs>();
        // Taken before the move, which leaves the local pointer empty. The runner owns the jobs
        // from then on, so this pointer is good only as long as the runner lives.
        jobs = scripted.get();
        runner = std::make_unique<MasterRunner> (desk, std::move (scripted));
    }

    ~Bench()
    {
        // The runner refers to the desk, so it goes first. Messages still queued are then run
        // while the desk exists, and none is left over for the next test.
        runner.reset();
        messagepump::runPendingMessages();
    }

    // Declared before the runner, so that it is built before it and destroyed after it.
    Desk desk;
    ScriptedJobs* jobs = nullptr;
    std::unique_ptr<MasterRunner> runner;
};

class MasterOpeningTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, not before each one.
    static void SetUpTestSuite() { prepareOnce(); }
};

TEST_F (MasterOpeningTest, StoredMastersComeBackAndALooseFileIsAdoptedAndStored)
{
    const juce::File source = newSource ("song.wav");
    const juce::File folder = projectFolderFor (source);
    {
        auto store = storeOf (source);
        // The last argument says whether the master is stored with its whole result; one stored
        // with false is made again after opening, as later tests show.
        const Desk::Master first = storedMaster (folder, 1, "curve4Clean", "Clean", true);
        store->put (first);
        // Only master 1 gets a stored measurement. That is why it comes back as made below while
        // master 3, whole but not measured, comes back as finishing.
        storeMeasured (*store, 1, first.file);
        store->put (storedMaster (folder, 3, "cd", "CD", true));
    }
    // In the folder but not in the store: its number and name can come only from the file name.
    writeWave (folder.getChildFile ("#2 Dense.wav"), 2400);

    Bench bench;
    bench.runner->open (source);

    // Stored masters come first and the adopted file after them, so the order is not that of the
    // numbers.
    EXPECT_EQ (numbersOn (bench.desk), (std::vector<std::int32_t> { 1, 3, 2 }));
    const Desk::Master* made = bench.desk.find (1);
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->state, MasterState::made);
    EXPECT_NE (made->samples, nullptr);
    EXPECT_EQ (made->progress.fraction, 1.0);
    EXPECT_EQ (bench.desk.find (3)->state, MasterState::finishing);
    const Desk::Master* loose = bench.desk.find (2);
    ASSERT_NE (loose, nullptr);
    EXPECT_EQ (loose->state, MasterState::finishing);
    // "Dense" names a max mode and a curve-4 mode; the later in the catalogue wins.
    EXPECT_EQ (loose->targetKey, "curve4Dense");
    EXPECT_EQ (loose->targetName, "Dense");
    // Asked before settle: the adopted master has its row as soon as open returns.
    EXPECT_EQ (askSqlite (source, "SELECT number, target_key, target_name, file_name FROM masters ORDER BY number;"),
               "1|curve4Clean|Clean|#1 Clean.wav\n2|curve4Dense|Dense|#2 Dense.wav\n3|cd|CD|#3 CD.wav");

    settle (*bench.runner);
    // Every master had its whole result: none is made again.
    EXPECT_TRUE (bench.jobs->jobs.empty());
    ASSERT_NE (bench.runner->sourceSamples(), nullptr);
    EXPECT_EQ (bench.runner->sourceSamples()->length(), 4800);
    // Masters 2 and 3 lacked a measurement as well, yet only the source is measured through the
    // jobs.
    ASSERT_EQ (bench.jobs->measured.size(), 1u);
    EXPECT_EQ (bench.jobs->measured[0]->name, "song.wav");
    EXPECT_EQ (bench.jobs->measured[0]->bits, 24);
    // The source was copied into its project.
    EXPECT_TRUE (folder.getChildFile ("song.wav").existsAsFile());
}

TEST_F (MasterOpeningTest, WishesComeFromTheStoreOrAreTheCurveFourModes)
{
    struct Case
    {
        const char* what;
        // Empty means that no wishes were ever put, which brings the default modes.
        std::optional<std::vector<std::string>> stored;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases {
        { "never stored", std::nullopt, { "curve4Clean", "curve4Dense", "curve4Extreme" } },
        { "stored", std::vector<std::string> { "cd", "spotify" }, { "cd", "spotify" } },
        { "a distributor among them", std::vector<std::string> { "distrokid", "lp" }, { "lp" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::File source = newSource ("wishes.wav");
        if (c.stored.has_value())
            storeOf (source)->putWishes (*c.stored);
        else
            storeOf (source);
        // The rows as stored, to compare with after opening. With distrokid and lp stored the desk
        // shows only lp, but both rows must stay.
        const std::string before = askSqlite (source, "SELECT target_key FROM wishes ORDER BY position;");

        Bench bench;
        // A wish of the desk's own from before, which opening has to replace in each case.
        bench.desk.setWishes ({ "club" });
        bench.runner->open (source);
        EXPECT_EQ (bench.desk.wishes(), c.shown);
        // What was read is not written back, even where it was made valid.
        EXPECT_EQ (askSqlite (source, "SELECT target_key FROM wishes ORDER BY position;"), before);
    }
}

TEST_F (MasterOpeningTest, OnlyMastersThatMayBeMadeHereAreMadeAgain)
{
    // The key, the warmth and the edition decide whether a master that lacks its grade may be made
    // here; a complete one is left alone whatever they are. The state is the one right after open
    // and depends on the measurement alone: a measured master is made, any other is finishing. So
    // the measured delivery in Edition 0 shows as made at first and is still made again.
    struct Case
    {
        const char* what;
        Edition edition;
        std::string key;
        bool warm;
        bool complete;
        bool measured;
        bool madeAgain;
        MasterState state;
    };
    const std::vector<Case> cases {
        { "a distributor without a grade", Edition::one, "distrokid", false, false, false, false, MasterState::finishing },
        { "a measured distributor without a grade", Edition::one, "distrokid", false, false, true, false, MasterState::made },
        { "a warm mode in Edition 1", Edition::one, "curve4Dense", true, false, false, true, MasterState::finishing },
        { "a warm mode in Edition 0", Edition::zero, "curve4Dense", true, false, false, false, MasterState::finishing },
        { "a warm service in Edition 1", Edition::one, "spotify", true, false, false, false, MasterState::finishing },
        { "a service in Edition 1", Edition::one, "spotify", false, false, false, true, MasterState::finishing },
        { "a service in Edition 0", Edition::zero, "spotify", false, false, false, false, MasterState::finishing },
        { "a delivery in Edition 0", Edition::zero, "cd", false, false, true, true, MasterState::made },
        { "a whole delivery", Edition::zero, "cd", false, true, false, false, MasterState::finishing },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::File source = newSource ("remade.wav");
        {
            auto store = storeOf (source);
            Desk::Master stored = storedMaster (projectFolderFor (source), 1, c.key, "Target", true);
            // Starts from a whole result and takes the grade and the damage away, so that an
            // incomplete case differs from a complete one in nothing else.
            if (! c.complete)
            {
                // Its result is in, but the grade never came.
                stored.damageGrade = 0;
                stored.damage.reset();
            }
            stored.warm = c.warm;
            store->put (stored);
            if (c.measured)
                storeMeasured (*store, 1, stored.file);
        }

        Bench bench (c.edition);
        bench.runner->open (source);
        ASSERT_NE (bench.desk.find (1), nullptr);
        EXPECT_EQ (bench.desk.find (1)->state, c.state);
        // Even a master that will be made again has no job yet: that waits for the source to be
        // read.
        EXPECT_TRUE (bench.jobs->jobs.empty());

        settle (*bench.runner);
        // The size is asserted because the next lines index the first job.
        ASSERT_EQ (bench.jobs->jobs.size(), c.madeAgain ? 1u : 0u);
        if (c.madeAgain)
        {
            EXPECT_EQ (bench.jobs->jobs[0].order.targetKey, c.key);
            EXPECT_EQ (bench.desk.find (1)->state, MasterState::making);
        }
        else
            // Kept as it is, and measured again from its file when it had no measurement.
            EXPECT_EQ (bench.desk.find (1)->state, MasterState::made);
    }
}

TEST_F (MasterOpeningTest, ARestoredMasterStartsAfterTheSourceIsReadAndAfterMastersAskedForMeanwhile)
{
    const juce::File source = newSource ("order.wav");
    storeOf (source)->put (storedMaster (projectFolderFor (source), 1, "curve4Clean", "Clean", false));

    Bench bench;
    bench.runner->open (source);
    // Asked for between open and settle, while the source is still unread, so the new master can
    // only be queued. It gets number 2, as the restored one holds 1.
    bench.runner->go ({ "curve4Dense" });
    ASSERT_EQ (bench.desk.find (2)->state, MasterState::queued);
    EXPECT_TRUE (bench.jobs->jobs.empty());

    settle (*bench.runner);
    ASSERT_EQ (bench.jobs->jobs.size(), 2u);
    // The jobs run against the order of the numbers: the one the user asked for goes first, the
    // restored one after it.
    EXPECT_EQ (bench.jobs->jobs[0].order.targetKey, "curve4Dense");
    EXPECT_EQ (bench.jobs->jobs[1].order.targetKey, "curve4Clean");
    // Each master must carry the id of its own job, or reports would reach the wrong one.
    EXPECT_EQ (bench.desk.find (1)->job, bench.jobs->jobs[1].id);
    EXPECT_EQ (bench.desk.find (2)->job, bench.jobs->jobs[0].id);
}

TEST_F (MasterOpeningTest, OpeningRestoresTheDeskAndWritesNothingBack)
{
    const juce::File source = newSource ("kept.wav");
    {
        auto store = storeOf (source);
        const Desk::Master made = storedMaster (projectFolderFor (source), 1, "curve4Clean", "Clean", true);
        store->put (made);
        storeMeasured (*store, 1, made.file);
        store->putWishes ({ "cd", "lp" });
        store->putCharacter (true);
        store->putOwn ({ -12.0, -2.0 });
        ProjectStore::View view;
        view.leastHeight = 200;
        view.drawerOpen = false;
        view.unmatched = true;
        view.traces[1] = false;
        store->putView (view);
        // The active master, the cue in seconds and the two ends of the view, as they are read
        // back from the desk below.
        store->putPlace ({ 1, 3.5, 0.25, 0.5 });
        store->putNote ({ 7, Notes::Track {}, "kept note", 10, 20 });
    }
    // Starts after the store has been filled, so the preparation above does not count as a write.
    watchWrites (source);

    Bench bench;
    bench.runner->open (source);
    // Has to be asked before settle, which does bring one write.
    EXPECT_EQ (writtenSince (source), "");
    EXPECT_EQ (bench.desk.wishes(), (std::vector<std::string> { "cd", "lp" }));
    EXPECT_TRUE (bench.desk.warm());
    EXPECT_EQ (bench.desk.own().lufs, -12.0);
    EXPECT_EQ (bench.desk.own().dbtp, -2.0);
    EXPECT_EQ (bench.desk.look().leastHeight, 200);
    EXPECT_FALSE (bench.desk.look().drawerOpen);
    EXPECT_FALSE (bench.desk.look().traces[1]);
    EXPECT_EQ (bench.desk.look().listen, ListenMode::none);
    EXPECT_EQ (bench.desk.active(), 1);
    EXPECT_EQ (bench.desk.cueSeconds(), 3.5);
    EXPECT_EQ (bench.desk.viewFrom(), 0.25);
    EXPECT_EQ (bench.desk.viewTo(), 0.5);
    ASSERT_EQ (bench.desk.notes().notes().size(), 1u);
    EXPECT_EQ (bench.desk.notes().notes()[0].body, "kept note");

    // The read source tells the desk its masters changed: only the made master's flags go again.
    settle (*bench.runner);
    // Exactly one write since the watch began; wishes, place, notes and the rest are still
    // untouched.
    EXPECT_EQ (writtenSince (source), "look");
    EXPECT_EQ (askSqlite (source, "SELECT hidden, wave FROM masters;"), "0|1");
}

TEST_F (MasterOpeningTest, LeavingTheProjectWritesThePlace)
{
    const juce::File source = newSource ("left.wav");
    storeOf (source);
    Bench bench;
    bench.runner->open (source);
    settle (*bench.runner);

    bench.desk.setView (0.125, 0.375);
    bench.desk.setCue (7.25, true);
    // Moving the view and the cue changes only the desk. The store keeps its starting values until
    // the project is left.
    EXPECT_EQ (askSqlite (source, "SELECT cue_seconds, view_from, view_to FROM project;"), "0.0|0.0|1.0");

    bench.runner->closeSource();
    // Asked without a settle in between: the place is in the store when closeSource returns.
    EXPECT_EQ (askSqlite (source, "SELECT cue_seconds, view_from, view_to FROM project;"), "7.25|0.125|0.375");
    EXPECT_EQ (bench.runner->sourceSamples(), nullptr);
    EXPECT_TRUE (bench.desk.masters().empty());
    // No project is open: GO makes nothing.
    bench.runner->go ({ "curve4Dense" });
    EXPECT_TRUE (bench.desk.masters().empty());
}

TEST_F (MasterOpeningTest, ClearingKeepsTheSourceMeasurementAndTheSourceAudio)
{
    const juce::File source = newSource ("cleared.wav");
    const juce::File folder = projectFolderFor (source);
    {
        auto store = storeOf (source);
        const Desk::Master made = storedMaster (folder, 1, "curve4Clean", "Clean", true);
        store->put (made);
        storeMeasured (*store, 1, made.file);
        store->putWishes ({ "cd" });
    }
    writeWave (folder.getChildFile ("#2 Dense.wav"), 2400);

    Bench bench;
    bench.runner->open (source);
    settle (*bench.runner);
    // The scripted jobs only record that the source is to be measured, so the test hands in the
    // result itself. The path is absolute, as a relative one is not kept, and 0.1 seconds is 4800
    // frames at 48000.
    tamblet::Measured measured;
    measured.path = source.getFullPathName().toStdString();
    measured.report.sampleRate = 48000.0;
    measured.report.channels = 2;
    measured.report.seconds = 0.1;
    bench.runner->keepSourceMeasuring (measured);
    settle (*bench.runner);
    // The loose "#2 Dense.wav" was adopted and measured.
    ASSERT_EQ (askSqlite (source, "SELECT master, seconds FROM measures ORDER BY master;"), "0|0.1\n1|0.05\n2|0.05");
    // Kept to compare the pointer after clearing: the same object means that the audio was not
    // read again.
    const auto samples = bench.runner->sourceSamples();
    ASSERT_NE (samples, nullptr);

    bench.runner->clearProject();
    settle (*bench.runner);
    EXPECT_TRUE (bench.desk.masters().empty());
    EXPECT_TRUE (listMasterFiles (folder).empty());
    EXPECT_EQ (askSqlite (source, "SELECT count(*) FROM masters;"), "0");
    // Only the source's row is left, and the jobs below still show a single measuring, so clearing
    // does not ask for another.
    EXPECT_EQ (askSqlite (source, "SELECT master, seconds FROM measures;"), "0|0.1");
    EXPECT_EQ (bench.runner->sourceSamples(), samples);
    EXPECT_EQ (bench.jobs->measured.size(), 1u);
    EXPECT_TRUE (source.existsAsFile());
    // The stored wish for cd is gone too, and the desk is back at the modes of a project that
    // never had any.
    EXPECT_EQ (bench.desk.wishes(), (std::vector<std::string> { "curve4Clean", "curve4Dense", "curve4Extreme" }));
    // The project stays open: GO starts at once on the kept audio.
    bench.runner->go ({ "cd" });
    // No settle is needed before this, since the source has already been read. Numbering starts
    // again at 1.
    ASSERT_EQ (bench.jobs->jobs.size(), 1u);
    EXPECT_EQ (bench.desk.find (1)->state, MasterState::making);
}

TEST_F (MasterOpeningTest, ASourceThatCannotBeReadFailsTheMastersWaitingForIt)
{
    const juce::File source = sourcesFolder().getChildFile ("broken.wav");
    // The file exists but is no audio, so the failure shows only when the source is read, after
    // open and go have accepted it.
    source.replaceWithText ("not audio at all");
    storeOf (source)->put (storedMaster (projectFolderFor (source), 1, "curve4Clean", "Clean", false));

    Bench bench;
    bench.runner->open (source);
    bench.runner->go ({ "curve4Dense" });
    settle (*bench.runner);

    EXPECT_TRUE (bench.jobs->jobs.empty());
    EXPECT_EQ (bench.runner->sourceSamples(), nullptr);
    // Number 2 is the master asked for just now, 1 the restored one; only the first is told of the
    // failure.
    const Desk::Master* asked = bench.desk.find (2);
    ASSERT_NE (asked, nullptr);
    EXPECT_EQ (asked->state, MasterState::failed);
    // The message names the file without its folder.
    EXPECT_EQ (asked->error, "cannot read broken.wav");
    // The restored master keeps waiting as it was.
    EXPECT_EQ (bench.desk.find (1)->state, MasterState::finishing);
    EXPECT_TRUE (bench.desk.find (1)->error.empty());
}

TEST_F (MasterOpeningTest, AReadOfAnEarlierOpeningChangesNothing)
{
    const juce::File first = newSource ("first.wav", 4800);
    const juce::File second = newSource ("second.wav", 2400);

    Bench bench;
    bench.runner->open (first);
    // This master waits for the first source and has to go with that project when the second is
    // opened.
    bench.runner->go ({ "curve4Dense" });
    // Opened before any settle, so the first file's read can still be under way or its result
    // waiting to be delivered.
    bench.runner->open (second);
    settle (*bench.runner);

    EXPECT_TRUE (bench.desk.masters().empty());
    EXPECT_TRUE (bench.jobs->jobs.empty());
    ASSERT_EQ (bench.jobs->measured.size(), 1u);
    EXPECT_EQ (bench.jobs->measured[0]->name, "second.wav");
    ASSERT_NE (bench.runner->sourceSamples(), nullptr);
    // The sources differ in length so that this can tell them apart: 4800 would mean that the
    // first read had got through.
    EXPECT_EQ (bench.runner->sourceSamples()->length(), 2400);
}

TEST_F (MasterOpeningTest, OpeningAnotherFileCancelsTheJobsAndTheirLateReportsChangeNothing)
{
    const juce::File first = newSource ("making.wav");
    const juce::File second = newSource ("next.wav");

    Bench bench;
    bench.runner->open (first);
    settle (*bench.runner);
    bench.runner->go ({ "curve4Dense" });
    ASSERT_EQ (bench.jobs->jobs.size(), 1u);
    // A copy, not a reference: the second job is added to the same vector, which may move its
    // elements.
    const auto old = bench.jobs->jobs[0];

    bench.runner->open (second);
    // The cancelling happens within open itself, before any settle.
    EXPECT_EQ (bench.jobs->cancelled, (std::vector<std::int64_t> { old.id }));
    settle (*bench.runner);
    bench.runner->go ({ "curve4Dense" });
    ASSERT_EQ (bench.jobs->jobs.size(), 2u);

    // Master #1 of the new project has the old one's number; the old job's report is not its.
    std::thread worker ([observer = old.observer] { observer->failed ("late", FailReason::other); });
    worker.join();
    // The report can reach the desk only through queued messages, so without this the checks below
    // could pass before it had arrived.
    messagepump::runPendingMessages();
    EXPECT_EQ (bench.desk.find (1)->state, MasterState::making);
    EXPECT_TRUE (bench.desk.find (1)->error.empty());
}

TEST_F (MasterOpeningTest, AProjectWithoutAStoreStillMakesMasters)
{
    const juce::File source = newSource ("nostore.wav");
    const juce::File folder = projectFolderFor (source);
    // Plain text where the database should be, so the project has no store while its source is
    // good.
    folder.getChildFile ("project.db").replaceWithText ("this is not a database");

    Bench bench;
    bench.runner->open (source);
    settle (*bench.runner);
    bench.runner->go ({ "curve4Dense" });
    ASSERT_EQ (bench.jobs->jobs.size(), 1u);
    // Working without a store must not replace the file that could not be opened.
    EXPECT_EQ (folder.getChildFile ("project.db").loadFileAsString(), "this is not a database");
}

TEST_F (MasterOpeningTest, AMeasurementOfARelativePathIsNotKept)
{
    const juce::File source = newSource ("relative.wav");
    storeOf (source);
    Bench bench;
    bench.runner->open (source);
    settle (*bench.runner);
    tamblet::Measured measured;
    // Names the right file but not its folder; the runner keeps a source measurement only under a
    // full path.
    measured.path = "relative.wav";
    bench.runner->keepSourceMeasuring (measured);
    settle (*bench.runner);
    EXPECT_EQ (askSqlite (source, "SELECT count(*) FROM measures;"), "0");
}
} // namespace

// Opening a project removes the part files that writes cut off left in its folder, but not one
// a running file job claims.
TEST_F (MasterOpeningTest, OpeningRemovesLeftoverPartFilesThatNoJobClaims)
{
    const juce::File source = newSource ("parts.wav");
    const juce::File folder = projectFolderFor (source);
    const juce::File leftover = folder.getChildFile ("#1 Spotify.wav.part");
    const juce::File claimed = folder.getChildFile ("#2 Club.wav.part");
    ASSERT_TRUE (leftover.replaceWithText (juce::String::repeatedString ("p", 4096)));
    ASSERT_TRUE (claimed.replaceWithText ("p"));

    // Declared before the bench, so the claim is still held while the runner is taken down.
    const PartFileClaim claim (claimed);
    Bench bench;
    bench.runner->open (source);
    settle (*bench.runner);
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (claimed.existsAsFile());
    // Both names start with a number like a master's, yet part files are not adopted.
    EXPECT_TRUE (bench.desk.masters().empty());
}

// A project.db that cannot be opened is told, with its kind and file, and left as it was; the
// project's master files are still on the desk.
TEST_F (MasterOpeningTest, AProjectFileThatIsRefusedIsToldAndLeftAsItWas)
{
    const juce::File source = newSource ("refused.wav");
    const juce::File folder = projectFolderFor (source);
    const juce::File db = folder.getChildFile ("project.db");
    // 15 characters repeated 1000 times, far longer than the 100-byte header of an SQLite file, so
    // it is refused for its content and not for being short.
    const juce::String junk = juce::String::repeatedString ("not a database ", 1000);
    ASSERT_TRUE (db.replaceWithText (junk));
    writeWave (folder.getChildFile ("#1 Dense.wav"), 2400);

    Bench bench;
    std::vector<StoreRefusal> told;
    juce::File toldFile;
    // Set before open, because the refusal is told during that call; the check below comes before
    // any settle.
    bench.runner->onStoreRefused = [&] (StoreRefusal refusal, const juce::File& file, const juce::String& reason) {
        told.push_back (refusal);
        toldFile = file;
        EXPECT_FALSE (reason.isEmpty());
    };
    bench.runner->open (source);
    EXPECT_EQ (told, (std::vector<StoreRefusal> { StoreRefusal::damaged }));
    EXPECT_EQ (toldFile, db);
    // With no store to read, the master comes from the name of its file alone.
    EXPECT_EQ (numbersOn (bench.desk), (std::vector<std::int32_t> { 1 }));
    settle (*bench.runner);
    // Compared after settle as well, so that no later work has written to the refused file either.
    EXPECT_EQ (db.loadFileAsString(), junk);

    // A project whose file opens is not told of.
    told.clear();
    bench.runner->open (newSource ("fine.wav"));
    EXPECT_TRUE (told.empty());
    settle (*bench.runner);
}
