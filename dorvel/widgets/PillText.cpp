/*
 * Measures and draws a line of text with a small downward triangle after it. The measuring
 * functions add the width of the text, its trailing blanks and the caret's advance; drawing fits
 * the text into what the caret leaves free, lays the glyphs out at the origin and then moves them
 * to their place. Both sides build the string with `withBlanks` and take the caret's advance from
 * `caretWidth`, so a box sized by `textWidth` matches what `drawPillText` puts in it.
 */
#include "dorvel/widgets/PillText.h"

#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
namespace
{
juce::String withBlanks (const juce::String& text, int blanks)
{
    return text + juce::String::repeatedString (" ", std::max (blanks, 0));
}
} // namespace

juce::Font pillFont()
{
    return uiFont (14.5f, 0);
}

float caretWidth (const juce::Font& font)
{
    return (font.getExtraKerningFactor() + 0.5423f) * font.getHeight();
}

float textWidth (const juce::Font& font, const juce::String& text, int blanks)
{
    const juce::String drawn = withBlanks (text, blanks);
    return (drawn.isEmpty() ? 0.0f : textWidthIn (font, drawn)) + caretWidth (font);
}

float pillTextWidth (const juce::String& text, bool secondStyle)
{
    return secondStyle ? textWidth (pillFont(), text, 2) : textWidthIn (pillFont(), text);
}

void drawPillText (juce::Graphics& g, const juce::String& text, int blanks, juce::Rectangle<float> area,
                   juce::Justification justification)
{
    const juce::Font caretFont = g.getCurrentFont();
    const float caret = caretWidth (caretFont);
    const float fh = caretFont.getHeight();
    const auto fitted = fitLine (caretFont, withBlanks (text, blanks), std::max (area.getWidth() - caret, 0.0f));
    const juce::Font& font = fitted.font;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, fitted.text, 0.0f, 0.0f);
    const bool hasGlyphs = glyphs.getNumGlyphs() > 0;
    // The last argument counts whitespace, so the trailing blanks push the caret away from the
    // text.
    const float textEnd = hasGlyphs ? glyphs.getBoundingBox (0, -1, true).getRight() : 0.0f;
    const float total = textEnd + caret;

    // An empty string still takes the line height of the font, so a caret alone sits where it
    // would after a text.
    float ascent = 0.8209f * fh, descent = 0.1791f * fh;
    if (hasGlyphs)
    {
        ascent = std::max (ascent, font.getAscent());
        descent = std::max (descent, font.getDescent());
    }

    float left = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        left = area.getX() + (area.getWidth() - total) / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        left = area.getRight() - total;

    // With a 14.5 px font whose metrics don't exceed these shares, the ascent is 11.90 and the
    // descent 2.60; centred in an area 24 px high, the baseline lies at 4.75 + 11.90 = 16.65.
    float baseline = area.getY() + (area.getHeight() - (ascent + descent)) / 2.0f + ascent;
    if (justification.testFlags (juce::Justification::top))
        baseline = area.getY() + ascent;
    else if (justification.testFlags (juce::Justification::bottom))
        baseline = area.getBottom() - descent;

    glyphs.draw (g, juce::AffineTransform::translation (left, baseline));

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The caret alone is snapped; the glyphs keep the exact baseline. At scale 2, 16.65 becomes
    // round (33.3) / 2 = 16.5. A scale of 0 skips the division.
    const float caretBase = scale > 0.0f ? std::round (scale * baseline) / scale : baseline;
    const float x0 = left + textEnd;
    const float x1 = x0 + 0.0257f * fh, x2 = x0 + 0.5166f * fh;
    juce::Path caretPath;
    caretPath.addTriangle (x1, caretBase - 0.3479f * fh, x2, caretBase - 0.3479f * fh, (x1 + x2) / 2.0f,
                           caretBase - 0.1024f * fh);
    g.fillPath (caretPath);
}
} // namespace tamblet::dorvel
