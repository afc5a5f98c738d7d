#pragma once

#include "brimvale/desk/OrderedListeners.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::brimvale
{
/** The project's notes: short texts about the whole project, the original or one master, and at
    most one unsent draft per track, so that a half-written note survives closing the panel or the
    program. It keeps nothing itself: every change the project must remember goes to its keeper.
    Message thread only. */
class Notes
{
public:
    /** Whom a note is about: no number is the whole project, 0 the original, n ≥ 1 master #n. */
    using Track = std::optional<std::int32_t>;

    /** One note. */
    struct Note
    {
        /** 1 upward, unique within the project. */
        std::int64_t id = 0;
        Track track;
        /** Trimmed, never empty. */
        std::string body;
        /** Milliseconds since 1970. */
        std::int64_t createdMs = 0;
        /** Milliseconds since 1970; 0 when never edited. */
        std::int64_t editedMs = 0;
    };

    /** A track's unsent note: a new one, or an edit of an existing one. */
    struct Draft
    {
        Track track;
        /** The note being edited; 0 for a new note. */
        std::int64_t noteId = 0;
        /** As typed; its trimmed form is never empty. */
        std::string body;
    };

    /** Where the changes go that the project must remember; the master runner passes them to the
        project store. Called synchronously inside the changing operation. */
    class Keeper
    {
    public:
        virtual ~Keeper() = default;
        /** Inserts the note, or replaces the one of its id. */
        virtual void putNote (const Note& note) = 0;
        virtual void forgetNote (std::int64_t id) = 0;
        /** Inserts the draft, or replaces its track's. */
        virtual void putDraft (const Draft& draft) = 0;
        virtual void forgetDraft (const Track& track) = 0;
    };

    /** Told when the list of notes changes; changes of the drafts are not told. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void notesChanged() = 0;
    };

    Notes() = default;
    Notes (const Notes&) = delete;
    Notes& operator= (const Notes&) = delete;

    /** The keeper is not owned and may be null (nothing is kept). */
    void setKeeper (Keeper* newKeeper) noexcept { keeper = newKeeper; }
    /** Listeners are not owned and are called in the order they were added; a listener may
        remove itself or another while it is being called. */
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Adds a note of the trimmed body, created at `timeMs`, keeps it and tells the listeners;
        returns its id. A body that trims to nothing adds nothing and returns 0. */
    std::int64_t add (Track track, const std::string& body, std::int64_t timeMs);

    /** Replaces a note's body by the trimmed body, edited at `timeMs`, keeps it and tells the
        listeners. False, and nothing changed, for an unknown id, a body that trims to nothing
        (an edit never deletes a note) or the note's own text. */
    bool edit (std::int64_t id, const std::string& body, std::int64_t timeMs);

    /** Removes the note and every draft that edits it, tells the keeper to forget the note (the
        store's drafts of it go with it) and tells the listeners; an unknown id does nothing. */
    void remove (std::int64_t id);

    /** The note of the id; null when none. */
    const Note* find (std::int64_t id) const noexcept;
    /** Copies of the track's notes, oldest first (ties by id). */
    std::vector<Note> of (Track track) const;
    bool hasAny (Track track) const noexcept;
    /** The track's draft; null when none. */
    const Draft* draftOf (Track track) const noexcept;

    /** Stores the track's draft as typed and keeps it; a draft whose trimmed text is empty, that
        edits a note no longer there or that equals the note it edits removes the track's draft
        instead. A draft equal to the stored one changes nothing. */
    void putDraft (Track track, std::int64_t noteId, const std::string& body);

    /** Removes the track's draft, telling the keeper when there was one. */
    void forgetDraft (Track track);

    /** Drops the notes and drafts of master #number (1 upward) without telling the keeper, since
        the store forgets them with the master; tells the listeners when a note went. */
    void forgetMaster (std::int32_t number);

    /** Replaces the notes and drafts (a project opened, or cleared with two empty lists) without
        telling the keeper; the next id is one more than the largest, at least 1. Tells the
        listeners. */
    void load (std::vector<Note> loadedNotes, std::vector<Draft> loadedDrafts);

    /** Every note, in the order added or loaded. */
    const std::vector<Note>& notes() const noexcept { return noteList; }
    /** Every draft, in the order first stored or loaded. */
    const std::vector<Draft>& drafts() const noexcept { return draftList; }
    /** The id the next new note takes. */
    std::int64_t nextId() const noexcept { return nextNoteId; }

private:
    /** Removes the track's draft and, when there was one, tells the keeper. */
    void removeDraftOf (const Track& track);
    void tellChanged();

    std::vector<Note> noteList;
    std::vector<Draft> draftList;
    std::int64_t nextNoteId = 1;
    Keeper* keeper = nullptr;
    detail::OrderedListeners<Listener> listeners;
};

/** The text with white space removed at both ends, as the framework's strings trim it. */
std::string trimmedText (const std::string& text);
} // namespace tamblet::brimvale
