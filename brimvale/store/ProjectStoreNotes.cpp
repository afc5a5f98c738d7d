/*
 * Loads, saves and deletes a project's notes and drafts as rows of the notes and note_drafts
 * tables. Reads run through guarded and changes through write, each handing over a lambda that
 * prepares, binds and steps its own statement. The owner of a row passes through one shared
 * mapping: trackText and bindOwner turn it into columns, ownerOf turns the columns back, and
 * deleteDraftOf matches on them, so a change to the stored form must be made in all four. Notes
 * are keyed by id, drafts by owner.
 */
#include "brimvale/store/ProjectStore.h"

#include "brimvale/store/Sqlite.h"

#include <sqlite3.h>

#include <string>

namespace tamblet::brimvale
{
namespace
{
/** The stored form of an owner: its track text, and its master number only for a master. */
const char* trackText (const Notes::Track& track)
{
    // No value means the project itself, which is not the same as the value 0: an empty track
    // gives "project", 0 gives "original" and 3 gives "master".
    if (! track)
        return "project";
    return *track == 0 ? "original" : "master";
}

// Fills the two owner columns together, so the number is NULL for the project and the original;
// deleteDraftOf counts on that when it reads NULL as 0.
void bindOwner (sqlite::Statement& statement, int trackParameter, int masterParameter, const Notes::Track& track)
{
    sqlite::bindText (statement, trackParameter, trackText (track));
    // A negative number is stored as a master too: the foreign key then refuses it, as it
    // refuses any number without a master.
    if (track && *track != 0)
        sqlite::bindInteger (statement, masterParameter, *track);
    else
        sqlite::bindNull (statement, masterParameter);
}

// Reverses bindOwner: ("master", 3) reads as 3, ("original", NULL) as 0 and ("project", NULL) as
// no value. A word that is neither "original" nor "master" also reads as the project.
Notes::Track ownerOf (const sqlite::Statement& row, int trackColumn, int masterColumn)
{
    const std::string track = sqlite::columnText (row, trackColumn);
    const std::int32_t master = sqlite::columnAbsent (row, masterColumn) ? 0 : static_cast<std::int32_t> (sqlite::columnInteger (row, masterColumn));
    if (track == "original")
        return 0;
    if (track == "master")
        return master;
    return std::nullopt;
}

// NULL never equals anything in SQL, hence the coalesce: the project's row ("project", NULL) is
// found by binding "project" and 0. The original binds 0 as well, so only the track word keeps the
// two apart. Matching no row is not an error.
void deleteDraftOf (sqlite3* db, const Notes::Track& track)
{
    const auto statement = sqlite::prepareStatement (db, "DELETE FROM note_drafts WHERE track = ?1 AND coalesce (master, 0) = ?2");
    sqlite::bindText (*statement, 1, trackText (track));
    sqlite::bindInteger (*statement, 2, track.value_or (0));
    sqlite::stepDone (*statement);
}
} // namespace

std::vector<Notes::Note> ProjectStore::notes()
{
    return guarded (std::vector<Notes::Note>(), [&] {
        const auto rows = sqlite::prepareStatement (connection.get(),
                                                    "SELECT id, track, master, body, created_ms, edited_ms FROM notes ORDER BY id");
        std::vector<Notes::Note> found;
        while (sqlite::stepRow (*rows))
        {
            Notes::Note note;
            note.id = sqlite::columnInteger (*rows, 0);
            note.track = ownerOf (*rows, 1, 2);
            note.body = sqlite::columnText (*rows, 3);
            note.createdMs = sqlite::columnInteger (*rows, 4);
            // An edit time of 0 stands for a note never edited and is kept as NULL; putNote makes
            // the opposite turn.
            note.editedMs = sqlite::columnAbsent (*rows, 5) ? 0 : sqlite::columnInteger (*rows, 5);
            found.push_back (std::move (note));
        }
        return found;
    });
}

void ProjectStore::putNote (const Notes::Note& note)
{
    // The capture copies the note, so the lambda does not depend on the caller's object still
    // being there when it runs.
    write (0, [=, this] {
        // One statement both adds and changes: a new id inserts a row, a known id overwrites the
        // other five columns in place.
        const auto statement = sqlite::prepareStatement (
            connection.get(), "INSERT INTO notes (id, track, master, body, created_ms, edited_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                              "ON CONFLICT (id) DO UPDATE SET track = excluded.track, master = excluded.master, "
                              "body = excluded.body, created_ms = excluded.created_ms, edited_ms = excluded.edited_ms");
        sqlite::bindInteger (*statement, 1, note.id);
        bindOwner (*statement, 2, 3, note.track);
        sqlite::bindText (*statement, 4, note.body);
        sqlite::bindInteger (*statement, 5, note.createdMs);
        if (note.editedMs != 0)
            sqlite::bindInteger (*statement, 6, note.editedMs);
        else
            sqlite::bindNull (*statement, 6);
        sqlite::stepDone (*statement);
    });
}

void ProjectStore::forgetNote (std::int64_t id)
{
    // Deleting an id that has no row still ends as done, so forgetting a note twice is harmless.
    write (0, [=, this] {
        const auto statement = sqlite::prepareStatement (connection.get(), "DELETE FROM notes WHERE id = ?1");
        sqlite::bindInteger (*statement, 1, id);
        sqlite::stepDone (*statement);
    });
}

std::vector<Notes::Draft> ProjectStore::drafts()
{
    return guarded (std::vector<Notes::Draft>(), [&] {
        // Rowid order is the order in which the drafts were last put, because putDraft inserts a
        // fresh row each time.
        const auto rows = sqlite::prepareStatement (connection.get(), "SELECT track, master, note, body FROM note_drafts ORDER BY rowid");
        std::vector<Notes::Draft> found;
        while (sqlite::stepRow (*rows))
        {
            Notes::Draft draft;
            draft.track = ownerOf (*rows, 0, 1);
            // A noteId of 0 means the draft belongs to no stored note; the column is NULL then.
            draft.noteId = sqlite::columnAbsent (*rows, 2) ? 0 : sqlite::columnInteger (*rows, 2);
            draft.body = sqlite::columnText (*rows, 3);
            found.push_back (std::move (draft));
        }
        return found;
    });
}

void ProjectStore::putDraft (const Notes::Draft& draft)
{
    write (0, [=, this] {
        sqlite3* db = connection.get();
        // The guard stands before BEGIN and before the insert statement. If a step throws, the
        // statement is therefore finalised first and the rollback follows, which brings the
        // deleted draft back.
        sqlite::Transaction transaction (db);
        // IMMEDIATE takes the write lock at once, so a database held by another writer fails here,
        // before the old draft is touched.
        sqlite::execScript (db, "BEGIN IMMEDIATE");
        // Deleting first gives the new draft a new rowid: a replaced draft moves to the end.
        deleteDraftOf (db, draft.track);
        const auto insert = sqlite::prepareStatement (db, "INSERT INTO note_drafts (track, master, note, body) VALUES (?1, ?2, ?3, ?4)");
        bindOwner (*insert, 1, 2, draft.track);
        if (draft.noteId != 0)
            sqlite::bindInteger (*insert, 3, draft.noteId);
        else
            sqlite::bindNull (*insert, 3);
        sqlite::bindText (*insert, 4, draft.body);
        sqlite::stepDone (*insert);
        // The guard is told only after COMMIT has returned; a COMMIT that throws still ends in a
        // rollback.
        sqlite::execScript (db, "COMMIT");
        transaction.committed();
    });
}

void ProjectStore::forgetDraft (const Notes::Track& track)
{
    write (0, [=, this] { deleteDraftOf (connection.get(), track); });
}
} // namespace tamblet::brimvale
