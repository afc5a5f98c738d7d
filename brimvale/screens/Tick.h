#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::brimvale
{
/** A tick box with a one-line label: an 18 px box in a 20 px column, then the text. A click
    (released inside without dragging) on an enabled tick flips it and tells `onChange`; a disabled
    tick is dimmed and never shows its mark. */
class Tick final : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Tick (juce::String text);

    /** Stores the state, repainting when it changed; never calls `onChange`. */
    void setOn (bool on);

    /** Whether the tick is on. */
    bool isOn() const noexcept { return on; }

    /** The width the box column, the gap and the whole text need. */
    int preferredWidth() const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;

    /** Told the new state after a click flipped it. */
    std::function<void (bool on)> onChange;
    /** The label; its owner sets it and repaints. */
    juce::String text;

private:
    bool on = false;
};
} // namespace tamblet::brimvale
