/*
 * Shows recent projects as a card over a dimmed background, where the user sorts, opens or removes
 * them by mouse or keyboard. show() loads the list through lister, and all geometry is then
 * derived from the panel's size, the number of projects and the scroll position, so painting and
 * hit-testing share the same rectangles. Rows are addressed by index, which a sort invalidates, so
 * selection and open project are carried over by folder. Opening, removing and remembering the
 * sort are left to the callbacks. ClickGuard, at the end, is a separate invisible component that
 * briefly catches presses over a given target.
 */
#include "brimvale/screens/desk/RecentPanel.h"

#include "brimvale/desk/runner/Words.h"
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
constexpr int listed = 12;
constexpr int rowHeight = 40;
constexpr int footerHeight = 76;
constexpr int pillHeight = 34;
constexpr int headerTop = 46;
constexpr int rowsTop = 76;
// The card's height without its rows: rowsTop plus footerHeight (76 + 76). It has to change with
// either of them, since the row clip in paint() is computed from it.
constexpr int cardChrome = 152;
constexpr int cardMargin = 48;
constexpr int widestCard = 760;
constexpr int innerInset = 18;
// Free space at the right of the masters column, kept by both the label and the numbers; the sort
// triangle is drawn inside it.
constexpr int mastersGap = 38;
constexpr float corner = 6.0f;

const juce::Colour openPillColour { 0xff9778ffu };
const juce::Colour removePillColour { 0xffff9a9au };
const juce::Colour cancelPillColour { 0xff9aa7b5u };

// Compares calendar days, not elapsed time. The year is needed because the day of the year
// repeats.
bool sameDay (juce::Time a, juce::Time b)
{
    return a.getYear() == b.getYear() && a.getDayOfYear() == b.getDayOfYear();
}

juce::Font headerFont()
{
    return dorvel::uiFont (12.5f, juce::Font::plain).withExtraKerningFactor (0.015f);
}

/** The waste bin of a row, drawn into the 13 × 14 px box. */
void paintTrash (juce::Graphics& g, juce::Rectangle<float> box)
{
    // Every coordinate is a fraction of the box apart from the handle's 0.7 px offset. The colour
    // is whatever the caller has set on g.
    const float x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    g.drawLine (x, y + 0.2f * h, x + w, y + 0.2f * h, 1.4f);
    g.drawLine (x + 0.35f * w, y + 0.7f, x + 0.65f * w, y + 0.7f, 1.4f);
    juce::Path can;
    can.startNewSubPath (x + 0.12f * w, y + 0.2f * h);
    can.lineTo (x + 0.2f * w, y + h);
    can.lineTo (x + 0.8f * w, y + h);
    can.lineTo (x + 0.88f * w, y + 0.2f * h);
    g.strokePath (can, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawLine (x + 0.4f * w, y + 0.38f * h, x + 0.4f * w, y + 0.86f * h, 1.0f);
    g.drawLine (x + 0.6f * w, y + 0.38f * h, x + 0.6f * w, y + 0.86f * h, 1.0f);
}
} // namespace

// The tests run from nearest to farthest, and yesterday must come before the year: on 1 January, a
// project opened on 31 December is still "yesterday" although the year differs. Older openings
// show date and time within this year, and the date alone otherwise.
juce::String formatOpened (juce::Time t, juce::Time now)
{
    const juce::String clockText = t.formatted ("%H:%M");
    if (sameDay (t, now))
        return wordsWith ("todayAt", clockText);
    // Noon less a day lands on the calendar's day before even when a change of daylight-saving
    // time made that day 23 or 25 hours long.
    const juce::Time noon (now.getYear(), now.getMonth(), now.getDayOfMonth(), 12, 0, 0, 0, true);
    if (sameDay (t, noon - juce::RelativeTime::days (1)))
        return wordsWith ("yesterdayAt", clockText);
    if (t.getYear() == now.getYear())
        return t.formatted ("%d.%m ") + clockText;
    return t.formatted ("%d.%m.%Y");
}

// Sets defaults for the two replaceable sources, the project list and the clock. The remove and
// cancel pills start as hidden children; resized() swaps them with the open pill while a removal
// is being confirmed.
RecentPanel::RecentPanel()
    : lister ([] (int max) { return listProjects (max); }),
      clock ([] { return juce::Time::getCurrentTime(); }),
      openButton (words ("openFileItem"), openPillColour, 0),
      removeButton (words ("trashProject"), removePillColour, 0),
      cancelButton (words ("cancel"), cancelPillColour, 0)
{
    openButton.onClick = [this] {
        if (onOpenFile)
            onOpenFile();
    };
    removeButton.onClick = [this] { removeConfirmed(); };
    cancelButton.onClick = [this] { stopConfirming(); };
    addAndMakeVisible (openButton);
    addChildComponent (removeButton);
    addChildComponent (cancelButton);
    i18n::Phrasebook::instance().addListener (this);
}

RecentPanel::~RecentPanel()
{
    // The phrasebook is shared and outlives the panel, so it must not keep a pointer to it.
    i18n::Phrasebook::instance().removeListener (this);
}

void RecentPanel::show (const juce::File& source)
{
    // Must be set before refresh(), which uses it to find the open project's row and to choose the
    // initial selection.
    currentSource = source;
    refresh();
    setVisible (true);
}

void RecentPanel::hide()
{
    // Drops a pending question, so that the panel does not come back with it still open.
    stopConfirming();
    setVisible (false);
}

// Reloads the list and resets selection, scroll position and confirmation; the sort order stays.
// The row indices are looked up after sorting, because sorting moves the projects.
void RecentPanel::refresh()
{
    projects = lister ? lister (listed) : std::vector<RecentProject> {};
    // The selection starts on the newest opening other than the open track, whatever the order,
    // so that Return goes straight back to the project worked on before.
    juce::File previous;
    // Relies on lister returning the latest opening first, so this has to run before the sort.
    // With A open and B, C opened earlier in that order, B is remembered and selected wherever the
    // sort puts it.
    for (const auto& project : projects)
        if (! isCurrentProject (project))
        {
            previous = project.folder;
            break;
        }
    sortRecentProjects (order, projects);
    current = -1;
    for (std::size_t i = 0; i < projects.size(); ++i)
        if (isCurrentProject (projects[i]))
        {
            current = static_cast<int> (i);
            break;
        }
    selected = previous == juce::File() ? -1 : indexOf (previous);
    // Reached with rows when the open project is the only one listed; it is then selected itself.
    if (selected < 0 && ! projects.empty())
        selected = 0;
    confirming = false;
    confirmIndex = -1;
    hoverRow = -1;
    trashHovered = false;
    scroll = 0;
    if (! projects.empty())
        moveSelection (selected);
    resized();
    repaint();
}

// Re-sorts the loaded projects without calling lister or onSort, so a caller can apply a stored
// order without being notified of it. A pending removal is dropped, because confirmIndex would
// point at another project after the sort.
void RecentPanel::setSort (const RecentSort& newSort)
{
    order = newSort;
    // Both folders must be read before sorting, while the old indices still fit the list.
    const juce::File selectedFolder = folderOf (selected);
    const juce::File currentFolder = folderOf (current);
    sortRecentProjects (order, projects);
    selected = selectedFolder == juce::File() ? -1 : indexOf (selectedFolder);
    current = currentFolder == juce::File() ? -1 : indexOf (currentFolder);
    confirming = false;
    confirmIndex = -1;
    scroll = 0;
    // Brings the selection back into view after scroll was reset; a selection of −1 is clamped to
    // the first row.
    moveSelection (selected);
    resized();
    repaint();
}

// Returns true for keys it consumes, which includes those it has no action for, so that they do
// not reach the screen behind. Combinations with the command key are passed on.
bool RecentPanel::handleKey (const juce::KeyPress& key)
{
    if (key.getModifiers().isCommandDown())
        return false;
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        // Escape goes back one step at a time: first it withdraws the question, then it closes the
        // panel.
        if (confirming)
            stopConfirming();
        else
            hide();
        return true;
    }
    // While a removal waits for its answer only Escape acts, so that no key opens a project
    // behind the question.
    if (confirming)
        return true;
    if (key.isKeyCode (juce::KeyPress::returnKey))
        openRow (selected);
    else if (key.isKeyCode (juce::KeyPress::upKey))
        moveSelection (selected - 1);
    else if (key.isKeyCode (juce::KeyPress::downKey))
        moveSelection (selected + 1);
    return true;
}

int RecentPanel::visibleRows() const
{
    if (projects.empty())
        return 0;
    // The 200 is cardChrome plus cardMargin. A panel 600 px high fits (600 − 200) / 40 = 10 rows,
    // which makes a 552 px card with 24 px free above and below. At least one row is kept however
    // low the panel is.
    return std::max (1, std::min (static_cast<int> (projects.size()), (getHeight() - 200) / rowHeight));
}

juce::Rectangle<int> RecentPanel::cardBounds() const
{
    const int shown = visibleRows();
    const int width = std::max (0, std::min (getWidth() - cardMargin, widestCard));
    // Without projects the card shrinks to its footer, which still offers to open a file.
    const int height = shown > 0 ? rowHeight * shown + cardChrome : footerHeight;
    return { (getWidth() - width) / 2, (getHeight() - height) / 2, width, height };
}

// Splits the card's inner width among the columns from the right, so the name takes what is left
// and is the first to shrink. The widest card has 724 px inside: 40, 150 and 110 are taken and 424
// remain, of which the name gets 398. With 250 px inside, masters gets 60 and the name nothing.
RecentPanel::Columns RecentPanel::columns() const
{
    const auto card = cardBounds();
    const int left = card.getX() + innerInset;
    const int inner = std::max (0, card.getWidth() - 2 * innerInset);
    const int top = card.getY() + headerTop;
    int rest = inner;
    const auto take = [&rest] (int wanted) {
        const int width = std::min (wanted, rest);
        rest -= width;
        return width;
    };
    const int trash = take (40);
    const int opened = take (150);
    const int masters = take (110);
    Columns cols;
    cols.trash = { left + inner - trash, top, trash, 30 };
    cols.opened = { cols.trash.getX() - opened, top, opened, 30 };
    cols.masters = { cols.opened.getX() - masters, top, masters, 30 };
    // The 26 px leave room for the tick of the open project and line the heading up with the names
    // that paintRow draws.
    cols.name = { left + 26, top, std::max (0, rest - 26), 30 };
    return cols;
}

juce::Rectangle<int> RecentPanel::headerBounds (RecentSort::Column column) const
{
    // An empty area contains no point, so headerAt finds no heading while the list is empty.
    if (projects.empty())
        return {};
    const auto cols = columns();
    switch (column)
    {
        case RecentSort::Column::name:
            return cols.name;
        case RecentSort::Column::masters:
            return cols.masters;
        case RecentSort::Column::opened:
            return cols.opened;
    }
    return {};
}

// Gives an empty rectangle for rows scrolled out of view or past the end. Hit tests rely on this
// instead of checking the range themselves.
juce::Rectangle<int> RecentPanel::rowBounds (int i) const
{
    if (i < scroll || i >= scroll + visibleRows() || i >= static_cast<int> (projects.size()))
        return {};
    const auto card = cardBounds();
    return { card.getX() + 10, card.getY() + rowsTop + (i - scroll) * rowHeight, std::max (0, card.getWidth() - 20), rowHeight };
}

juce::Rectangle<int> RecentPanel::trashBounds (int i) const
{
    const auto row = rowBounds (i);
    // The open project has no bin: paintRow draws none for it, and this empty area keeps a click
    // there from asking for its removal.
    if (row.isEmpty() || i == current)
        return {};
    return { row.getRight() - 48, row.getY(), 40, row.getHeight() };
}

juce::Rectangle<int> RecentPanel::footerBounds() const
{
    const auto card = cardBounds();
    return card.withTrimmedTop (std::max (0, card.getHeight() - footerHeight));
}

int RecentPanel::rowAt (juce::Point<int> point) const
{
    for (int i = scroll; i < scroll + visibleRows(); ++i)
        if (rowBounds (i).contains (point))
            return i;
    return -1;
}

// Returns the column as its enum number, the form in which hoverHeader stores it and from which
// mouseUp casts it back; −1 means none.
int RecentPanel::headerAt (juce::Point<int> point) const
{
    for (const auto column : { RecentSort::Column::name, RecentSort::Column::masters, RecentSort::Column::opened })
        if (headerBounds (column).contains (point))
            return static_cast<int> (column);
    return -1;
}

// An index out of range yields an empty File, which the callers treat as "no project". That makes
// −1 a valid argument.
juce::File RecentPanel::folderOf (int row) const
{
    return row >= 0 && row < static_cast<int> (projects.size()) ? projects[static_cast<std::size_t> (row)].folder : juce::File();
}

int RecentPanel::indexOf (const juce::File& folder) const
{
    for (std::size_t i = 0; i < projects.size(); ++i)
        if (projects[i].folder == folder)
            return static_cast<int> (i);
    return -1;
}

bool RecentPanel::isCurrentProject (const RecentProject& project) const
{
    // A project matches by its own file or by its source. Without the first test, an empty
    // currentSource would match a project whose source is empty too.
    return currentSource != juce::File() && (project.file == currentSource || project.source == currentSource);
}

void RecentPanel::stopConfirming()
{
    confirming = false;
    confirmIndex = -1;
    // Called directly because the panel's size has not changed: it is resized() that swaps the
    // pills.
    resized();
    repaint();
}

void RecentPanel::moveSelection (int row)
{
    if (projects.empty())
        return;
    // Clamping makes the arrow keys stop at both ends instead of wrapping round.
    selected = std::clamp (row, 0, static_cast<int> (projects.size()) - 1);
    const int shown = visibleRows();
    // Scrolls no further than needed to show the selection: with 10 rows visible from 0, selecting
    // row 11 moves scroll to 2.
    if (selected < scroll)
        scroll = selected;
    if (selected >= scroll + shown)
        scroll = selected - shown + 1;
    repaint();
}

void RecentPanel::openRow (int row)
{
    if (row < 0 || row >= static_cast<int> (projects.size()))
        return;
    // A copy, so that the path stays valid if the callback reloads the list.
    const juce::File file = projects[static_cast<std::size_t> (row)].file;
    const bool open = row == current;
    hide();
    // The open track's own project is already on the desk: choosing it only uncovers it.
    if (! open && onOpen)
        onOpen (file);
}

void RecentPanel::removeConfirmed()
{
    // Read before stopConfirming(), which resets confirmIndex to −1. The project is not taken out
    // of the list here; that needs a refresh().
    const juce::File folder = folderOf (confirmIndex);
    if (! confirming || folder == juce::File())
        return;
    stopConfirming();
    if (onRemove)
        onRemove (folder);
}

void RecentPanel::paint (juce::Graphics& g)
{
    g.fillAll (dorvel::backgroundColour.withAlpha (0.6f));
    const auto card = cardBounds();
    if (card.isEmpty())
        return;
    juce::Path outline;
    outline.addRoundedRectangle (card.toFloat(), 14.0f);
    // Drawn before the card, which then covers the part of the shadow lying beneath it.
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 28, { 0, 10 }).drawForPath (g, outline);
    paintPopupCard (g, card.toFloat());

    const int shown = visibleRows();
    if (shown > 0)
    {
        const int inner = std::max (0, card.getWidth() - 2 * innerInset);
        g.setFont (dorvel::uiFont (16.0f, juce::Font::bold));
        g.setColour (dorvel::textColour);
        g.drawText (words ("recentProjects"), juce::Rectangle<int> (card.getX() + innerInset, card.getY() + 6, inner, 40),
                    juce::Justification::centredLeft, true);

        const auto cols = columns();
        paintHeaders (g, cols);

        g.setColour (dorvel::mutedColour.withAlpha (0.25f));
        g.fillRect (card.getX() + innerInset, card.getY() + rowsTop - 1, inner, 1);
        g.fillRect (card.getX() + innerInset, footerBounds().getY(), inner, 1);

        // Limits the clip to this block, so the footer painted afterwards is not cut off by the
        // row area.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (card.getX(), card.getY() + rowsTop, card.getWidth(), card.getHeight() - cardChrome);
        for (int i = scroll; i < scroll + shown && i < static_cast<int> (projects.size()); ++i)
            paintRow (g, i, cols);
    }
    paintFooter (g);
}

void RecentPanel::paintHeaders (juce::Graphics& g, const Columns& cols) const
{
    const auto font = headerFont();
    g.setFont (font);
    const struct
    {
        RecentSort::Column column;
        const char* key;
        juce::Rectangle<int> area;
    } headers[] = { { RecentSort::Column::name, "recentByName", cols.name },
                    { RecentSort::Column::masters, "recentByMasters", cols.masters },
                    { RecentSort::Column::opened, "recentByOpened", cols.opened } };
    for (const auto& header : headers)
    {
        const juce::String text = words (header.key);
        const bool sorted = header.column == order.by;
        const bool hovered = hoverHeader == static_cast<int> (header.column);
        // Rounded up with a pixel to spare so that the label is not shortened with an ellipsis.
        // The 14 px kept free hold the sort triangle, which needs 11: a gap of 3 and a width of 8.
        const int width = std::max (0, std::min (static_cast<int> (std::ceil (dorvel::textWidthIn (font, text))) + 1,
                                                 header.area.getWidth() - 14));
        // The masters label ends where its numbers end, so that both read as one right-aligned column.
        const bool right = header.column == RecentSort::Column::masters;
        const int x = right ? header.area.getRight() - mastersGap - width : header.area.getX();
        const juce::Rectangle<int> label (x, header.area.getY(), width, header.area.getHeight());
        g.setColour (sorted ? dorvel::accentColour : hovered ? dorvel::textColour : dorvel::mutedColour);
        g.drawText (text, label, right ? juce::Justification::centredRight : juce::Justification::centredLeft, true);
        if (! sorted)
            continue;
        const float left = static_cast<float> (label.getRight() + 3);
        const float middle = static_cast<float> (header.area.getCentreY());
        juce::Path triangle;
        // Points down for a descending order and up for an ascending one; y grows downwards.
        if (order.descending())
            triangle.addTriangle (left, middle - 2.5f, left + 8.0f, middle - 2.5f, left + 4.0f, middle + 2.5f);
        else
            triangle.addTriangle (left, middle + 2.5f, left + 8.0f, middle + 2.5f, left + 4.0f, middle - 2.5f);
        g.setColour (dorvel::accentColour);
        g.fillPath (triangle);
    }
}

void RecentPanel::paintRow (juce::Graphics& g, int i, const Columns& cols) const
{
    const auto& project = projects[static_cast<std::size_t> (i)];
    const auto row = rowBounds (i);
    // A 36 px plate in a 40 px row leaves 2 px above and below, so the plates of neighbouring rows
    // do not touch.
    const auto plate = row.toFloat().withTrimmedTop (2.0f).withHeight (36.0f);
    // The row in question takes the removal colours in place of its hover and selection marks. The
    // hover plate is withheld from the other rows too while the question is open.
    const bool confirmed = confirming && i == confirmIndex;
    if (confirmed)
    {
        g.setColour (removePillColour.withAlpha (0.12f));
        g.fillRoundedRectangle (plate, corner);
        g.setColour (removePillColour.withAlpha (0.6f));
        g.drawRoundedRectangle (plate, corner, 1.0f);
    }
    else
    {
        if (i == hoverRow && ! confirming)
            paintHoverPlate (g, plate, 0.25f);
        if (i == selected)
        {
            g.setColour (dorvel::accentColour.withAlpha (0.7f));
            g.drawRoundedRectangle (plate, corner, 1.0f);
        }
    }

    const float x = static_cast<float> (row.getX());
    if (i == current)
    {
        const float m = static_cast<float> (row.getCentreY()) - 4.5f;
        juce::Path tick;
        tick.startNewSubPath (x + 10.0f, m + 4.5f);
        tick.lineTo (x + 10.0f + 4.56f, m + 9.0f);
        tick.lineTo (x + 10.0f + 12.0f, m);
        g.setColour (dorvel::accentColour);
        g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setFont (dorvel::uiFont (14.0f, juce::Font::plain));
    g.setColour (dorvel::textColour);
    const int nameLeft = row.getX() + 34;
    // Ends 12 px before the masters column, so a long name is shortened there rather than running
    // into the numbers.
    const juce::Rectangle<int> name (nameLeft, row.getY(), std::max (0, cols.masters.getX() - 12 - nameLeft), row.getHeight());
    g.drawText (project.file.getFileName(), name, juce::Justification::centredLeft, true);

    g.setColour (project.masters == 0 ? dorvel::mutedColour : dorvel::textColour);
    g.drawText (juce::String (project.masters),
                juce::Rectangle<int> (cols.masters.getX(), row.getY(), std::max (0, cols.masters.getWidth() - mastersGap), row.getHeight()),
                juce::Justification::centredRight, false);

    g.setFont (dorvel::uiFont (13.0f, juce::Font::plain));
    g.setColour (dorvel::mutedColour);
    g.drawText (formatOpened (project.opened, clock ? clock() : juce::Time::getCurrentTime()),
                juce::Rectangle<int> (cols.opened.getX(), row.getY(), cols.opened.getWidth(), row.getHeight()),
                juce::Justification::centredLeft, true);

    if (i == current)
        return;
    // trashHovered says nothing about which row it belongs to, so it counts only together with
    // hoverRow.
    const bool hot = confirmed || (i == hoverRow && trashHovered);
    g.setColour (hot ? removePillColour : i == hoverRow ? dorvel::textColour.withAlpha (0.8f) : dorvel::mutedColour.withAlpha (0.6f));
    const auto cell = juce::Rectangle<int> (cols.trash.getX(), row.getY(), cols.trash.getWidth(), row.getHeight()).toFloat();
    paintTrash (g, cell.withSizeKeepingCentre (13.0f, 14.0f));
}

// Draws the text beside the pills and takes its room from their current bounds. After a change of
// confirming, resized() therefore has to run before the repaint.
void RecentPanel::paintFooter (juce::Graphics& g) const
{
    const auto footer = footerBounds();
    const auto card = cardBounds();
    const int left = card.getX() + innerInset;
    const int inner = std::max (0, card.getWidth() - 2 * innerInset);
    if (confirming)
    {
        // The 26 px are the 10 between the two pills and 16 between the text and the left one.
        const int width = std::max (0, inner - removeButton.getWidth() - cancelButton.getWidth() - 26);
        g.setFont (dorvel::uiFont (14.0f, juce::Font::bold));
        g.setColour (dorvel::textColour);
        g.drawText (words ("trashProjectTitle"), juce::Rectangle<int> (left, footer.getY() + 10, width, 20),
                    juce::Justification::centredLeft, true);
        const juce::String name = confirmIndex >= 0 && confirmIndex < static_cast<int> (projects.size())
                                    ? projects[static_cast<std::size_t> (confirmIndex)].file.getFileName()
                                    : juce::String();
        g.setFont (dorvel::uiFont (12.5f, juce::Font::plain));
        g.setColour (dorvel::mutedColour);
        g.drawFittedText (wordsWith ("trashProjectMessage", name),
                          juce::Rectangle<int> (left, footer.getY() + 30, width, std::min (36, std::max (0, footer.getHeight() - 30))),
                          juce::Justification::topLeft, 2, 1.0f);
        return;
    }
    const int textLeft = openButton.getRight() + 16;
    g.setFont (dorvel::uiFont (13.5f, juce::Font::plain));
    g.setColour (dorvel::mutedColour);
    const juce::Rectangle<int> area (textLeft, footer.getY(), std::max (0, left + inner - textLeft), footer.getHeight());
    g.drawText (words ("orDropFileHere"), area, juce::Justification::centredLeft, true);
}

// Also called directly whenever the list, the confirmation or the language changes, since each can
// alter the scroll range or the pills.
void RecentPanel::resized()
{
    // A taller panel or a shorter list can leave scroll too far down. With 12 projects and 8
    // visible rows it may reach 4; once all 12 fit, it returns to 0.
    scroll = std::clamp (scroll, 0, std::max (static_cast<int> (projects.size()) - visibleRows(), 0));
    openButton.setVisible (! confirming);
    removeButton.setVisible (confirming);
    cancelButton.setVisible (confirming);

    const auto card = cardBounds();
    const int left = card.getX() + innerInset;
    const int inner = std::max (0, card.getWidth() - 2 * innerInset);
    // 21 px centre a pill in the footer: (76 − 34) / 2.
    const int top = footerBounds().getY() + 21;
    if (confirming)
    {
        const int cancelWidth = cancelButton.preferredWidth (pillHeight);
        const int removeWidth = removeButton.preferredWidth (pillHeight);
        // Cancel is placed first, against the right edge, because the remove pill is positioned
        // from its left side.
        cancelButton.setBounds (left + inner - cancelWidth, top, cancelWidth, pillHeight);
        removeButton.setBounds (cancelButton.getX() - 10 - removeWidth, top, removeWidth, pillHeight);
        return;
    }
    const int openWidth = openButton.preferredWidth (pillHeight);
    // A pill wider than the card's inner width is centred, so that it overhangs equally on both
    // sides.
    openButton.setBounds (openWidth > inner ? left + (inner - openWidth) / 2 : left, top, openWidth, pillHeight);
}

void RecentPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    const int row = rowAt (at);
    const bool overTrash = row >= 0 && trashBounds (row).contains (at);
    const int header = headerAt (at);
    // The pointer moves far more often than its target changes, so nothing is repainted until one
    // of the three differs.
    if (row == hoverRow && overTrash == trashHovered && header == hoverHeader)
        return;
    hoverRow = row;
    trashHovered = overTrash;
    hoverHeader = header;
    setMouseCursor ((row >= 0 || header >= 0) && ! confirming ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void RecentPanel::mouseExit (const juce::MouseEvent&)
{
    hoverRow = -1;
    trashHovered = false;
    hoverHeader = -1;
    repaint();
}

// The order of the tests decides what a click means. Outside the card it closes the panel, and
// during a confirmation it withdraws the question. After that come headings, then the bin, then
// the row; a click elsewhere on the card does nothing.
void RecentPanel::mouseUp (const juce::MouseEvent& e)
{
    if (! dorvel::isClick (e))
        return;
    const auto at = e.getPosition();
    if (! cardBounds().contains (at))
    {
        hide();
        return;
    }
    // The pills are child components and receive their own clicks, so what arrives here missed
    // both of them and counts as a cancel.
    if (confirming)
    {
        stopConfirming();
        return;
    }
    if (const int header = headerAt (at); header >= 0)
    {
        // Sorts first, so that onSort receives the order already in effect.
        setSort (order.headerState (static_cast<RecentSort::Column> (header)));
        if (onSort)
            onSort (order);
        return;
    }
    const int row = rowAt (at);
    if (row < 0)
        return;
    // The bin lies inside its row, so it must be tested before openRow, or a click on it would
    // open the project.
    if (trashBounds (row).contains (at))
    {
        confirming = true;
        confirmIndex = row;
        resized();
        repaint();
        return;
    }
    openRow (row);
}

void RecentPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    // One row per wheel event, however large the movement. The selection stays where it is and may
    // scroll out of view until the next arrow key brings it back.
    const int step = wheel.deltaY < 0.0f ? 1 : -1;
    scroll = std::clamp (scroll + step, 0, std::max (static_cast<int> (projects.size()) - visibleRows(), 0));
    // Other rows now lie under the pointer, so the old index would highlight the wrong one; the
    // next mouse move sets it again.
    hoverRow = -1;
    repaint();
}

void RecentPanel::languageChanged()
{
    openButton.setText (words ("openFileItem"));
    removeButton.setText (words ("trashProject"));
    cancelButton.setText (words ("cancel"));
    // The new words can change the pills' widths. Text drawn in paint() is looked up there and
    // needs just the repaint.
    resized();
    repaint();
}

ClickGuard::ClickGuard()
    : clock ([] { return static_cast<std::uint32_t> (juce::Time::getMillisecondCounter()); })
{
    setInterceptsMouseClicks (true, false);
}

// Covers the target and 4 px around it for one double-click interval from now. The target's bounds
// are converted to the parent's coordinates, so it may sit deeper than a direct child. Arming
// again restarts the interval.
void ClickGuard::armOver (juce::Component& target, juce::Component& parent)
{
    if (getParentComponent() != &parent)
        parent.addAndMakeVisible (this);
    else
        setVisible (true);
    setBounds (parent.getLocalArea (&target, target.getLocalBounds()).expanded (4));
    // Has to lie above the target to get the press first; false leaves the keyboard focus alone.
    toFront (false);
    armedAt = clock();
    armed = true;
}

bool ClickGuard::catching() const
{
    // Unsigned difference: the counter wraps after about 49 days and the test still holds.
    return armed && clock() - armedAt < static_cast<std::uint32_t> (juce::MouseEvent::getDoubleClickTimeout());
}

bool ClickGuard::hitTest (int, int)
{
    // Outside the interval the guard reports no hit, so clicks reach the component below without a
    // timer having to hide it.
    return catching();
}

void ClickGuard::mouseDown (const juce::MouseEvent&)
{
    // The first press caught ends the guarding, so the next one goes through even within the
    // interval.
    armed = false;
}
} // namespace tamblet::brimvale
