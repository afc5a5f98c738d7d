/*
 * Keeps a list of rows built from the desk's masters and edition, and paints, hovers and clicks by
 * index into it. A row carries a master's number, not a pointer, and each use looks the master up
 * in the desk again. Clicks flip the hidden flags in the desk's data and call notifyMasters, or
 * pass a lane's place to setPlace. When the set of masters changes, mastersChanged rebuilds the
 * rows, while the other callbacks just repaint.
 */
#include "brimvale/screens/desk/MastersPanel.h"

#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/PlaceSwitch.h"
#include "brimvale/screens/desk/PopupCard.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/Glyphs.h"

#include <algorithm>

namespace tamblet::brimvale
{
namespace
{
constexpr int rowHeight = 30;
constexpr int eyeGlyph = 10;
constexpr int closedEyeGlyph = 11;
} // namespace

MastersPanel::MastersPanel (Desk& d) : desk (d)
{
    desk.addListener (this);
    rebuild();
}

MastersPanel::~MastersPanel()
{
    desk.removeListener (this);
}

// Stacks the rows downward and derives the height from the last one. With two masters y ends at 98
// and a line goes to 103; Edition::one then puts the switches at 109 and 139, a line at 174 and
// the clear row at 180, height 218. Without the switches the clear row moves up to 109, height
// 147.
void MastersPanel::rebuild()
{
    layout.clear();
    lines.clear();
    const auto rowAtY = [] (RowKind kind, int number, int y) { return Row { kind, number, { 0, y, panelWidth, rowHeight } }; };
    layout.push_back (rowAtY (RowKind::original, 0, 8));
    int y = 38;
    for (const auto& master : desk.masters())
    {
        layout.push_back (rowAtY (RowKind::master, master.number, y));
        y += rowHeight;
    }
    lines.push_back (y + 5);
    int clearAt = y + 11;
    if (desk.edition() == Edition::one)
    {
        layout.push_back (rowAtY (RowKind::grSwitch, 0, y + 11));
        layout.push_back (rowAtY (RowKind::deltaSwitch, 0, y + 41));
        lines.push_back (y + 76);
        clearAt = y + 82;
    }
    layout.push_back (rowAtY (RowKind::clearProject, 0, clearAt));
    height = clearAt + 38;
}

int MastersPanel::rowAt (juce::Point<int> point) const
{
    // Rows do not overlap, so the first hit is the one; the margins and the gaps round the lines
    // give -1.
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (layout[i].bounds.contains (point))
            return static_cast<int> (i);
    return -1;
}

void MastersPanel::paint (juce::Graphics& g)
{
    paintPopupCard (g, getLocalBounds().toFloat());
    g.setColour (dorvel::mutedColour.withAlpha (0.25f));
    for (const int y : lines)
        g.fillRect (14, y, std::max (0, getWidth() - 28), 1);
    for (std::size_t i = 0; i < layout.size(); ++i)
        paintRow (g, layout[i], static_cast<int> (i) == picker.hovered());
}

void MastersPanel::paintRow (juce::Graphics& g, const Row& row, bool hover) const
{
    // A row is drawn within the panel: a panel narrower than the rows leaves them no content.
    const auto b = row.bounds.withWidth (std::min (row.bounds.getWidth(), getWidth())).toFloat();
    const float x = b.getX();
    const float y = b.getY();
    const float w = b.getWidth();
    const float h = b.getHeight();
    const float left = x + 14.0f;
    const float content = std::max (0.0f, w - 28.0f);

    if (hover)
        paintHoverPlate (g, { x + 6.0f, y + 1.0f, w - 12.0f, h - 2.0f }, 0.25f);
    g.setFont (dorvel::uiFont (13.5f, juce::Font::plain));

    switch (row.kind)
    {
        case RowKind::original:
        case RowKind::master:
        {
            // Null stands for the original's row, whose hidden flag is in the desk's look.
            const Desk::Master* master = row.kind == RowKind::master ? desk.find (row.masterNumber) : nullptr;
            const bool shown = master != nullptr ? ! master->hidden : ! desk.look().originalHidden;
            const float eye = std::min (content, 30.0f);
            dorvel::drawGlyph (g, shown ? eyeGlyph : closedEyeGlyph,
                               { left + (eye - 18.0f) / 2.0f, y + (h - 18.0f) / 2.0f, 18.0f, 18.0f }, dorvel::textColour);
            const juce::Rectangle<float> rest (left + eye, y, content - eye, h);
            if (master != nullptr)
            {
                paintMaster (g, *master, rest, left + content);
            }
            else
            {
                g.setColour (shown ? dorvel::textColour : dorvel::mutedColour);
                g.drawText (words ("original"), rest, juce::Justification::centredLeft, true);
            }
            break;
        }
        case RowKind::grSwitch:
        case RowKind::deltaSwitch:
        {
            const bool gr = row.kind == RowKind::grSwitch;
            g.setColour (dorvel::textColour);
            // The label stops 206 px before the content's right edge, since drawPlaceSwitch draws
            // into the same row.
            g.drawText (words (gr ? "grSwitch" : "deltaSwitch"), juce::Rectangle<float> (left, y, std::max (0.0f, w - 234.0f), h),
                        juce::Justification::centredLeft, true);
            drawPlaceSwitch (g, { left, y, content, h }, gr ? desk.look().grPlace : desk.look().deltaPlace);
            break;
        }
        case RowKind::clearProject:
            g.setColour (dorvel::softRedColour);
            // Starts 44 px in, 14 of margin and 30 of the eye column, in line with the original's
            // name.
            g.drawText (words ("clearProjectItem"), juce::Rectangle<float> (x + 44.0f, y, std::max (0.0f, w - 58.0f), h),
                        juce::Justification::centredLeft, true);
            break;
    }
}

void MastersPanel::paintMaster (juce::Graphics& g, const Desk::Master& master, juce::Rectangle<float> rest, float contentRight) const
{
    const bool shown = ! master.hidden;
    const float dot = std::min (rest.getWidth(), 16.0f);
    g.setColour (traceColour (master.targetKey).withMultipliedAlpha (shown ? 1.0f : 0.45f));
    g.fillEllipse (rest.getX() + (dot - 8.0f) / 2.0f, rest.getCentreY() - 4.0f, 8.0f, 8.0f);

    float labelRight = contentRight;
    if (master.result.has_value())
    {
        const float alpha = shown ? 1.0f : 0.5f;
        const float peakWidth = std::min (rest.getWidth(), 44.0f);
        const float lufsWidth = std::min (rest.getWidth(), 58.0f);
        // The numbers are set from the right: with contentRight at 286 the true peak takes
        // 242..286 and the loudness 184..242, so the label ends at 184.
        const juce::Rectangle<float> peak (contentRight - peakWidth, rest.getY(), peakWidth, rest.getHeight());
        const juce::Rectangle<float> lufs (peak.getX() - lufsWidth, rest.getY(), lufsWidth, rest.getHeight());
        g.setFont (dorvel::uiFont (12.5f, juce::Font::plain));
        g.setColour (truePeakBandColour (master.result->truePeakDbtp).withMultipliedAlpha (alpha));
        g.drawText (signedDbText (master.result->truePeakDbtp), peak, juce::Justification::centredRight, false);
        g.setColour (loudnessBandColour (master.result->integratedLufs).withMultipliedAlpha (alpha));
        g.drawText (signedDbText (master.result->integratedLufs), lufs, juce::Justification::centredRight, false);
        // The label ends where the numbers begin, so that a long name never runs under them.
        labelRight = lufs.getX();
    }

    juce::String label = "#" + juce::String (master.number) + dorvel::dotSeparator
                       + targetLabel (master.targetKey, juce::String::fromUTF8 (master.targetName.c_str()));
    if (master.fitOf != 0)
        label << " (" << words ("precise") << ")";
    const float labelLeft = rest.getX() + dot;
    g.setFont (dorvel::uiFont (13.5f, juce::Font::plain));
    g.setColour (shown ? dorvel::textColour : dorvel::mutedColour);
    // The width is held at zero or more, as on a narrow panel the numbers can begin left of the
    // label.
    g.drawText (label, juce::Rectangle<float> (labelLeft, rest.getY(), std::max (0.0f, labelRight - labelLeft), rest.getHeight()),
                juce::Justification::centredLeft, true);
}

void MastersPanel::mouseMove (const juce::MouseEvent& e)
{
    if (picker.moved (e))
        repaint();
}

void MastersPanel::mouseExit (const juce::MouseEvent&)
{
    picker.left();
    repaint();
}

void MastersPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto index = picker.clicked (e);
    if (! index.has_value())
        return;
    // A copy, not a reference: mastersChanged rebuilds the layout, and a reference into it would
    // dangle if that happens before the switch ends.
    const Row row = layout[static_cast<std::size_t> (*index)];
    switch (row.kind)
    {
        case RowKind::original:
            // Flip first, then notify, so that the listeners find the new value.
            desk.look().originalHidden = ! desk.look().originalHidden;
            desk.notifyMasters();
            break;
        case RowKind::master:
            // The master may be gone by now, so the lookup is tested; in that case nothing flips,
            // and notifyMasters is still called.
            if (auto* master = desk.find (row.masterNumber))
                master->hidden = ! master->hidden;
            desk.notifyMasters();
            break;
        case RowKind::grSwitch:
        case RowKind::deltaSwitch:
        {
            // Must stay the same rectangle as paintRow gives drawPlaceSwitch, or a click would
            // pick another place than the one seen.
            const auto b = row.bounds.withWidth (std::min (row.bounds.getWidth(), getWidth())).toFloat();
            const juce::Rectangle<float> area (b.getX() + 14.0f, b.getY(), std::max (0.0f, b.getWidth() - 28.0f), std::max (0.0f, b.getHeight()));
            const int lane = row.kind == RowKind::grSwitch ? 0 : 1;
            const LanePlace current = lane == 0 ? desk.look().grPlace : desk.look().deltaPlace;
            const auto hit = placeSwitchHit (area, e.position);
            // A click on the row that hits none of the switch's places still acts: it passes
            // masterPlaceFlag of the current place.
            desk.setPlace (lane, hit.value_or (masterPlaceFlag (current)));
            break;
        }
        case RowKind::clearProject:
            if (onClearProject)
                onClearProject();
            break;
    }
}

void MastersPanel::mastersChanged()
{
    // The old height is kept before rebuild overwrites it. The callback comes after the rebuild,
    // so its receiver can read the new one; one more master adds 30 px.
    const int before = height;
    rebuild();
    if (height != before && onHeightChanged)
        onHeightChanged();
    repaint();
}

// Rows hold just a master's number and painting reads the rest from the desk, so the layout
// stands.
void MastersPanel::masterChanged (std::int32_t)
{
    repaint();
}

void MastersPanel::lookChanged()
{
    repaint();
}
} // namespace tamblet::brimvale
