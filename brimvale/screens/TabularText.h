#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamblet::brimvale
{
/** The font of changing numbers (progress, the zoom span, the ruler's readout): the UI font.
    JUCE cannot switch on tabular figures, so every text set in it is drawn in digit cells
    (`drawDigitsRight`, `drawDigitsCentred`) to keep it from jittering as its digits change. */
juce::Font tabularFont (float height, int style);

/** The largest advance of the digits "0" to "9" in the font. */
float widestDigit (const juce::Font& font);

/** The width of the text laid out in cells: a digit's cell `widestDigit` wide, any other
    character's its own width. */
float digitsWidth (const juce::Font& font, const juce::String& text);

/** Draws the text in cells ending at the area's right edge, each character centred in a box
    4 px wider than its cell on both sides, without ellipsis. */
void drawDigitsRight (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                      juce::Rectangle<float> area);

/** The same, the cells centred in the area; a text wider than the area is cut at its end with
    an ellipsis instead. */
void drawDigitsCentred (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                        juce::Rectangle<float> area);
} // namespace tamblet::brimvale
