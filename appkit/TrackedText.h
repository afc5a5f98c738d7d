#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantrel::appkit::chrome
{
/** Draws `text` on one line in `font` and the current colour, letter-spaced: glyph i moves right
    by i × the font height × `tracking` (a negative tracking counts as 0). `flags` places it: with
    2 at the area's right edge, else with 1 at its left edge, else centred; its baseline sits at
    the area's centre plus half of (ascent − descent). An empty text draws nothing. */
void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                      float tracking, int flags);
} // namespace vantrel::appkit::chrome
