/*
 * Lays the glyphs out at the origin, spreads them, measures the spread line and only then moves it
 * into the area.
 */
#include "appkit/TrackedText.h"

#include <algorithm>

namespace vantrel::appkit::chrome
{
void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                      float tracking, int flags)
{
    if (text.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const float step = font.getHeight() * std::max (tracking, 0.0f);
    // Glyph 0 stays put; with a 10 px font and a tracking of 0.1, glyph 3 moves by 3 px.
    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        glyphs.getGlyph (i).moveBy (static_cast<float> (i) * step, 0.0f);

    // Trailing blanks count, as they do for the width a text is given.
    const float width = glyphs.getBoundingBox (0, -1, true).getRight();
    float x = area.getCentreX() - width / 2.0f;
    // The 2 bit is tested first, so flags of 3 align right.
    if ((flags & 2) != 0)
        x = area.getRight() - width;
    else if ((flags & 1) != 0)
        x = area.getX();
    const float baseline = area.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;
    glyphs.moveRangeOfGlyphs (0, -1, x, baseline);
    glyphs.draw (g);
}
} // namespace vantrel::appkit::chrome
