/*
 * Paints a tick box with its label and flips it on a click. The state changes by two paths:
 * `setOn` for the owner, which stays silent, and `mouseUp` for the user, which reports through
 * `onChange`. Painting reads the state, the label and the enablement afresh each time, so a change
 * of any of them needs a repaint to be seen.
 */
#include "brimvale/screens/Tick.h"

#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/MouseClick.h"

#include <algorithm>

namespace tamblet::brimvale
{
namespace
{
constexpr float boxSize = 18.0f;
constexpr int boxColumn = 20;
constexpr int textGap = 10;
} // namespace

Tick::Tick (juce::String label)
    : text (std::move (label))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Tick::setOn (bool shouldBeOn)
{
    if (on == shouldBeOn)
        return;
    on = shouldBeOn;
    repaint();
}

// The 34 is the 20 px column, the 10 px gap and the 4 px to spare. The font must stay the one
// `paint` uses, or the label may not fit the width given here.
int Tick::preferredWidth() const
{
    // The box column, the gap and 4 px to spare.
    return juce::roundToInt (dorvel::textWidthIn (dorvel::uiFont (14.0f, 0), text)) + 34;
}

void Tick::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const float alpha = isEnabled() ? 1.0f : 0.4f;
    // Narrower than its column, the box stays 18 px and spills over the left edge.
    const int column = std::min (bounds.getWidth(), boxColumn);
    // In the full 20 px column the box sits 1 px in; in a 10 px wide component it starts at -4.
    const float left = float (bounds.getX()) + float (column - boxSize) / 2.0f;
    const float top = float (bounds.getY()) + (float (bounds.getHeight()) - boxSize) / 2.0f;
    const auto accent = dorvel::accentColour.withMultipliedAlpha (alpha);

    // A disabled tick that is on takes the outline branch too, though its stored state is kept and
    // shows again once it is enabled.
    if (on && isEnabled())
    {
        g.setColour (accent);
        g.fillRoundedRectangle (left, top, boxSize, boxSize, 3.5f);
        juce::Path mark;
        mark.startNewSubPath (left + 4.32f, top + 9.0f);
        mark.lineTo (left + 7.74f, top + boxSize - 4.86f);
        mark.lineTo (left + boxSize - 4.14f, top + 4.86f);
        g.setColour (juce::Colours::white);
        g.strokePath (mark, juce::PathStrokeType (1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        g.setColour (accent);
        // The outline is inset by half its 1.2 px stroke, so its outer edge matches the filled
        // box.
        g.drawRoundedRectangle (left + 0.6f, top + 0.6f, boxSize - 1.2f, boxSize - 1.2f, 3.5f, 1.2f);
    }

    // Shrinks to what is left beside the column: at 25 px wide the gap is 5 and the text area is
    // empty.
    const int gap = std::min (bounds.getWidth() - column, textGap);
    const auto textArea = bounds.withTrimmedLeft (column + gap);
    g.setFont (dorvel::uiFont (14.0f, 0));
    g.setColour (dorvel::textColour.withMultipliedAlpha (alpha));
    dorvel::drawLabel (g, text, textArea.toFloat(), juce::Justification::centredLeft);
}

void Tick::mouseUp (const juce::MouseEvent& event)
{
    if (! isEnabled() || ! dorvel::isClick (event) || ! getLocalBounds().contains (event.getPosition()))
        return;
    // The state is flipped before the callback, so a handler that reads `isOn` sees the new value,
    // and may set it back with `setOn` without being called again.
    on = ! on;
    repaint();
    if (onChange)
        onChange (on);
}

void Tick::enablementChanged()
{
    repaint();
}
} // namespace tamblet::brimvale
