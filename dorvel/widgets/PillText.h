#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamblet::dorvel
{
/** The font of pill texts: the interface font, plain, 14.5 px high. */
juce::Font pillFont();

/** The width of the chooser caret drawn after a text in `font`: (its extra kerning + 0.5423) × its
    height. */
float caretWidth (const juce::Font& font);

/** The width of `text` followed by `blanks` blanks in `font`, trailing blanks included, plus the
    caret: what `drawPillText` draws. An empty string still counts the caret. */
float textWidth (const juce::Font& font, const juce::String& text, int blanks);

/** The width of a pill's text in `pillFont`: as a chooser (two blanks and the caret) when
    `secondStyle`, else the plain text. */
float pillTextWidth (const juce::String& text, bool secondStyle);

/** Draws `text`, `blanks` blanks and a small downward caret after them in the context's current
    font and colour, placed in `area` as `justification` says. A text too wide to leave room for
    the caret is fitted as every label is (`fitLine`: the smaller size, then an ellipsis); the
    caret keeps the context's font size and sits on a baseline snapped to device pixels so that
    it stays sharp. */
void drawPillText (juce::Graphics& g, const juce::String& text, int blanks, juce::Rectangle<float> area,
                   juce::Justification justification);
} // namespace tamblet::dorvel
