#include "brimvale/screens/desk/NotesPanel.h"

#include "brimvale/screens/TargetLook.h"
#include "dorvel/i18n/Languages.h"

#include "Gallery.h"
#include "PopupFixture.h"
#include "TempHome.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace tamblet::brimvale;
using Action = NotesPanel::Action;

namespace
{
const juce::Colour softRed { 0xffff9a9au };
const juce::Colour card { 0xff110b24u };

/** Milliseconds of a local date and time; `month` counts from 1. */
std::int64_t localMs (int year, int month, int day, int hour, int minute)
{
    return juce::Time (year, month - 1, day, hour, minute, 0, 0, true).toMilliseconds();
}

/** A stand-in for what lies under the popup: it counts the presses that reach it. */
struct Underneath final : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

class NotesPanelTest : public popupfixture::PopupTest
{
protected:
    NotesPanelTest()
    {
        panel.clock = [this] { return now; };
        panel.setSize (NotesPanel::panelWidth, 480);
    }

    void TearDown() override { tamblet::i18n::Phrasebook::instance().setLanguage (0); }

    /** The row of the note; fails the test when it is not listed. */
    const NotesPanel::List::Row& rowOf (std::int64_t id)
    {
        for (const auto& row : panel.list().rows())
            if (row.noteId == id)
                return row;
        ADD_FAILURE() << "note " << id << " is not listed";
        static const NotesPanel::List::Row none;
        return none;
    }

    /** The actions of the note's row, left to right. */
    std::vector<Action> actionsOf (std::int64_t id)
    {
        std::vector<Action> kinds;
        for (const auto& word : panel.list().actions (rowOf (id)))
            kinds.push_back (word.action);
        return kinds;
    }

    /** Clicks the word of the note's header that does the action. */
    void clickAction (std::int64_t id, Action action)
    {
        for (const auto& word : panel.list().actions (rowOf (id)))
            if (word.action == action)
                return click (panel.list(), word.text.getCentre());
        ADD_FAILURE() << "no such action on note " << id;
    }

    /** Pixels of the note's header, left of its actions, drawn near the soft red. */
    int redInHeader (std::int64_t id)
    {
        const auto image = snapshot (panel.list());
        const auto& row = rowOf (id);
        const auto words = panel.list().actions (row);
        const int right = words.empty() ? row.header.getRight() : words.front().text.getX() - 14;
        return near (image, row.header.withRight (right), softRed, 12);
    }

    std::string typedDraft (Notes::Track track) const
    {
        const auto* draft = desk.notes().draftOf (track);
        return draft != nullptr ? draft->body : std::string ("<none>");
    }

    tamblet::mcpclients::testing::TempHome user;
    std::int64_t now = localMs (2026, 6, 17, 14, 5);
    Desk desk { Edition::zero };
    NotesPanel panel { desk };
};
} // namespace

// The header's times: the clock alone with "today" or "yesterday" (also over the turn of a
// year), the day and month earlier in the year, the whole date in another year; times far out of
// range still give a text.
TEST_F (NotesPanelTest, TimeTextsNameTodayYesterdayAndTheDate)
{
    struct Case
    {
        std::int64_t when;
        std::int64_t now;
        const char* text;
    };
    const Case cases[] {
        { localMs (2026, 6, 17, 14, 5), localMs (2026, 6, 17, 14, 5), "today 14:05" },
        { localMs (2026, 6, 17, 0, 0), localMs (2026, 6, 17, 23, 59), "today 00:00" },
        { localMs (2026, 6, 16, 23, 59), localMs (2026, 6, 17, 0, 1), "yesterday 23:59" },
        { localMs (2025, 12, 31, 8, 30), localMs (2026, 1, 1, 9, 0), "yesterday 08:30" },
        { localMs (2026, 6, 15, 22, 10), localMs (2026, 6, 17, 9, 0), "15.06 22:10" },
        { localMs (2026, 2, 3, 9, 30), localMs (2026, 6, 17, 14, 5), "03.02 09:30" },
        { localMs (2024, 2, 3, 9, 30), localMs (2026, 6, 17, 14, 5), "03.02.2024 09:30" },
        { localMs (2026, 6, 18, 7, 0), localMs (2026, 6, 17, 14, 5), "18.06 07:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (noteTime (c.when, c.now), juce::String (c.text)) << c.text;

    for (const std::int64_t odd : { std::numeric_limits<std::int64_t>::min(), std::int64_t { -1 }, std::numeric_limits<std::int64_t>::max() })
    {
        EXPECT_TRUE (noteTime (odd, now).isNotEmpty());
        EXPECT_TRUE (noteTime (now, odd).isNotEmpty());
    }
}

// Without notes the list holds the empty message; a new note takes the editor and its save pill
// at the top; the notes list oldest first, a separator between rows (and under the editor), and
// the popup's height follows the list.
TEST_F (NotesPanelTest, TheListLaysOutTheNotesOldestFirst)
{
    int heights = 0;
    panel.onHeightChanged = [&] { ++heights; };
    panel.show (std::nullopt, false);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.list().emptyMessage(), juce::Rectangle<int> (0, 0, 388, 56));
    EXPECT_EQ (panel.preferredHeight(), 116);

    panel.show (std::nullopt, true);
    ASSERT_TRUE (panel.isEditing());
    EXPECT_EQ (heights, 1);
    EXPECT_TRUE (panel.list().emptyMessage().isEmpty());
    EXPECT_EQ (panel.editor().getBounds(), juce::Rectangle<int> (0, 10, 388, 104));
    EXPECT_EQ (panel.savePill().getY(), 122);
    EXPECT_EQ (panel.savePill().getRight(), 388);
    EXPECT_TRUE (panel.savePill().isVisible());
    EXPECT_FALSE (panel.addPill().isEnabled());
    EXPECT_EQ (panel.preferredHeight(), 220);
    panel.stopEditing();

    auto& notes = desk.notes();
    const auto later = notes.add (std::nullopt, "Second thought", now);
    const auto first = notes.add (std::nullopt, "First thought", now - 60000);
    notes.add (0, "About the original", now);
    ASSERT_EQ (panel.list().rows().size(), 2u);
    const auto& top = panel.list().rows()[0];
    const auto& next = panel.list().rows()[1];
    EXPECT_EQ (top.noteId, first);
    EXPECT_EQ (next.noteId, later);
    EXPECT_EQ (top.separatorY, -1);
    EXPECT_EQ (top.header, juce::Rectangle<int> (0, 11, 388, 18));
    EXPECT_EQ (top.body.getY(), 33);
    EXPECT_EQ (next.separatorY, top.body.getBottom() + 10);
    EXPECT_EQ (next.header.getY(), next.separatorY + 11);
    EXPECT_EQ (panel.list().getHeight(), next.body.getBottom() + 10);
    EXPECT_EQ (panel.preferredHeight(), panel.list().getHeight() + 60);
    EXPECT_FALSE (panel.editor().isVisible());
    EXPECT_FALSE (panel.savePill().isVisible());
    EXPECT_TRUE (panel.addPill().isEnabled());
    EXPECT_EQ (actionsOf (first), (std::vector<Action> { Action::edit, Action::askDelete }));

    // Writing a new note puts a separator over the first row too.
    panel.addPill().onClick();
    EXPECT_EQ (panel.list().rows()[0].separatorY, 160);
    EXPECT_TRUE (panel.list().actions (panel.list().rows()[0]).empty());
}

// The title names the track: the project, the original, a master by number and target (marked
// when precise), and the number alone once the master is gone.
TEST_F (NotesPanelTest, TheTitleNamesTheTrack)
{
    const int vinyl = put (desk, "lp", "Vinyl", MasterState::made);
    const int fitted = put (desk, "spotify", "Spotify", MasterState::made);
    desk.find (fitted)->fitOf = vinyl;
    const juce::String dot = juce::String::fromUTF8 ("\xC2\xB7");
    struct Case
    {
        Notes::Track track;
        juce::String title;
    };
    const Case cases[] {
        { std::nullopt, "Project notes" },
        { 0, "Notes " + dot + " Original" },
        { vinyl, "Notes " + dot + " #1 " + targetLabel ("lp", "Vinyl") },
        { fitted, "Notes " + dot + " #2 " + targetLabel ("spotify", "Spotify") + " (precise)" },
        { 7, "Notes " + dot + " #7" },
        { -3, "Notes " + dot + " #-3" },
    };
    for (const auto& c : cases)
    {
        panel.show (c.track, false);
        EXPECT_EQ (panel.shownTrack(), c.track);
        EXPECT_EQ (panel.title(), c.title);
    }
}

// Saving a text of blanks does nothing and the editor stays open; a text saves trimmed at the
// clock's time, from the save pill or with Ctrl + Return, and forgets the track's draft.
TEST_F (NotesPanelTest, SavingBlanksDoesNothingAndATextSavesTrimmed)
{
    panel.show (0, true);
    panel.editor().setText (" \n\t  ", false);
    panel.savePill().onClick();
    EXPECT_TRUE (panel.isEditing());
    EXPECT_TRUE (panel.editor().isVisible());
    EXPECT_TRUE (desk.notes().notes().empty());

    panel.editor().setText ("  Louder chorus \n", false);
    panel.savePill().onClick();
    EXPECT_FALSE (panel.isEditing());
    ASSERT_EQ (desk.notes().notes().size(), 1u);
    const auto note = desk.notes().notes().front();
    EXPECT_EQ (note.body, "Louder chorus");
    EXPECT_EQ (note.track, Notes::Track (0));
    EXPECT_EQ (note.createdMs, now);
    EXPECT_TRUE (panel.editor().getText().isEmpty());

    // Ctrl + Return saves only while editing; Return alone is the editor's new line.
    const juce::KeyPress ctrlReturn (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0);
    EXPECT_FALSE (panel.keyPressed (ctrlReturn));
    panel.show (0, true);
    panel.editor().setText ("Second", false);
    desk.notes().putDraft (0, 0, "Second");
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (panel.keyPressed (ctrlReturn));
    EXPECT_FALSE (panel.isEditing());
    EXPECT_EQ (desk.notes().of (0).size(), 2u);
    EXPECT_EQ (desk.notes().draftOf (0), nullptr);
}

// An edit saves the new text with the edit time and the header tells it; an edit to the same
// text closes the editor and changes nothing; a note removed while being edited ends the edit.
TEST_F (NotesPanelTest, EditingInPlace)
{
    const auto id = desk.notes().add (std::nullopt, "Kick too soft", now - 3600000);
    panel.show (std::nullopt, false);
    clickAction (id, Action::edit);
    ASSERT_TRUE (panel.isEditing());
    EXPECT_EQ (panel.editedNoteId(), id);
    EXPECT_EQ (panel.editor().getText(), "Kick too soft");
    EXPECT_EQ (panel.editor().getCaretPosition(), 13);
    EXPECT_TRUE (rowOf (id).body.isEmpty());
    EXPECT_EQ (panel.editor().getY(), rowOf (id).header.getY() + 22);

    panel.save();
    EXPECT_FALSE (panel.isEditing());
    EXPECT_EQ (desk.notes().find (id)->editedMs, 0);

    panel.startEdit (id);
    panel.editor().setText ("Kick fine now", false);
    panel.save();
    EXPECT_EQ (desk.notes().find (id)->body, "Kick fine now");
    EXPECT_EQ (desk.notes().find (id)->editedMs, now);

    panel.startEdit (id);
    panel.startEdit (999);
    EXPECT_EQ (panel.editedNoteId(), id);
    desk.notes().remove (id);
    EXPECT_FALSE (panel.isEditing());
    EXPECT_TRUE (panel.list().rows().empty());
    panel.startEdit (id);
    EXPECT_FALSE (panel.isEditing());
}

// Closing mid-edit keeps the text as typed as the track's draft, which reopening resumes; Esc in
// the editor closes alike; switching tracks keeps the old track's draft; closing with an empty
// editor leaves no draft.
TEST_F (NotesPanelTest, ClosingKeepsADraftThatReopeningResumes)
{
    panel.show (std::nullopt, true);
    panel.editor().setText ("half a thought ", false);
    panel.close();
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.isEditing());
    EXPECT_EQ (typedDraft (std::nullopt), "half a thought ");

    panel.show (std::nullopt, false);
    ASSERT_TRUE (panel.isEditing());
    EXPECT_EQ (panel.editedNoteId(), 0);
    EXPECT_EQ (panel.editor().getText(), "half a thought ");
    EXPECT_EQ (panel.editor().getCaretPosition(), 15);

    panel.editor().clear();
    EXPECT_TRUE (panel.editor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (typedDraft (std::nullopt), "<none>");
    panel.show (std::nullopt, false);
    EXPECT_FALSE (panel.isEditing());

    // An edit of the original's note, left by switching to the project, resumes on return.
    const auto id = desk.notes().add (0, "Too bright", now);
    panel.show (0, false);
    panel.startEdit (id);
    panel.editor().setText ("Too bright on top", false);
    panel.show (std::nullopt, false);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FALSE (panel.isEditing());
    EXPECT_EQ (typedDraft (0), "Too bright on top");
    EXPECT_EQ (desk.notes().find (id)->body, "Too bright");
    panel.show (0, true);
    ASSERT_TRUE (panel.isEditing());
    EXPECT_EQ (panel.editedNoteId(), id);
    EXPECT_EQ (panel.editor().getText(), "Too bright on top");

    // Showing the same track again while it is open keeps the edit as it is.
    panel.editor().insertTextAtCaret (" end");
    panel.show (0, true);
    EXPECT_EQ (panel.editor().getText(), "Too bright on top end");
}

// Deleting takes two clicks: the first turns the row into the question with Cancel and Delete,
// Cancel returns to the normal row, the second Delete removes the note.
TEST_F (NotesPanelTest, DeletingTakesTwoClicks)
{
    const auto keep = desk.notes().add (std::nullopt, "Keep me", now - 1000);
    const auto gone = desk.notes().add (std::nullopt, "Delete me", now);
    panel.show (std::nullopt, false);
    EXPECT_EQ (redInHeader (gone), 0);

    clickAction (gone, Action::askDelete);
    EXPECT_EQ (panel.pendingDeleteId(), gone);
    EXPECT_EQ (actionsOf (gone), (std::vector<Action> { Action::cancelDelete, Action::confirmDelete }));
    EXPECT_EQ (actionsOf (keep), (std::vector<Action> { Action::edit, Action::askDelete }));
    EXPECT_GT (redInHeader (gone), 20);
    EXPECT_EQ (desk.notes().notes().size(), 2u);

    clickAction (gone, Action::cancelDelete);
    EXPECT_EQ (panel.pendingDeleteId(), 0);
    EXPECT_EQ (actionsOf (gone), (std::vector<Action> { Action::edit, Action::askDelete }));
    EXPECT_EQ (redInHeader (gone), 0);
    EXPECT_EQ (desk.notes().notes().size(), 2u);

    clickAction (gone, Action::askDelete);
    clickAction (gone, Action::confirmDelete);
    EXPECT_EQ (panel.pendingDeleteId(), 0);
    EXPECT_EQ (desk.notes().find (gone), nullptr);
    ASSERT_EQ (panel.list().rows().size(), 1u);
    EXPECT_EQ (panel.list().rows()[0].noteId, keep);

    // A question left open is forgotten on closing and by starting to write.
    clickAction (keep, Action::askDelete);
    panel.close();
    EXPECT_EQ (panel.pendingDeleteId(), 0);
    panel.show (std::nullopt, false);
    clickAction (keep, Action::askDelete);
    panel.startNew();
    EXPECT_EQ (panel.pendingDeleteId(), 0);
}

// Removing the master whose notes are open hides the panel, even mid-edit; removing another
// master leaves it as it is.
TEST_F (NotesPanelTest, RemovingTheShownMasterHidesThePanel)
{
    const int shown = put (desk, "lp", "Vinyl", MasterState::made);
    const int other = put (desk, "cd", "CD", MasterState::made);
    const auto id = desk.notes().add (shown, "Warm enough", now);
    panel.show (shown, false);
    panel.startEdit (id);

    desk.removeMaster (other);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.isEditing());

    desk.removeMaster (shown);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.isEditing());
    EXPECT_TRUE (panel.list().rows().empty());
}

// The close pill arms the click guard over itself in the panel's parent before the panel goes:
// the second click of a double-click lands on the guard, not on what lay under the popup, until
// the double-click interval has run out.
TEST_F (NotesPanelTest, TheSecondClickAfterClosingLandsOnTheGuard)
{
    juce::Component parent;
    parent.setSize (900, 600);
    parent.setVisible (true);
    Underneath under;
    under.setBounds (parent.getLocalBounds());
    parent.addAndMakeVisible (under);
    parent.addChildComponent (panel);
    panel.setTopLeftPosition (460, 20);
    std::uint32_t counter = 5000;
    panel.clickGuard().clock = [&] { return counter; };
    panel.show (std::nullopt, false);

    const auto pill = parent.getLocalArea (&panel.closePill(), panel.closePill().getLocalBounds());
    ASSERT_EQ (parent.getComponentAt (pill.getCentre()), &panel.closePill());
    click (panel.closePill(), panel.closePill().getLocalBounds().getCentre());
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (panel.clickGuard().getParentComponent(), &parent);
    EXPECT_EQ (panel.clickGuard().getBounds(), pill.expanded (4));
    EXPECT_EQ (parent.getComponentAt (pill.getCentre()), &panel.clickGuard());

    counter += static_cast<std::uint32_t> (juce::MouseEvent::getDoubleClickTimeout());
    EXPECT_EQ (parent.getComponentAt (pill.getCentre()), &under);
    parent.removeChildComponent (&panel);
}

// A long note grows the editor beyond 104 px and the save pill follows it 8 px below; a short
// one keeps 104 px; the popup's height grows with the list.
TEST_F (NotesPanelTest, ALongNoteGrowsTheEditor)
{
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "The second chorus wants a little more air. ";
    const auto shortNote = desk.notes().add (std::nullopt, "Short", now - 1000);
    const auto longNote = desk.notes().add (std::nullopt, longText, now);
    panel.show (std::nullopt, false);
    const int longBody = rowOf (longNote).body.getHeight();
    ASSERT_GT (longBody + 16, 104);

    panel.startEdit (shortNote);
    EXPECT_EQ (panel.editor().getHeight(), 104);
    EXPECT_EQ (panel.savePill().getY(), panel.editor().getBottom() + 8);
    panel.stopEditing();

    int heights = 0;
    panel.onHeightChanged = [&] { ++heights; };
    const int before = panel.preferredHeight();
    panel.startEdit (longNote);
    EXPECT_EQ (panel.editor().getHeight(), longBody + 16);
    EXPECT_EQ (panel.savePill().getY(), panel.editor().getBottom() + 8);
    EXPECT_EQ (panel.list().getHeight(), panel.savePill().getBottom() + 10);
    EXPECT_EQ (panel.preferredHeight(), before + 16 + 8 + 28);
    EXPECT_EQ (heights, 1);
    // Scrolled so that the edited row's separator is at the top.
    EXPECT_EQ (panel.viewport().getViewPositionY(), std::min (rowOf (longNote).separatorY, panel.list().getHeight() - panel.viewport().getMaximumVisibleHeight()));
}

// What the panel draws: the card, the title and its line, the headers with their times (one
// edited) and actions, and the bodies.
TEST_F (NotesPanelTest, GalleryOfNotes)
{
    auto& notes = desk.notes();
    notes.add (std::nullopt, "Master for the vinyl first, then the streaming set.", localMs (2025, 11, 2, 18, 40));
    const auto edited = notes.add (std::nullopt, "The snare's crack is gone in #2: ask for a gentler ceiling.", localMs (2026, 6, 16, 21, 15));
    notes.edit (edited, "The snare's crack is gone in #2: try a gentler ceiling, or Clean.", localMs (2026, 6, 17, 9, 2));
    notes.add (std::nullopt, "Loudness fine everywhere.", localMs (2026, 6, 17, 13, 58));
    panel.show (std::nullopt, false);
    panel.setSize (NotesPanel::panelWidth, panel.preferredHeight());
    const auto image = snapshot (panel);
    gallery::keep (image, "notes-panel");

    EXPECT_GT (inked (image, { 16, 10, 150, 30 }, card), 40);
    for (const auto& row : panel.list().rows())
    {
        const auto at = row.body.translated (16, 50);
        EXPECT_GT (near (image, at, juce::Colour (0xffe7edf5u), 12), 20);
    }
}

// A change of language puts the words again and lays the add pill out for its new text, just
// left of the close pill.
TEST_F (NotesPanelTest, ALanguageChangeRenewsTheWords)
{
    auto& book = tamblet::i18n::Phrasebook::instance();
    panel.show (std::nullopt, true);
    EXPECT_EQ (panel.addPill().getText(), "Add note");
    EXPECT_EQ (panel.savePill().getTooltip(), "Save the note  ( Ctrl + Enter )");
    EXPECT_EQ (panel.closePill().getTooltip(), "Close  ( Esc )");
    for (int i = 0; i < 12; ++i)
        if (tamblet::i18n::languageCode (i) == "de")
            book.setLanguage (i);
    EXPECT_EQ (panel.addPill().getText(), book.words ("addNote"));
    EXPECT_NE (panel.addPill().getText(), "Add note");
    EXPECT_EQ (panel.savePill().getText(), book.words ("saveNote"));
    EXPECT_EQ (panel.title(), book.words ("projectNotes"));
    EXPECT_EQ (panel.addPill().getWidth(), panel.addPill().preferredWidth (28) + 12);
    EXPECT_EQ (panel.addPill().getRight(), panel.closePill().getX() - 8);
    EXPECT_EQ (panel.savePill().getRight(), 388);
    EXPECT_TRUE (panel.isEditing());
}
