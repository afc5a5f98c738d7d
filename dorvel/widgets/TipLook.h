#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::dorvel
{
/** The look of every tooltip: a rounded dark plate with an outline and word-wrapped text at most
    320 px wide, placed beside the mouse on the side with the more room. */
class TipLook : public juce::LookAndFeel_V4
{
public:
    /** Sets the tooltip window's fill, text and outline colours from the theme. */
    TipLook();

    /** Where the tooltip for `text` goes, the mouse at `screenPos`: below it in the upper half of
        `parentArea`, above it in the lower half, right of it in the left half, left of it in the
        right half, always kept inside `parentArea`. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

    /** Draws the plate, its outline and the text into a tooltip of `width` × `height`. */
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    juce::TextLayout layoutOf (const juce::String& text);
};
} // namespace tamblet::dorvel
