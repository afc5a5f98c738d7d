/*
 * Tests ProjectStore::migrate, which brings a project database from an older schema version to 16.
 * A fixture replays the first steps of projectMigrations, stamps their count as user_version and
 * adds rows. A second connection then runs the migration, and queries or the sqlite3 program
 * inspect the result. The step at index n takes a file from version n to n + 1, which is why the
 * tests that swap in a script of their own replace an array element. All steps of a run stand or
 * fall together, whether a statement fails or the process is killed.
 */
#include "brimvale/store/ProjectStore.h"
#include "brimvale/store/Sqlite.h"

#include "StoreTestSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tamblet::brimvale;
using namespace tamblet::brimvale::sqlite;
using namespace storetest;

namespace
{
// Reads the first column of the first row and ignores the rest, so queries passed here should
// yield one value. An absent row is reported with the query's text.
std::int64_t integerOf (sqlite3* db, const std::string& query)
{
    const auto statement = prepareStatement (db, query);
    EXPECT_TRUE (stepRow (*statement)) << query;
    return columnInteger (*statement, 0);
}

/** A file at version `version`, as a program of that version left it: the steps before it, its
    version stamped, then `rows`. */
void makeFixture (const std::string& path, int version, const std::string& rows = {})
{
    // The connection is local, so it is gone when the fixture returns and the migration opens a
    // file nobody else holds.
    const Connection db = openDatabase (path);
    // Version 2, for example, runs the scripts at index 0 and 1. Version 0 runs none and leaves an
    // empty schema.
    for (int step = 0; step < version; ++step)
        execScript (db.get(), projectMigrations[static_cast<std::size_t> (step)]);
    // The scripts run here without migrate, so the stamp has to be set by hand. The rows come
    // after it, which lets a test pass another stamp along with them.
    execScript (db.get(), "PRAGMA user_version = " + std::to_string (version));
    if (! rows.empty())
        execScript (db.get(), rows);
}

// createdMs is the time given to a project row that has none of its own. It defaults to 0 for the
// tests that don't look at it.
void migrateFile (const std::string& path, std::int64_t createdMs = 0)
{
    const Connection db = openDatabase (path);
    ProjectStore::migrate (db.get(), createdMs);
}

/** "v<version>.db": built piece by piece, which GCC 12 does not misread as an overlapping copy. */
std::string fileOf (const testsignals::TempFolder& folder, int version)
{
    std::string name = "v";
    name += std::to_string (version);
    name += ".db";
    return folder.file (name);
}

// Gives the text of the StoreError, or an empty string when the migration succeeds. Other
// exceptions pass through and fail the test.
std::string errorOf (const std::string& path, std::int64_t createdMs = 0)
{
    try
    {
        migrateFile (path, createdMs);
    }
    catch (const StoreError& error)
    {
        return error.what();
    }
    return {};
}
} // namespace

// A file of any version from 0 to 15 ends at 16 with the schema a new file gets, whose tables
// hold their columns in the order the format fixes (read back by the sqlite3 program).
TEST (ProjectMigrations, EveryVersionEndsAtSixteenWithANewFilesSchema)
{
    if (! sqliteProgram())
        GTEST_SKIP() << "the sqlite3 program is not installed (scripts/setup installs it)";
    testsignals::TempFolder folder;
    const std::string fresh = folder.file ("new.db");
    // The file does not exist yet, so this is the run from version 0. The loop further down can
    // therefore begin at 1.
    migrateFile (fresh);
    // The program prints the CREATE statements as SQLite stores them. Comparing that text catches
    // differences in types, constraints and defaults that a comparison of column names would miss.
    const std::string schema = sqliteSays (fresh, ".schema");
    EXPECT_EQ (sqliteSays (fresh, "PRAGMA user_version"), "16\n");
    // The inner SELECT orders the names, so the list is alphabetical and does not depend on the
    // order in which the steps made the tables.
    EXPECT_EQ (sqliteSays (fresh, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name)"),
               "gain_points gain_traces hidden_traces log_lines master_device_takes masters measure_columns measure_curves measures "
               "note_drafts notes project readings wishes\n");
    // Indexes that SQLite makes itself for primary keys and unique columns have no SQL text, so
    // the condition leaves just those the scripts created.
    EXPECT_EQ (sqliteSays (fresh, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)"),
               "note_drafts_of_master note_drafts_of_note note_drafts_of_owner notes_of_master\n");
    // The columns come in their stored order. That order matters to inserts without a column list,
    // and a column added by ALTER TABLE lands at the end.
    EXPECT_EQ (sqliteSays (fresh, "SELECT group_concat(name, ' ') FROM pragma_table_info('project')"),
               "id source active_master cue_seconds view_from view_to wishes_kept created_ms opened_ms original_hidden original_wave "
               "match_loudness gr_place delta_place lanes_on_original chosen_master gr_scale_db least_height fixed_height drawer_open "
               "on_switch pre_roll_seconds clipped_consent warm own_lufs own_dbtp\n");
    EXPECT_EQ (sqliteSays (fresh, "SELECT group_concat(name, ' ') FROM pragma_table_info('masters')"),
               "number target_key target_name file_name hidden wave has_facts target_lufs ceiling_dbtp sample_rate bit_depth "
               "integrated_lufs true_peak_dbtp lra_lu plr_db gain_applied_db devices_used devices_offered settled damage "
               "regrown_peaks_db damage_odg damage_audible_share warm own_lufs own_dbtp rule4_drive_db rule4_start_lufs "
               "rule4_ceiling_lufs rule4_fixed_drive fit_of\n");
    EXPECT_EQ (sqliteSays (fresh, "SELECT group_concat(name, ' ') FROM pragma_table_info('master_device_takes')"), "master device db\n");
    // The source's measurement is stored as master 0, for which there is no row in masters, so a
    // foreign key here would reject it.
    EXPECT_EQ (sqliteSays (fresh, "SELECT count(*) FROM pragma_foreign_key_list('measures')"), "0\n");

    // Covers versions 1 to 15. Each gets a file of its own, so a fault in one step can be told
    // from the others by the version printed.
    for (int version = 1; version < projectSchemaVersion; ++version)
    {
        const std::string old = fileOf (folder, version);
        makeFixture (old, version);
        migrateFile (old);
        EXPECT_EQ (sqliteSays (old, "PRAGMA user_version"), "16\n") << version;
        EXPECT_EQ (sqliteSays (old, ".schema"), schema) << version;
    }
}

// The steps that change rows: the measurements live through the loss of their foreign key, the
// damage words become grades, the old device figures go, and a file older than version 4 takes the
// folder's time as its project's.
TEST (ProjectMigrations, RowsLiveThroughTheStepsThatChangeThem)
{
    testsignals::TempFolder folder;
    const std::string v2 = folder.file ("v2.db");
    // The last value of the measures row is 2 and is looked up as clip_runs afterwards. The
    // literal -1e999 is beyond what a double can hold, so SQLite stores minus infinity, which has
    // to live through a copy of the table.
    makeFixture (v2, 2, R"sql(
        INSERT INTO masters (number, target_key, target_name, file_name) VALUES (1, 'spotify', 'Spotify', '#1 Song.wav');
        INSERT INTO measures VALUES (1, 100, 200, 44100, 2, 3.5, -14, -1, 6, -12, -10, 13, 0.01, 0, 2);
        INSERT INTO measure_columns VALUES (1, 0, 0.5, 0.4, 0.3, 0.2, 0.1, 0.05), (1, 1, 0.6, 0.4, 0.3, 0.2, 0.1, 0.05);
        INSERT INTO measure_curves VALUES (1, 'shortTerm', 0, -14.5), (1, 'momentary', 0, -1e999);
    )sql");
    migrateFile (v2);
    {
        const Connection db = openDatabase (v2);
        // Looking for the value and not just the row shows that the columns kept their places when
        // the table was changed.
        EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM measures WHERE master = 1 AND clip_runs = 2"), 1);
        EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM measure_columns WHERE master = 1"), 2);
        // The comparison uses the same overflowing literal, so it matches if the stored value is
        // still minus infinity and not NULL.
        EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM measure_curves WHERE lufs = -1e999"), 1);
        // The source's measurement has no masters row, and is taken with foreign keys on.
        execScript (db.get(), "PRAGMA foreign_keys = ON; INSERT INTO measures VALUES (0, 1, 2, 48000, 2, 1, NULL, NULL, NULL, NULL, NULL, NULL, 0.01, 0, 0);");
        // The row carried over from version 2 plus the source's row just inserted.
        EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM measures"), 2);
    }

    const std::string v4 = folder.file ("v4.db");
    // At version 4 the damage was a phrase. One row has a phrase for grade 4, one has the phrase
    // for grade 1, and the middle one has text that belongs to no grade.
    makeFixture (v4, 4, R"sql(
        INSERT INTO masters (number, target_key, target_name, file_name, damage_grade) VALUES
            (1, 'dense', 'Dense', '#1 a.wav', 'perceptible but not annoying'),
            (2, 'dense', 'Dense', '#2 a.wav', 'rather loud'),
            (3, 'dense', 'Dense', '#3 a.wav', 'very annoying');
    )sql");
    migrateFile (v4);
    {
        const Connection db = openDatabase (v4);
        EXPECT_EQ (integerOf (db.get(), "SELECT damage FROM masters WHERE number = 1"), 4);
        // Unknown words become NULL, so the master counts as having no grade and is not given a
        // wrong one.
        EXPECT_EQ (integerOf (db.get(), "SELECT damage IS NULL FROM masters WHERE number = 2"), 1);
        EXPECT_EQ (integerOf (db.get(), "SELECT damage FROM masters WHERE number = 3"), 1);
    }

    const std::string v7 = folder.file ("v7.db");
    // The takes were written by version 7, whose figures are not carried over. The reading and the
    // master stand beside them to show that the step clears that one table and nothing more.
    makeFixture (v7, 7, R"sql(
        INSERT INTO masters (number, target_key, target_name, file_name) VALUES (1, 'cd', 'CD', '#1 a.wav');
        INSERT INTO readings VALUES (1, 'panel', 0, 'Loudness', '-10.0 LUFS', 'How loud');
        INSERT INTO master_device_takes VALUES (1, 'limiter', 2.5), (1, 'glue', 1.0);
    )sql");
    migrateFile (v7);
    {
        const Connection db = openDatabase (v7);
        EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM master_device_takes"), 0);
        EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM readings"), 1);
        EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM masters"), 1);
    }

    const std::string v3 = folder.file ("v3.db");
    // At version 3 the project row is written with just an id and a source, so both times have to
    // be filled in by the migration.
    makeFixture (v3, 3, "INSERT INTO project (id, source) VALUES (1, '/music/Song.wav');");
    migrateFile (v3, 1700000000123);
    {
        const Connection db = openDatabase (v3);
        // The value needs more than 32 bits and ends in 123, so a cut to 32 bits or a rounding to
        // whole seconds would show.
        EXPECT_EQ (integerOf (db.get(), "SELECT created_ms FROM project"), 1700000000123);
        EXPECT_EQ (integerOf (db.get(), "SELECT opened_ms FROM project"), 1700000000123);
    }
}

// A file of a later or a negative version is refused and left as it was; one at 16 is not written.
TEST (ProjectMigrations, ALaterVersionIsRefusedAndAFileAtSixteenIsNotWritten)
{
    testsignals::TempFolder folder;
    // One version just above the highest known and one below zero. Neither has a script to start
    // from, so both must be refused before anything is written.
    for (const int version : { 17, -1 })
    {
        const std::string path = fileOf (folder, version);
        // makeFixture stamps 16 first and then runs this text, so the stamp at its end is the one
        // that stays. The extra table stands for a schema this program does not know.
        std::string stamp = "CREATE TABLE later (x INTEGER); PRAGMA user_version = ";
        stamp += std::to_string (version);
        makeFixture (path, 16, stamp);
        // The bytes are taken after the fixture's connection has closed and compared after the
        // refused run, so a change that no query here asks about is noticed too.
        const std::string before = bytesOf (path);
        // A negative version gets the same message as a later one, with its number as stored.
        std::string refusal = "the project was saved by a newer Brimvale (schema ";
        refusal += std::to_string (version);
        refusal += ", this one reads up to 16)";
        EXPECT_EQ (errorOf (path), refusal);
        EXPECT_EQ (bytesOf (path), before) << version;
    }
    const std::string current = folder.file ("v16.db");
    migrateFile (current);
    const std::string before = bytesOf (current);
    // Another creation time than in the first run. If the migration filled in times on a file
    // already at 16, the bytes could differ.
    migrateFile (current, 99);
    EXPECT_EQ (bytesOf (current), before);
}

// A step that fails part-way leaves the file at its old version with none of the run's steps.
TEST (ProjectMigrations, AStepThatFailsPartWayLeavesTheOldVersion)
{
    testsignals::TempFolder folder;
    const std::string path = folder.file ("v5.db");
    makeFixture (path, 5, "INSERT INTO masters (number, target_key, target_name, file_name) VALUES (1, 'cd', 'CD', '#1 a.wav');");
    // A copy of the scripts, so the real ones stay as they are for the other tests.
    MigrationScripts failing = projectMigrations;
    // Index 9 is the step from version 9 to 10. From version 5 the steps at 5 to 8 succeed first,
    // then this one creates a table and fails on its second statement. That gives both finished
    // steps and half a step to undo.
    failing[9] = "CREATE TABLE notes (id INTEGER); INSERT INTO nowhere VALUES (1);";
    std::string error;
    {
        // The block closes this connection before the file is opened again, so the checks see what
        // is on disk and not the state of the connection that failed.
        const Connection db = openDatabase (path);
        try
        {
            ProjectStore::migrate (db.get(), 0, failing);
        }
        catch (const StoreError& e)
        {
            error = e.what();
        }
    }
    // The text holds SQLite's own message, which names the missing table and so shows that it was
    // the planted statement that failed.
    EXPECT_EQ (error, "SQL failed: no such table: nowhere");
    const Connection db = openDatabase (path);
    EXPECT_EQ (integerOf (db.get(), "PRAGMA user_version"), 5);
    // master_device_takes comes from a step that had already succeeded and notes from the step
    // that failed. Zero for all three names means that the run was undone as a whole.
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM sqlite_schema WHERE name IN ('master_device_takes', 'hidden_traces', 'notes')"), 0);
    // The column is not in the schema of version 16, so finding it shows that masters still has
    // its old form.
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM pragma_table_info('masters') WHERE name = 'collapsed'"), 1);
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM masters"), 1);
}

// A program killed part-way through a migration leaves a file that opens, whole, at its old
// version: SQLite's journal rolls the run back on the next opening.
TEST (ProjectMigrations, AKillMidMigrationLeavesTheOldVersion)
{
    testsignals::TempFolder folder;
    const std::string path = folder.file ("v5.db");
    makeFixture (path, 5, "INSERT INTO masters (number, target_key, target_name, file_name) VALUES (1, 'cd', 'CD', '#1 a.wav');");
    // A step that writes for long enough to be killed while it does.
    MigrationScripts slow = projectMigrations;
    // The recursive query counts up to two billion, far longer than the wait below, so the child
    // is still inside this step when the signal comes.
    slow[9] = "CREATE TABLE slow (x INTEGER); WITH RECURSIVE c (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000000000) "
              "INSERT INTO slow SELECT i FROM c;";
    // A real process is needed here: an exception would let SQLite roll back by itself, whereas a
    // kill gives it no chance to. The parent holds no open connection to the file, as the
    // fixture's was closed before the fork.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // Nothing may escape from the child, or it would go on running the test program as a
        // second copy. For the same reason it leaves by _exit, which skips the exit handlers and
        // buffers inherited from the parent.
        try
        {
            const Connection db = openDatabase (path);
            ProjectStore::migrate (db.get(), 0, slow);
        }
        catch (...)
        {
        }
        ::_exit (0);
    }
    // The rollback journal is there from the run's first write until its end.
    const std::string journal = path + "-journal";
    // Waits up to 2000 * 5 ms, ten seconds, and stops as soon as the journal shows up.
    for (int wait = 0; wait < 2000 && ! std::filesystem::exists (journal); ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_TRUE (std::filesystem::exists (journal)) << "the migration never began writing";
    // Gives the child a little longer, so that the kill lands among the writes and not right at
    // the first one.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    ::kill (child, SIGKILL);
    int status = 0;
    ::waitpid (child, &status, 0);
    // Had the child finished by itself, it would have exited with 0 and not by a signal, and the
    // checks below would say nothing about a kill. Waiting for it also makes sure it no longer
    // holds the file.
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << status;

    const Connection db = openDatabase (path);
    // The first read finds the journal of the dead process and rolls the file back before it
    // answers, so the old version number is the first sign that recovery worked.
    EXPECT_EQ (integerOf (db.get(), "PRAGMA user_version"), 5);
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM sqlite_schema WHERE name IN ('slow', 'master_device_takes', 'notes')"), 0);
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM masters"), 1);
    // A sound database answers with a single row reading "ok". Otherwise the rows describe the
    // damage, and the comparison prints the first of them.
    const auto check = prepareStatement (db.get(), "PRAGMA integrity_check");
    ASSERT_TRUE (stepRow (*check));
    EXPECT_EQ (columnText (*check, 0), "ok");
}
