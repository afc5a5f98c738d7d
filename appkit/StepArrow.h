#pragma once

#include "appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::appkit::chrome
{
/** The preset cell's previous or next arrow: a chevron, in the accent while pressed. It takes no
    keyboard focus. */
class StepArrow final : public juce::Button
{
public:
    /** The next arrow when `next`, named "Next preset", else the previous one, "Previous preset". */
    StepArrow (bool next, const ChromeTheme& theme);

    bool isNext() const noexcept { return next; }

protected:
    void paintButton (juce::Graphics& g, bool hovered, bool down) override;

private:
    ChromeTheme theme;
    bool next;
};
} // namespace vantrel::appkit::chrome
