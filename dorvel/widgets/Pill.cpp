/*
 * Paints a rounded button of text and an optional glyph, in a normal and a compact look, and works
 * out the width it would like. The setters only store state and ask for a repaint, so an owner
 * that changes the text or look must fetch preferredWidth again and resize the pill itself.
 * Painting settles background, inks and text area per look, then paintContent places glyph and
 * text; a compact chooser without text is drawn on its own path. The paddings used in painting are
 * also built into preferredWidth as plain numbers, so change them together.
 */
#include "dorvel/widgets/Pill.h"

#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/Drawing.h"
#include "dorvel/widgets/Glyphs.h"
#include "dorvel/widgets/MouseClick.h"
#include "dorvel/widgets/PillText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tamblet::dorvel
{
namespace
{
constexpr float normalGlyphScale = 0.55f;
constexpr float compactGlyphScale = 0.62f;
} // namespace

Pill::Pill (juce::String text_, juce::Colour colour_, int glyph_)
    : text (std::move (text_)), colour (colour_), glyph (glyph_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Pill::~Pill() = default;

void Pill::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void Pill::setValueColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void Pill::setOn (bool shouldBeOn)
{
    on = shouldBeOn;
    repaint();
}

void Pill::setSecondStyle (bool chooser)
{
    secondStyle = chooser;
    repaint();
}

void Pill::setGlyph (int kind)
{
    glyph = kind;
    repaint();
}

void Pill::setGlyphLeading (bool leading)
{
    glyphLeading = leading;
    repaint();
}

void Pill::setGlyphScale (float scale)
{
    glyphScale = scale;
    repaint();
}

void Pill::setCompact (bool shouldBeCompact)
{
    compact = shouldBeCompact;
    // Overwrites any scale set before, whichever way the look is switched, so a scale of the
    // owner's own must be set after this call.
    glyphScale = compact ? compactGlyphScale : normalGlyphScale;
    repaint();
}

int Pill::preferredWidth (int height) const
{
    const float hh = static_cast<float> (height);
    if (compact)
    {
        // The 16 is the 8 px of padding that paintCompact leaves on each side. At height 24 a 50
        // px text with a glyph gives 50 + 14.88 + 6, rounded up to 71, and 87 in all.
        if (text.isNotEmpty())
            return static_cast<int> (std::ceil (pillTextWidth (text, secondStyle) + (glyph != 0 ? hh * glyphScale + 6.0f : 0.0f))) + 16;
        // Without text the pill is a square for the glyph, widened by the caret for a chooser.
        return secondStyle ? static_cast<int> (std::ceil (caretWidth (pillFont()))) + height : height;
    }
    // A normal pill's glyph is measured at the normal scale whatever its own, so that pills of one
    // row keep their widths when one of them shows a larger glyph.
    if (text.isNotEmpty())
        return static_cast<int> (std::ceil (pillTextWidth (text, secondStyle) + (glyph != 0 ? hh * normalGlyphScale + 8.0f : 0.0f))) + 30;
    // A pill with nothing in it is as wide as it is high: a round button.
    if (glyph == 0)
        return height;
    // The glyph's side is rounded up in one place and to nearest in the other, so the pill is as
    // wide as it is high or 1 px wider: height 32 gives 18 + 32 - 18 = 32, height 28 gives 16 + 28
    // - 15 = 29.
    return static_cast<int> (std::ceil (hh * normalGlyphScale)) + height - juce::roundToInt (hh * normalGlyphScale);
}

void Pill::paint (juce::Graphics& g)
{
    if (compact)
        paintCompact (g);
    else
        paintNormal (g);
}

void Pill::paintNormal (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool enabled = isEnabled();
    // The hover flag is kept while the pill is disabled but has no effect on its look until it is
    // enabled.
    const bool hot = enabled && hovered;

    const juce::Rectangle<float> body (bounds.getX() + 1.0f, bounds.getY() + 1.0f, std::max (bounds.getWidth() - 2.0f, 0.0f),
                                       std::max (bounds.getHeight() - 2.0f, 0.0f));
    const float radius = body.getHeight() / 2.0f;

    // Being on wins over hovering for the fill; hovering then shows only on a pill that is off.
    g.setColour (on ? colour.withAlpha (0.28f) : hot ? brightened (pillFillColour, 0.15f) : pillFillColour);
    g.fillRoundedRectangle (body, radius);

    g.setColour (enabled ? colour.withAlpha (hot || on ? 1.0f : 0.8f) : mutedColour.withAlpha (0.35f));
    // A stroke is centred on its path, so the path lies 1.5 px inside the bounds to keep the whole
    // line from being clipped.
    g.drawRoundedRectangle (bounds.getX() + 1.5f, bounds.getY() + 1.5f, std::max (body.getWidth() - 1.0f, 0.0f),
                            std::max (body.getHeight() - 1.0f, 0.0f), radius, 1.5f);

    const juce::Colour ink = enabled ? (hot || on ? juce::Colours::white : textColour) : mutedColour.withAlpha (0.5f);
    // With the body's 1 px inset this makes 15 px a side, the 30 that preferredWidth adds.
    const float padding = text.isNotEmpty() ? 14.0f : 0.0f;
    const juce::Rectangle<float> textArea (body.getX() + padding, body.getY(),
                                           std::max (body.getWidth() - 2.0f * padding, 0.0f), body.getHeight());
    // With a trailing glyph the text keeps to the left, away from the glyph at the right edge.
    const bool centred = glyph == 0 || glyphLeading;
    paintContent (g, body, textArea, body.getHeight() * glyphScale, ink, ink, 6.0f, 8.0f,
                  centred ? juce::Justification::centred : juce::Justification::centredLeft);
}

void Pill::paintCompact (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool enabled = isEnabled();
    const bool hot = enabled && hovered;

    juce::Colour ink, glyphInk;
    // A pill that is on but disabled takes the other branch and is drawn muted, without a plate.
    if (on && enabled)
    {
        g.setColour (colour.withAlpha (hot ? 0.3f : 0.2f));
        g.fillRoundedRectangle (bounds.getX() + 1.0f, bounds.getY() + 1.0f, std::max (bounds.getWidth() - 2.0f, 0.0f),
                                std::max (bounds.getHeight() - 2.0f, 0.0f), 4.0f);
        ink = hot ? juce::Colours::white : textColour;
        glyphInk = colour;
    }
    else
    {
        if (hot)
            fillHoverPlate (g, bounds);
        if (enabled)
        {
            ink = hot ? juce::Colours::white : textColour;
            glyphInk = on ? colour : ink;
        }
        else
        {
            ink = mutedColour.withAlpha (0.5f);
            glyphInk = ink;
        }
    }

    const float glyphSide = bounds.getHeight() * glyphScale;
    if (text.isEmpty() && secondStyle)
    {
        // A chooser without a text: its glyph in a square at the left and the caret just after it.
        const float side = std::min (bounds.getWidth(), bounds.getHeight());
        const juce::Rectangle<float> square (bounds.getX(), bounds.getY(), side, side);
        drawGlyph (g, glyph, juce::Rectangle<float> (glyphSide, glyphSide).withCentre (square.getCentre()), glyphInk);
        g.setFont (pillFont());
        g.setColour (ink);
        // The caret's area starts 3 px inside the square, at 21 in a pill 24 px high and at least
        // as wide.
        const float start = bounds.getX() + side - 3.0f;
        drawPillText (g, {}, 0, { start, bounds.getY(), std::max (bounds.getRight() - start, 0.0f), bounds.getHeight() },
                      juce::Justification::centredLeft);
        return;
    }

    const float padding = text.isNotEmpty() ? 8.0f : 0.0f;
    const juce::Rectangle<float> textArea (bounds.getX() + padding, bounds.getY(),
                                           std::max (bounds.getWidth() - 2.0f * padding, 0.0f), bounds.getHeight());
    paintContent (g, bounds, textArea, glyphSide, ink, glyphInk, 6.0f, 6.0f, juce::Justification::centredLeft);
}

void Pill::paintContent (juce::Graphics& g, juce::Rectangle<float> box, juce::Rectangle<float> textArea, float glyphSide,
                         juce::Colour ink, juce::Colour glyphInk, float leadingGap, float trailingGap,
                         juce::Justification justification)
{
    // The text area is a copy, so trimming it here does not reach the caller.
    if (glyph != 0)
    {
        if (text.isEmpty())
        {
            drawGlyph (g, glyph, juce::Rectangle<float> (glyphSide, glyphSide).withCentre (box.getCentre()), glyphInk);
            return;
        }
        // A glyph takes its side off the text area, or all of it when the pill is too narrow.
        const float taken = std::min (textArea.getWidth(), glyphSide);
        // When the area is narrower than the glyph, the glyph is centred over it and sticks out
        // evenly: 10 px of area and a 16 px glyph put it 3 px over each side. Otherwise the first
        // term is 0 and the glyph sits flush with its end.
        const float left = (taken - glyphSide) / 2.0f + (glyphLeading ? textArea.getX() : textArea.getRight() - taken);
        drawGlyph (g, glyph, { left, textArea.getCentreY() - glyphSide / 2.0f, glyphSide, glyphSide }, glyphInk);
        if (glyphLeading)
        {
            // Glyph and gap both come off before the text is drawn, so the text gets only what
            // remains, possibly no width.
            textArea.removeFromLeft (taken);
            textArea.removeFromLeft (std::min (textArea.getWidth(), leadingGap));
        }
        else
        {
            textArea.removeFromRight (taken);
            textArea.removeFromRight (std::min (textArea.getWidth(), trailingGap));
        }
    }
    if (text.isEmpty())
        return;

    g.setFont (pillFont());
    g.setColour (ink);
    if (secondStyle)
        drawPillText (g, text, 2, textArea, justification);
    else
        drawLabel (g, text, textArea, justification);
}

void Pill::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void Pill::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void Pill::mouseUp (const juce::MouseEvent& e)
{
    // A disabled pill still receives the mouse-up, and onClick may be unset, so both are tested
    // before the call.
    if (isEnabled() && isClick (e) && onClick)
        onClick();
}
} // namespace tamblet::dorvel
