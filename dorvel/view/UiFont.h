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
