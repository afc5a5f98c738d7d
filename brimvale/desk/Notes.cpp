/*
 * Holds the project's notes and drafts in two plain lists, searched from the front each time. A
 * change the user makes goes through the same steps: the text is trimmed and checked, the list is
 * altered, the keeper is told if there is one, and the listeners come last, so that they find list
 * and keeper already in step. Drafts stop before the listeners. `load` and `forgetMaster` alter
 * the lists without the keeper.
 */
#include "brimvale/desk/Notes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <limits>

namespace tamblet::brimvale
{
std::string trimmedText (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())).trim().toStdString();
}

std::int64_t Notes::add (Track track, const std::string& body, std::int64_t timeMs)
{
    std::string trimmed = trimmedText (body);
    if (trimmed.empty())
        return 0;
    // Normally free, because the counter stays above the ids in use; with 1, 2 and 4 taken and the
    // counter stuck at its maximum, the search below gives 3.
    std::int64_t id = nextNoteId;
    // Only once the ids ran out (a crafted or damaged project): the lowest one not in use.
    if (find (id) != nullptr)
        for (id = 1; find (id) != nullptr;)
            ++id;
    // A local copy, so that the id returned at the end holds even if a listener changes the list
    // meanwhile.
    const Note note { id, track, std::move (trimmed), timeMs, 0 };
    noteList.push_back (note);
    // Stops at the maximum, as one more would overflow a signed integer.
    if (nextNoteId < std::numeric_limits<std::int64_t>::max())
        ++nextNoteId;
    if (keeper != nullptr)
        keeper->putNote (note);
    tellChanged();
    return note.id;
}

bool Notes::edit (std::int64_t id, const std::string& body, std::int64_t timeMs)
{
    std::string trimmed = trimmedText (body);
    const auto it = std::find_if (noteList.begin(), noteList.end(), [id] (const Note& n) { return n.id == id; });
    // The end test must come first, since the last one reads through the iterator. Unchanged text
    // returns here, so the edit time stays as it was.
    if (it == noteList.end() || trimmed.empty() || trimmed == it->body)
        return false;
    it->body = std::move (trimmed);
    it->editedMs = timeMs;
    if (keeper != nullptr)
        keeper->putNote (*it);
    tellChanged();
    return true;
}

void Notes::remove (std::int64_t id)
{
    if (std::erase_if (noteList, [id] (const Note& n) { return n.id == id; }) == 0)
        return;
    std::erase_if (draftList, [id] (const Draft& d) { return d.noteId == id; });
    if (keeper != nullptr)
        keeper->forgetNote (id);
    tellChanged();
}

const Notes::Note* Notes::find (std::int64_t id) const noexcept
{
    const auto it = std::find_if (noteList.begin(), noteList.end(), [id] (const Note& n) { return n.id == id; });
    return it != noteList.end() ? &*it : nullptr;
}

std::vector<Notes::Note> Notes::of (Track track) const
{
    std::vector<Note> found;
    std::copy_if (noteList.begin(), noteList.end(), std::back_inserter (found), [&] (const Note& n) { return n.track == track; });
    // `std::sort` does not keep the order of equal elements; the id settles notes created in the
    // same millisecond.
    std::sort (found.begin(), found.end(), [] (const Note& a, const Note& b) {
        return a.createdMs != b.createdMs ? a.createdMs < b.createdMs : a.id < b.id;
    });
    return found;
}

bool Notes::hasAny (Track track) const noexcept
{
    return std::any_of (noteList.begin(), noteList.end(), [&] (const Note& n) { return n.track == track; });
}

const Notes::Draft* Notes::draftOf (Track track) const noexcept
{
    const auto it = std::find_if (draftList.begin(), draftList.end(), [&] (const Draft& d) { return d.track == track; });
    return it != draftList.end() ? &*it : nullptr;
}

void Notes::putDraft (Track track, std::int64_t noteId, const std::string& body)
{
    const std::string trimmed = trimmedText (body);
    const Note* edited = noteId != 0 ? find (noteId) : nullptr;
    // Compared trimmed, as note bodies are stored: "mix " typed over the note "mix" counts as no
    // edit, and the track's draft goes.
    if (trimmed.empty() || (noteId != 0 && (edited == nullptr || edited->body == trimmed)))
    {
        removeDraftOf (track);
        return;
    }
    const Draft draft { track, noteId, body };
    const auto it = std::find_if (draftList.begin(), draftList.end(), [&] (const Draft& d) { return d.track == track; });
    if (it == draftList.end())
        draftList.push_back (draft);
    else if (it->noteId != noteId || it->body != body)
        *it = draft;
    else
        return;
    // Reached only by a new or altered draft, so repeating the same text costs the keeper no
    // write.
    if (keeper != nullptr)
        keeper->putDraft (draft);
}

void Notes::forgetDraft (Track track)
{
    removeDraftOf (track);
}

void Notes::forgetMaster (std::int32_t number)
{
    // Keeps the original's notes, track 0, from being dropped as a master's. Notes on the whole
    // project have no number and so never match below.
    if (number < 1)
        return;
    const Track track = number;
    std::erase_if (draftList, [&] (const Draft& d) { return d.track == track; });
    if (std::erase_if (noteList, [&] (const Note& n) { return n.track == track; }) > 0)
        tellChanged();
}

void Notes::load (std::vector<Note> loadedNotes, std::vector<Draft> loadedDrafts)
{
    noteList = std::move (loadedNotes);
    draftList = std::move (loadedDrafts);
    // Starting from 0 makes an empty list give 1 as the next id; ids 3 and 8 give 9.
    std::int64_t largest = 0;
    for (const Note& n : noteList)
        largest = std::max (largest, n.id);
    nextNoteId = largest < std::numeric_limits<std::int64_t>::max() ? largest + 1 : largest;
    tellChanged();
}

void Notes::removeDraftOf (const Track& track)
{
    // The erase stands first in the condition so that the draft goes even when there is no keeper
    // to tell.
    if (std::erase_if (draftList, [&] (const Draft& d) { return d.track == track; }) > 0 && keeper != nullptr)
        keeper->forgetDraft (track);
}

void Notes::tellChanged()
{
    listeners.call ([] (Listener& l) { l.notesChanged(); });
}
} // namespace tamblet::brimvale
