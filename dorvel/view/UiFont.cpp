#include "dorvel/view/UiFont.h"

namespace tamblet::dorvel
{
juce::Font uiFont (float height, int style)
{
    return juce::Font (height, style == 1 ? juce::Font::bold : juce::Font::plain);
}

float textWidthIn (const juce::Font& font, const juce::String& text)
{
    // Blanks are counted so that a label box fits a text that ends in a space.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getRight();
}
} // namespace tamblet::dorvel
