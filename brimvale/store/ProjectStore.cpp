/*
 * Opens a project's database, brings its schema up to date, and reads and writes the project's
 * rows over one SQLite connection. Opening runs in a fixed order: the file is judged without
 * writing, then set up and migrated, and last its opening is recorded. A later change is a closure
 * passed to `write` or `later`. One that meets another program's lock waits in a queue, which
 * `retryTurn` empties from the front on whatever thread the poster supplies, until `leave` ends
 * that. `turnLock` covers one try with its bookkeeping, `waitingLock` the queue and its flags, and
 * `lock` the connection during a try.
 */
#include "brimvale/store/ProjectStore.h"

#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/Sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>

namespace tamblet::brimvale
{
namespace
{
// SQLite starts a new file's user_version at 0, so a file just made reads as version 0 and gets
// all the steps.
std::int64_t schemaVersion (sqlite3* connection)
{
    const auto statement = sqlite::prepareStatement (connection, "PRAGMA user_version");
    return sqlite::stepRow (*statement) ? sqlite::columnInteger (*statement, 0) : 0;
}
} // namespace

void ProjectStore::migrate (sqlite3* connection, std::int64_t folderCreatedMs)
{
    migrate (connection, folderCreatedMs, projectMigrations);
}

// Brings the file from its own version to the current one in a single transaction, so it ends
// either with all the missing steps or with none of them. A version outside 0 to
// `projectSchemaVersion` throws before anything is written.
void ProjectStore::migrate (sqlite3* connection, std::int64_t folderCreatedMs, const MigrationScripts& scripts)
{
    const std::int64_t version = schemaVersion (connection);
    // A negative version was never written by any Brimvale: it is read as a file this one does
    // not know, never as an index into the steps.
    if (version > projectSchemaVersion || version < 0)
        throw sqlite::StoreError ("the project was saved by a newer Brimvale (schema " + std::to_string (version)
                                  + ", this one reads up to " + std::to_string (projectSchemaVersion) + ")");
    // A current file leaves here without asking for the write lock. That is what lets `open`
    // succeed on such a file while another program holds it; an older file needs BEGIN IMMEDIATE
    // below, and a lock held there fails the opening as busy.
    if (version == projectSchemaVersion)
        return;

    sqlite::Transaction transaction (connection);
    sqlite::execScript (connection, "BEGIN IMMEDIATE");
    // Script i leads from version i to i + 1, so the file's version is also the index of its first
    // missing step: version 14 runs scripts[14] and scripts[15], a new file runs all sixteen from
    // scripts[0].
    for (std::int64_t step = version; step < projectSchemaVersion; ++step)
        sqlite::execScript (connection, scripts[static_cast<std::size_t> (step)]);
    // The two time columns arrive with step 3 -> 4 and default to 0, so a project older than that
    // takes its folder's time here. In a new file the project table has no row yet and the update
    // changes nothing; `open` then inserts the row with the present time.
    if (version < 4)
    {
        const auto stamp = sqlite::prepareStatement (connection, "UPDATE project SET created_ms = ?1, opened_ms = ?1 WHERE id = 1");
        sqlite::bindInteger (*stamp, 1, folderCreatedMs);
        sqlite::stepDone (*stamp);
    }
    // The version number lies in the database file and is part of the transaction, so it can't
    // move without the tables. Set outside it, a crash in between would make the next opening run
    // steps a second time and fail on tables that exist.
    sqlite::execScript (connection, "PRAGMA user_version = " + std::to_string (projectSchemaVersion));
    sqlite::execScript (connection, "COMMIT");
    transaction.committed();
}
namespace
{
// The position of a name is the index of its flag in the view's `traces`, and the text is what the
// CHECK of hidden_traces allows. Reordering the names would change which trace an already stored
// row switches off.
constexpr std::array<const char*, 6> traceNames { "shortTerm", "momentary", "glue", "saturation", "limiter", "cutPeaks" };

// Brings the file clock onto the system clock's epoch first, as the two may count from different
// starts, then cuts the rest off: 1234.9 ms becomes 1234. Stamps to be compared must all pass
// through here, or equal times could differ.
std::int64_t millisecondsOf (std::filesystem::file_time_type time)
{
    const auto system = std::chrono::file_clock::to_sys (time);
    return std::chrono::duration_cast<std::chrono::milliseconds> (system.time_since_epoch()).count();
}

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// The texts are stored and must stay those the CHECK on gr_place and delta_place allows; another
// spelling makes the whole view's write fail.
const char* placeText (LanePlace place)
{
    switch (place)
    {
        case LanePlace::inBlocks: return "inBlocks";
        case LanePlace::lane: return "lane";
        case LanePlace::off: break;
    }
    return "off";
}

// The reverse of `placeText`; a text it doesn't know reads as off.
LanePlace placeOf (const std::string& text)
{
    if (text == "inBlocks")
        return LanePlace::inBlocks;
    if (text == "lane")
        return LanePlace::lane;
    return LanePlace::off;
}

/** The single value of row 1 that `sql` selects, or absent without a row. */
std::optional<std::int64_t> projectInteger (sqlite3* connection, std::string_view sql)
{
    const auto statement = sqlite::prepareStatement (connection, sql);
    if (! sqlite::stepRow (*statement))
        return std::nullopt;
    return sqlite::columnInteger (*statement, 0);
}

// For an update whose one parameter, ?1, is the flag.
void runWithFlag (sqlite3* connection, std::string_view sql, bool flag)
{
    const auto statement = sqlite::prepareStatement (connection, sql);
    sqlite::bindBoolean (*statement, 1, flag);
    sqlite::stepDone (*statement);
}

void run (sqlite3* connection, std::string_view sql)
{
    const auto statement = sqlite::prepareStatement (connection, sql);
    sqlite::stepDone (*statement);
}

/** The view's rows, without a transaction of their own (clearing the project runs them in its). */
void writeView (sqlite3* connection, const ProjectStore::View& flags)
{
    const auto update = sqlite::prepareStatement (
        connection, "UPDATE project SET original_hidden = ?1, original_wave = ?2, match_loudness = ?3, gr_place = ?4, "
                    "delta_place = ?5, lanes_on_original = ?6, chosen_master = ?7, gr_scale_db = ?8, least_height = ?9, "
                    "fixed_height = ?10, drawer_open = ?11, on_switch = ?12, pre_roll_seconds = ?13 WHERE id = 1");
    sqlite::bindBoolean (*update, 1, flags.originalHidden);
    sqlite::bindBoolean (*update, 2, flags.originalWave);
    sqlite::bindBoolean (*update, 3, ! flags.unmatched);
    // The column holds the opposite of the field: `unmatched` true is stored as match_loudness 0,
    // and `view` turns it back.
    sqlite::bindText (*update, 4, placeText (flags.grPlace));
    sqlite::bindText (*update, 5, placeText (flags.deltaPlace));
    sqlite::bindText (*update, 6, flags.lanesOnOriginal == LanesOnOriginal::lastMaster ? "lastMaster" : "empty");
    // Every number is kept within its column's CHECK, so a view from any caller can be stored.
    sqlite::bindInteger (*update, 7, std::max (flags.chosenMaster, 0));
    sqlite::bindInteger (*update, 8, std::max (flags.grScaleDb, 0));
    sqlite::bindInteger (*update, 9, std::clamp (flags.leastHeight, 60, 600));
    sqlite::bindBoolean (*update, 10, flags.fixedHeight);
    sqlite::bindBoolean (*update, 11, flags.drawerOpen);
    sqlite::bindText (*update, 12, flags.onSwitch == OnSwitch::cue ? "cue" : "follow");
    sqlite::bindInteger (*update, 13, std::clamp (flags.preRollSeconds, 0, 15));
    sqlite::stepDone (*update);

    // A row stands for a trace switched off, so the table is emptied and filled again rather than
    // updated. The caller must have a transaction open, or a failure between the two would leave
    // every trace shown.
    run (connection, "DELETE FROM hidden_traces");
    const auto hide = sqlite::prepareStatement (connection, "INSERT INTO hidden_traces (trace) VALUES (?1)");
    for (std::size_t trace = 0; trace < traceNames.size(); ++trace)
        if (! flags.traces[trace])
        {
            sqlite::bindText (*hide, 1, traceNames[trace]);
            sqlite::stepDone (*hide);
        }
}

/** Another connection holds the database's lock: the same write may succeed later. */
bool isBusy (int code)
{
    // The low byte of an extended result code is its primary code. SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff gives 5, SQLITE_BUSY; compared whole, it would be taken for a lasting failure
    // and the write given up instead of queued.
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

/** What SQLite's failure says of the file: damaged, not to be written, held by another program,
    or something else. */
StoreRefusal refusalOfCode (int code)
{
    if (isBusy (code))
        return StoreRefusal::busy;
    // Masked as in `isBusy`, so the finer forms of an error fall in with their primary code.
    switch (code & 0xff)
    {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return StoreRefusal::damaged;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN: return StoreRefusal::unwritable;
        default: break;
    }
    return StoreRefusal::failed;
}

// The default kind, none, means the file is accepted; the text is for the user and stays empty
// then.
struct Refused
{
    StoreRefusal kind = StoreRefusal::none;
    std::string text;
};

/** Whether the open file may become the project's store, read without writing anything. */
Refused refusalOf (sqlite3* connection)
{
    try
    {
        const std::int64_t version = projectInteger (connection, "PRAGMA user_version").value_or (0);
        // A negative version was never written by any Brimvale: its header is not one of ours.
        if (version < 0)
            return { StoreRefusal::damaged,
                     "the project's schema version " + std::to_string (version) + " is not one Brimvale writes" };
        if (version > projectSchemaVersion)
            return { StoreRefusal::newer, "the project was saved by a newer Brimvale (schema " + std::to_string (version)
                                              + ", this one reads up to " + std::to_string (projectSchemaVersion) + ")" };
        const std::int64_t id = projectInteger (connection, "PRAGMA application_id").value_or (0);
        // Version 0 with tables is a database some other program made: adding ours would take it over.
        const bool foreignTables
            = version == 0 && projectInteger (connection, "SELECT count(*) FROM sqlite_schema").value_or (0) > 0;
        // An empty new file has id 0, version 0 and no tables, and passes. A project from before
        // the id was written has id 0 but a version of 1 or more, so `foreignTables` is false and
        // it passes too. Id 0 with tables at version 0, or an id that is neither 0 nor ours, is
        // turned away.
        if ((id != 0 && id != projectApplicationId) || (id == 0 && foreignTables))
            return { StoreRefusal::notProject,
                     "the file is another program's database (application id " + std::to_string (id) + ")" };
        // A damaged page may lie where no read of the opening goes, and the writes would then build on it.
        const auto check = sqlite::prepareStatement (connection, "PRAGMA quick_check");
        // The check answers with the single row "ok" or with rows naming faults; the first of
        // these is enough for the message.
        const std::string verdict = sqlite::stepRow (*check) ? sqlite::columnText (*check, 0) : std::string ("no answer");
        if (verdict != "ok")
            return { StoreRefusal::damaged, "the project's database is damaged: " + verdict };
        // Asked after the damage check, so a damaged file that also can't be written is reported
        // as damaged.
        if (sqlite::isReadOnly (connection))
            return { StoreRefusal::unwritable, "the project's database cannot be written" };
        return {};
    }
    catch (const sqlite::StoreError& failure)
    {
        // Even the reads above can fail, on a file that is no database or on one locked by another
        // program, so the code decides which refusal it is.
        return { refusalOfCode (failure.code), failure.what() };
    }
}
} // namespace

// The size and last-write time that tell whether a copy is current. A path that is no regular
// file, or a failure at either reading, gives the default stamp, never one that is half filled.
FileStamp fileStamp (const juce::File& file)
{
    std::error_code failed;
    const std::filesystem::path path (pathOf (file));
    if (! std::filesystem::is_regular_file (path, failed))
        return {};
    const auto size = std::filesystem::file_size (path, failed);
    if (failed)
        return {};
    const auto written = std::filesystem::last_write_time (path, failed);
    if (failed)
        return {};
    return { static_cast<std::int64_t> (size), millisecondsOf (written) };
}

std::int64_t folderCreatedMs (const juce::File& folder)
{
    // Linux keeps no birth time that JUCE reads: the status change time stands for it, as it does
    // for JUCE's own creation time, here to the millisecond.
    struct stat status {};
    // A folder that can't be asked gives 0, the same value the time columns have by default.
    if (::stat (pathOf (folder).c_str(), &status) != 0)
        return 0;
    // 12 s and 345678901 ns give 12 * 1000 + 345 = 12345 ms.
    return static_cast<std::int64_t> (status.st_ctim.tv_sec) * 1000 + status.st_ctim.tv_nsec / 1000000;
}

ProjectStore::ProjectStore (sqlite::Connection opened) noexcept : connection (std::move (opened)) {}

std::unique_ptr<ProjectStore> ProjectStore::open (const juce::File& folder, const juce::File& source, juce::String& error)
{
    StoreRefusal refusal = StoreRefusal::none;
    return open (folder, source, error, refusal);
}

std::unique_ptr<ProjectStore> ProjectStore::open (const juce::File& folder, const juce::File& source, juce::String& error,
                                                  StoreRefusal& refusal)
{
    refusal = StoreRefusal::none;
    // Read before the database is opened: making project.db or its WAL files in the folder moves
    // the folder's status change time, and `migrate` would then stamp an old project with the time
    // of this opening.
    const std::int64_t createdMs = folderCreatedMs (folder);
    try
    {
        std::unique_ptr<ProjectStore> store (new ProjectStore (sqlite::openDatabase (pathOf (folder.getChildFile ("project.db")))));
        sqlite3* db = store->connection.get();
        // Must come before the first statement that writes. Switching to WAL below already changes
        // the file, and a file refused here has to stay as it was found.
        if (const Refused refused = refusalOf (db); refused.kind != StoreRefusal::none)
        {
            refusal = refused.kind;
            error = juce::String::fromUTF8 (refused.text.c_str());
            return nullptr;
        }
        // With WAL, readers go on while another connection writes, so a lock held elsewhere mostly
        // stops writes alone. Synchronous NORMAL then gives up syncing at each commit: a power cut
        // may lose the last commits but does not damage the file.
        sqlite::execScript (db, "PRAGMA journal_mode = WAL");
        sqlite::execScript (db, "PRAGMA synchronous = NORMAL");
        migrate (db, createdMs);
        sqlite::execScript (db, "PRAGMA foreign_keys = ON");
        // Opened from the project's own copy, the project keeps the original's path: it is how
        // the project is known to come from that file, and whether the copy is the only one left.
        const bool ownCopy = source.getParentDirectory() == folder && belongsToProject (folder, source);
        const std::string sourcePath = pathOf (source);
        const std::int64_t openedMs = juce::Time::currentTimeMillis();
        // The record may outlive this call in the store's own queue, while the unique_ptr is
        // handed to the caller, so it captures the plain pointer. That stays valid because the
        // queue belongs to the store, and a retrying turn keeps the store alive while it runs.
        ProjectStore* const opening = store.get();
        auto record = std::make_shared<const Write> (Write { 0, [opening, ownCopy, sourcePath, openedMs] {
            sqlite3* into = opening->connection.get();
            sqlite::Transaction transaction (into);
            sqlite::execScript (into, "BEGIN IMMEDIATE");
            // A new file, and one written before the id was, take it with the opening's own write.
            if (projectInteger (into, "PRAGMA application_id").value_or (0) != projectApplicationId)
                sqlite::execScript (into, "PRAGMA application_id = " + std::to_string (projectApplicationId));
            // The first opening inserts the row with both times set to now. A later one meets the
            // conflict on id 1 and leaves created_ms alone, moves opened_ms, and replaces the
            // source path unless ?3 says the project was opened from its own copy.
            const auto opened = sqlite::prepareStatement (
                into, "INSERT INTO project (id, source, created_ms, opened_ms) VALUES (1, ?1, ?2, ?2) "
                      "ON CONFLICT (id) DO UPDATE SET source = CASE WHEN ?3 THEN source ELSE ?1 END, opened_ms = ?2");
            sqlite::bindText (*opened, 1, sourcePath);
            sqlite::bindInteger (*opened, 2, openedMs);
            sqlite::bindInteger (*opened, 3, ownCopy ? 1 : 0);
            sqlite::stepDone (*opened);
            sqlite::execScript (into, "COMMIT");
            transaction.committed();
        } });
        // A file another program holds opens all the same once it is of this version: its
        // record of the opening waits, as every write does then, for the lock to go.
        try
        {
            // Run directly rather than through `attempt`, which would turn the exception into an
            // outcome and lose the code and text that a refusal needs.
            record->body();
        }
        catch (const sqlite::StoreError& failure)
        {
            if (! isBusy (failure.code))
                throw;
            const std::lock_guard<std::mutex> held (store->waitingLock);
            // No poster is set yet, so this only queues the record; `retryOn` starts the first
            // turn when it finds the queue filled.
            store->enqueue (std::move (record));
        }
        return store;
    }
    catch (const sqlite::StoreError& failure)
    {
        // Failures to open the file or to migrate it end here too, and the half-opened store has
        // been destroyed by then.
        refusal = refusalOfCode (failure.code);
        error = juce::String::fromUTF8 (failure.what());
        return nullptr;
    }
}

bool ProjectStore::character()
{
    return guarded (false, [&] { return projectInteger (connection.get(), "SELECT warm FROM project WHERE id = 1").value_or (0) != 0; });
}

void ProjectStore::putCharacter (bool warm)
{
    // The 0 names the project's own row as what this write changes; a master's number would name
    // that master. It is what the listener hears if the write is delayed or lost.
    write (0, [=, this] { runWithFlag (connection.get(), "UPDATE project SET warm = ?1 WHERE id = 1", warm); });
}

bool ProjectStore::clippedConsent()
{
    return guarded (false, [&] {
        return projectInteger (connection.get(), "SELECT clipped_consent FROM project WHERE id = 1").value_or (0) != 0;
    });
}

void ProjectStore::putClippedConsent (bool consent)
{
    write (0, [=, this] { runWithFlag (connection.get(), "UPDATE project SET clipped_consent = ?1 WHERE id = 1", consent); });
}

std::optional<ProjectStore::Own> ProjectStore::own()
{
    return guarded (std::optional<Own>(), [&]() -> std::optional<Own> {
        const auto statement = sqlite::prepareStatement (connection.get(), "SELECT own_lufs, own_dbtp FROM project WHERE id = 1");
        // A target counts only with both figures present; one alone reads as no target.
        if (! sqlite::stepRow (*statement) || sqlite::columnAbsent (*statement, 0) || sqlite::columnAbsent (*statement, 1))
            return std::nullopt;
        return Own { sqlite::columnNumber (*statement, 0), sqlite::columnNumber (*statement, 1) };
    });
}

// The figures aren't clamped as the view's numbers are. One outside its column's CHECK, -40 to 0
// for the loudness and -20 to 0 for the peak, fails the write, which is then reported as lost.
void ProjectStore::putOwn (const Own& target)
{
    write (0, [=, this] {
        const auto statement = sqlite::prepareStatement (connection.get(), "UPDATE project SET own_lufs = ?1, own_dbtp = ?2 WHERE id = 1");
        sqlite::bindNumber (*statement, 1, target.lufs);
        sqlite::bindNumber (*statement, 2, target.dbtp);
        sqlite::stepDone (*statement);
    });
}

ProjectStore::Place ProjectStore::place()
{
    return guarded (Place(), [&] {
        const auto statement = sqlite::prepareStatement (
            connection.get(), "SELECT active_master, cue_seconds, view_from, view_to FROM project WHERE id = 1");
        Place where;
        // Without a row the defaults of `Place` are returned.
        if (sqlite::stepRow (*statement))
        {
            where.activeMaster = static_cast<std::int32_t> (sqlite::columnInteger (*statement, 0));
            where.cueSeconds = sqlite::columnNumber (*statement, 1);
            where.viewFrom = sqlite::columnNumber (*statement, 2);
            where.viewTo = sqlite::columnNumber (*statement, 3);
        }
        return where;
    });
}

void ProjectStore::putPlace (const Place& where)
{
    // The body copies `where` because it may run later, on the retrying thread, when the caller's
    // object is gone.
    write (0, [=, this] {
        const auto statement = sqlite::prepareStatement (
            connection.get(), "UPDATE project SET active_master = ?1, cue_seconds = ?2, view_from = ?3, view_to = ?4 WHERE id = 1");
        sqlite::bindInteger (*statement, 1, where.activeMaster);
        sqlite::bindNumber (*statement, 2, where.cueSeconds);
        sqlite::bindNumber (*statement, 3, where.viewFrom);
        sqlite::bindNumber (*statement, 4, where.viewTo);
        sqlite::stepDone (*statement);
    });
}

ProjectStore::View ProjectStore::view()
{
    return guarded (View(), [&] {
        View flags;
        const auto row = sqlite::prepareStatement (
            connection.get(), "SELECT original_hidden, original_wave, match_loudness, gr_place, delta_place, lanes_on_original, "
                              "chosen_master, gr_scale_db, least_height, fixed_height, drawer_open, on_switch, pre_roll_seconds "
                              "FROM project WHERE id = 1");
        if (sqlite::stepRow (*row))
        {
            const auto number = [&] (int column) { return static_cast<std::int32_t> (sqlite::columnInteger (*row, column)); };
            flags.originalHidden = number (0) != 0;
            flags.originalWave = number (1) != 0;
            flags.unmatched = number (2) == 0;
            flags.grPlace = placeOf (sqlite::columnText (*row, 3));
            flags.deltaPlace = placeOf (sqlite::columnText (*row, 4));
            flags.lanesOnOriginal = sqlite::columnText (*row, 5) == "lastMaster" ? LanesOnOriginal::lastMaster : LanesOnOriginal::empty;
            flags.chosenMaster = number (6);
            flags.grScaleDb = number (7);
            flags.leastHeight = number (8);
            flags.fixedHeight = number (9) != 0;
            flags.drawerOpen = number (10) != 0;
            flags.onSwitch = sqlite::columnText (*row, 11) == "cue" ? OnSwitch::cue : OnSwitch::follow;
            flags.preRollSeconds = number (12);
        }
        const auto hidden = sqlite::prepareStatement (connection.get(), "SELECT trace FROM hidden_traces");
        while (sqlite::stepRow (*hidden))
        {
            const std::string trace = sqlite::columnText (*hidden, 0);
            // Turns the stored name back into its index. A trace without a row keeps the default
            // that `View` gives it.
            for (std::size_t index = 0; index < traceNames.size(); ++index)
                if (trace == traceNames[index])
                    flags.traces[index] = false;
        }
        return flags;
    });
}

void ProjectStore::putView (const View& flags)
{
    write (0, [=, this] {
        sqlite::Transaction transaction (connection.get());
        sqlite::execScript (connection.get(), "BEGIN IMMEDIATE");
        writeView (connection.get(), flags);
        sqlite::execScript (connection.get(), "COMMIT");
        transaction.committed();
    });
}

std::optional<std::vector<std::string>> ProjectStore::wishes()
{
    using Keys = std::optional<std::vector<std::string>>;
    return guarded (Keys(), [&]() -> Keys {
        // The flag tells a list never kept, which reads as absent, from one kept with nothing in
        // it, which reads as an empty list. The wishes table alone is empty in both cases.
        if (projectInteger (connection.get(), "SELECT wishes_kept FROM project WHERE id = 1").value_or (0) == 0)
            return std::nullopt;
        const auto statement = sqlite::prepareStatement (connection.get(), "SELECT target_key FROM wishes ORDER BY position");
        std::vector<std::string> keys;
        while (sqlite::stepRow (*statement))
            keys.push_back (sqlite::columnText (*statement, 0));
        return keys;
    });
}

// Replaces the whole list, positions counted from 0 in the order given. A key that occurs twice
// breaks the table's UNIQUE rule, so the COMMIT is not reached.
void ProjectStore::putWishes (const std::vector<std::string>& keys)
{
    write (0, [=, this] {
        sqlite::Transaction transaction (connection.get());
        sqlite::execScript (connection.get(), "BEGIN IMMEDIATE");
        run (connection.get(), "DELETE FROM wishes");
        const auto insert = sqlite::prepareStatement (connection.get(), "INSERT INTO wishes (position, target_key) VALUES (?1, ?2)");
        for (std::size_t position = 0; position < keys.size(); ++position)
        {
            sqlite::bindInteger (*insert, 1, static_cast<std::int64_t> (position));
            sqlite::bindText (*insert, 2, keys[position]);
            sqlite::stepDone (*insert);
        }
        run (connection.get(), "UPDATE project SET wishes_kept = 1 WHERE id = 1");
        sqlite::execScript (connection.get(), "COMMIT");
        transaction.committed();
    });
}

// Takes the project back to its state before any master was made. The source path, both times, the
// clipped consent, the measurement of the source and the notes on the project and the original
// stay.
void ProjectStore::forgetAll()
{
    write (0, [=, this] {
        sqlite3* db = connection.get();
        sqlite::Transaction transaction (db);
        sqlite::execScript (db, "BEGIN IMMEDIATE");
        // Foreign keys take along the readings, log lines, gain traces with their points, device
        // figures, notes and drafts of each master.
        run (db, "DELETE FROM masters");
        // Since step 2 -> 3 this table has no foreign key to masters, so its rows need a delete of
        // their own. Row 0, the source's measurement, stays; the columns and curves of the others
        // go by cascade.
        run (db, "DELETE FROM measures WHERE master <> 0");
        run (db, "DELETE FROM wishes");
        run (db, "UPDATE project SET active_master = 0, cue_seconds = 0, view_from = 0, view_to = 1, wishes_kept = 0, warm = 0, "
                 "own_lufs = NULL, own_dbtp = NULL WHERE id = 1");
        // Called directly because `putView` would begin a transaction inside this one, which
        // SQLite refuses.
        writeView (db, View());
        sqlite::execScript (db, "COMMIT");
        transaction.committed();
    });
}

namespace
{
/** How long one try of a waiting write waits for the database's lock, so that a read or write
    asked for on the message thread never waits longer than this for the store's own lock. */
constexpr int sliceMs = 200;
/** How long one turn of retries keeps the file jobs' thread before it lets other jobs run. */
constexpr std::int64_t turnMs = 2000;

/** Adds the rows of `more` to `into`, each once. */
void addRows (StoreDelay& into, const StoreDelay& more)
{
    // The kind of `into` is left as it is; only the rows are merged.
    into.project = into.project || more.project;
    for (const std::int32_t number : more.masters)
        if (std::find (into.masters.begin(), into.masters.end(), number) == into.masters.end())
            into.masters.push_back (number);
}
} // namespace

// Gathers what a set of writes touches: 0 marks the project, another number a master, and `untold`
// adds nothing. Writes on master 3, the project and master 3 again give the project and one 3.
StoreDelay ProjectStore::delayOf (StoreDelay::Kind kind, const std::deque<std::shared_ptr<const Write>>& writes)
{
    StoreDelay delay;
    delay.kind = kind;
    for (const auto& each : writes)
    {
        StoreDelay one;
        if (each->rows == 0)
            one.project = true;
        else if (each->rows != untold)
            one.masters.push_back (each->rows);
        addRows (delay, one);
    }
    return delay;
}

// One try of one write. The connection stays locked for the whole body, so the transactions of two
// tries can't mix, and the wait for the database's lock is at most `busyWaitMs` at a time.
ProjectStore::Outcome ProjectStore::attempt (const Write& next, std::int32_t busyWaitMs)
{
    const std::lock_guard<std::mutex> held (lock);
    sqlite3_busy_timeout (connection.get(), busyWaitMs);
    Outcome outcome = Outcome::written;
    try
    {
        next.body();
    }
    catch (const sqlite::StoreError& failure)
    {
        outcome = isBusy (failure.code) ? Outcome::busy : Outcome::failed;
    }
    // Every other use of the connection, on whichever thread, must never wait for the lock.
    sqlite3_busy_timeout (connection.get(), 0);
    return outcome;
}

// Tries the write at once on the caller's thread, or queues it when others wait before it or the
// database is busy. The body must therefore be able to run more than once and on another thread,
// holding copies of what it needs.
void ProjectStore::write (std::int32_t rows, std::function<void()> body)
{
    auto next = std::make_shared<const Write> (Write { rows, std::move (body) });
    {
        const std::lock_guard<std::mutex> held (waitingLock);
        // A write never overtakes one that waits: the database must end as the writes were asked.
        if (poster != nullptr && ! left && ! waiting.empty())
        {
            enqueue (std::move (next));
            return;
        }
    }
    // `waitingLock` is let go before the try, since the body may have to wait for `lock` while a
    // retry holds it.
    const Outcome outcome = attempt (*next, 0);
    if (outcome == Outcome::written)
        return;
    if (outcome == Outcome::busy)
    {
        const std::lock_guard<std::mutex> held (waitingLock);
        if (poster != nullptr && ! left)
        {
            enqueue (std::move (next));
            return;
        }
    }
    // Reached by a write that failed for good, and by a busy one with no poster set or after
    // `leave`. A write marked `untold` gives an empty delay and is dropped without a word.
    if (const StoreDelay lost = delayOf (StoreDelay::Kind::lost, { next }); ! lost.empty())
        tell (lost);
}

// Queues the write without a first try on the caller's thread, behind those that wait already.
// Without a poster, or once the store was left, it falls back to `write`.
void ProjectStore::later (std::int32_t rows, std::function<void()> body)
{
    {
        const std::lock_guard<std::mutex> held (waitingLock);
        if (poster != nullptr && ! left)
        {
            enqueue (std::make_shared<const Write> (Write { rows, std::move (body) }));
            return;
        }
    }
    write (rows, std::move (body));
}

// Called with `waitingLock` held. The clock for `patience` starts when the queue stops being
// empty, not at each further write.
void ProjectStore::enqueue (std::shared_ptr<const Write> next)
{
    if (waiting.empty())
        waitingSince = juce::Time::currentTimeMillis();
    waiting.push_back (std::move (next));
    postTurn();
}

// Called with `waitingLock` held; `turnPosted` keeps it to one turn at a time, or two could try
// the same write. The poster has to queue the job, as `IoJobs::post` does: run on the spot,
// `retryTurn` would lock `waitingLock` again on the same thread.
void ProjectStore::postTurn()
{
    if (turnPosted || left || poster == nullptr)
        return;
    turnPosted = true;
    // The job holds the store only weakly: a store left and let go of ends its retries with it.
    poster ([weak = weak_from_this()] {
        if (const std::shared_ptr<ProjectStore> kept = weak.lock())
            kept->retryTurn();
    });
}

// Works through the queue from the front, one write at a time, until it is empty, the store is
// left or a busy stretch has used up the turn. Writes that land don't end a turn however long it
// lasts.
void ProjectStore::retryTurn()
{
    const std::int64_t started = juce::Time::currentTimeMillis();
    for (;;)
    {
        std::shared_ptr<const Write> next;
        StoreDelay caughtUp;
        {
            const std::lock_guard<std::mutex> held (waitingLock);
            if (left || waiting.empty())
            {
                turnPosted = false;
                // That all is caught up is told only if waiting was told before, so a short delay
                // goes unnoticed. The exchange clears the flag for the next delay.
                if (left || ! std::exchange (toldWaiting, false))
                    return;
                caughtUp.kind = StoreDelay::Kind::caughtUp;
            }
            else
                next = waiting.front();
        }
        if (next == nullptr)
        {
            tell (caughtUp);
            return;
        }

        // `leave` waits for this try and what it takes out of the queue, so that nothing it
        // gives up lands after all.
        const std::lock_guard<std::mutex> trying (turnLock);
        bool leaving = false;
        {
            const std::lock_guard<std::mutex> held (waitingLock);
            leaving = left;
        }
        // `turnPosted` may stay set here, as `postTurn` posts nothing once `left` is true.
        if (leaving)
            return;
        const Outcome outcome = attempt (*next, sliceMs);
        StoreDelay told;
        {
            const std::lock_guard<std::mutex> held (waitingLock);
            if (outcome != Outcome::busy)
            {
                // `leave` may have taken it already.
                if (! waiting.empty() && waiting.front() == next)
                    waiting.pop_front();
                // The clock restarts whenever a write leaves the queue, so `patience` measures the
                // time without progress, not the age of the oldest write.
                waitingSince = juce::Time::currentTimeMillis();
                if (outcome == Outcome::failed)
                    told = delayOf (StoreDelay::Kind::lost, { next });
            }
            else
            {
                const std::int64_t now = juce::Time::currentTimeMillis();
                // Told once for a delay. With a patience of 3000 ms and nothing landing, the first
                // busy try that ends 3000 ms or more after `waitingSince` tells it, naming the
                // rows of the whole queue.
                if (! toldWaiting && ! left && now - waitingSince >= patience)
                {
                    toldWaiting = true;
                    told = delayOf (StoreDelay::Kind::waiting, waiting);
                }
                if (now - started >= turnMs)
                {
                    // The next turn waits behind the jobs posted meanwhile: a master's file is
                    // written while the database is held.
                    turnPosted = false;
                    postTurn();
                    // Marks the turn as handed over. The flag had to be cleared before `postTurn`,
                    // which would otherwise take this turn for one still posted.
                    next = nullptr;
                }
            }
        }
        // Told after `waitingLock` is let go, but with `turnLock` still held: a listener that
        // called `leave` from here would wait for itself.
        if (! told.empty())
            tell (told);
        if (outcome == Outcome::busy && next == nullptr)
            return;
    }
}

void ProjectStore::tell (const StoreDelay& delay)
{
    std::function<void (const StoreDelay&)> listening;
    {
        const std::lock_guard<std::mutex> held (waitingLock);
        // Copied under the lock and called outside it, so the listener may ask for another write,
        // which takes `waitingLock` itself.
        listening = listener;
    }
    if (listening != nullptr)
        listening (delay);
}

// Sets where retries run, who hears of delays and how long one lasts before it is told; a negative
// patience counts as 0, so the first busy try tells it. Writes queued earlier, such as the record
// of the opening, get their turn now.
void ProjectStore::retryOn (Poster posting, std::function<void (const StoreDelay&)> told, std::int32_t patienceMs)
{
    const std::lock_guard<std::mutex> held (waitingLock);
    poster = std::move (posting);
    listener = std::move (told);
    patience = std::max (patienceMs, std::int32_t { 0 });
    if (! waiting.empty())
        postTurn();
}

// Ends the retries, spends up to `waitMs` on the writes still queued and returns the rows of those
// that did not land. The losses are returned, not told to the listener.
StoreDelay ProjectStore::leave (std::int32_t waitMs)
{
    const std::int64_t until = juce::Time::currentTimeMillis() + std::max (waitMs, std::int32_t { 0 });
    StoreDelay lost;
    lost.kind = StoreDelay::Kind::lost;
    {
        const std::lock_guard<std::mutex> held (waitingLock);
        // Set before `turnLock` is asked for: the retrying thread sees it at its next look and
        // stops, and no write is queued any more, so from here the queue can only shrink.
        left = true;
    }
    // A try of the retrying thread under way ends before the queue is read here.
    const std::lock_guard<std::mutex> trying (turnLock);
    for (;;)
    {
        std::shared_ptr<const Write> next;
        {
            const std::lock_guard<std::mutex> held (waitingLock);
            if (waiting.empty())
                break;
            next = waiting.front();
        }
        const std::int64_t remaining = until - juce::Time::currentTimeMillis();
        // With a wait of 0 no try is made and the whole queue is given up.
        if (remaining <= 0)
            break;
        // A try waits at most 200 * 5 = 1000 ms, and less near the end: with 2500 ms left and the
        // database held throughout, the tries wait about 1000, 1000 and 500 ms.
        const Outcome outcome = attempt (*next, static_cast<std::int32_t> (std::min<std::int64_t> (remaining, sliceMs * 5)));
        const std::lock_guard<std::mutex> held (waitingLock);
        // The same write is tried again, never the one behind it, which keeps the order.
        if (outcome == Outcome::busy)
            continue;
        if (! waiting.empty() && waiting.front() == next)
            waiting.pop_front();
        if (outcome == Outcome::failed)
            addRows (lost, delayOf (StoreDelay::Kind::lost, { next }));
    }
    const std::lock_guard<std::mutex> held (waitingLock);
    // What is still queued counts as lost and is cleared, so the rows returned match what will not
    // be written by a retry.
    addRows (lost, delayOf (StoreDelay::Kind::lost, waiting));
    waiting.clear();
    return lost;
}

// Reads what a list of projects needs without opening a store, so no migration runs and the
// opening isn't recorded. A missing or unreadable file, or one without a project row, gives no
// header.
std::optional<ProjectHeader> readProjectHeader (const juce::File& folder)
{
    try
    {
        // Read only: the list of projects must never leave a file behind or change one that a
        // newer Brimvale wrote.
        const auto db = sqlite::openDatabaseForReading (pathOf (folder.getChildFile ("project.db")));
        const std::int64_t version = projectInteger (db.get(), "PRAGMA user_version").value_or (0);
        // created_ms and opened_ms exist from version 4 on; naming them in an older file would
        // make the statement fail. For version 3 both dates come from the folder's time instead.
        const bool stamped = version >= 4;
        const auto statement = sqlite::prepareStatement (
            db.get(), stamped ? "SELECT source, created_ms, opened_ms FROM project WHERE id = 1" : "SELECT source FROM project WHERE id = 1");
        if (! sqlite::stepRow (*statement))
            return std::nullopt;
        ProjectHeader header;
        header.source = juce::String::fromUTF8 (sqlite::columnText (*statement, 0).c_str());
        const std::int64_t folderMs = stamped ? 0 : folderCreatedMs (folder);
        header.created = juce::Time (stamped ? sqlite::columnInteger (*statement, 1) : folderMs);
        header.opened = juce::Time (stamped ? sqlite::columnInteger (*statement, 2) : folderMs);
        return header;
    }
    catch (const sqlite::StoreError&)
    {
        return std::nullopt;
    }
}
} // namespace tamblet::brimvale
