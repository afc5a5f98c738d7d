/*
 * Checks what reaches the project database when the desk changes while a runner has a project
 * open. The fixture fills a store, puts SQLite triggers on it that log writes by kind, lets a
 * runner open it and empties the log. The table of cases then applies one desk change each and
 * compares the logged kinds, and where given the stored values, with what is expected. Two further
 * tests cover which search job is preferred and a project whose database file cannot be used.
 */
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"
#include "tests/desk/runner/ProjectSetup.h"
#include "tests/desk/runner/ScriptedJobs.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using namespace projectsetup;

namespace
{
class MasterSavingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { prepareOnce(); }

    /** Opens a project of a new source whose store holds master 1, made and measured, and
        master 2, whole but not measured; every write from here on is logged. */
    void openProject()
    {
        source = newSource ("saved.wav");
        {
            // The store lives only in this scope, so it is closed before the triggers are added
            // and the runner opens the same project.
            auto store = storeOf (source);
            const juce::File folder = projectFolderFor (source);
            const Desk::Master made = storedMaster (folder, 1, "curve4Clean", "Clean", true);
            store->put (made);
            // The measurement carries the stamp of the file as it is now, so it has to follow the
            // writing of the file in storedMaster.
            storeMeasured (*store, 1, made.file);
            store->put (storedMaster (folder, 2, "cd", "CD", true));
        }
        // The triggers come after the two puts, which are therefore never logged.
        watchWrites (source);
        auto scripted = std::make_unique<ScriptedJobs>();
        // The runner takes ownership on the next line; this plain pointer is valid only as long as
        // that runner lives.
        jobs = scripted.get();
        runner = std::make_unique<MasterRunner> (desk, std::move (scripted));
        runner->open (source);
        // Opening may write too: its file jobs must end first, so that the log emptied next holds
        // nothing of the opening.
        settle (*runner);
        forgetWrites (source);
    }

    void TearDown() override
    {
        // The runner goes first, then messages still queued are delivered while the desk exists.
        runner.reset();
        messagepump::runPendingMessages();
    }

    // Declared before the runner, so it is destroyed after it.
    Desk desk { Edition::one };
    ScriptedJobs* jobs = nullptr;
    std::unique_ptr<MasterRunner> runner;
    juce::File source;
};

TEST_F (MasterSavingTest, EachChangeWritesWhatChangedAndNothingElse)
{
    struct Case
    {
        const char* what;
        std::function<void (Desk&, MasterRunner&)> change;
        /** The kinds written, in name order. */
        std::string written;
        /** A query on the database and its answer, when the case checks the stored values. */
        const char* query = nullptr;
        // As sqlite3 prints it: columns parted by "|", rows by a line break.
        const char* answer = nullptr;
    };
    const std::vector<Case> cases {
        { "heights while dragging", [] (Desk& d, MasterRunner&) { d.setHeights (200, true, true); }, "" },
        { "heights let go",
          [] (Desk& d, MasterRunner&) {
              // The last argument marks a drag still going on; only the call with false is
              // expected to write, hence 210 and not 200.
              d.setHeights (200, true, true);
              d.setHeights (210, true, false);
          },
          "view", "SELECT least_height, fixed_height FROM project;", "210|1" },
        { "the drawer", [] (Desk& d, MasterRunner&) { d.setDrawerOpen (false); }, "view",
          "SELECT drawer_open FROM project;", "0" },
        { "hidden blocks",
          [] (Desk& d, MasterRunner&) {
              d.find (1)->hidden = true;
              // Set just like master 1's flag, yet the answer expects 2|0: the flag of the
              // unmeasured master is not stored.
              d.find (2)->hidden = true;
              d.notifyMasters();
          },
          "look", "SELECT number, hidden FROM masters ORDER BY number;", "1|1\n2|0" },
        { "the original hidden",
          [] (Desk& d, MasterRunner&) {
              // The flag is a column of the project, logged as "view"; notifyMasters also writes
              // the masters' looks, hence "look view".
              d.look().originalHidden = true;
              d.notifyMasters();
          },
          "look view", "SELECT original_hidden FROM project;", "1" },
        { "the own target as it was",
          [] (Desk& d, MasterRunner& r) {
              // The triggers fire even when an UPDATE leaves the values equal, so an empty log
              // shows that no such statement ran, not even at the explicit save.
              d.setOwnTarget (d.own());
              r.save();
          },
          "" },
        { "another own target", [] (Desk& d, MasterRunner&) { d.setOwnTarget ({ -10.0, -1.5 }); }, "own",
          "SELECT own_lufs, own_dbtp FROM project;", "-10.0|-1.5" },
        { "the warm character", [] (Desk& d, MasterRunner&) { d.setWarm (true); }, "warm",
          "SELECT warm FROM project;", "1" },
        { "a wish", [] (Desk& d, MasterRunner&) { d.setWished ("cd", true); }, "wishes",
          "SELECT target_key FROM wishes ORDER BY position;", "curve4Clean\ncurve4Dense\ncurve4Extreme\ncd" },
        { "the cue while dragging", [] (Desk& d, MasterRunner&) { d.setCue (5.0, true); }, "" },
        { "the view range", [] (Desk& d, MasterRunner&) { d.setView (0.25, 0.5); }, "" },
        // The active master itself waits for the next cue; the look remembers it as chosen.
        { "a new active master", [] (Desk& d, MasterRunner&) { d.setActive (1); }, "view",
          "SELECT active_master, chosen_master FROM project;", "0|1" },
        { "the cue let go",
          [] (Desk& d, MasterRunner&) {
              d.setView (0.25, 0.5);
              // This alone gives "view" through chosen_master; active_master and the view range
              // are stored with the cue once it is let go, which gives "place".
              d.setActive (1);
              d.setCue (5.0, true);
              d.setCue (5.0, false);
          },
          "place view", "SELECT active_master, cue_seconds, view_from, view_to FROM project;", "1|5.0|0.25|0.5" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The old runner must be gone before the desk is cleared, so that it cannot take the
        // clearing for a change to save. Each case then gets a new source with its own database
        // and log.
        runner.reset();
        desk.clear();
        openProject();
        c.change (desk, *runner);
        // No messages are delivered in between, so an expected write must be in the database by
        // the time the change returns.
        EXPECT_EQ (writtenSince (source), c.written);
        if (c.query != nullptr)
        {
            EXPECT_EQ (askSqlite (source, c.query), c.answer);
        }
    }
}

TEST_F (MasterSavingTest, MakingAMasterActivePrefersItsSearch)
{
    openProject();
    runner->go ({ "lp" });
    ASSERT_EQ (jobs->jobs.size(), 1u);
    EXPECT_EQ (desk.active(), 3);
    // The new master 3 is active and its job is the one preferred.
    EXPECT_EQ (jobs->preferred, (std::vector<std::int64_t> { jobs->jobs[0].id }));
    desk.setActive (1);
    // Master 1 is complete and has no job here, so activating it adds no preference.
    EXPECT_EQ (jobs->preferred.size(), 1u);
}

TEST_F (MasterSavingTest, WithoutAStoreNotesLiveOnlyOnTheDesk)
{
    source = newSource ("unkept.wav");
    const juce::File db = projectFolderFor (source).getChildFile ("project.db");
    // Without a SQLite header the file cannot be opened as a database, which leaves the runner
    // without a store.
    db.replaceWithText ("this is not a database");
    runner = std::make_unique<MasterRunner> (desk, std::make_unique<ScriptedJobs>());
    runner->open (source);
    settle (*runner);

    desk.notes().add (Notes::Track {}, "only here", 1000);
    desk.setCue (4.0, false);
    desk.setWished ("cd", true);
    ASSERT_EQ (desk.notes().notes().size(), 1u);
    EXPECT_EQ (desk.notes().notes()[0].body, "only here");
    // The file is compared only after closing, so a save made on closing would show as well.
    runner->closeSource();
    EXPECT_EQ (db.loadFileAsString(), "this is not a database");
    // The pattern also matches SQLite's side files such as "project.db-journal"; a count of 1
    // means that none was left beside the untouched file.
    EXPECT_EQ (projectFolderFor (source).getNumberOfChildFiles (juce::File::findFiles, "project.db*"), 1);
}
} // namespace
