#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamblet::dorvel
{
/** Draws the vector glyph `kind` into `area` in `colour`, which it sets on the context. Kinds 1 to
    30: minus, plus, span, equals, panel, more, download, copy, gear, eye, eye crossed, squeeze,
    two blocks, curve, curve crossed, play, pause, notes, notes filled, close, trash, file, not
    equals, and the marks of Spotify, Apple Music, YouTube, YouTube Music, Tidal, Amazon Music and
    Deezer. Kind 0 and any other kind draw nothing. A glyph stays within its stroke width of the
    area (the crossing line of kind 15 within 1 px more). */
void drawGlyph (juce::Graphics& g, int kind, juce::Rectangle<float> area, juce::Colour colour);
} // namespace tamblet::dorvel
