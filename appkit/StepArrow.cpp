/*
 * Draws a clickable chevron around the button's centre, with one set of points serving both
 * directions and the colour chosen from the button's state.
 */
#include "appkit/StepArrow.h"

namespace vantrel::appkit::chrome
{
StepArrow::StepArrow (bool isNextArrow, const ChromeTheme& chromeTheme)
    : juce::Button (isNextArrow ? "Next preset" : "Previous preset"), theme (chromeTheme), next (isNextArrow)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

void StepArrow::paintButton (juce::Graphics& g, bool hovered, bool down)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    // The sign mirrors the shape: 2.6 puts the tip right of the centre and the open ends left,
    // -2.6 the reverse.
    const float k = next ? 2.6f : -2.6f;
    juce::Path chevron;
    chevron.startNewSubPath (centre.x - k, centre.y - 4.5f);
    chevron.lineTo (centre.x + k, centre.y);
    chevron.lineTo (centre.x - k, centre.y + 4.5f);
    // Pressed is tested before hovered, since a pressed button is usually hovered too.
    g.setColour (down ? theme.accent : (hovered ? theme.text : theme.dimText));
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace vantrel::appkit::chrome
