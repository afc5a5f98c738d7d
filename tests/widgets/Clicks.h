#pragma once

#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace clicks
{
/** Sends the component a press and a release of the left button at `at` (its own coordinates; the
    centre when not given), as a click or, when `dragged`, as the end of a drag. */
inline void click (juce::Component& target, std::optional<juce::Point<float>> at = std::nullopt, bool dragged = false)
{
    const auto where = at.value_or (target.getLocalBounds().getCentre().toFloat());
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto time = juce::Time::getCurrentTime();
    const juce::MouseEvent down (source, where, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &target, &target, time, where, time, 1, false);
    const juce::MouseEvent up (source, where, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, time, where,
                               time, 1, dragged);
    target.mouseDown (down);
    target.mouseUp (up);
}
} // namespace clicks
