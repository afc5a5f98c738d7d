#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/Notes.h"
#include "brimvale/store/ProjectMigrations.h"
#include "brimvale/store/Sqlite.h"
#include "brimvale/store/StoreRefusal.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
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
    operation takes the store's lock, so any thread may call it; a failure of the database gives
    the operation's default result (an empty read, nothing written) and is reported only by
    `open`. */
class ProjectStore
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
    struct View
    {
        bool originalHidden = false;
        bool originalWave = true;
        /** Masters play without loudness matching. */
        bool unmatched = false;
        /** Shown traces: shortTerm, momentary, glue, saturation, limiter, cutPeaks. */
        std::array<bool, 6> traces { true, true, true, true, true, true };
        LanePlace grPlace = LanePlace::off;
        LanePlace deltaPlace = LanePlace::off;
        /** 0 the lanes are empty while the original plays, 1 they show the last master. */
        std::int32_t lanesOnOriginal = 0;
        std::int32_t chosenMaster = 0;
        /** 0 is automatic. */
        std::int32_t grScaleDb = 0;
        /** Pixels, 60..600. */
        std::int32_t leastHeight = 66;
        bool fixedHeight = false;
        bool drawerOpen = true;
        /** 0 playback follows the listened block, 1 it goes to the cue. */
        std::int32_t onSwitch = 0;
        /** 0..15. */
        std::int32_t preRollSeconds = 0;
    };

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
        is dropped from the project for good, with its rows, notes and drafts. */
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

    /** The same for an operation without a result. */
    template <typename Body>
    void guarded (Body&& body)
    {
        const std::lock_guard<std::mutex> held (lock);
        try
        {
            body();
        }
        catch (const sqlite::StoreError&)
        {
        }
    }

    std::mutex lock;
    sqlite::Connection connection;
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
