/*
 * Places the panel's children at any window size and paints what has no component of its own. The
 * layout pass runs one stack of rows down from the header and table and another up from the hover
 * line, and the rows in between shrink when the two meet. It also stores rectangles (table, hover
 * line, donation row, paw) that painting reads back, so layout must have run before a paint shows
 * anything in the right place. Painting draws from these and the current hover, copied and phase
 * state, and changes none of it.
 */
#include "appkit/AboutPanel.h"

#include "appkit/KitWords.h"

#include <algorithm>
#include <cmath>

// The panel's layout and painting: where its rows go at any size, and what it draws itself.
namespace vantrel::appkit
{
namespace
{
constexpr int contentX = 14;
constexpr int tableTop = 92;
constexpr int headerTop = 12;
constexpr int headerHeight = 72;
constexpr int largestMark = 77;
constexpr int smallestMark = 24;
constexpr int checkButtonWidth = 220;
constexpr int pawSize = 34;
constexpr int pawButtonWidth = 102;

/** The five paw pads in a 40-unit square: width × height at a centre, turned by an angle. */
struct Pad
{
    float x, y, w, h, angle;
};

constexpr Pad pawPads[] {
    { 20.0f, 26.0f, 19.0f, 14.0f, 0.0f },     { 9.0f, 15.0f, 6.6f, 9.4f, -0.55f }, { 31.0f, 15.0f, 6.6f, 9.4f, 0.55f },
    { 15.6f, 9.6f, 6.6f, 9.4f, -0.18f },      { 24.4f, 9.6f, 6.6f, 9.4f, 0.18f },
};

// Each ellipse is turned about its own centre first, and only then is the whole paw scaled and
// moved; the other order would turn the pads about wrong points. The scale comes from the width
// alone, so the area should be square: 34 px gives 34 / 40 = 0.85.
juce::Path pawPath (juce::Rectangle<float> area)
{
    juce::Path paw;
    for (const auto& pad : pawPads)
    {
        juce::Path one;
        one.addEllipse (pad.x - pad.w / 2.0f, pad.y - pad.h / 2.0f, pad.w, pad.h);
        one.applyTransform (juce::AffineTransform::rotation (pad.angle, pad.x, pad.y));
        paw.addPath (one);
    }
    paw.applyTransform (juce::AffineTransform::scale (area.getWidth() / 40.0f).translated (area.getX(), area.getY()));
    return paw;
}
} // namespace

void VersionBadge::Panel::resized()
{
    const int w = getWidth(), h = getHeight();
    // Floored at zero so that a panel narrower than its two 14 px margins gives empty rows and not
    // negative widths.
    const int f = std::max (0, w - 28);
    hoverLine = { contentX, h - 24, f, 18 };
    // The stack from the top and the one from the bottom share what lies above the hover line.
    const int stackBottom = hoverLine.getY() - 12;
    int y = 0;
    // Hands out a row at `top` and moves y to its end, cutting the height to what is left above
    // stackBottom. With stackBottom 464, a 26 px row at 450 gets 14 px and y becomes 464; a row
    // asked for at 472 then gets height 0. Since y is shared, the calls below must stay in visual
    // order.
    const auto line = [&] (int top, int height) {
        y = top;
        const int taken = std::clamp (stackBottom - y, 0, height);
        y += taken;
        return juce::Rectangle<int> (contentX, top, f, taken);
    };

    closer.setBounds (w - 34, 8, 26, 26);
    layoutBrandMark ({ contentX, headerTop, f, headerHeight });

    const int tableHeight = rowHeight * rowCount() + 10;
    table = juce::Rectangle<int> (8, tableTop, std::max (0, w - 16), tableHeight);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount; ++c)
            if (auto* cell = cells[static_cast<std::size_t> (r)][static_cast<std::size_t> (c)].get())
                cell->setBounds (24 + columnOffsets[static_cast<std::size_t> (c)], firstRowTop + rowHeight * r,
                                 columnWidths[static_cast<std::size_t> (c)], rowHeight);
    y = table.getBottom();

    auto extraLine = line (y + 6, 18);
    // The link takes its width off the right end first, because removeFromRight shortens extraLine
    // and the label gets the remainder.
    if (pageLink != nullptr)
        pageLink->setBounds (extraLine.removeFromRight (std::min (widthOf (pageLink->getButtonText(), textHeight) + 10, f)));
    extra.setBounds (extraLine);
    system.setBounds (line (y, 18));

    const auto checkLine = line (y + 8, 26);
    check.setBounds (checkLine.withWidth (std::min (f, checkButtonWidth)));
    const int toggleX = contentX + checkButtonWidth + 14;
    // Toggles start at 14 + 220 + 14 = 248 whatever the width. The max keeps the right end from
    // passing left of that, which would move the row under the check button; a narrow panel gives
    // an empty toggle instead.
    const auto toggleArea = [&] (juce::Rectangle<int> row) {
        return row.withLeft (toggleX).withRight (std::max (toggleX, contentX + f));
    };
    autoCheck.setBounds (toggleArea (checkLine));
    // The second toggle row is taken from the stack only when the toggle exists, so without it
    // everything below moves up by 26 px.
    if (usage != nullptr)
        usage->setBounds (toggleArea (line (y, 26)));

    privacy.setBounds (line (y + 2, 18));
    const auto updateLine = line (y + 2, 20);
    // Status and download are given the same line, the button only as wide as its text needs, so
    // they overlap if both are visible.
    status.setBounds (updateLine);
    download.setBounds (updateLine.withWidth (std::min (widthOf (download.getButtonText(), textHeight, true) + 10, f)));

    // The note sits at the very bottom and the donation row right above it, never above the
    // update line.
    const int noteTop = std::max (y, stackBottom - noteHeight);
    if (noteLabel != nullptr)
        noteLabel->setBounds (juce::Rectangle<int> (contentX, noteTop, f, std::max (0, stackBottom - noteTop)).withTrimmedTop (18));
    const int donationTop = std::max (y, noteTop - donationRowHeight);
    donationRowArea = { contentX, donationTop, f, noteTop - donationTop };
    layoutDonationRow (donationRowArea);
}

// Shrinks the mark until it fits, then centres it as far as the close button allows. Does nothing
// without a mark.
void VersionBadge::Panel::layoutBrandMark (juce::Rectangle<int> header)
{
    if (mark == nullptr)
        return;
    const int f = header.getWidth();
    int size = largestMark;
    // Tries each height from 77 down and stops at 24 even if the mark is still too wide. The 26 px
    // held back are the close button's width.
    while (size > smallestMark && mark->preferredWidth (size) > f - 26)
        --size;
    const int markWidth = mark->preferredWidth (size);
    int x = header.getX() + (f - markWidth) / 2;
    // The right limit is applied before the left one, so a mark that fits nowhere starts at the
    // header's left edge. With a 372 px header at 14 and a 340 px mark, centring gives 30 and the
    // right limit pulls it back to 20.
    x = std::min (x, header.getRight() - 26 - markWidth);
    x = std::max (x, header.getX());
    // preferredWidth leaves out the logo inset, so the bounds start that much further left and are
    // that much wider, which puts the logo itself at x. A full 77 px mark is taller than the 72 px
    // header: its top lands at 12 - 2 = 10 and its bottom at 87, still above the table at 92.
    mark->setBounds (x - markLogoInset, header.getY() + (header.getHeight() - size) / 2, markWidth + markLogoInset, size);
}

// Lays out prompt, paw and link from left to right, each clamped to the space the earlier ones
// left. The paw and the donation link belong together: when paw is set, donation must be set too.
void VersionBadge::Panel::layoutDonationRow (juce::Rectangle<int> row)
{
    // Cleared before the early return so that no square from an earlier layout stays behind.
    pawArea = {};
    if (paw == nullptr)
        return;
    const int right = row.getRight();
    int x = row.getX();
    if (prompt != nullptr)
    {
        const int promptWidth = std::min (widthOf (prompt->getText(), donationTextHeight) + 16, row.getWidth());
        prompt->setBounds (row.withWidth (promptWidth));
        x += promptWidth;
    }
    const auto pawBox = row.withLeft (x).withWidth (std::clamp (right - x, 0, pawButtonWidth));
    paw->setBounds (pawBox);
    // The drawn paw is a 34 px square in the middle of the button, whose clickable box is up to
    // 102 px wide.
    pawArea = juce::Rectangle<int> (pawSize, pawSize).withCentre (pawBox.getCentre());
    const int linkX = pawBox.getRight() + 16;
    const int linkWidth = std::clamp (right - linkX, 0, widthOf (donation->getButtonText(), donationTextHeight, true) + 10);
    donation->setBounds (row.withLeft (std::min (linkX, right)).withWidth (linkWidth));
}

void VersionBadge::Panel::paint (juce::Graphics& g)
{
    if (inOverlay)
    {
        // Pulled in by a pixel so that the outline, centred on the card's edge, is not clipped by
        // the component's bounds.
        const auto card = getLocalBounds().toFloat().reduced (1.0f);
        g.setColour (settings.backgroundColour);
        g.fillRoundedRectangle (card, 8.0f);
        g.setColour (settings.outlineColour.withAlpha (0.35f));
        g.drawRoundedRectangle (card, 8.0f, 1.0f);
    }

    if (closer.isVisible())
    {
        const auto box = closer.getBounds().toFloat();
        // Taking 30 % off each side of the 26 px button leaves a cross of 10.4 px.
        const auto cross = box.reduced (box.getWidth() * 0.3f, box.getHeight() * 0.3f);
        g.setColour (settings.textColour.withAlpha (closer.isOver() ? 1.0f : 0.55f));
        g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.6f);
        g.drawLine ({ cross.getTopRight(), cross.getBottomLeft() }, 1.6f);
    }

    const auto tableArea = table.toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillRoundedRectangle (tableArea, 6.0f);
    g.setColour (settings.outlineColour.withAlpha (0.16f));
    // Starts at 1 so that rules run only between rows: n rows get n - 1 rules.
    for (int r = 1; r < rowCount(); ++r)
    {
        const auto ruleY = static_cast<float> (firstRowTop + rowHeight * r);
        g.drawHorizontalLine (static_cast<int> (ruleY), tableArea.getX() + 6.0f, tableArea.getRight() - 6.0f);
    }
    g.setColour (settings.outlineColour.withAlpha (0.28f));
    g.drawRoundedRectangle (tableArea, 6.0f, 1.0f);

    if (paw != nullptr)
        paintPaw (g);

    if (copied)
    {
        g.setColour (settings.highlightColour);
        g.setFont (fontOf (textHeight));
        g.drawText (kitWords ("copied"), table.reduced (10, 4), juce::Justification::bottomRight, false);
    }

    if (hover.isNotEmpty())
    {
        g.setColour (settings.textColour.withAlpha (0.62f));
        g.setFont (fontOf (textHeight));
        g.drawText (hover, hoverLine, juce::Justification::centredLeft, true);
    }
}

// Draws two soft halos and the paw over them, all driven by one brightness. Needs a paw, which
// paint checks before calling.
void VersionBadge::Panel::paintPaw (juce::Graphics& g) const
{
    const auto area = pawArea.toFloat();
    const float size = area.getWidth();
    // The sine is mapped to 0..1, and hovering adds 0.45 with a cap at 1, so at phase 0 the paw
    // goes from 0.5 to 0.95 under the mouse. The cap holds the outer halo's alpha within 0.06 to
    // 0.16.
    const float lit = std::min (1.0f, std::sin (phase) * 0.5f + 0.5f + (hoverSource == paw.get() ? 0.45f : 0.0f));
    g.setColour (settings.highlightColour.withAlpha (lit * 0.1f + 0.06f));
    g.fillEllipse (area.expanded (size * 0.55f));
    g.setColour (settings.highlightColour.withAlpha (lit * 0.14f + 0.1f));
    g.fillEllipse (area.expanded (size * 0.22f));
    g.setColour (settings.highlightColour.withMultipliedBrightness (lit * 0.14f + 0.86f));
    g.fillPath (pawPath (area));
}
} // namespace vantrel::appkit
