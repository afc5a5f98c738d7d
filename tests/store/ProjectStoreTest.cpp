#include "brimvale/store/ProjectStore.h"
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/Sqlite.h"

#include "StoreTestSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using namespace tamblet::brimvale;
using namespace storetest;

namespace
{
juce::File folderOf (const testsignals::TempFolder& folder)
{
    return juce::File (folder.path.string());
}

std::unique_ptr<ProjectStore> openStore (const juce::File& folder, const juce::String& source = "/music/Song.wav")
{
    juce::String error;
    auto store = ProjectStore::open (folder, juce::File (source), error);
    EXPECT_NE (store, nullptr) << error;
    EXPECT_TRUE (error.isEmpty()) << error;
    return store;
}

std::string databaseOf (const juce::File& folder)
{
    return folder.getChildFile ("project.db").getFullPathName().toStdString();
}

/** A second connection of the test's own, for what the store has no operation for. */
void runSql (const juce::File& folder, const std::string& sql)
{
    const auto db = sqlite::openDatabase (databaseOf (folder));
    sqlite::execScript (db.get(), sql);
}
} // namespace

// A new folder gets a file at the current version in the WAL journal with one project row made
// now; opening it again keeps when it was made, moves the opening on and takes the new path.
TEST (ProjectStore, OpeningMakesOneProjectRowThatReopeningKeeps)
{
    if (! sqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed (scripts/setup installs it)";
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);
    const std::int64_t before = juce::Time::currentTimeMillis();
    {
        const auto store = openStore (folder, "/music/Song.wav");
        ASSERT_NE (store, nullptr);
    }
    const std::string db = databaseOf (folder);
    EXPECT_EQ (sqliteSays (db, "PRAGMA user_version"), "16\n");
    EXPECT_EQ (sqliteSays (db, "PRAGMA journal_mode"), "wal\n");
    EXPECT_EQ (sqliteSays (db, "SELECT count(*), source, created_ms = opened_ms FROM project"), "1|/music/Song.wav|1\n");
    const std::string created = sqliteSays (db, "SELECT created_ms FROM project");
    EXPECT_GE (std::stoll (created), before);

    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    {
        const auto again = openStore (folder, "/elsewhere/Song.wav");
        ASSERT_NE (again, nullptr);
    }
    EXPECT_EQ (sqliteSays (db, "SELECT created_ms FROM project"), created);
    EXPECT_EQ (sqliteSays (db, "SELECT count(*), source, opened_ms > created_ms FROM project"), "1|/elsewhere/Song.wav|1\n");
}

// A file of a later version is refused as a newer Brimvale's and one of a negative version as
// damaged, each with the text that says so, and not one of their bytes changes.
TEST (ProjectStore, AFileOfAnotherBrimvaleIsRefusedUnchanged)
{
    if (! sqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed (scripts/setup installs it)";
    const struct
    {
        int version;
        StoreRefusal refusal;
        const char* text;
    } cases[] {
        { 17, StoreRefusal::newer, "the project was saved by a newer Brimvale (schema 17, this one reads up to 16)" },
        { -1, StoreRefusal::damaged, "the project's schema version -1 is not one Brimvale writes" },
    };
    for (const auto& row : cases)
    {
        testsignals::TempFolder temp;
        const juce::File folder = folderOf (temp);
        runSql (folder, "CREATE TABLE project (id INTEGER PRIMARY KEY, source TEXT, future TEXT);"
                        "INSERT INTO project VALUES (1, '/a.wav', 'kept');"
                        "PRAGMA user_version = " + std::to_string (row.version));
        const std::string bytes = bytesOf (databaseOf (folder));
        juce::String error;
        StoreRefusal refusal = StoreRefusal::none;
        EXPECT_EQ (ProjectStore::open (folder, juce::File ("/b.wav"), error, refusal), nullptr);
        EXPECT_EQ (refusal, row.refusal) << row.version;
        EXPECT_EQ (error, row.text);
        EXPECT_EQ (bytesOf (databaseOf (folder)), bytes) << row.version;
        EXPECT_EQ (sqliteSays (databaseOf (folder), "PRAGMA user_version"), std::to_string (row.version) + "\n");
    }
}

// A file that is not a database is refused with SQLite's reason, and keeps its bytes.
TEST (ProjectStore, AFileThatIsNotADatabaseIsRefusedWithTheReason)
{
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);
    const juce::File file = folder.getChildFile ("project.db");
    const std::string junk (4096, 'x');
    ASSERT_TRUE (file.replaceWithData (junk.data(), junk.size()));
    juce::String error;
    EXPECT_EQ (ProjectStore::open (folder, juce::File ("/a.wav"), error), nullptr);
    EXPECT_TRUE (error.contains ("file is not a database")) << error;
    EXPECT_EQ (bytesOf (databaseOf (folder)), junk);
}

// The project row's settings come back as stored; the own target only when both of its values are.
TEST (ProjectStore, SettingsComeBackAsStored)
{
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);
    const auto store = openStore (folder);
    ASSERT_NE (store, nullptr);

    EXPECT_FALSE (store->character());
    EXPECT_FALSE (store->clippedConsent());
    EXPECT_FALSE (store->own().has_value());
    const ProjectStore::Place fresh = store->place();
    EXPECT_EQ (fresh.activeMaster, 0);
    EXPECT_EQ (fresh.viewTo, 1.0);

    store->putCharacter (true);
    store->putClippedConsent (true);
    store->putOwn ({ -9.5, -0.3 });
    store->putPlace ({ 3, 12.25, 0.125, 0.5 });
    EXPECT_TRUE (store->character());
    EXPECT_TRUE (store->clippedConsent());
    ASSERT_TRUE (store->own().has_value());
    EXPECT_EQ (store->own()->lufs, -9.5);
    EXPECT_EQ (store->own()->dbtp, -0.3);
    const ProjectStore::Place where = store->place();
    EXPECT_EQ (where.activeMaster, 3);
    EXPECT_EQ (where.cueSeconds, 12.25);
    EXPECT_EQ (where.viewFrom, 0.125);
    EXPECT_EQ (where.viewTo, 0.5);

    runSql (folder, "UPDATE project SET own_dbtp = NULL");
    EXPECT_FALSE (store->own().has_value());
}

// Every number of the view is kept within its column, so no view a caller makes is lost to a
// CHECK; the traces switched off come back off, the others on.
TEST (ProjectStore, TheViewIsStoredWithinItsColumns)
{
    testsignals::TempFolder temp;
    const auto store = openStore (folderOf (temp));
    ASSERT_NE (store, nullptr);

    const ProjectStore::View fresh = store->view();
    const ProjectStore::View defaults;
    EXPECT_EQ (fresh.leastHeight, defaults.leastHeight);
    EXPECT_EQ (fresh.traces, defaults.traces);
    EXPECT_EQ (fresh.originalWave, true);
    EXPECT_EQ (fresh.drawerOpen, true);

    struct Case
    {
        int leastHeight, preRoll, chosen, storedHeight, storedPreRoll, storedChosen;
    };
    for (const Case& c : { Case { 20, 30, -1, 60, 15, 0 }, Case { 900, -2, 4, 600, 0, 4 }, Case { 120, 7, 0, 120, 7, 0 } })
    {
        ProjectStore::View flags;
        flags.leastHeight = c.leastHeight;
        flags.preRollSeconds = c.preRoll;
        flags.chosenMaster = c.chosen;
        flags.grScaleDb = -3;
        store->putView (flags);
        const ProjectStore::View back = store->view();
        EXPECT_EQ (back.leastHeight, c.storedHeight) << c.leastHeight;
        EXPECT_EQ (back.preRollSeconds, c.storedPreRoll) << c.preRoll;
        EXPECT_EQ (back.chosenMaster, c.storedChosen) << c.chosen;
        EXPECT_EQ (back.grScaleDb, 0);
    }

    ProjectStore::View flags;
    flags.originalHidden = true;
    flags.originalWave = false;
    flags.unmatched = true;
    flags.traces = { true, true, false, true, true, false };
    flags.grPlace = LanePlace::lane;
    flags.deltaPlace = LanePlace::inBlocks;
    flags.lanesOnOriginal = LanesOnOriginal::lastMaster;
    flags.grScaleDb = 12;
    flags.fixedHeight = true;
    flags.drawerOpen = false;
    flags.onSwitch = OnSwitch::cue;
    store->putView (flags);
    const ProjectStore::View back = store->view();
    EXPECT_TRUE (back.originalHidden);
    EXPECT_FALSE (back.originalWave);
    EXPECT_TRUE (back.unmatched);
    EXPECT_EQ (back.traces, flags.traces);
    EXPECT_EQ (back.grPlace, LanePlace::lane);
    EXPECT_EQ (back.deltaPlace, LanePlace::inBlocks);
    EXPECT_EQ (back.lanesOnOriginal, LanesOnOriginal::lastMaster);
    EXPECT_EQ (back.grScaleDb, 12);
    EXPECT_TRUE (back.fixedHeight);
    EXPECT_FALSE (back.drawerOpen);
    EXPECT_EQ (back.onSwitch, OnSwitch::cue);
}

// The wishes are absent until first stored, then authoritative even when empty; a list the table
// refuses leaves the stored one as it was.
TEST (ProjectStore, WishesAreKeptWholeOrNotAtAll)
{
    testsignals::TempFolder temp;
    const auto store = openStore (folderOf (temp));
    ASSERT_NE (store, nullptr);

    EXPECT_FALSE (store->wishes().has_value());
    store->putWishes ({});
    ASSERT_TRUE (store->wishes().has_value());
    EXPECT_TRUE (store->wishes()->empty());

    store->putWishes ({ "spotify", "curve4Dense" });
    store->putWishes ({ "tidal", "tidal" });
    const std::vector<std::string> kept { "spotify", "curve4Dense" };
    EXPECT_EQ (store->wishes(), kept);
}

// Clearing a project takes its masters and what is theirs, its place, view, wishes, character and
// own target; the source's measurement, the project's and the original's notes and drafts, and
// the consent to master a clipped source stay.
TEST (ProjectStore, ForgettingAllKeepsWhatBelongsToTheSource)
{
    if (! sqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed (scripts/setup installs it)";
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);
    const auto store = openStore (folder);
    ASSERT_NE (store, nullptr);

    store->putCharacter (true);
    store->putClippedConsent (true);
    store->putOwn ({ -10.0, -1.0 });
    store->putPlace ({ 1, 5.0, 0.25, 0.75 });
    store->putWishes ({ "spotify" });
    ProjectStore::View flags;
    flags.leastHeight = 200;
    flags.traces[0] = false;
    store->putView (flags);
    runSql (folder,
            "INSERT INTO masters (number, target_key, target_name, file_name) VALUES (1, 'spotify', 'Spotify', '#1 Spotify.wav');"
            "INSERT INTO measures VALUES (0, 1, 2, 44100, 2, 60, -14, -1, 5, -10, -8, 13, 0.1, 0, 0);"
            "INSERT INTO measures VALUES (1, 1, 2, 44100, 2, 60, -14, -1, 5, -10, -8, 13, 0.1, 0, 0);"
            "INSERT INTO measure_curves VALUES (0, 'shortTerm', 0, -20);"
            "INSERT INTO notes VALUES (1, 'project', NULL, 'the mix', 10, NULL);"
            "INSERT INTO notes VALUES (2, 'original', NULL, 'too loud', 11, NULL);"
            "INSERT INTO notes VALUES (3, 'master', 1, 'nice', 12, NULL);"
            "INSERT INTO note_drafts VALUES ('original', NULL, NULL, 'half');"
            "INSERT INTO note_drafts VALUES ('master', 1, NULL, 'half');");

    store->forgetAll();

    const std::string db = databaseOf (folder);
    EXPECT_EQ (sqliteSays (db, "SELECT count(*) FROM masters"), "0\n");
    EXPECT_EQ (sqliteSays (db, "SELECT group_concat(master) FROM measures"), "0\n");
    EXPECT_EQ (sqliteSays (db, "SELECT count(*) FROM measure_curves"), "1\n");
    EXPECT_EQ (sqliteSays (db, "SELECT group_concat(id) FROM notes"), "1,2\n");
    EXPECT_EQ (sqliteSays (db, "SELECT group_concat(track) FROM note_drafts"), "original\n");
    EXPECT_EQ (sqliteSays (db, "SELECT count(*) FROM hidden_traces"), "0\n");
    EXPECT_TRUE (store->clippedConsent());
    EXPECT_FALSE (store->character());
    EXPECT_FALSE (store->own().has_value());
    EXPECT_FALSE (store->wishes().has_value());
    const ProjectStore::Place where = store->place();
    EXPECT_EQ (where.activeMaster, 0);
    EXPECT_EQ (where.cueSeconds, 0.0);
    EXPECT_EQ (where.viewFrom, 0.0);
    EXPECT_EQ (where.viewTo, 1.0);
    EXPECT_EQ (store->view().leastHeight, 66);
}

// A write that finds the file locked by another connection fails at once and writes nothing; the
// store answers its defaults and goes on working once the lock is gone.
TEST (ProjectStore, AWriteThatFindsTheFileLockedLeavesItAsItWas)
{
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);
    const auto store = openStore (folder);
    ASSERT_NE (store, nullptr);
    store->putWishes ({ "spotify" });

    {
        const auto other = sqlite::openDatabase (databaseOf (folder));
        sqlite::execScript (other.get(), "BEGIN IMMEDIATE");
        store->putCharacter (true);
        store->putWishes ({ "tidal" });
        ProjectStore::View taller;
        taller.leastHeight = 300;
        store->putView (taller);
        sqlite::execScript (other.get(), "ROLLBACK");
    }
    EXPECT_FALSE (store->character());
    EXPECT_EQ (store->wishes(), std::vector<std::string> { "spotify" });
    EXPECT_EQ (store->view().leastHeight, 66);
    store->putCharacter (true);
    EXPECT_TRUE (store->character());
}

// The header is read without writing: a file older than version 4 answers the folder's own time,
// one of a later version is read as it is, and a folder without a database is left without one.
TEST (ProjectStore, TheHeaderIsReadWithoutWriting)
{
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);

    EXPECT_FALSE (readProjectHeader (folder).has_value());
    EXPECT_FALSE (folder.getChildFile ("project.db").exists());

    runSql (folder, "CREATE TABLE project (id INTEGER PRIMARY KEY, source TEXT NOT NULL);"
                    "INSERT INTO project VALUES (1, '/mixes/Old.wav'); PRAGMA user_version = 3");
    const std::string bytes = bytesOf (databaseOf (folder));
    const auto old = readProjectHeader (folder);
    ASSERT_TRUE (old.has_value());
    EXPECT_EQ (old->source, "/mixes/Old.wav");
    EXPECT_EQ (old->created.toMilliseconds(), folderCreatedMs (folder));
    EXPECT_EQ (old->opened.toMilliseconds(), folderCreatedMs (folder));
    EXPECT_GT (folderCreatedMs (folder), 0);
    EXPECT_EQ (bytesOf (databaseOf (folder)), bytes);

    runSql (folder, "ALTER TABLE project ADD COLUMN created_ms INTEGER NOT NULL DEFAULT 5;"
                    "ALTER TABLE project ADD COLUMN opened_ms INTEGER NOT NULL DEFAULT 7; PRAGMA user_version = 17");
    const auto later = readProjectHeader (folder);
    ASSERT_TRUE (later.has_value());
    EXPECT_EQ (later->created.toMilliseconds(), 5);
    EXPECT_EQ (later->opened.toMilliseconds(), 7);
}

// A project in the WAL journal is read whether or not its store has it open.
TEST (ProjectStore, TheHeaderOfAProjectIsReadOpenOrClosed)
{
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);
    {
        const auto store = openStore (folder, "/music/Song.wav");
        ASSERT_NE (store, nullptr);
        store->putCharacter (true);
        const auto open = readProjectHeader (folder);
        ASSERT_TRUE (open.has_value());
        EXPECT_EQ (open->source, "/music/Song.wav");
        EXPECT_EQ (open->created, open->opened);
    }
    const auto closed = readProjectHeader (folder);
    ASSERT_TRUE (closed.has_value());
    EXPECT_EQ (closed->source, "/music/Song.wav");
}

// Opened from the project's own copy of its original, the project still names the original; any
// other file, the user's own file in the folder among them, becomes the source as before.
TEST (ProjectStore, OpeningTheOwnCopyKeepsTheOriginalsPath)
{
    const juce::File original ("/music/Copied Song.wav");
    const juce::File folder = projectFolderForSource (original);
    ASSERT_TRUE (folder.createDirectory());
    openStore (folder, original.getFullPathName());
    const juce::File copy = folder.getChildFile ("Copied Song.wav");
    ASSERT_TRUE (copy.replaceWithText ("not audio"));

    openStore (folder, copy.getFullPathName());
    ASSERT_TRUE (readProjectHeader (folder).has_value());
    EXPECT_EQ (readProjectHeader (folder)->source, original.getFullPathName());

    const juce::File own = folder.getChildFile ("Other Take.wav");
    openStore (folder, own.getFullPathName());
    EXPECT_EQ (readProjectHeader (folder)->source, own.getFullPathName());
    folder.deleteRecursively();
}

namespace
{
/** The bytes of a project.db made and closed by this program, with a master and its long log: the
    log's pages come last, so that a file cut in half keeps every page an opening reads. */
std::string madeProjectBytes()
{
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);
    {
        const auto store = openStore (folder);
        Desk::Master master;
        master.number = 1;
        master.targetKey = "spotify";
        master.targetName = "Spotify";
        master.file = folder.getChildFile ("#1 Spotify.wav");
        store->put (master);
    }
    runSql (folder, "WITH RECURSIVE n (i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
                    "INSERT INTO log_lines SELECT 1, i, i, 'a line of the log ' || i FROM n");
    return bytesOf (databaseOf (folder));
}

std::string randomBytes (std::size_t size)
{
    std::string bytes (size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char> (state >> 24);
    }
    return bytes;
}
} // namespace

// A damaged project.db is refused as damaged, and every byte of it stays; sqlite3 agrees that the
// damaged ones are not whole databases.
TEST (ProjectStore, ADamagedFileIsRefusedAsDamagedAndKeepsItsBytes)
{
    const std::string whole = madeProjectBytes();
    ASSERT_GT (whole.size(), 8192u);
    std::string header = whole;
    header[14] = '9';
    // A page of the log, where no read of an opening goes.
    std::string page = whole;
    page.replace (page.size() - 3 * 4096, 4096, randomBytes (4096));
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] {
        { "half truncated", whole.substr (0, whole.size() / 2) },
        { "random bytes", randomBytes (16384) },
        { "damaged header", header },
        { "damaged page", page },
    };
    for (const auto& row : cases)
    {
        testsignals::TempFolder temp;
        const juce::File folder = folderOf (temp);
        write (temp.path / "project.db", row.bytes);
        juce::String error;
        StoreRefusal refusal = StoreRefusal::none;
        EXPECT_EQ (ProjectStore::open (folder, juce::File ("/a.wav"), error, refusal), nullptr) << row.name;
        EXPECT_EQ (refusal, StoreRefusal::damaged) << row.name << ": " << error;
        EXPECT_FALSE (error.isEmpty());
        EXPECT_EQ (bytesOf (databaseOf (folder)), row.bytes) << row.name;
        if (sqliteProgram())
        {
            EXPECT_NE (sqliteSays (databaseOf (folder), "PRAGMA quick_check"), "ok\n") << row.name;
        }
    }
}

// A file the file system will not let be written is refused as such and stays as it was.
TEST (ProjectStore, AFileThatCannotBeWrittenIsRefusedAsSuch)
{
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);
    const std::string whole = madeProjectBytes();
    write (temp.path / "project.db", whole);
    const std::string path = databaseOf (folder);
    if (std::system (("chattr +i '" + path + "' 2> /dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system or user cannot make a file immutable";
    juce::String error;
    StoreRefusal refusal = StoreRefusal::none;
    const auto store = ProjectStore::open (folder, juce::File ("/a.wav"), error, refusal);
    std::system (("chattr -i '" + path + "'").c_str());
    EXPECT_EQ (store, nullptr);
    EXPECT_EQ (refusal, StoreRefusal::unwritable) << error;
    EXPECT_EQ (bytesOf (path), whole);
}

// Another program's database is never taken over: at version 0 with tables of its own and no
// id, or naming an id of its own, it is refused as not a project, tables and bytes untouched.
TEST (ProjectStore, AnotherProgramsDatabaseIsRefusedAsNotAProject)
{
    if (! sqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed (scripts/setup installs it)";
    for (const char* sql : { "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ann');",
                             "CREATE TABLE project (id INTEGER PRIMARY KEY); PRAGMA application_id = 1234; "
                             "PRAGMA user_version = 3;" })
    {
        testsignals::TempFolder temp;
        const juce::File folder = folderOf (temp);
        runSql (folder, sql);
        const std::string bytes = bytesOf (databaseOf (folder));
        const std::string dump = sqliteSays (databaseOf (folder), ".dump");
        juce::String error;
        StoreRefusal refusal = StoreRefusal::none;
        EXPECT_EQ (ProjectStore::open (folder, juce::File ("/a.wav"), error, refusal), nullptr) << sql;
        EXPECT_EQ (refusal, StoreRefusal::notProject) << sql << ": " << error;
        EXPECT_EQ (sqliteSays (databaseOf (folder), ".dump"), dump);
        EXPECT_EQ (bytesOf (databaseOf (folder)), bytes) << sql;
    }
}

// A new project.db names this program's id; one written before the id was (0, at the current
// version) still opens, and takes the id with the opening.
TEST (ProjectStore, ProjectFilesNameTheApplicationIdAndOlderOnesTakeIt)
{
    if (! sqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed (scripts/setup installs it)";
    testsignals::TempFolder temp;
    const juce::File folder = folderOf (temp);
    openStore (folder);
    const std::string ours = std::to_string (projectApplicationId) + "\n";
    EXPECT_EQ (sqliteSays (databaseOf (folder), "PRAGMA application_id"), ours);

    runSql (folder, "PRAGMA application_id = 0");
    ASSERT_EQ (sqliteSays (databaseOf (folder), "PRAGMA application_id"), "0\n");
    const auto store = openStore (folder, "/music/Again.wav");
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (sqliteSays (databaseOf (folder), "PRAGMA application_id"), ours);
    EXPECT_EQ (sqliteSays (databaseOf (folder), "SELECT source FROM project"), "/music/Again.wav\n");
}
