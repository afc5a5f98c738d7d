/*
 * Paints a header icon in two layers: a translucent plate while hovered or pressed, then for kinds
 * 8 and 9 a bracket path built in grid units, fitted to the button and stroked.
 */
#include "appkit/IconButton.h"

#include <algorithm>

namespace vantrel::appkit
{
namespace
{
constexpr float grid = 24.0f;
// Both the length of a bracket's arms and how far the turned-in corners move towards the centre.
constexpr float arm = 4.5f;

/** The four corner brackets of the square (4, 4)–(20, 20) on the design grid: at its corners
    (`inwards` false) or turned in, their corners 4.5 units inside it. */
juce::Path brackets (bool inwards)
{
    juce::Path path;
    for (const float cx : { 4.0f, 20.0f })
        for (const float cy : { 4.0f, 20.0f })
        {
            // The signs point from the corner to the centre at 12: (20, 4) gives -1 and 1.
            const float sx = cx < 12.0f ? 1.0f : -1.0f;
            const float sy = cy < 12.0f ? 1.0f : -1.0f;
            if (inwards)
            {
                // For (4, 4) the corner lands on (8.5, 8.5), with arms back to (8.5, 4) and (4,
                // 8.5).
                const juce::Point<float> corner (cx + sx * arm, cy + sy * arm);
                path.startNewSubPath (corner.x, cy);
                path.lineTo (corner);
                path.lineTo (cx, corner.y);
            }
            else
            {
                path.startNewSubPath (cx, cy + sy * arm);
                path.lineTo (cx, cy);
                path.lineTo (cx + sx * arm, cy);
            }
        }
    return path;
}
} // namespace

IconButton::IconButton (int iconKind) : juce::Button ("icon"), kind (iconKind)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void IconButton::setKind (int newKind)
{
    if (newKind != kind)
    {
        kind = newKind;
        repaint();
    }
}

void IconButton::setIconColour (juce::Colour colour)
{
    iconColour = colour;
    repaint();
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    if (highlighted || down)
    {
        // The cast selects the 0 to 255 form of `withAlpha`, not the one that takes a fraction.
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (highlighted ? 0x1e : 0x14)));
        g.fillRoundedRectangle (bounds.reduced (1.0f), 4.0f);
    }
    if (kind != 8 && kind != 9)
        return;

    // Takes a fifth of the shorter side off each edge: a 30 px square leaves 18 px, so the grid is
    // scaled by 0.75.
    const auto area = bounds.reduced (0.2f * std::min (bounds.getWidth(), bounds.getHeight()));
    if (area.isEmpty())
        return;
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                         .getTransformToFit ({ 0.0f, 0.0f, grid, grid }, area);
    juce::Path icon = brackets (kind == 9);
    // The path is scaled here and not the graphics context, which keeps the stroke width out of
    // the scaling.
    icon.applyTransform (fit);
    const float alpha = ! isEnabled() ? 0.35f : (highlighted ? 1.0f : 0.82f);
    g.setColour (iconColour.withMultipliedAlpha (alpha));
    // The strokes keep 2 px at any size of the button.
    g.strokePath (icon, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace vantrel::appkit
