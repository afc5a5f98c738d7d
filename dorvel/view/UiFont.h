#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstddef>

namespace tamblet::dorvel
{
/** The tracking (JUCE's extra kerning factor) of every `uiFont`: 0 until the UI's typefaces are
    in use (`useUiTypefaces`), then 0.015. */
extern std::atomic<float> uiTracking;

/** The interface font of `height` pixels with `uiTracking`. `style` takes JUCE's flags (0 plain,
    1 bold, 2 italic, 3 bold italic; other bits are ignored). Once the UI's typefaces are in use a
    plain or bold font is drawn in them (the regular cut standing in for a missing bold one); an
    italic one, which has no cut of its own, and every font before then come from JUCE's default
    sans-serif typeface. Any thread. */
juce::Font uiFont (float height, int style);

/** The width in pixels of `text` laid out on one line in `font`, trailing blanks included. */
float textWidthIn (const juce::Font& font, const juce::String& text);

/** A one-line text fitted to a width: the font it is drawn in and the text drawn. */
struct FittedLine
{
    juce::Font font;
    juce::String text;
};

/** `text` fitted to `width` pixels on one line: in `font` when it fits there; else at the theme's
    smaller size (`smallerTextHeight`, when that is smaller) when it fits there; else at that size,
    shortened to its whole words that fit followed by an ellipsis ("…"), or to its characters that
    fit when not even the first word does. A word is never cut without the ellipsis saying so. */
FittedLine fitLine (const juce::Font& font, const juce::String& text, float width);

/** Draws `text` on one line in the graphics context's current font, justified in `area` and
    fitted to its width (`fitLine`); the context's font is left as it was. Every label of the
    screens is drawn through here so that none is cut. */
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification);

/** `face` with every character it lacks (where it would draw its missing-glyph box) drawn from
    `fallback`, when that has it; `face` itself when `fallback` is null. JUCE 7's FreeType
    typefaces never fall back themselves: a missing character loads the face's box glyph. */
juce::Typeface::Ptr withFallback (juce::Typeface::Ptr face, juce::Typeface::Ptr fallback);

/** The installed DejaVu Sans (bold or regular), the UI's fallback for the characters the UI
    typeface lacks (the music signs of the masters' logs among them); null when it is not
    installed. */
juce::Typeface::Ptr fallbackTypeface (bool bold);

/** A typeface made from the bytes of an OpenType or TrueType font file (copied), or null when the
    bytes are not a whole font file with the tables a typeface needs: a truncated or foreign file
    is refused here rather than handed to FreeType, which JUCE 7 does not guard against it. */
juce::Typeface::Ptr typefaceFromFontFile (const void* data, std::size_t size);

/** Makes `regular` and `bold` the typefaces of every later `uiFont` and sets `uiTracking` to
    0.015; returns true. A null `regular` changes nothing and returns false; a null `bold` leaves
    bold text in the regular cut. */
bool useUiTypefaces (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold);
} // namespace tamblet::dorvel
