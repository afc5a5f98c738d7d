#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/Notes.h"
#include "brimvale/store/ProjectMigrations.h"
#include "brimvale/store/Sqlite.h"
#include "brimvale/store/StoreDelay.h"
#include "brimvale/store/StoreRefusal.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace tamblet::brimvale
{
/** What a file was when it was read: its size and last-write time, to the millisecond. */
struct FileStamp
{
    std::int64_t size = -1;
    /** Milliseconds since 1970. */
    std::int64_t modifiedMs = 0;

    bool operator== (const FileStamp&) const = default;
};

/** The file's stamp now; size -1 when it is not a file that can be read. */
FileStamp fileStamp (const juce::File& file);

/** When the folder came to be as the file system tells it (its status change time on this
    platform), in milliseconds since 1970; 0 when it cannot be read. */
std::int64_t folderCreatedMs (const juce::File& folder);

/** What the recent-projects list shows of a project without opening its store. */
struct ProjectHeader
{
    /** The source file's full path. */
    juce::String source;
    juce::Time created;
    juce::Time opened;
};

/** One project's database, project.db in its folder, held open while its track is open. Every
    operation takes the store's lock, so any thread may call it. A read that fails gives its
    default result. A write never waits on the caller's thread: one that meets the database busy
    (another program holding its write lock) waits, with every write asked for after it, until
    the file jobs' thread given to `retryOn` writes them in order; without one it is given up.
    What waits too long or is given up is told to `retryOn`'s listener. */
class ProjectStore : public std::enable_shared_from_this<ProjectStore>
{
public:
    /** The project's own target. */
    struct Own
    {
        double lufs = 0.0;  ///< LUFS
        double dbtp = 0.0;  ///< dBTP
    };

    /** Where the user was: the block listened to, the cue and the visible range (shares 0..1). */
    struct Place
    {
        /** 0 is the original. */
        std::int32_t activeMaster = 0;
        double cueSeconds = 0.0;
        double viewFrom = 0.0;
        double viewTo = 1.0;
    };

    /** The screen's kept flags; the defaults are a new project's. */
    struct View : KeptLook
    {
        /** Masters play without loudness matching. */
        bool unmatched = false;

        bool operator== (const View&) const = default;
    };

    /** Posts a job to the thread on which the store retries its waiting writes. */
    using Poster = std::function<void (std::function<void()>)>;

    ProjectStore (const ProjectStore&) = delete;
    ProjectStore& operator= (const ProjectStore&) = delete;

    /** Opens (creating when missing) the folder's project.db for the source, brings it to the
        current schema and records the opening. Null, with the reason in `error` and its kind in
        `refusal`, for a file that is damaged, was saved by a newer Brimvale, cannot be written, is
        another program's (another application id, or version 0 with tables but no id), is locked
        or fails to migrate. Whether a file is refused is read before anything is written: a
        refused file keeps every byte. */
    static std::unique_ptr<ProjectStore> open (const juce::File& folder, const juce::File& source, juce::String& error,
                                               StoreRefusal& refusal);
    /** The same, the kind of refusal left out. */
    static std::unique_ptr<ProjectStore> open (const juce::File& folder, const juce::File& source, juce::String& error);

    /** Brings the open file to schema version 16 in one transaction, given the project folder's
        creation time (ms since 1970), which a file older than version 4 takes as its project's
        creation and opening time. A file at 16 is left untouched; one of a later (or negative)
        version is refused with "the project was saved by a newer Brimvale (schema N, this one
        reads up to 16)" and nothing written. Any failure rolls the whole run back: the file keeps
        its version and its tables. Throws `sqlite::StoreError`. */
    static void migrate (sqlite3* connection, std::int64_t folderCreatedMs);

    /** The same with the steps given: how a test makes a step fail part-way. */
    static void migrate (sqlite3* connection, std::int64_t folderCreatedMs, const MigrationScripts& scripts);

    /** From now on writes that meet the database busy wait and are retried on `poster`'s thread,
        and so is the clean-up of vanished masters; `told` hears (on that thread or the caller's)
        when writes have waited `patienceMs`, when they are all in after that, and when writes are
        given up. Call once, on a store owned by a shared pointer; writes that waited since the
        opening (its own record) start at once. */
    void retryOn (Poster poster, std::function<void (const StoreDelay&)> told, std::int32_t patienceMs = 10000);
    /** Leaves the project: for up to `waitMs` the waiting writes are tried once more here, with
        the database's lock waited for, and whatever still waits then is given up and returned
        (kind `lost`). No write waits from now on. */
    StoreDelay leave (std::int32_t waitMs);

    /** The warm character is chosen for new masters. */
    bool character();
    void putCharacter (bool warm);
    /** The user agreed to master a clipped source. */
    bool clippedConsent();
    void putClippedConsent (bool consent);
    /** Absent unless both values are stored. */
    std::optional<Own> own();
    void putOwn (const Own& target);
    Place place();
    void putPlace (const Place& where);
    View view();
    /** Stores the view, its numbers kept within the columns' ranges. */
    void putView (const View& flags);
    /** The wished target keys; absent until they were first stored. */
    std::optional<std::vector<std::string>> wishes();
    void putWishes (const std::vector<std::string>& keys);
    /** Clears the project: its masters, their measurements, notes and drafts, the wishes, the place,
        the view, the character and the own target. The source's measurement, the project's and the
        original's notes and drafts, and the clipped consent stay. */
    void forgetAll();

    /** The stored masters by number, each with its file in `folder`. A master whose file has gone
        is dropped from the project for good, with its rows, notes and drafts: on `retryOn`'s
        thread when the store has one, as a clean-up of many rows can take long. */
    std::vector<Desk::Master> masters (const juce::File& folder);
    /** Stores the master whole, replacing what was stored of it. */
    void put (const Desk::Master& master);
    /** Stores the master's hidden and wave flags, when the master is stored. */
    void putLook (const Desk::Master& master);
    /** Forgets the master, with its measurement, notes and drafts. */
    void forget (std::int32_t number);
    /** Stores the measurement of master `number`'s file (0: the source) with the file's stamp as
        it was before measuring (`fileStamp`, taken by the caller), so that a file changed while it
        was measured is not served. */
    void putMeasured (std::int32_t number, const Measured& measured, const FileStamp& stamp);

    /** The notes, by id. */
    std::vector<Notes::Note> notes();
    /** Stores the note, replacing the one of its id. */
    void putNote (const Notes::Note& note);
    void forgetNote (std::int64_t id);
    /** The drafts, in the order they were stored. */
    std::vector<Notes::Draft> drafts();
    /** Stores the draft, replacing its track's. */
    void putDraft (const Notes::Draft& draft);
    void forgetDraft (const Notes::Track& track);

private:
    explicit ProjectStore (sqlite::Connection opened) noexcept;

    /** A write asked for: the rows it holds (a master's number, 0 for the project's own, or
        `untold` for a clean-up no one needs to hear of) and its statements. */
    struct Write
    {
        std::int32_t rows = 0;
        std::function<void()> body;
    };
    static constexpr std::int32_t untold = -1;

    enum class Outcome : std::uint8_t
    {
        written,
        busy,
        failed,
    };

    /** Runs `body` under the lock; a `sqlite::StoreError` gives `fallback`. */
    template <typename Result, typename Body>
    Result guarded (Result fallback, Body&& body)
    {
        const std::lock_guard<std::mutex> held (lock);
        try
        {
            return body();
        }
        catch (const sqlite::StoreError&)
        {
            return fallback;
        }
    }

    /** Writes now, or behind the writes that wait: `body` holds copies of what it writes, as it
        may run later on another thread. */
    void write (std::int32_t rows, std::function<void()> body);
    /** Writes on the poster's thread, behind the writes that wait, when the store has one;
        otherwise as `write` does. */
    void later (std::int32_t rows, std::function<void()> body);
    /** The rows the writes hold, as told. */
    static StoreDelay delayOf (StoreDelay::Kind kind, const std::deque<std::shared_ptr<const Write>>& writes);
    /** Runs the write under the lock, the database's lock waited for up to `busyWaitMs`. */
    Outcome attempt (const Write& next, std::int32_t busyWaitMs);
    /** Puts the write behind those that wait and has them retried. Called with `waitingLock` held. */
    void enqueue (std::shared_ptr<const Write> next);
    /** Has one turn of retries run on the poster's thread, unless one is posted or the project
        was left. Called with `waitingLock` held. */
    void postTurn();
    /** Writes the waiting writes in order, for about two seconds, then posts the next turn. */
    void retryTurn();
    /** Tells the listener, when there is one. */
    void tell (const StoreDelay& delay);

    std::mutex lock;
    sqlite::Connection connection;

    /** Held by the retrying thread for each try, with what it takes out of the queue after it. */
    std::mutex turnLock;
    /** Guards what follows; never held while the database is waited for. */
    std::mutex waitingLock;
    std::deque<std::shared_ptr<const Write>> waiting;
    Poster poster;
    std::function<void (const StoreDelay&)> listener;
    std::int32_t patience = 10000;
    /** When the first of the writes waiting now met the database busy (ms since 1970). */
    std::int64_t waitingSince = 0;
    bool turnPosted = false;
    bool toldWaiting = false;
    bool left = false;
};

/** The project's source and times, read without opening a store: nothing is migrated or written.
    Absent when the folder's project.db cannot be read or has no project row. */
std::optional<ProjectHeader> readProjectHeader (const juce::File& folder);

/** The measurement stored for master `number` (0: the source) when `file` still has the stamp it
    had when it was measured; absent otherwise. Throws `sqlite::StoreError`. */
std::optional<Measured> readMeasured (sqlite3* connection, std::int32_t number, const juce::File& file);

/** The stored measurement of the source of a project folder, read without opening a store;
    absent when the folder is not a project's, the source has changed or nothing is stored. */
std::optional<Measured> readStoredSource (const juce::File& folder, const juce::File& source);
} // namespace tamblet::brimvale
