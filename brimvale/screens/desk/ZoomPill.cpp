/*
 * Lays out, paints and hit-tests the zoom control from texts and a zoomed flag that its owner
 * sets. `partRect` is the single source of geometry: painting, hover and clicks all go through it,
 * so what is drawn and what answers stay together. Mouse moves keep the hovered part, which picks
 * the highlight and the tooltip, while a click looks up its part anew and calls the matching
 * callback.
 */
#include "brimvale/screens/desk/ZoomPill.h"

#include "brimvale/screens/TabularText.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/widgets/Drawing.h"
#include "dorvel/widgets/Glyphs.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
constexpr int minusGlyph = 1;
constexpr int plusGlyph = 2;
constexpr int wholeGlyph = 3;
/** What the content needs besides its text: the two zoom buttons, the whole-track button and
    the room around the span. */
constexpr float contentExtra = 90.0f;
constexpr float buttonSide = 24.0f;
constexpr float wholeWidth = 30.0f;
constexpr float wholeGap = 2.0f;

juce::Font spanFont()
{
    return tabularFont (14.5f, juce::Font::plain);
}

juce::Rectangle<float> squareIn (juce::Rectangle<float> area, float side)
{
    return juce::Rectangle<float> (side, side).withCentre (area.getCentre());
}
} // namespace

void ZoomPill::setSpan (const juce::String& span, const juce::String& sizing)
{
    if (span == spanText && sizing == sizingText)
        return;
    spanText = span;
    sizingText = sizing;
    repaint();
}

void ZoomPill::setWidest (const juce::String& twoDecimalSizing)
{
    // Nothing painted depends on this text, only the preferred width, so no repaint is needed.
    twoDecimalSizingText = twoDecimalSizing;
}

void ZoomPill::setZoomed (bool isZoomed)
{
    if (isZoomed == zoomedIn)
        return;
    zoomedIn = isZoomed;
    repaint();
}

// Measuring the current span as well keeps it fitting even when it is wider than the sizing text.
// The text's width is rounded up to a whole pixel before the fixed extra is added.
float ZoomPill::contentWidth (const juce::String& sizing) const
{
    const juce::Font font = spanFont();
    return std::ceil (std::max (digitsWidth (font, sizing), digitsWidth (font, spanText))) + contentExtra;
}

int ZoomPill::preferredWidth() const
{
    return static_cast<int> (contentWidth (twoDecimalSizingText));
}

// With bounds 200 px wide and a content width of 150, left is 25, r is 118 and side is 24. Zoom
// out then covers 25 to 49, the span 49 to 119, zoom in 119 to 143, and the whole-track button 145
// to 175 after the 2 px gap.
juce::Rectangle<float> ZoomPill::partRect (int part) const
{
    const auto bounds = getLocalBounds().toFloat();
    const float m = std::min (contentWidth (sizingText), bounds.getWidth());
    const float left = bounds.getX() + (bounds.getWidth() - m) / 2.0f;
    const float whole = std::min (m, wholeWidth);
    // The inner minimum shrinks the gap before r could go negative: at a content width of 31 the
    // gap is 1 and r is 0.
    const float r = m - whole - std::min (m - whole, wholeGap);
    const float side = std::min (r, buttonSide);

    const auto column = [&bounds] (float x, float width) {
        return juce::Rectangle<float> (x, bounds.getY(), width, bounds.getHeight());
    };
    switch (part)
    {
        case zoomOutPart: return column (left, side);
        case spanPart: return column (left + buttonSide, std::max (0.0f, r - 2.0f * buttonSide));
        case zoomInPart: return column (left + r - side, side);
        case wholeTrackPart: return column (left + m - whole, whole);
        default: return {};
    }
}

int ZoomPill::partAt (juce::Point<float> point) const
{
    // The order matters when the pill is narrow: at a content width of 70, r is 38, so the zoom
    // buttons overlap by 10 px and zoom out wins there.
    for (int part : { zoomOutPart, zoomInPart, wholeTrackPart, spanPart })
        if (partRect (part).contains (point))
            return part;
    return noPart;
}

void ZoomPill::paint (juce::Graphics& g)
{
    // The span gets no plate since clicking it does nothing; the other two parts get one only
    // while they would answer a click.
    if (hovered == zoomInPart || (zoomedIn && (hovered == zoomOutPart || hovered == wholeTrackPart)))
        dorvel::fillHoverPlate (g, partRect (hovered));

    // Zooming out and the whole track mean nothing while the whole track is in view.
    const auto wideColour = [this] (int part) {
        if (! zoomedIn)
            return dorvel::mutedColour.withAlpha (0.5f);
        return hovered == part ? juce::Colours::white : dorvel::textColour;
    };
    const auto lit = [this] (int part) { return hovered == part ? juce::Colours::white : dorvel::textColour; };

    dorvel::drawGlyph (g, minusGlyph, squareIn (partRect (zoomOutPart), 11.0f), wideColour (zoomOutPart));
    dorvel::drawGlyph (g, plusGlyph, squareIn (partRect (zoomInPart), 11.0f), lit (zoomInPart));
    dorvel::drawGlyph (g, wholeGlyph, squareIn (partRect (wholeTrackPart), 16.0f), wideColour (wholeTrackPart));

    g.setColour (lit (spanPart));
    drawDigitsCentred (g, spanFont(), spanText, partRect (spanPart));
}

juce::String ZoomPill::getTooltip()
{
    // The order follows the `Part` values from 1 on, so a new or moved part needs its key at the
    // same place. The check below keeps the index within the array.
    static constexpr const char* keys[] = { "zoomOutTip", "zoomSpanTip", "zoomInTip", "wholeTrackTip" };
    if (hovered < zoomOutPart || hovered > wholeTrackPart)
        return {};
    return i18n::Phrasebook::instance().words (keys[hovered - 1]);
}

void ZoomPill::mouseMove (const juce::MouseEvent& event)
{
    const int part = partAt (event.position);
    // Repainting only when the part changes spares a repaint for every pixel the mouse moves.
    if (part == hovered)
        return;
    hovered = part;
    repaint();
}

void ZoomPill::mouseExit (const juce::MouseEvent&)
{
    hovered = noPart;
    repaint();
}

void ZoomPill::mouseUp (const juce::MouseEvent& event)
{
    if (! dorvel::isClick (event))
        return;
    switch (partAt (event.position))
    {
        case zoomOutPart:
            // The same flag dims the glyph in `paint`, so a dimmed button does not act; a callback
            // left empty is skipped.
            if (zoomedIn && onZoomOut)
                onZoomOut();
            break;
        case zoomInPart:
            if (onZoomIn)
                onZoomIn();
            break;
        case wholeTrackPart:
            if (zoomedIn && onWholeTrack)
                onWholeTrack();
            break;
        default:
            break;
    }
}
} // namespace tamblet::brimvale
