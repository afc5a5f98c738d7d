#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/Notes.h"
#include "brimvale/screens/desk/RecentPanel.h"
#include "dorvel/widgets/KeptWords.h"
#include "dorvel/widgets/Pill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tamblet::brimvale
{
/** When a note was written, as its header shows it: the local time "%H:%M", with "today" or
    "yesterday" before it when the date is today or yesterday of `nowMs`, else after the date
    ("%d.%m " in the same year, "%d.%m.%Y " in another). Both times are milliseconds since 1970. */
juce::String noteTime (std::int64_t ms, std::int64_t nowMs);

/** The popup in which the user reads and writes the notes of one track (the project, the
    original or one master): the notes oldest first with their times, a new note, an edit in
    place, a delete confirmed in the same row, and a half-written note kept as the track's draft
    when the panel closes or switches tracks. The notes are the desk's; the panel keeps only
    what it is editing. Message thread only. */
class NotesPanel final : public juce::Component, public Notes::Listener, public Desk::Listener
{
public:
    /** The width the list of notes is laid out for. */
    static constexpr int listWidth = 388;
    /** The panel's width that leaves the list its width beside the scroll bar. */
    static constexpr int panelWidth = listWidth + 30;

    /** The text editor of a note, which also tells when Esc is pressed in it. */
    class Editor final : public juce::TextEditor
    {
    public:
        /** Called when Esc is pressed while the editor has the keyboard focus. */
        std::function<void()> onEscape;

        bool keyPressed (const juce::KeyPress& key) override;
    };

    /** What a word in a note's header does when clicked. */
    enum class Action
    {
        edit,
        askDelete,
        cancelDelete,
        confirmDelete
    };

    /** A clickable word in a header and where its text is drawn. */
    struct ActionWord
    {
        Action action = Action::edit;
        juce::Rectangle<int> text;
    };

    /** The scrolled list of the shown track's notes, which also holds the editor and the save
        pill so that they move with the rows. */
    class List final : public juce::Component
    {
    public:
        /** One shown note. */
        struct Row
        {
            std::int64_t noteId = 0;
            juce::Rectangle<int> header;
            /** Empty while this note is being edited. */
            juce::Rectangle<int> body;
            /** The y of the separator line above the row; −1 for none. */
            int separatorY = -1;
            juce::TextLayout text;
        };

        explicit List (NotesPanel& owner) : panel (owner) {}

        /** The shown notes, in list order. */
        const std::vector<Row>& rows() const noexcept { return rowList; }
        /** Where "No notes yet" is drawn; empty while there are notes or a new one is written. */
        juce::Rectangle<int> emptyMessage() const noexcept { return emptyArea; }
        /** The row's clickable words, left to right; none while editing. */
        std::vector<ActionWord> actions (const Row& row) const;

        void paint (juce::Graphics& g) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        friend class NotesPanel;

        /** The row and word whose hit area holds the point; null row when none. */
        std::pair<const Row*, ActionWord> hit (juce::Point<int> point) const;

        NotesPanel& panel;
        std::vector<Row> rowList;
        juce::Rectangle<int> emptyArea;
    };

    /** Builds its parts and listens to the desk and its notes until it goes. Starts hidden on
        the project's notes. */
    explicit NotesPanel (Desk& desk);
    ~NotesPanel() override;

    NotesPanel (const NotesPanel&) = delete;
    NotesPanel& operator= (const NotesPanel&) = delete;

    /** Called when the preferred height changed, so that the popup takes it. */
    std::function<void()> onHeightChanged;

    /** The current time in milliseconds since 1970, for new notes, edits and the headers' times;
        tests set it. */
    std::function<std::int64_t()> clock;

    /** The height the popup wants: the list's height and 60. */
    int preferredHeight() const noexcept { return wantedHeight; }

    /** Shows the track's notes. Another track, or the panel hidden: the unfinished edit becomes
        the old track's draft, and the new track's draft, when it has one, is resumed. Then, with
        `compose` and nothing being edited, a new note is started. */
    void show (Notes::Track track, bool compose);

    /** Keeps the current edit as the track's draft, stops editing, forgets a pending delete and
        hides the panel. */
    void close();

    /** Starts writing a new note at the top of the list. */
    void startNew();
    /** Starts editing the note in place; nothing while already editing or when it is gone. */
    void startEdit (std::int64_t noteId);
    /** Saves the editor's text as the new or edited note and forgets the track's draft; a text
        that trims to nothing does nothing and the editor stays. Nothing when not editing. */
    void save();
    /** Closes the editor without keeping its text. */
    void stopEditing();
    /** Lays the list out again for the track's notes and the editing state. */
    void refresh();

    /** Whether the editor is open (a new note or an edit). */
    bool isEditing() const noexcept { return editing; }
    /** The note being edited; 0 for a new one or none. */
    std::int64_t editedNoteId() const noexcept { return editingNoteId; }
    /** The note whose delete awaits its confirmation; 0 for none. */
    std::int64_t pendingDeleteId() const noexcept { return pendingDelete; }
    /** The track whose notes are shown (or were, while hidden). */
    Notes::Track shownTrack() const noexcept { return track; }
    /** "Project notes", or "Notes · " and the original or the master. */
    juce::String title() const;

    List& list() noexcept { return noteList; }
    Editor& editor() noexcept { return noteEditor; }
    juce::Viewport& viewport() noexcept { return scroller; }
    dorvel::Pill& addPill() noexcept { return add; }
    dorvel::Pill& savePill() noexcept { return saveButton; }
    dorvel::Pill& closePill() noexcept { return closeButton; }
    ClickGuard& clickGuard() noexcept { return guard; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    void notesChanged() override;
    void mastersChanged() override;

private:
    void applyWords();
    void act (std::int64_t noteId, Action action);
    void putCaretAtEnd();
    Notes& notes() noexcept { return desk.notes(); }

    Desk& desk;
    Notes::Track track;
    bool editing = false;
    std::int64_t editingNoteId = 0;
    std::int64_t pendingDelete = 0;
    List noteList;
    juce::Viewport scroller;
    Editor noteEditor;
    dorvel::Pill add;
    dorvel::Pill saveButton;
    dorvel::Pill closeButton;
    ClickGuard guard;
    // After every control whose tooltip it keeps.
    i18n::KeptWords keptWords;
    int wantedHeight = 0;
};
} // namespace tamblet::brimvale
