#pragma once

#include "brimvale/store/RecentProjects.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/Pill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tamblet::brimvale
{
/** When a project was last opened, as its row tells it: "today 14:05" or "yesterday 09:30" on
    those days of `now`'s calendar, day, month and time within `now`'s year, else the date with
    the year. Local time. */
juce::String formatOpened (juce::Time t, juce::Time now);

/** The card the desk screen shows when no track is open, and on demand over an open one: the
    twelve most recently opened projects in a table sortable by name, masters and opening time,
    a pill to open a file, and a confirmation before a project goes to the Trash. It lists the
    projects afresh on every `show` and `refresh`; what happens to a file, a folder or the order
    is its owner's, through the four callbacks. Message thread only. */
class RecentPanel final : public juce::Component, public i18n::Phrasebook::Listener
{
public:
    /** Browsing, the three pills made with their words, hidden until shown. */
    RecentPanel();
    ~RecentPanel() override;

    RecentPanel (const RecentPanel&) = delete;
    RecentPanel& operator= (const RecentPanel&) = delete;

    /** Asked to open a listed project's file. */
    std::function<void (const juce::File&)> onOpen;
    /** Asked to let the user choose a file. */
    std::function<void()> onOpenFile;
    /** Asked to move the project folder to the Trash; the owner refreshes after a success. */
    std::function<void (const juce::File&)> onRemove;
    /** Told the order a header click chose, to keep it. */
    std::function<void (const RecentSort&)> onSort;

    /** Where the rows come from, at most the given number of them: `listProjects` unless a test
        gives its own. */
    std::function<std::vector<RecentProject> (int)> lister;
    /** What "now" is for the opened times: the current time unless a test fixes it. */
    std::function<juce::Time()> clock;

    /** Lists the projects again with `current` as the open track's source (empty: none) and
        makes the panel visible. */
    void show (const juce::File& current);
    /** Stops confirming and makes the panel invisible. */
    void hide();
    /** Lists the projects again, selecting the newest opened one that is not the open track's,
        and starts browsing from the top. */
    void refresh();
    /** Orders the rows anew, keeping the selected and the open track's projects; does not tell
        `onSort`. */
    void setSort (const RecentSort& newSort);
    /** A key while the panel shows: Escape, Return and the arrows act, every other key is taken
        without acting; false only for a key with the command modifier, which it leaves alone. */
    bool handleKey (const juce::KeyPress& key);

    /** The rows in display order. */
    const std::vector<RecentProject>& rows() const noexcept { return projects; }
    /** The order shown. */
    const RecentSort& sort() const noexcept { return order; }
    /** The selected row, or −1. */
    int selectedRow() const noexcept { return selected; }
    /** The open track's row, or −1. */
    int currentRow() const noexcept { return current; }
    /** The first visible row. */
    int scrollRow() const noexcept { return scroll; }
    /** Whether a project's removal waits for its confirmation. */
    bool isConfirming() const noexcept { return confirming; }
    /** The row whose removal waits for its confirmation, or −1. */
    int confirmRow() const noexcept { return confirmIndex; }

    /** How many rows fit: none without rows, else at least one. */
    int visibleRows() const;
    /** The card in the panel's coordinates, centred. */
    juce::Rectangle<int> cardBounds() const;
    /** A column's header; empty when the card shows no headers. */
    juce::Rectangle<int> headerBounds (RecentSort::Column column) const;
    /** Row i's area while it is visible, else empty. */
    juce::Rectangle<int> rowBounds (int i) const;
    /** The cell of row i whose click asks to move its project to the Trash; empty when hidden. */
    juce::Rectangle<int> trashBounds (int i) const;

    /** The pill that asks for a file to open, shown while browsing. */
    dorvel::Pill& openPill() noexcept { return openButton; }
    /** The pill that confirms the removal, shown while confirming. */
    dorvel::Pill& removePill() noexcept { return removeButton; }
    /** The pill that cancels the removal, shown while confirming. */
    dorvel::Pill& cancelPill() noexcept { return cancelButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void languageChanged() override;

private:
    struct Columns
    {
        juce::Rectangle<int> name, masters, opened, trash;
    };

    Columns columns() const;
    juce::Rectangle<int> footerBounds() const;
    int rowAt (juce::Point<int> point) const;
    int headerAt (juce::Point<int> point) const;
    juce::File folderOf (int row) const;
    int indexOf (const juce::File& folder) const;
    bool isCurrentProject (const RecentProject& project) const;
    void stopConfirming();
    void moveSelection (int row);
    void openRow (int row);
    void removeConfirmed();
    void paintHeaders (juce::Graphics& g, const Columns& cols) const;
    void paintRow (juce::Graphics& g, int row, const Columns& cols) const;
    void paintFooter (juce::Graphics& g) const;

    std::vector<RecentProject> projects;
    juce::File currentSource;
    RecentSort order;
    int selected = -1;
    int current = -1;
    int scroll = 0;
    int hoverRow = -1;
    int hoverHeader = -1;
    int confirmIndex = -1;
    bool confirming = false;
    bool trashHovered = false;
    dorvel::Pill openButton;
    dorvel::Pill removeButton;
    dorvel::Pill cancelButton;
};

/** An invisible catcher laid over the control whose click closed a popup, so that the second
    click of a double-click lands on it instead of on whatever lay under the popup. It takes
    clicks only within a double-click interval of being armed; any press on it disarms it. */
class ClickGuard final : public juce::Component
{
public:
    ClickGuard();

    /** Becomes a child of the parent (when not yet), takes the target's bounds in the parent's
        coordinates grown by 4 px, comes to the front and arms itself now. */
    void armOver (juce::Component& target, juce::Component& parent);

    /** Whether it is armed and the double-click interval since arming has not run out. */
    bool catching() const;

    /** The millisecond counter arming and hit-testing read; tests set it. */
    std::function<std::uint32_t()> clock;

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    std::uint32_t armedAt = 0;
    bool armed = false;
};
} // namespace tamblet::brimvale
