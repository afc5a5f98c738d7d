#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace tamblet::brimvale
{
/** An invisible catcher laid over the control whose click closed a popup, so that the second
    click of a double-click lands on it instead of on whatever lay under the popup. It takes
    clicks only within a double-click interval of being armed; any press on it disarms it. */
class ClickGuard final : public juce::Component
{
public:
    ClickGuard();

    /** Becomes a child of the parent (when not yet), takes the target's bounds in the parent's
        coordinates grown by 4 px, comes to the front and arms itself now. */
    void armOver (juce::Component& target, juce::Component& parent);

    /** Whether it is armed and the double-click interval since arming has not run out. */
    bool catching() const;

    /** The millisecond counter arming and hit-testing read; tests set it. */
    std::function<std::uint32_t()> clock;

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    std::uint32_t armedAt = 0;
    bool armed = false;
};
} // namespace tamblet::brimvale
