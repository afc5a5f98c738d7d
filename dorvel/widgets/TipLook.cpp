/*
 * Sizes, places and paints tooltips. `getTooltipBounds` and `drawTooltip` each build the text
 * layout anew through `layoutOf`, with the same font and maximum width, so the lines wrap in the
 * painted plate as they did when it was measured.
 */
#include "dorvel/widgets/TipLook.h"

#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
namespace
{
constexpr float tipTextHeight = 13.0f;
constexpr float tipMaxWidth = 320.0f;
constexpr float tipCorner = 5.0f;
} // namespace

TipLook::TipLook()
{
    setColour (juce::TooltipWindow::backgroundColourId, tipFillColour);
    setColour (juce::TooltipWindow::textColourId, textColour);
    setColour (juce::TooltipWindow::outlineColourId, borderColour);
}

juce::TextLayout TipLook::layoutOf (const juce::String& text)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centredLeft);
    string.setWordWrap (juce::AttributedString::byWord);
    string.append (text, uiFont (tipTextHeight, 0), findColour (juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayout (string, tipMaxWidth);
    return layout;
}

juce::Rectangle<int> TipLook::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                juce::Rectangle<int> parentArea)
{
    const juce::TextLayout layout = layoutOf (text);
    // The 18 and 12 px are the text's margins, 9 at each side and 6 above and below, as
    // `drawTooltip` insets it. Rounding up keeps the plate from being narrower than its text: a
    // layout 100.2 px wide gives 119.
    const int w = static_cast<int> (std::ceil (layout.getWidth() + 18.0f));
    const int h = static_cast<int> (std::ceil (layout.getHeight() + 12.0f));
    // In a parent area from 0 to 1920, a mouse at x = 1800 and a tip 200 px wide give 1800 - 200 -
    // 12 = 1588.
    const int x = screenPos.x < parentArea.getCentreX() ? screenPos.x + 24 : screenPos.x - w - 12;
    const int y = screenPos.y < parentArea.getCentreY() ? screenPos.y + 6 : screenPos.y - h - 6;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void TipLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const float w = static_cast<float> (width), h = static_cast<float> (height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, tipCorner);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The half pixel inset keeps the 1 px stroke inside the plate instead of having its outer half
    // clipped.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), tipCorner, 1.0f);
    layoutOf (text).draw (g, { 9.0f, 6.0f, std::max (w - 18.0f, 0.0f), std::max (h - 12.0f, 0.0f) });
}
} // namespace tamblet::dorvel
