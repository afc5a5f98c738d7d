/*
 * Draws the header's hairline as one path, rebuilt on each paint from where the plate lies at that
 * moment. It listens to the plate, so a move or resize there repaints the line. The plate is not
 * owned: when it is deleted first, the pointer goes null and painting stops.
 */
#include "appkit/ChromeUnderline.h"

#include <algorithm>

namespace vantrel::appkit::chrome
{
ChromeUnderline::ChromeUnderline (BrandBlister* followed, float rowDepth, bool roundedLeft, const ChromeTheme& chromeTheme)
    : plate (followed), depth (rowDepth), roundLeft (roundedLeft), theme (chromeTheme)
{
    setInterceptsMouseClicks (false, false);
    if (plate != nullptr)
        plate->addComponentListener (this);
}

ChromeUnderline::~ChromeUnderline()
{
    // A plate that outlives the line must not go on calling a dead listener.
    if (plate != nullptr)
        plate->removeComponentListener (this);
}

void ChromeUnderline::paint (juce::Graphics& g)
{
    if (plate == nullptr)
        return;
    const auto bounds = getLocalArea (plate, plate->getLocalBounds()).toFloat();
    const float px = bounds.getX(), pw = bounds.getWidth();
    const float bottom = bounds.getY() + bounds.getHeight() - 1.0f;

    juce::Path line;
    if (roundLeft || px > 0.0f)
    {
        // Starts at the left edge, or further left when the plate itself begins outside this
        // component.
        line.startNewSubPath (std::min (px, 0.0f), depth);
        if (px > 0.0f)
            line.lineTo (px, depth);
    }
    else
    {
        line.startNewSubPath (px, bottom);
    }
    plateEdge (line, px, pw, depth, bottom, roundLeft);
    line.lineTo (static_cast<float> (getWidth()), depth);
    g.setColour (theme.line);
    g.strokePath (line, juce::PathStrokeType (1.0f));
}

void ChromeUnderline::componentMovedOrResized (juce::Component&, bool, bool) { repaint(); }

void ChromeUnderline::componentBeingDeleted (juce::Component& component)
{
    if (&component == plate)
        plate = nullptr;
}
} // namespace vantrel::appkit::chrome
