/*
 * Shows one track's notes as a scrolling list and lets the user write, edit and delete them in
 * place. The panel holds the state, meaning the track, the note being edited and the one awaiting
 * a delete confirmation, and refresh turns it into row rectangles, editor position and wanted
 * height. The list paints and hit-tests those rows and sends clicks back through act. State must
 * therefore change before refresh runs, and the editor can take focus just after it, since refresh
 * is what makes it visible. Leaving a track while writing keeps the text as a draft, which show
 * puts back later.
 */
#include "brimvale/screens/desk/NotesPanel.h"

#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/PopupCard.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
constexpr int plusGlyph = 2;
constexpr int closeGlyph = 20;
constexpr int pillHeight = 28;
constexpr int editorLeastHeight = 104;
constexpr int rowGap = 10;
constexpr int actionGap = 14;
// The save button is set 12 px wider than its preferred width, so starting from this edge it ends
// exactly at the list's right side.
constexpr int saveRight = NotesPanel::listWidth - 12;
constexpr float headerTextHeight = 12.5f;

// Times before 1970 or after 9999 are no note's; held within those years, the framework's
// calendar arithmetic stays in range.
constexpr std::int64_t latestMs = 253402300799999;

// Both parts are needed: 5 January of two different years has the same day of the year.
bool sameDate (const juce::Time& a, const juce::Time& b)
{
    return a.getYear() == b.getYear() && a.getDayOfYear() == b.getDayOfYear();
}

// The text is wrapped to the list's fixed width here, so the layout's height can be used for
// placing rows before anything is painted.
juce::TextLayout layBody (const std::string& body)
{
    juce::AttributedString text;
    text.append (juce::String::fromUTF8 (body.c_str()), dorvel::uiFont (14.0f, juce::Font::plain), dorvel::textColour);
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (text, static_cast<float> (NotesPanel::listWidth));
    return layout;
}

// Asking and confirming share one word; their colour tells them apart. Without a default case, a
// compiler that warns about unhandled enum values can point out a new action.
juce::String wordsOfAction (NotesPanel::Action action)
{
    switch (action)
    {
        case NotesPanel::Action::edit: return words ("editNote");
        case NotesPanel::Action::cancelDelete: return words ("cancel");
        case NotesPanel::Action::askDelete:
        case NotesPanel::Action::confirmDelete: break;
    }
    return words ("delete");
}

juce::Colour colourOfAction (NotesPanel::Action action)
{
    switch (action)
    {
        case NotesPanel::Action::cancelDelete: return dorvel::textColour;
        case NotesPanel::Action::confirmDelete: return dorvel::softRedColour;
        case NotesPanel::Action::edit:
        case NotesPanel::Action::askDelete: break;
    }
    return dorvel::mutedColour;
}
} // namespace

// Uses local time. A note from today or yesterday gets words with the clock time; an older one
// from this year reads like "05.03 14:30", and one from another year like "05.03.2023 14:30". A
// time later than today also takes the date form.
juce::String noteTime (std::int64_t ms, std::int64_t nowMs)
{
    const juce::Time when (std::clamp<std::int64_t> (ms, 0, latestMs));
    const juce::Time now (std::clamp<std::int64_t> (nowMs, 0, latestMs));
    const juce::String clockText = when.formatted ("%H:%M");
    if (sameDate (when, now))
        return wordsWith ("todayAt", clockText);
    // Noon of today less a day falls on yesterday however daylight saving stretches a day.
    const juce::Time noon (now.getYear(), now.getMonth(), now.getDayOfMonth(), 12, 0, 0, 0, true);
    if (sameDate (when, noon - juce::RelativeTime::days (1)))
        return wordsWith ("yesterdayAt", clockText);
    return when.formatted (when.getYear() == now.getYear() ? "%d.%m " : "%d.%m.%Y ") + clockText;
}

bool NotesPanel::Editor::keyPressed (const juce::KeyPress& key)
{
    // The framework's own Esc callback comes later from the message loop, by when the panel may
    // already be another track's; this one runs while the key is handled.
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        if (onEscape)
            onEscape();
        // The key counts as handled even without a callback, so it doesn't travel on to the parent
        // components.
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

// Computes the words and their places afresh from the current state, so painting and hit-testing
// agree without a stored copy. While a note is being edited there are no actions, which also
// blocks deleting others meanwhile.
std::vector<NotesPanel::ActionWord> NotesPanel::List::actions (const Row& row) const
{
    if (panel.editing)
        return {};
    const bool asking = row.noteId == panel.pendingDelete;
    const Action kinds[] = { asking ? Action::cancelDelete : Action::edit, asking ? Action::confirmDelete : Action::askDelete };
    const auto font = dorvel::uiFont (headerTextHeight, juce::Font::plain);
    std::vector<ActionWord> placed (2);
    // Placed from the right edge inwards, but stored left to right. With the edge at 300 and
    // widths of 30 and 40, the second word takes 260 to 300 and the first 216 to 246, 14 px apart.
    int right = row.header.getRight();
    for (int i = 1; i >= 0; --i)
    {
        const int width = static_cast<int> (std::ceil (dorvel::textWidthIn (font, wordsOfAction (kinds[i])))) + 2;
        right -= width;
        placed[static_cast<std::size_t> (i)] = { kinds[i], { right, row.header.getY(), width, row.header.getHeight() } };
        right -= actionGap;
    }
    return placed;
}

// The returned pointer refers into rowList and holds until the next refresh clears it.
std::pair<const NotesPanel::List::Row*, NotesPanel::ActionWord> NotesPanel::List::hit (juce::Point<int> point) const
{
    for (const auto& row : rowList)
        for (const auto& word : actions (row))
            if (word.text.expanded (4, 3).contains (point))
                return { &row, word };
    return { nullptr, {} };
}

void NotesPanel::List::paint (juce::Graphics& g)
{
    if (! emptyArea.isEmpty())
    {
        g.setFont (dorvel::uiFont (13.5f, juce::Font::plain));
        g.setColour (dorvel::mutedColour);
        g.drawText (words ("noNotes"), emptyArea, juce::Justification::centred, true);
    }

    // Read once per paint, so all rows are dated against the same moment, even across midnight.
    const auto now = panel.clock();
    for (const auto& row : rowList)
    {
        if (row.separatorY >= 0)
        {
            g.setColour (dorvel::mutedColour.withAlpha (0.2f));
            g.fillRect (0, row.separatorY, getWidth(), 1);
        }

        const auto placed = actions (row);
        g.setFont (dorvel::uiFont (headerTextHeight, juce::Font::plain));
        for (const auto& word : placed)
        {
            g.setColour (colourOfAction (word.action));
            g.drawText (wordsOfAction (word.action), word.text, juce::Justification::centred, false);
        }

        // The first stored word is the leftmost, so the header text ends a gap before it. While
        // editing there are no words and the text may use the full width.
        const int restRight = placed.empty() ? row.header.getRight() : placed.front().text.getX() - actionGap;
        const auto rest = row.header.withWidth (std::max (0, restRight - row.header.getX()));
        // Times are read from the notes at paint time rather than from the row, so a row whose
        // note is gone simply shows no date.
        const auto* note = panel.notes().find (row.noteId);
        if (row.noteId == panel.pendingDelete && ! panel.editing)
        {
            g.setFont (dorvel::uiFont (headerTextHeight, juce::Font::bold));
            g.setColour (dorvel::softRedColour);
            g.drawText (words ("deleteNoteAsk"), rest, juce::Justification::centredLeft, true);
        }
        else if (note != nullptr)
        {
            juce::String when = noteTime (note->createdMs, now);
            if (note->editedMs != 0)
                when << dorvel::dotSeparator << wordsWith ("noteEdited", noteTime (note->editedMs, now));
            g.setColour (dorvel::mutedColour);
            g.drawText (when, rest, juce::Justification::centredLeft, true);
        }

        // The body is left empty for the note being edited, because the editor lies in its place.
        if (! row.body.isEmpty())
            row.text.draw (g, row.body.toFloat());
    }
}

void NotesPanel::List::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (hit (e.getPosition()).first != nullptr ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void NotesPanel::List::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void NotesPanel::List::mouseUp (const juce::MouseEvent& e)
{
    if (! dorvel::isClick (e))
        return;
    const auto [row, word] = hit (e.getPosition());
    // act takes the id by value, which matters because it can rebuild the rows that row points
    // into.
    if (row != nullptr)
        panel.act (row->noteId, word.action);
}

NotesPanel::NotesPanel (Desk& d)
    : clock ([] { return static_cast<std::int64_t> (juce::Time::currentTimeMillis()); }),
      desk (d),
      noteList (*this),
      add ({}, dorvel::accentColour, plusGlyph),
      saveButton ({}, dorvel::accentColour, 0),
      closeButton ({}, dorvel::mutedColour, closeGlyph)
{
    // The false leaves ownership here: the list is a member, and the viewport must not delete it.
    scroller.setViewedComponent (&noteList, false);
    scroller.setScrollBarsShown (true, false);
    scroller.setScrollBarThickness (8);
    scroller.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, dorvel::mutedColour.withAlpha (0.4f));
    addAndMakeVisible (scroller);

    noteEditor.setMultiLine (true, true);
    noteEditor.setReturnKeyStartsNewLine (true);
    noteEditor.setScrollbarsShown (true);
    noteEditor.setFont (dorvel::uiFont (14.0f, juce::Font::plain));
    noteEditor.setIndents (8, 6);
    noteEditor.setColour (juce::TextEditor::backgroundColourId, dorvel::surfaceColour);
    noteEditor.setColour (juce::TextEditor::textColourId, dorvel::textColour);
    noteEditor.setColour (juce::TextEditor::outlineColourId, dorvel::borderColour.brighter (0.3f));
    noteEditor.setColour (juce::TextEditor::focusedOutlineColourId, dorvel::accentColour);
    noteEditor.setColour (juce::TextEditor::highlightColourId, dorvel::accentColour.withAlpha (0.35f));
    noteEditor.setColour (juce::CaretComponent::caretColourId, dorvel::textColour);
    noteEditor.onEscape = [this] { close(); };
    // A child of the list and not of the panel, so it scrolls with the notes. It stays hidden
    // until refresh shows it.
    noteList.addChildComponent (noteEditor);

    add.setGlyphLeading (true);
    add.setGlyphScale (0.36f);
    add.onClick = [this] { startNew(); };
    addAndMakeVisible (add);

    saveButton.onClick = [this] { save(); };
    noteList.addChildComponent (saveButton);

    // Compact first: it sets a glyph scale of its own.
    closeButton.setCompact (true);
    closeButton.setGlyphScale (0.4f);
    closeButton.onClick = [this] {
        // The popup goes on the press's release; the double-click's second press must not reach
        // what the popup covered.
        if (auto* parent = getParentComponent())
            guard.armOver (closeButton, *parent);
        close();
    };
    addAndMakeVisible (closeButton);

    keptWords.tip (closeButton, "closeNotesTip");
    keptWords.keep ([this] {
        // New words can change the buttons' widths. The texts are set first, then resized places
        // the add button and refresh the save button.
        applyWords();
        resized();
        refresh();
    });
    applyWords();

    notes().addListener (this);
    desk.addListener (this);
    refresh();
}

NotesPanel::~NotesPanel()
{
    // Taken back before the members go, so a late event can't reach a panel that is being
    // destroyed.
    desk.removeListener (this);
    notes().removeListener (this);
}

void NotesPanel::applyWords()
{
    add.setText (words ("addNote"));
    saveButton.setText (words ("saveNote"));
    saveButton.setTooltip (wordsWith ("saveNoteTip", "Ctrl + Enter"));
    noteEditor.setTextToShowWhenEmpty (words ("notePlaceholder"), dorvel::mutedColour.withAlpha (0.7f));
    repaint();
}

// No track stands for the project, 0 for the original, and other numbers for masters. If the desk
// no longer has the master, the title falls back to its bare number, such as "#3".
juce::String NotesPanel::title() const
{
    if (! track.has_value())
        return words ("projectNotes");
    if (*track == 0)
        return wordsWith ("notesOf", words ("original"));
    juce::String label = "#" + juce::String (*track);
    if (const auto* master = desk.find (*track))
    {
        label << " " << targetLabel (master->targetKey, juce::String::fromUTF8 (master->targetName.c_str()));
        if (master->fitOf != 0)
            label << " (" << words ("precise") << ")";
    }
    return wordsWith ("notesOf", label);
}

// Opens a track, or refreshes it if it is already showing. A draft takes precedence: when one is
// resumed, compose has no further effect. Asking to compose during an edit on the same track
// leaves the typed text alone.
void NotesPanel::show (Notes::Track newTrack, bool compose)
{
    if (newTrack != track || ! isVisible())
    {
        // Must run before track is changed, because it stores the unfinished text under the track
        // it was written for.
        close();
        track = newTrack;
        scroller.setViewPosition (0, 0);
        // Visible before the editor starts, since a component that isn't showing can't take the
        // keyboard focus.
        setVisible (true);
        if (const auto* draft = notes().draftOf (track))
        {
            const auto typed = juce::String::fromUTF8 (draft->body.c_str());
            if (draft->noteId != 0)
                startEdit (draft->noteId);
            else
                startNew();
            // A draft of a note that is gone resumes nothing: the track opens as without one.
            if (editing)
            {
                // Put in after the start, which has filled the editor with the saved note or
                // emptied it; the draft's text replaces that.
                noteEditor.setText (typed, false);
                noteEditor.moveCaretToEnd();
                return;
            }
        }
    }
    setVisible (true);
    if (compose && ! editing)
        startNew();
    else
        refresh();
}

// Hides the panel without losing unfinished text. The draft is stored before stopEditing, which
// clears both the editor and the note's id.
void NotesPanel::close()
{
    if (editing)
    {
        notes().putDraft (track, editingNoteId, noteEditor.getText().toStdString());
        stopEditing();
    }
    pendingDelete = 0;
    setVisible (false);
}

// An id of 0 together with editing marks a new note; refresh reads that pair and puts the editor
// at the top of the list.
void NotesPanel::startNew()
{
    pendingDelete = 0;
    editing = true;
    editingNoteId = 0;
    noteEditor.clear();
    refresh();
    scroller.setViewPosition (0, 0);
    noteEditor.grabKeyboardFocus();
}

void NotesPanel::startEdit (std::int64_t noteId)
{
    const auto* note = notes().find (noteId);
    // Leaves the state untouched if the note is gone or another edit is running. show relies on
    // this: it checks editing afterwards to see whether the draft could be resumed.
    if (editing || note == nullptr)
        return;
    pendingDelete = 0;
    editing = true;
    editingNoteId = noteId;
    noteEditor.setText (juce::String::fromUTF8 (note->body.c_str()), false);
    noteEditor.moveCaretToEnd();
    // Needed before the loop below, which reads the row positions that refresh has just worked
    // out.
    refresh();
    for (const auto& row : noteList.rowList)
        if (row.noteId == noteId)
            // The separator lies 11 px above the header (its line and the gap under it).
            scroller.setViewPosition (0, std::max (0, row.header.getY() - rowGap - 1));
    noteEditor.grabKeyboardFocus();
}

// Text of nothing but blanks is not saved, and the editor stays open. Otherwise the text is stored
// as typed, since the trimmed form serves just for this check.
void NotesPanel::save()
{
    if (! editing)
        return;
    const auto text = noteEditor.getText().toStdString();
    if (trimmedText (text).empty())
        return;
    // Copied because stopEditing sets it to 0, and it decides below between changing a note and
    // adding one. Ending the edit first means a notesChanged that follows finds no edit in
    // progress.
    const auto noteId = editingNoteId;
    stopEditing();
    notes().forgetDraft (track);
    const auto now = clock();
    if (noteId != 0)
        notes().edit (noteId, text, now);
    else
        notes().add (track, text, now);
}

// Drops the editor's text without saving it, so a caller that wants to keep the text must take it
// beforehand, as close and save do.
void NotesPanel::stopEditing()
{
    editing = false;
    editingNoteId = 0;
    // Focus is given up while the editor is still visible, before refresh hides it.
    if (noteEditor.hasKeyboardFocus (true))
        noteEditor.giveAwayKeyboardFocus();
    noteEditor.clear();
    refresh();
}

// Lays everything out from top to bottom, with y as the next free line. While composing, the
// editor takes 10 to 114 and the save button 122 to 150, so the first note starts at 160. Its
// separator lies there, its header at 171 and its body at 193.
void NotesPanel::refresh()
{
    const int saveWidth = saveButton.preferredWidth (pillHeight);
    const auto placeSave = [&] (int top) { saveButton.setBounds (saveRight - saveWidth, top, saveWidth + 12, pillHeight); };
    auto& rows = noteList.rowList;
    rows.clear();
    noteList.emptyArea = {};

    int y = 0;
    const bool composing = editing && editingNoteId == 0;
    if (composing)
    {
        noteEditor.setBounds (0, rowGap, listWidth, editorLeastHeight);
        placeSave (noteEditor.getBottom() + 8);
        y = saveButton.getBottom() + rowGap;
    }

    const auto shown = notes().of (track);
    if (shown.empty() && ! composing)
    {
        noteList.emptyArea = { 0, y, listWidth, 56 };
        y += 56;
    }

    for (const auto& note : shown)
    {
        List::Row row;
        row.noteId = note.id;
        // -1 means no separator: the first row has one just when the composing editor stands above
        // it.
        row.separatorY = rows.empty() && ! composing ? -1 : y;
        y += 1;
        row.header = { 0, y + rowGap, listWidth, 18 };
        row.text = layBody (note.body);
        const int bodyHeight = juce::roundToInt (row.text.getHeight());
        const int bodyTop = y + 32;
        int end = bodyTop + bodyHeight;
        if (editing && note.id == editingNoteId)
        {
            // The editor takes the body's place, at least 104 px high. For a 40 px body at 193 it
            // runs to 297 and the save button to 333, so the next row starts at 343 instead of
            // 243.
            noteEditor.setBounds (0, bodyTop, listWidth, std::max (bodyHeight + 16, editorLeastHeight));
            placeSave (noteEditor.getBottom() + 8);
            end = saveButton.getBottom();
        }
        else
        {
            row.body = { 0, bodyTop, listWidth, bodyHeight };
        }
        rows.push_back (std::move (row));
        y = end + rowGap;
    }

    noteEditor.setVisible (editing);
    saveButton.setVisible (editing);
    // One edit at a time: with this button off, a click can't empty an editor that holds unsaved
    // text.
    add.setEnabled (! editing);
    noteList.setSize (listWidth, std::max (y, 1));
    noteList.repaint();
    repaint();
    // The 60 px are what resized takes off the scroller's height, so at the wanted height the list
    // fits without scrolling. Storing the value before the callback lets a listener read the new
    // one and stops a nested refresh from reporting it twice.
    if (y + 60 != wantedHeight)
    {
        wantedHeight = y + 60;
        if (onHeightChanged)
            onHeightChanged();
    }
}

// There is one pending id, so asking about a second note withdraws the question on the first.
void NotesPanel::act (std::int64_t noteId, Action action)
{
    switch (action)
    {
        case Action::edit:
            startEdit (noteId);
            // startEdit does its own refresh, so the one below is skipped.
            return;
        case Action::askDelete:
            pendingDelete = noteId;
            break;
        case Action::cancelDelete:
            pendingDelete = 0;
            break;
        case Action::confirmDelete:
            // Cleared before the removal, so an event raised by it finds no question about a
            // deleted note.
            pendingDelete = 0;
            notes().remove (noteId);
            break;
    }
    refresh();
}

void NotesPanel::paint (juce::Graphics& g)
{
    paintPopupCard (g, getLocalBounds().toFloat());
    g.setFont (dorvel::uiFont (15.0f, juce::Font::bold));
    g.setColour (dorvel::textColour);
    // Starting at 16, the title ends 10 px before the add button, whose place resized has set.
    g.drawText (title(), juce::Rectangle<int> (16, 0, std::max (0, add.getX() - 26), 50), juce::Justification::centredLeft, true);
    g.setColour (dorvel::mutedColour.withAlpha (0.25f));
    g.fillRect (16, 49, std::max (0, getWidth() - 32), 1);
}

void NotesPanel::resized()
{
    scroller.setBounds (16, 50, std::max (getWidth() - 22, 0), std::max (getHeight() - 60, 0));
    // 11 px above and below a 28 px button fill the 50 px header.
    closeButton.setBounds (getWidth() - 36, 11, pillHeight, pillHeight);
    const int w = add.preferredWidth (pillHeight);
    // Placed from the close button's left edge, so that button must be set first. The 20 px offset
    // less the 12 px of extra width leaves a gap of 8.
    add.setBounds (closeButton.getX() - w - 20, 11, w + 12, pillHeight);
}

bool NotesPanel::keyPressed (const juce::KeyPress& key)
{
    // The editor leaves Ctrl + Return to its parents, since Return alone starts a new line.
    if (editing && key.isKeyCode (juce::KeyPress::returnKey) && key.getModifiers().isCommandDown())
    {
        save();
        return true;
    }
    return false;
}

void NotesPanel::notesChanged()
{
    // If the note under edit was removed, there is nothing left to save to, so the edit ends
    // without storing a draft.
    if (editing && editingNoteId != 0 && notes().find (editingNoteId) == nullptr)
        stopEditing();
    if (pendingDelete != 0 && notes().find (pendingDelete) == nullptr)
        pendingDelete = 0;
    refresh();
}

void NotesPanel::mastersChanged()
{
    // Applies to numbered masters; the project's and the original's notes stay open whatever
    // happens to the masters.
    if (track.has_value() && *track >= 1 && desk.find (*track) == nullptr && isVisible())
    {
        // Not done through close, which would store a draft for a master that no longer exists.
        stopEditing();
        pendingDelete = 0;
        setVisible (false);
        refresh();
    }
    repaint();
}
} // namespace tamblet::brimvale
