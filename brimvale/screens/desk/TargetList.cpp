/*
 * Shows a popup list of target rows, grouped under headings or separators, over state that lives
 * in the desk. resized() flattens the groups into `layout`, one entry per row from top to bottom,
 * and painting, hit testing and clicks work on that vector by index. Clicks write to the desk, and
 * the desk's listener callbacks ask for a repaint, which reads masters, wishes and the warm switch
 * afresh. A group marked `own` also brings two pills, child components placed over its row, whose
 * menus write the own target. The pills hold their text themselves, so updateOwnPills() must run
 * when the own target changes.
 */
#include "brimvale/screens/desk/TargetList.h"

#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/PopupCard.h"
#include "brimvale/shared/OwnTarget.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/Popups.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
// Used by resized() only while the component has no width yet, as in the constructor.
constexpr int listWidth = 340;
constexpr int headerHeight = 30;
constexpr int separatorHeight = 13;
constexpr int warmHeight = 28;
constexpr int lineHeight = 28;
// One 28 px line plus 14 px for the note under it.
constexpr int notedHeight = 42;
constexpr int moreHeight = 34;
constexpr int pillHeight = 24;
// The least widths of the two own pills; pillWidthFor() widens them when a choice needs more room.
constexpr int ownLufsLeast = 74;
constexpr int ownDbtpLeast = 66;
// One half of the warm switch; the whole switch is two segments, 128 px.
constexpr int segmentWidth = 64;
constexpr int segmentHeight = 20;
/** The room the loudness and ceiling columns take at a row's right end. */
constexpr int numbersReserve = 136;
/** "◂", which the open More row's words may begin with, and the room it takes there. */
constexpr juce::juce_wchar backArrow = 0x25c2;
// The drawn arrow starts 1 px in and is 6 px wide, so 2 px remain before the words.
constexpr float arrowAdvance = 9.0f;

juce::Colour lineColour()
{
    return dorvel::borderColour.brighter (0.3f);
}

// preferredHeight() and resized() both take row heights from here, so the popup's height and the
// rows in it agree.
int entryHeight (const TargetRow& entry)
{
    return entry.note.empty() ? lineHeight : notedHeight;
}

// Asked by preferredHeight() and resized() alike: the row must be counted and laid out under the
// same condition, or the rows below it would not fit the height.
bool hasWarmRow (const TargetGroup& group, const Desk& desk)
{
    return group.warm && desk.edition() == Edition::one;
}

/** A whole number with the true minus sign; halves round away from zero. */
juce::String roundedText (double value)
{
    // Rounding comes before the sign is chosen, so -0.4 gives "0" without a minus, while -13.5
    // gives 14 with one.
    const auto n = static_cast<long long> (std::llround (value));
    const juce::String digits (std::llabs (n));
    return n < 0 ? dorvel::minusSign + digits : digits;
}

/** The left edge of the warm switch in a row: centred on a row too narrow for the whole switch. */
juce::Rectangle<int> warmSwitch (juce::Rectangle<int> row)
{
    // The room runs from 62 px to 16 px before the row's right edge, hence 78. A 340 px row has
    // room for all 128 px, so the shift is 0 and the switch starts at 62. A 150 px row has 72 px,
    // so the shift is -28 and the switch starts at 34, overhanging its room equally on both sides.
    const int room = std::min (std::max (0, row.getWidth() - 78), 2 * segmentWidth);
    const int shift = (room - 2 * segmentWidth) / 2;
    return { row.getX() + shift + 62, row.getY() + (row.getHeight() - segmentHeight) / 2, 2 * segmentWidth, segmentHeight };
}

/** The loudness column of a row whose content is `width` px wide from `left`: 80 px, ending 50 px
    before the content's end. */
juce::Rectangle<float> loudnessColumn (float left, float width, float y, float height)
{
    // With the names' column taken off, a 340 px list passes left 62 and width 262: the column
    // then runs from 194 to 274, 6 px before the ceiling column starts at 280.
    const float beforeCeiling = width - std::min (width, 50.0f);
    const float columnWidth = std::min (beforeCeiling, 80.0f);
    return { left + beforeCeiling - columnWidth, y, columnWidth, height };
}

/** The ceiling column: the content's last 44 px. */
juce::Rectangle<float> ceilingColumn (float left, float width, float y, float height)
{
    const float columnWidth = std::min (width, 44.0f);
    return { left + width - columnWidth, y, columnWidth, height };
}

// Strokes the tick inside a 15 px box whose top left corner is `corner`; the offsets fit only that
// box size.
void drawCheck (juce::Graphics& g, juce::Point<float> corner)
{
    juce::Path mark;
    mark.startNewSubPath (corner + juce::Point<float> (3.5f, 8.0f));
    mark.lineTo (corner + juce::Point<float> (6.5f, 11.0f));
    mark.lineTo (corner + juce::Point<float> (11.5f, 4.0f));
    g.setColour (juce::Colours::white);
    g.strokePath (mark, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

// Writes a number with at most one decimal, and none when it would be zero. The value is first
// rounded to whole tenths, and the choice is made on those: 13.96 becomes 140 tenths and reads
// "14", not "14.0", while 14.5 becomes 145 and reads "14.5".
juce::String ownNumberText (double value)
{
    const auto n = static_cast<long long> (std::llround (std::abs (value) * 10.0));
    juce::String text = n % 10 != 0 ? juce::String (static_cast<double> (n) / 10.0, 1) : juce::String (n / 10);
    // Testing `n` as well keeps a minus off a value that rounds to zero: -0.04 reads "0".
    return value < 0.0 && n != 0 ? dorvel::minusSign + text : text;
}

// Finds one width that holds every value, by measuring each text in a throwaway pill with the same
// style and height as the real ones. A pill sized this way need not change width when another
// value is chosen. An empty list gives `minimum`.
int pillWidthFor (std::span<const double> values, int minimum)
{
    dorvel::Pill scratch ({}, dorvel::accentColour, 0);
    scratch.setSecondStyle (true);
    int widest = minimum;
    for (const double value : values)
    {
        scratch.setText (ownNumberText (value));
        widest = std::max (widest, scratch.preferredWidth (pillHeight));
    }
    return widest;
}

// Decides what a row's number columns show. A master with a result wins, with its measured
// loudness and true peak. Otherwise the entry's planned figures are used, `lufs` before `upTo`,
// rounded to whole numbers. With neither, value, text and prefix stay empty and only the ceiling
// is left to draw. A prefix is set only together with a value, and paintTarget() also picks the
// number's colour by it.
LoudnessCell loudnessCell (const TargetRow& entry, const Desk::Master* master)
{
    LoudnessCell cell;
    if (master != nullptr && master->result.has_value())
    {
        cell.value = master->result->integratedLufs;
        cell.text = signedDbText (*cell.value);
        cell.ceiling = master->result->truePeakDbtp;
        return cell;
    }
    cell.ceiling = entry.dbtp;
    if (entry.lufs.has_value())
    {
        cell.value = entry.lufs;
        if (entry.automatic)
            cell.prefix = words ("autoLoudness");
    }
    else if (entry.upTo.has_value())
    {
        cell.value = entry.upTo;
        cell.prefix = words ("upToLoudness");
    }
    if (cell.value.has_value())
        cell.text = roundedText (*cell.value);
    return cell;
}

// The order matters: the pills get their widths before resized() places them, and resized() runs
// here so that the rows exist before the component is given a size.
TargetList::TargetList (Desk& d, const std::vector<TargetGroup>& shown, bool withMore, juce::LookAndFeel* look)
    : desk (d), groups (shown), showMore (withMore), menuLook (look)
{
    desk.addListener (this);
    // Both pills are made together or not at all, which is why the other methods test only
    // `ownLufs` for null.
    if (std::any_of (groups.begin(), groups.end(), [] (const TargetGroup& group) { return group.own; }))
    {
        ownLufs = std::make_unique<dorvel::Pill> (juce::String(), dorvel::accentColour, 0);
        ownDbtp = std::make_unique<dorvel::Pill> (juce::String(), dorvel::accentColour, 0);
        for (auto* pill : { ownLufs.get(), ownDbtp.get() })
        {
            pill->setSecondStyle (true);
            addAndMakeVisible (*pill);
        }
        ownLufs->setTooltip ("LUFS");
        ownDbtp->setTooltip ("dBTP");
        // Measured once over all the choices, so choosing another value only changes the text and
        // the layout stays.
        ownLufsWidth = pillWidthFor (ownLoudnessGrid(), ownLufsLeast);
        ownDbtpWidth = pillWidthFor (ownCeilingChoices, ownDbtpLeast);
        ownLufs->onClick = [this] { showOwnList (*ownLufs, true); };
        ownDbtp->onClick = [this] { showOwnList (*ownDbtp, false); };
        updateOwnPills();
    }
    resized();
}

TargetList::~TargetList()
{
    // The desk keeps a pointer to its listeners, so leaving it registered would have it call a
    // destroyed list.
    desk.removeListener (this);
}

// Mirrors the steps of resized() and must change with them. The 20 is 10 px above the first row
// and 10 below the last; the More row adds 40, its 6 px gap and 34 px height. A headed group with
// two rows without notes needs 20 + 30 + 56 = 106 px, or 146 with More.
int TargetList::preferredHeight() const
{
    int height = 20;
    for (const auto& group : groups)
    {
        if (hasWarmRow (group, desk))
            height += warmHeight;
        height += group.key.empty() ? separatorHeight : headerHeight;
        for (const auto& entry : group.rows)
            height += entryHeight (entry);
    }
    return showMore ? height + 40 : height;
}

// Changes only how the More row is drawn; no row moves, so a repaint is enough.
void TargetList::setMoreOpen (bool open)
{
    moreOpen = open;
    repaint();
}

void TargetList::updateOwnPills()
{
    if (ownLufs == nullptr)
        return;
    // ownList() passes the desk's value through the same function, so the pill's text and the
    // ticked menu item come from the same numbers.
    const auto own = snapOwnTarget (desk.own());
    ownLufs->setText (ownNumberText (own.lufs));
    ownDbtp->setText (ownNumberText (own.dbtp));
}

// Builds the menu for one half of the own target, loudness or ceiling. Each item carries its own
// action, so whoever shows the menu needs no result callback.
juce::PopupMenu TargetList::ownList (bool loudness) const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLook);
    const std::span<const double> values = loudness ? std::span<const double> (ownLoudnessGrid())
                                                    : std::span<const double> (ownCeilingChoices);
    const auto own = snapOwnTarget (desk.own());
    const double current = loudness ? own.lufs : own.dbtp;
    // Compares with a small tolerance, since equal decimals may differ in their last bits. Without
    // a match this is the end iterator, and no item gets a tick.
    const auto ticked = std::find_if (values.begin(), values.end(), [current] (double v) { return std::abs (v - current) <= 1e-9; });

    for (std::size_t j = 0; j < values.size(); ++j)
    {
        const double value = values[j];
        juce::PopupMenu::Item item (ownNumberText (value));
        // Ids start at 1 because JUCE keeps 0 for a dismissed menu.
        item.setID (static_cast<int> (j) + 1);
        item.setTicked (values.begin() + static_cast<std::ptrdiff_t> (j) == ticked);
        // The menu may close after the list is gone; the desk is then no longer its to change. The
        // pointer only watches the list's lifetime.
        item.setAction ([list = juce::Component::SafePointer<TargetList> (const_cast<TargetList*> (this)), loudness, value] {
            if (list == nullptr)
                return;
            // The target is read again when the item is chosen, not when the menu was built, so
            // the half this menu does not set keeps its current value.
            auto target = snapOwnTarget (list->desk.own());
            (loudness ? target.lufs : target.dbtp) = value;
            list->desk.setOwnTarget (target);
        });
        menu.addItem (std::move (item));
    }
    return menu;
}

void TargetList::showOwnList (dorvel::Pill& pill, bool loudness)
{
    ownList (loudness).showMenuAsync (popups::inParent (
        juce::PopupMenu::Options().withTargetComponent (&pill).withMinimumWidth (pill.getWidth())));
}

// Gives an index into `layout`, or -1 on a header, in a gap or outside the rows. A separator does
// give its index, but neither paint() nor mouseUp() acts on it.
int TargetList::rowAt (juce::Point<int> point) const
{
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (layout[i].kind != RowKind::header && layout[i].bounds.contains (point))
            return static_cast<int> (i);
    return -1;
}

// Rebuilds `layout` from the top. Its entries point into `groups`, which must not change while
// they are in use. `entry` is set for target rows only, and `group` is null for the More row only,
// so code must look at `kind` before following either.
void TargetList::resized()
{
    layout.clear();
    const int width = getWidth() > 0 ? getWidth() : listWidth;
    // The upper half of the 20 px margin that preferredHeight() counts.
    int y = 10;
    // The pills serve the first own group only.
    const auto firstOwn = std::find_if (groups.begin(), groups.end(), [] (const TargetGroup& group) { return group.own; });
    for (const auto& group : groups)
    {
        const bool heading = ! group.key.empty();
        const int height = heading ? headerHeight : separatorHeight;
        layout.push_back ({ heading ? RowKind::header : RowKind::separator, { 0, y, width, height }, &group, nullptr });
        y += height;
        // The warm row comes between the group's heading and its targets.
        if (hasWarmRow (group, desk))
        {
            layout.push_back ({ RowKind::warm, { 0, y, width, warmHeight }, &group, nullptr });
            y += warmHeight;
        }
        for (const auto& entry : group.rows)
        {
            const int rowHeight = entryHeight (entry);
            layout.push_back ({ RowKind::target, { 0, y, width, rowHeight }, &group, &entry });
            if (firstOwn != groups.end() && &group == &*firstOwn)
                placeOwnPills (layout.back().bounds, width);
            y += rowHeight;
        }
    }
    if (showMore)
        layout.push_back ({ RowKind::more, { 0, y + 6, width, moreHeight }, nullptr, nullptr });
}

// Places the ceiling pill at the right and the loudness pill 6 px to its left. With a 340 px list
// and the least widths of 66 and 74, the ceiling pill starts at 324 - 66 = 258 and the loudness
// pill at 252 - 74 = 178.
void TargetList::placeOwnPills (juce::Rectangle<int> row, int width)
{
    if (ownLufs == nullptr)
        return;
    // Each pill sits at the right end of its room, or centred on a room too narrow for it.
    const auto place = [] (int left, int right, int pillWidth) {
        const int room = right - left;
        return pillWidth <= room ? right - pillWidth : left + (room - pillWidth) / 2;
    };
    const int right = width - 16;
    const int dbtpX = place (16, right, ownDbtpWidth);
    const int lufsX = place (16, right - ownDbtpWidth - 6, ownLufsWidth);
    // 2 px down centres the 24 px pill on the row's 28 px first line, level with the name.
    ownDbtp->setBounds (dbtpX, row.getY() + 2, ownDbtpWidth, pillHeight);
    ownLufs->setBounds (lufsX, row.getY() + 2, ownLufsWidth, pillHeight);
}

void TargetList::paint (juce::Graphics& g)
{
    paintPopupCard (g, getLocalBounds().toFloat());
    bool firstHeader = true;
    for (std::size_t i = 0; i < layout.size(); ++i)
    {
        const auto& row = layout[i];
        // The picker's hovered row is an index into `layout` too, so the two can be compared
        // directly.
        const bool hover = static_cast<int> (i) == picker.hovered();
        switch (row.kind)
        {
            case RowKind::header:
                // Only the first header carries the column captions; the flag is cleared here, so
                // separators before it do not use it up.
                paintHeader (g, row, firstHeader);
                firstHeader = false;
                break;
            case RowKind::separator:
            {
                const auto b = row.bounds;
                g.setColour (lineColour());
                g.fillRect (b.getX() + 16, b.getY() + b.getHeight() / 2, std::max (0, b.getWidth() - 32), 1);
                break;
            }
            case RowKind::warm: paintWarm (g, row); break;
            case RowKind::target: paintTarget (g, row, hover); break;
            case RowKind::more: paintMore (g, row, hover); break;
        }
    }
}

void TargetList::paintHeader (juce::Graphics& g, const Row& row, bool first) const
{
    const auto b = row.bounds.toFloat();
    const float left = b.getX() + 16.0f;
    const float content = std::max (0.0f, b.getWidth() - 32.0f);
    g.setFont (dorvel::uiFont (14.0f, juce::Font::plain));
    g.setColour (dorvel::accentColour);
    g.drawText (words (row.group->key), juce::Rectangle<float> (left, b.getY() + 6.0f, content, b.getHeight() - 6.0f),
                juce::Justification::centredLeft, true);
    if (! first)
        return;
    g.setFont (dorvel::uiFont (11.0f, juce::Font::plain));
    g.setColour (dorvel::mutedColour);
    // The header passes a wider area than the rows do, but both areas end at the same right edge
    // and the columns are measured from there, so the captions stand over the numbers.
    g.drawText ("LUFS", loudnessColumn (left, content, b.getY(), b.getHeight()), juce::Justification::centredRight, false);
    g.drawText ("TP", ceilingColumn (left, content, b.getY(), b.getHeight()), juce::Justification::centredRight, false);
}

void TargetList::paintWarm (juce::Graphics& g, const Row& row) const
{
    const auto box = warmSwitch (row.bounds).toFloat();
    g.setColour (dorvel::pillFillColour);
    g.fillRoundedRectangle (box, 10.0f);
    const bool warm = desk.warm();
    for (int i = 0; i < 2; ++i)
    {
        // Segment 0 is lit when the desk is not warm and segment 1 when it is, so exactly one is
        // lit.
        const bool lit = (i == 1) == warm;
        const juce::Rectangle<float> segment (box.getX() + static_cast<float> (i * segmentWidth), box.getY(),
                                              static_cast<float> (segmentWidth), static_cast<float> (segmentHeight));
        if (lit)
        {
            g.setColour (dorvel::accentColour);
            g.fillRoundedRectangle (segment.getX() + 1.5f, segment.getY() + 1.5f, 61.0f, 17.0f, 8.5f);
        }
        g.setFont (dorvel::uiFont (12.5f, lit ? juce::Font::bold : juce::Font::plain));
        g.setColour (lit ? juce::Colours::white : dorvel::mutedColour);
        // The character's names are the same in every language.
        g.drawText (i == 0 ? "Neutral" : "Warm", segment, juce::Justification::centred, false);
    }
    // The outline comes last, over the fill and the lit segment.
    g.setColour (lineColour());
    g.drawRoundedRectangle (box.reduced (0.5f), 9.5f, 1.0f);
}

// Draws one target in up to two lines. The left 46 px hold a dot and number once the desk has a
// master for the key, and until then a box ticked when the target is wished. The name follows,
// then the numbers at the right, with the note and a progress bar below.
void TargetList::paintTarget (juce::Graphics& g, const Row& row, bool hover) const
{
    const auto& entry = *row.entry;
    const auto b = row.bounds.toFloat();
    const float x = b.getX();
    const float y = b.getY();
    const float w = b.getWidth();
    const float h = b.getHeight();
    const float content = std::max (0.0f, w - 32.0f);
    const float left = x + 16.0f;
    const juce::Colour colour = traceColour (entry.key);
    const Desk::Master* master = desk.findFree (entry.key);

    if (hover)
        paintHoverPlate (g, { x + 6.0f, y + 1.0f, w - 12.0f, h - 2.0f }, 0.25f);

    // The mark, name and numbers are centred in the first 28 px, so a row with a note keeps them
    // in place and puts the note underneath.
    const float line = std::min (h, static_cast<float> (lineHeight));
    const float first = std::min (content, 46.0f);
    const float rest = content - first;

    if (master != nullptr)
    {
        const float dotRoom = std::min (first, 14.0f);
        g.setColour (colour);
        g.fillEllipse (left + (dotRoom - 8.0f) / 2.0f, y + (line - 8.0f) / 2.0f, 8.0f, 8.0f);
        g.setFont (dorvel::uiFont (12.5f, juce::Font::plain));
        g.setColour (dorvel::textColour);
        g.drawText ("#" + juce::String (master->number), juce::Rectangle<float> (left + dotRoom, y, first - dotRoom, line),
                    juce::Justification::centredLeft, false);
    }
    else
    {
        const float boxRoom = std::min (first, 16.0f);
        const juce::Point<float> corner (left + (boxRoom - 15.0f) / 2.0f, y + (line - 15.0f) / 2.0f);
        if (desk.isWished (entry.key))
        {
            g.setColour (dorvel::accentColour);
            g.fillRoundedRectangle (corner.x, corner.y, 15.0f, 15.0f, 3.5f);
            drawCheck (g, corner);
        }
        else
        {
            g.setColour (dorvel::mutedColour);
            g.drawRoundedRectangle (corner.x + 0.5f, corner.y + 0.5f, 14.0f, 14.0f, 3.5f, 1.2f);
        }
    }

    // Keeps the name clear of what stands at the right. For an own row that is both pills, the 6
    // px between them and 6 px before them; in a 340 px list with the least widths the name ends
    // at 172 and the first pill starts at 178.
    const float reserve = row.group->own ? static_cast<float> (ownLufsWidth + ownDbtpWidth + 12) : static_cast<float> (numbersReserve);
    g.setFont (dorvel::uiFont (14.5f, juce::Font::plain));
    g.setColour (dorvel::textColour);
    g.drawText (targetLabel (entry.key, juce::String::fromUTF8 (entry.name.c_str())),
                juce::Rectangle<float> (left + first, y, std::max (0.0f, rest - reserve), line), juce::Justification::centredLeft, true);

    const float under = std::max (0.0f, w - 78.0f);
    if (! entry.note.empty())
    {
        g.setFont (dorvel::uiFont (11.5f, juce::Font::plain));
        g.setColour (dorvel::mutedColour);
        g.drawText (juce::String::fromUTF8 (entry.note.c_str()),
                    juce::Rectangle<float> (x + 62.0f, y + line - 4.0f, under, std::min (h - line, 14.0f)),
                    juce::Justification::centredLeft, true);
    }

    // The track is shown for a queued master too, before any progress. It lies 3 px above the
    // row's bottom: in a 42 px row the note ends at 38 and the bar starts at 39.
    if (master != nullptr
        && (master->state == MasterState::queued || master->state == MasterState::making || master->state == MasterState::finishing))
    {
        const juce::Rectangle<float> track (x + 62.0f, y + h - 3.0f, under, 2.0f);
        g.setColour (dorvel::borderColour);
        g.fillRoundedRectangle (track, 1.0f);
        // Clamped so that a fraction outside 0 to 1 cannot draw the bar beyond its track or with a
        // negative width.
        const auto fraction = static_cast<float> (std::clamp (master->progress.fraction, 0.0, 1.0));
        g.setColour (colour);
        g.fillRoundedRectangle (track.withWidth (under * fraction), 1.0f);
    }

    // The two pills already show an own row's numbers, in the place where these columns would be.
    if (row.group->own)
        return;
    const auto cell = loudnessCell (entry, master);
    const auto numberFont = dorvel::uiFont (14.0f, juce::Font::plain);
    const auto column = loudnessColumn (left + first, rest, y, line);
    if (cell.value.has_value())
    {
        g.setFont (numberFont);
        // A figure with a prefix takes the target's trace colour; a measured or fixed one is
        // coloured by its loudness band.
        g.setColour (cell.prefix.isNotEmpty() ? colour : loudnessBandColour (*cell.value));
        g.drawText (cell.text, column, juce::Justification::centredRight, false);
    }
    if (cell.prefix.isNotEmpty())
    {
        // The number is right-aligned, so its width tells where it begins; the prefix ends 5 px
        // before that.
        const float textWidth = std::round (dorvel::textWidthIn (numberFont, cell.text));
        g.setFont (dorvel::uiFont (11.5f, juce::Font::plain));
        g.setColour (dorvel::mutedColour);
        g.drawText (cell.prefix, column.withTrimmedRight (textWidth + 5.0f), juce::Justification::centredRight, false);
    }
    g.setFont (numberFont);
    g.setColour (truePeakBandColour (cell.ceiling));
    g.drawText (signedDbText (cell.ceiling), ceilingColumn (left + first, rest, y, line), juce::Justification::centredRight, false);
}

void TargetList::paintMore (juce::Graphics& g, const Row& row, bool hover) const
{
    const auto b = row.bounds.toFloat();
    const float content = std::max (0.0f, b.getWidth() - 32.0f);
    g.setColour (lineColour());
    // Drawn 3 px above the row's bounds, in the middle of the 6 px gap that resized() leaves.
    g.fillRect (b.getX() + 16.0f, b.getY() - 3.0f, content, 1.0f);
    // While More is open the plate stays even without the mouse over it.
    if (hover || moreOpen)
        paintHoverPlate (g, { b.getX() + 6.0f, b.getY() + 2.0f, b.getWidth() - 12.0f, b.getHeight() - 4.0f }, moreOpen ? 0.35f : 0.25f);

    g.setFont (dorvel::uiFont (14.5f, juce::Font::plain));
    g.setColour (dorvel::textColour);
    juce::String label = words (moreOpen ? "moreOpen" : "more");
    juce::Rectangle<float> labelArea (b.getX() + 16.0f, b.getY(), content, b.getHeight());
    if (label[0] == backArrow)
    {
        // The UI typeface has no such triangle and JUCE falls back on no other font: it is drawn.
        const float arrowLeft = labelArea.getX() + 1.0f;
        const float middle = labelArea.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (arrowLeft, middle, arrowLeft + 6.0f, middle - 3.5f, arrowLeft + 6.0f, middle + 3.5f);
        g.fillPath (arrow);
        label = label.substring (1);
        labelArea = labelArea.withTrimmedLeft (std::min (labelArea.getWidth(), arrowAdvance));
    }
    g.drawText (label, labelArea, juce::Justification::centredLeft, false);
    // A longer word than the English one pushes the note along rather than running into it.
    const float labelEnd = labelArea.getX() + dorvel::textWidthIn (g.getCurrentFont(), label) + 10.0f;
    // The note starts at 68 px, or 86 when open, unless the label needs more. A closed label 40 px
    // wide ends at 16 + 40 + 10 = 66, so the note stays at 68; one 60 px wide moves it to 86.
    const float noteLeft = std::max (b.getX() + (moreOpen ? 86.0f : 68.0f), labelEnd);
    // The smaller font may be set only now, because the label was drawn and measured with the
    // graphics context's current font.
    g.setFont (dorvel::uiFont (11.5f, juce::Font::plain));
    g.setColour (dorvel::mutedColour);
    g.drawText (words ("moreNote"), juce::Rectangle<float> (noteLeft, b.getY(), std::max (0.0f, b.getRight() - 16.0f - noteLeft), b.getHeight()),
                juce::Justification::centredLeft, true);
}

void TargetList::mouseMove (const juce::MouseEvent& e)
{
    if (picker.moved (e))
        repaint();
}

void TargetList::mouseExit (const juce::MouseEvent&)
{
    picker.left();
    repaint();
}

// Turns a click into a change on the desk, or into onMore for the More row. A click the picker
// does not accept as one on a row does nothing.
void TargetList::mouseUp (const juce::MouseEvent& e)
{
    const auto index = picker.clicked (e);
    if (! index.has_value())
        return;
    // Taken as a copy because the calls below may run code that lays the list out again, and
    // resized() clears `layout`; a reference into it would then dangle.
    const Row row = layout[static_cast<std::size_t> (*index)];
    switch (row.kind)
    {
        case RowKind::more:
            if (onMore)
                onMore();
            break;
        case RowKind::warm:
        {
            // Uses the same rectangle as paintWarm(), so the halves that react are the ones drawn.
            // In a 340 px list x from 62 to 125 chooses neutral and 126 to 189 warm; the rest of
            // the row does nothing.
            const auto box = warmSwitch (row.bounds);
            for (int i = 0; i < 2; ++i)
                if (box.withX (box.getX() + i * segmentWidth).withWidth (segmentWidth).contains (e.getPosition()))
                    desk.setWarm (i == 1);
            break;
        }
        case RowKind::target:
        {
            const std::string& key = row.entry->key;
            // Once a master exists, a click no longer touches the wish. It makes the master active
            // if it is made and measured, and is ignored while it is still in progress.
            if (const Desk::Master* master = desk.findFree (key))
            {
                if (master->state == MasterState::made && master->measured.has_value())
                    desk.setActive (master->number);
            }
            else
            {
                // Without a master the click flips the wish, which the box in paintTarget() shows.
                desk.setWished (key, ! desk.isWished (key));
            }
            break;
        }
        case RowKind::header:
        case RowKind::separator: break;
    }
}

void TargetList::mastersChanged()
{
    // A hidden list can skip this, since paint() reads the masters from the desk when the list is
    // next drawn.
    if (isShowing())
        repaint();
}

// The master's number is not needed: the whole list is repainted, whichever master changed.
void TargetList::masterChanged (std::int32_t)
{
    if (isShowing())
        repaint();
}

void TargetList::lookChanged()
{
    // Done even while hidden, unlike the repaint: the pills keep their text and would otherwise
    // show the old own target when the list appears again.
    updateOwnPills();
    if (isShowing())
        repaint();
}
} // namespace tamblet::brimvale
