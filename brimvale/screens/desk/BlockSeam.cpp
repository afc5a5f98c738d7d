/*
 * Turns a vertical drag on a thin handle into height requests for the block above it. A press asks
 * onDragStart for the starting height, a move sends that height plus the distance to onDrag, and a
 * release calls onDragEnd if the press had turned into a drag.
 */
#include "brimvale/screens/desk/BlockSeam.h"

#include "dorvel/view/Theme.h"

#include <cmath>

namespace tamblet::brimvale
{
BlockSeam::BlockSeam()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setAlwaysOnTop (true);
}

void BlockSeam::paint (juce::Graphics& g)
{
    if (! hover)
        return;
    g.setColour (dorvel::borderColour.brighter (0.3f));
    g.fillRect (0.0f, static_cast<float> (getHeight() - 2) / 2.0f, static_cast<float> (getWidth()), 2.0f);
}

void BlockSeam::setHover (bool on)
{
    if (hover == on)
        return;
    hover = on;
    repaint();
}

void BlockSeam::mouseEnter (const juce::MouseEvent&)
{
    setHover (true);
}

void BlockSeam::mouseExit (const juce::MouseEvent&)
{
    // During a drag the pointer may outrun the seam, so the line stays lit and mouseUp settles it.
    if (! dragging)
        setHover (false);
}

void BlockSeam::mouseDown (const juce::MouseEvent&)
{
    dragging = true;
    moved = false;
    startHeight = onDragStart ? onDragStart (number) : 0;
    setHover (true);
}

void BlockSeam::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging || ! onDrag)
        return;
    moved = true;
    // Both points are taken where the seam is now, so the seam moving with the block it resizes
    // does not feed back into the distance.
    const float distance = event.position.y - event.mouseDownPosition.y;
    onDrag (number, startHeight + static_cast<int> (std::lround (distance)));
}

void BlockSeam::mouseUp (const juce::MouseEvent& event)
{
    // Kept aside because both flags are cleared before onDragEnd runs, where isDragging() already
    // answers false.
    const bool hadMoved = moved;
    dragging = false;
    moved = false;
    if (hadMoved && onDragEnd)
        onDragEnd();
    setHover (getLocalBounds().contains (event.getPosition()));
}
} // namespace tamblet::brimvale
