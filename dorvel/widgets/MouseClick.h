#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::dorvel
{
/** Whether a mouse-up ends a click: the button went up without the mouse having been dragged.
    JUCE's own `mouseWasClicked` also counts a press held longer than 300 ms as a drag, so a slow,
    steady click would do nothing; a press that went up within the few pixels JUCE allows a
    steady hand still clicks, however long it was held. */
inline bool isClick (const juce::MouseEvent& event) noexcept
{
    constexpr int steadyPixels = 4;
    constexpr int longPressMs = 300;
    return ! event.mouseWasDraggedSinceMouseDown()
        || (event.getLengthOfMousePress() >= longPressMs && event.getDistanceFromDragStart() < steadyPixels);
}
} // namespace tamblet::dorvel
