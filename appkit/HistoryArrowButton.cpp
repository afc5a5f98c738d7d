/*
 * Paints a curved arrow as a stroked arc with a filled triangle at its end, over a faint plate
 * while hovered or pressed. The shape is worked out for the forward arrow and reflected for back,
 * so a change to the geometry reaches both.
 */
#include "appkit/HistoryArrowButton.h"

#include <algorithm>
#include <cmath>

namespace vantrel::appkit::chrome::detail
{
namespace
{
// The arc runs clockwise from 12 o'clock angles; the arrowhead sits where it ends.
constexpr float arcFrom = -2.4f;
constexpr float arcTo = 1.0f;
} // namespace

HistoryArrowButton::HistoryArrowButton (bool isForward, const ChromeTheme& chromeTheme)
    : juce::TextButton (isForward ? "Forward" : "Back"), theme (chromeTheme), forward (isForward)
{
}

void HistoryArrowButton::paintButton (juce::Graphics& g, bool hovered, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();
    if ((hovered || down) && isEnabled())
    {
        g.setColour (theme.text.withAlpha (down ? 0.16f : 0.08f));
        g.fillRoundedRectangle (bounds.getX() + 1.0f, bounds.getY() + 1.0f, w - 2.0f, h - 2.0f, 4.0f);
    }

    const float r = 0.26f * std::min (w, h);
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    // Angles count clockwise from 12 o'clock, so x goes with the sine and y with the negative
    // cosine: a radius of 10 ends 8.4 px right of the centre and 5.4 px above it.
    const juce::Point<float> end (cx + r * std::sin (arcTo), cy - r * std::cos (arcTo));
    // The direction of travel at the arc's end, which the tip follows; `across` points outwards
    // along the radius and spreads the triangle's base.
    const juce::Point<float> along (std::cos (arcTo), std::sin (arcTo));
    const juce::Point<float> across (std::sin (arcTo), -std::cos (arcTo));

    juce::Path arc;
    arc.addCentredArc (cx, cy, r, r, 0.0f, arcFrom, arcTo, true);
    juce::Path head;
    const auto tip = end + along * (0.85f * r);
    const auto corner1 = end + across * (0.55f * r);
    const auto corner2 = end - across * (0.55f * r);
    head.addTriangle (tip, corner1, corner2);
    if (! forward)
    {
        // Arc and head need the same reflection about the vertical centre line, or the head would
        // come off the arc's end.
        const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f, cx, cy);
        arc.applyTransform (mirror);
        head.applyTransform (mirror);
    }

    g.setColour ((hovered ? theme.text : theme.dimText).withMultipliedAlpha (isEnabled() ? 1.0f : 0.35f));
    g.strokePath (arc, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillPath (head);
}
} // namespace vantrel::appkit::chrome::detail
