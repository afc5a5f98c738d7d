/*
 * Draws changing numbers so that their digits stay in place, by laying text out in cells and
 * giving every digit the same cell width. The right-aligned and centred functions measure the text
 * with `digitsWidth`, work out where the first cell starts, and let `drawCells` step from there.
 * Measuring and drawing both take their steps from `cellWidth`, so a change to the cell rule moves
 * both together and the text still ends where it was meant to.
 */
#include "brimvale/screens/TabularText.h"

#include "dorvel/view/UiFont.h"

#include <algorithm>

namespace tamblet::brimvale
{
namespace
{
bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

/** The cell of one character: the widest digit's advance for a digit, else its own width. */
float cellWidth (const juce::Font& font, juce::juce_wchar c, float digit)
{
    return isDigit (c) ? digit : dorvel::textWidthIn (font, juce::String::charToString (c));
}

/** Draws the cells from `left` rightwards. */
void drawCells (juce::Graphics& g, const juce::Font& font, const juce::String& text, float left,
                juce::Rectangle<float> area)
{
    const float digit = widestDigit (font);
    g.setFont (font);
    float x = left;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const float w = cellWidth (font, c, digit);
        // The box begins 4 px before the cell and is 8 px wider, so its centre is the cell's
        // centre. Neighbouring boxes overlap, but `x` moves on by the cell width alone.
        g.drawText (juce::String::charToString (c), juce::Rectangle<float> (x - 4.0f, area.getY(), w + 8.0f, area.getHeight()),
                    juce::Justification::centred, false);
        x += w;
    }
}
} // namespace

juce::Font tabularFont (float height, int style) { return dorvel::uiFont (height, style); }

float widestDigit (const juce::Font& font)
{
    float widest = 0.0f;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max (widest, dorvel::textWidthIn (font, juce::String::charToString (c)));
    return widest;
}

float digitsWidth (const juce::Font& font, const juce::String& text)
{
    const float digit = widestDigit (font);
    float width = 0.0f;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        width += cellWidth (font, *p, digit);
    return width;
}

void drawDigitsRight (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<float> area)
{
    // Nothing shortens a text that is too wide; it runs out on the left. 50 px of cells in an area
    // from 60 to 100 start at 50.
    drawCells (g, font, text, area.getRight() - digitsWidth (font, text), area);
}

void drawDigitsCentred (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                        juce::Rectangle<float> area)
{
    const float width = digitsWidth (font, text);
    if (width > area.getWidth())
    {
        // Too long for its place: cut like any other text; a jitter no longer matters then.
        g.setFont (font);
        g.drawText (text, area, juce::Justification::centred, true);
        return;
    }
    drawCells (g, font, text, area.getCentreX() - width / 2.0f, area);
}
} // namespace tamblet::brimvale
