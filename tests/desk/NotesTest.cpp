/*
 * Checks the notes and drafts of a project: what each change does to them, which calls reach the
 * keeper that stores them, and how often listeners are told. A table runs one action per row
 * against fresh Notes, with a keeper that writes its calls down and a listener that counts. Drafts
 * reach the keeper without telling listeners, whereas loading tells listeners without calling the
 * keeper. Further tests cover the order of a track's notes, the ids handed out, listeners that
 * leave while being told, and trimming.
 */
#include "brimvale/desk/Notes.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using tamblet::brimvale::Notes;
using tamblet::brimvale::trimmedText;
using Calls = std::vector<std::string>;

// A track is an optional number: empty for the project itself, 0 for the original, and above that
// a master's number. The empty case has to be told from 0, so it is tested before the value is
// read.
std::string trackText (const Notes::Track& track)
{
    if (! track)
        return "project";
    return *track == 0 ? std::string ("original") : std::string ("master ").append (std::to_string (*track));
}

/** Writes down every call the notes make of their keeper, as the project store would get them. */
class RecordingKeeper : public Notes::Keeper
{
public:
    // In the order they came, so comparing the whole list also catches a call too many or in the
    // wrong place.
    Calls calls;

    void putNote (const Notes::Note& note) override
    {
        // The brackets make blanks at either end of the body visible, which tells a trimmed note
        // from a draft kept as typed.
        calls.push_back (std::string ("putNote ").append (std::to_string (note.id)).append (" ").append (trackText (note.track))
                             .append (" [").append (note.body).append ("]"));
    }
    void forgetNote (std::int64_t id) override { calls.push_back (std::string ("forgetNote ").append (std::to_string (id))); }
    void putDraft (const Notes::Draft& draft) override
    {
        calls.push_back (std::string ("putDraft ").append (trackText (draft.track)).append (" of ").append (std::to_string (draft.noteId))
                             .append (" [").append (draft.body).append ("]"));
    }
    void forgetDraft (const Notes::Track& track) override { calls.push_back (std::string ("forgetDraft ").append (trackText (track))); }
};

// Counts instead of noting a flag, so that a change told twice fails as well.
class CountingListener : public Notes::Listener
{
public:
    int told = 0;
    void notesChanged() override { ++told; }
};

// A note as the store would hand it to load; the last value, editedMs, is 0 for a note never
// edited.
Notes::Note storedNote (std::int64_t id, Notes::Track track, std::string body, std::int64_t createdMs = 1000)
{
    return { id, track, std::move (body), createdMs, 0 };
}

/** The notes of a project opened with note 5 on master 2 and note 3 on the original, and a draft
    editing note 5. */
void openedProject (Notes& notes)
{
    // The notes are given with the higher id first, so the next id, 6, has to come from the
    // highest id and not from the last note.
    notes.load ({ storedNote (5, 2, "too bright"), storedNote (3, 0, "the mix") }, { { 2, 5, "too bright, and loud" } });
}

// Each row names one action on the notes and everything it may cause. A change that leaves the
// content as it was, such as an edit to the same text once trimmed, must reach neither the keeper
// nor the listeners.
TEST (Notes, EveryChangeIsKeptAndToldAsTheProjectNeedsIt)
{
    struct Case
    {
        const char* what;
        // Brings the notes to the state the action starts from; its keeper calls and notices are
        // not counted.
        std::function<void (Notes&)> setUp;
        /** What the action returns, where it returns something. */
        std::function<std::int64_t (Notes&)> act;
        // The new id from add (0 when nothing was added), 1 or 0 from edit for done or refused,
        // and 0 for actions that return nothing.
        std::int64_t result;
        Calls kept;
        int told;
        // Looks at the notes after the action, for what the calls and counts do not show.
        std::function<void (const Notes&)> check;
    };
    const auto none = [] (Notes&) {};
    const auto nothingElse = [] (const Notes&) {};
    // Notes are stored trimmed, drafts exactly as typed. A draft is still dropped when trimming
    // leaves nothing, when it equals the note it edits (" too bright" against "too bright") or
    // when that note is gone; the keeper hears of it only if there was a draft. Removing note 5
    // sends forgetNote alone, although its draft goes too. Forgetting a master sends the keeper
    // nothing, and tells listeners only if a note went with it.
    const Case cases[] = {
        { "a note of blanks", none, [] (Notes& n) { return n.add (std::nullopt, " \t\n ", 10); }, 0, {}, 0,
          [] (const Notes& n) { EXPECT_TRUE (n.notes().empty()); EXPECT_EQ (n.nextId(), 1); } },
        { "a note with blanks around a word", none, [] (Notes& n) { return n.add (0, "  word \r\n", 10); }, 1,
          { "putNote 1 original [word]" }, 1,
          [] (const Notes& n) {
              // A failed ASSERT leaves just this lambda, which is enough to keep the lines below
              // from reading through a null pointer.
              ASSERT_NE (n.find (1), nullptr);
              EXPECT_EQ (n.find (1)->body, "word");
              EXPECT_EQ (n.find (1)->createdMs, 10);
              EXPECT_EQ (n.find (1)->editedMs, 0);
          } },
        { "a new note after loading 3 and 9", [] (Notes& n) { n.load ({ storedNote (3, 0, "a"), storedNote (9, 1, "b") }, {}); },
          [] (Notes& n) { return n.add (std::nullopt, "c", 10); }, 10, { "putNote 10 project [c]" }, 1, nothingElse },
        { "a new note after loading none", [] (Notes& n) { n.load ({}, {}); }, [] (Notes& n) { return n.add (3, "c", 10); }, 1,
          { "putNote 1 master 3 [c]" }, 1, nothingElse },
        { "an edit to the same text", openedProject, [] (Notes& n) { return std::int64_t (n.edit (3, "  the mix ", 99)); }, 0, {}, 0,
          [] (const Notes& n) { EXPECT_EQ (n.find (3)->editedMs, 0); } },
        { "an edit to nothing", openedProject, [] (Notes& n) { return std::int64_t (n.edit (3, "   ", 99)); }, 0, {}, 0,
          [] (const Notes& n) { EXPECT_EQ (n.find (3)->body, "the mix"); } },
        { "an edit of an unknown note", openedProject, [] (Notes& n) { return std::int64_t (n.edit (4, "new", 99)); }, 0, {}, 0,
          nothingElse },
        { "an edit", openedProject, [] (Notes& n) { return std::int64_t (n.edit (3, " the mix, louder ", 99)); }, 1,
          { "putNote 3 original [the mix, louder]" }, 1,
          [] (const Notes& n) { EXPECT_EQ (n.find (3)->editedMs, 99); EXPECT_EQ (n.find (3)->createdMs, 1000); } },
        { "a draft with blanks around a word", none, [] (Notes& n) { n.putDraft (0, 0, "  idea  "); return 0; }, 0,
          { "putDraft original of 0 [  idea  ]" }, 0,
          [] (const Notes& n) { ASSERT_NE (n.draftOf (0), nullptr); EXPECT_EQ (n.draftOf (0)->body, "  idea  "); } },
        { "a draft of white space", [] (Notes& n) { n.putDraft (std::nullopt, 0, "half"); },
          [] (Notes& n) { n.putDraft (std::nullopt, 0, " \n\t"); return 0; }, 0, { "forgetDraft project" }, 0,
          [] (const Notes& n) { EXPECT_EQ (n.draftOf (std::nullopt), nullptr); } },
        { "a draft of white space where there is none", none, [] (Notes& n) { n.putDraft (1, 0, "  "); return 0; }, 0, {}, 0,
          [] (const Notes& n) { EXPECT_TRUE (n.drafts().empty()); } },
        { "a draft editing note 5 back to its text", openedProject, [] (Notes& n) { n.putDraft (2, 5, " too bright"); return 0; }, 0,
          { "forgetDraft master 2" }, 0, [] (const Notes& n) { EXPECT_EQ (n.draftOf (2), nullptr); } },
        { "a draft editing a note that is gone", openedProject, [] (Notes& n) { n.putDraft (2, 7, "lost"); return 0; }, 0,
          { "forgetDraft master 2" }, 0, [] (const Notes& n) { EXPECT_EQ (n.draftOf (2), nullptr); } },
        { "a draft as stored", openedProject, [] (Notes& n) { n.putDraft (2, 5, "too bright, and loud"); return 0; }, 0, {}, 0,
          nothingElse },
        { "a draft typed on", openedProject, [] (Notes& n) { n.putDraft (2, 5, "too bright, and loud "); return 0; }, 0,
          { "putDraft master 2 of 5 [too bright, and loud ]" }, 0,
          [] (const Notes& n) { EXPECT_EQ (n.drafts().size(), 1u); } },
        { "a draft turned into a new note", openedProject, [] (Notes& n) { n.putDraft (2, 0, "too bright, and loud"); return 0; }, 0,
          { "putDraft master 2 of 0 [too bright, and loud]" }, 0,
          [] (const Notes& n) { EXPECT_EQ (n.draftOf (2)->noteId, 0); } },
        { "a draft forgotten", openedProject, [] (Notes& n) { n.forgetDraft (2); n.forgetDraft (2); return 0; }, 0,
          { "forgetDraft master 2" }, 0, [] (const Notes& n) { EXPECT_TRUE (n.drafts().empty()); } },
        { "note 5 removed with its draft", openedProject, [] (Notes& n) { n.remove (5); return 0; }, 0, { "forgetNote 5" }, 1,
          [] (const Notes& n) { EXPECT_EQ (n.find (5), nullptr); EXPECT_TRUE (n.drafts().empty()); EXPECT_NE (n.find (3), nullptr); } },
        { "an unknown note removed", openedProject, [] (Notes& n) { n.remove (4); return 0; }, 0, {}, 0,
          [] (const Notes& n) { EXPECT_EQ (n.notes().size(), 2u); } },
        { "the original forgotten as a master", openedProject, [] (Notes& n) { n.forgetMaster (0); n.forgetMaster (-2); return 0; }, 0,
          {}, 0, [] (const Notes& n) { EXPECT_TRUE (n.hasAny (0)); EXPECT_EQ (n.drafts().size(), 1u); } },
        { "master 2 forgotten", openedProject, [] (Notes& n) { n.forgetMaster (2); return 0; }, 0, {}, 1,
          [] (const Notes& n) { EXPECT_FALSE (n.hasAny (2)); EXPECT_TRUE (n.drafts().empty()); EXPECT_TRUE (n.hasAny (0)); } },
        { "a master with only a draft forgotten", [] (Notes& n) { n.putDraft (4, 0, "later"); },
          [] (Notes& n) { n.forgetMaster (4); return 0; }, 0, {}, 0, [] (const Notes& n) { EXPECT_TRUE (n.drafts().empty()); } },
        { "a project loaded", none, [] (Notes& n) { openedProject (n); return n.nextId(); }, 6, {}, 1,
          [] (const Notes& n) { EXPECT_EQ (n.drafts().size(), 1u); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        Notes notes;
        RecordingKeeper keeper;
        CountingListener listener;
        notes.setKeeper (&keeper);
        c.setUp (notes);
        // Drops what the set-up sent: the row that blanks out the draft "half" first had to store
        // it, and that putDraft is not part of the action.
        keeper.calls.clear();
        // Added only after the set-up, since loading a project tells listeners once by itself.
        notes.addListener (&listener);
        EXPECT_EQ (c.act (notes), c.result);
        EXPECT_EQ (keeper.calls, c.kept);
        EXPECT_EQ (listener.told, c.told);
        c.check (notes);
    }
}

// The ids follow the order of adding, 1 to 5, and differ from the order in time. "first" has id 4
// but the earliest time on master 1, so it leads; "second" and "third" share 2000 ms and fall back
// to ids 1 and 2.
TEST (Notes, ATracksNotesListOldestFirstAndThoseOfOneMillisecondById)
{
    Notes notes;
    notes.add (1, "second", 2000);
    notes.add (1, "third", 2000);
    notes.add (0, "the original's", 500);
    notes.add (1, "first", 1000);
    notes.add (std::nullopt, "the project's", 100);

    std::vector<std::string> bodies;
    for (const Notes::Note& note : notes.of (1))
        bodies.push_back (note.body);
    EXPECT_EQ (bodies, (std::vector<std::string> { "first", "second", "third" }));
    EXPECT_EQ (notes.of (0).size(), 1u);
    EXPECT_EQ (notes.of (std::nullopt).size(), 1u);
    EXPECT_TRUE (notes.of (2).empty());
    EXPECT_FALSE (notes.hasAny (2));
    EXPECT_TRUE (notes.hasAny (std::nullopt));

    // Ids are never handed out twice while the project is open, also after a removal.
    notes.remove (5);
    // Note 5 had the highest id, so counting on from the notes that remain would hand out 5 again.
    EXPECT_EQ (notes.add (1, "fourth", 3000), 6);
}

// No keeper is set here, and adding still works and returns ids.
TEST (Notes, NothingIsKeptWithoutAKeeperAndAListenerMayLeaveWhileItIsTold)
{
    struct Leaving : public Notes::Listener
    {
        Notes* notes = nullptr;
        Notes::Listener* other = nullptr;
        int told = 0;
        // Takes out itself and the listener after it in the middle of the round, so the loop
        // telling the listeners must cope with its list shrinking.
        void notesChanged() override
        {
            ++told;
            notes->removeListener (this);
            notes->removeListener (other);
        }
    };
    Notes notes;
    Leaving leaving;
    CountingListener stays, removed;
    leaving.notes = &notes;
    leaving.other = &removed;
    notes.addListener (&stays);
    notes.addListener (&leaving);
    notes.addListener (&removed);

    EXPECT_EQ (notes.add (0, "one", 1), 1);
    EXPECT_EQ (notes.add (0, "two", 2), 2);
    // The listener ahead of the leaving one hears both notes. The leaving one hears only the
    // first, and the one behind it is removed before its turn comes, so it hears none.
    EXPECT_EQ (stays.told, 2);
    EXPECT_EQ (leaving.told, 1);
    EXPECT_EQ (removed.told, 0);
}

TEST (Notes, TrimmingRemovesWhiteSpaceAtBothEndsOnly)
{
    EXPECT_EQ (trimmedText (""), "");
    EXPECT_EQ (trimmedText (" \t\r\n"), "");
    EXPECT_EQ (trimmedText ("  two  words \n"), "two  words");
    // The bytes of a UTF-8 letter lie above 0x7f and are negative where char is signed; they must
    // not be mistaken for white space and cut.
    EXPECT_EQ (trimmedText ("\xc3\xa9t\xc3\xa9 "), "\xc3\xa9t\xc3\xa9");
}
// One more than the largest id does not fit into 64 bits, and signed overflow is undefined in C++.
// The new ids go on from the other loaded note instead: after 1 come 2 and 3.
TEST (Notes, LoadingTheLargestIdStillGivesNewNotesIdsOfTheirOwn)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    Notes notes;
    notes.load ({ storedNote (largest, 0, "a"), storedNote (1, 0, "b") }, {});
    const auto first = notes.add (0, "c", 10);
    const auto second = notes.add (0, "d", 20);
    EXPECT_EQ (first, 2);
    EXPECT_EQ (second, 3);
}
} // namespace
