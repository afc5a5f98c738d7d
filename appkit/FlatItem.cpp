/*
 * Measures, shortens and paints the text of a chrome button. Painting first elides the text to the
 * item's width if asked, then draws it alone or lays out prefix, gap and text as one centred
 * group.
 */
#include "appkit/FlatItem.h"

#include "appkit/TrackedText.h"

#include "dorvel/view/UiFont.h"

#include <algorithm>

namespace vantrel::appkit::chrome
{
namespace
{
const juce::String ellipsis ("...");
// The room between a prefix and the text, a fraction of the font height.
constexpr float prefixGap = 0.45f;
} // namespace

FlatItem::FlatItem (const ChromeTheme& chromeTheme) : theme (chromeTheme) {}

juce::Font FlatItem::font() const
{
    if (theme.typeface == nullptr)
        return juce::Font (fontHeight);
    return juce::Font (theme.typeface).withHeight (fontHeight);
}

float FlatItem::textWidth (const juce::String& text) const
{
    const auto face = font();
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (face, text, 0.0f, 0.0f);
    const int count = glyphs.getNumGlyphs();
    // Spacing falls between glyphs, so five glyphs at 12 px with tracking 0.1 gain 4 × 1.2 = 4.8
    // px; an empty text gains none.
    const float spacing = count > 1 ? static_cast<float> (count - 1) * face.getHeight() * theme.tracking : 0.0f;
    return tamblet::dorvel::textWidthIn (face, text) + spacing;
}

juce::String FlatItem::elided (const juce::String& text, float width) const
{
    float room = width;
    if (prefix.isNotEmpty())
        room -= textWidth (prefix) + prefixGap * fontHeight;
    if (textWidth (text) <= room)
        return text;
    auto cut = text;
    while (cut.isNotEmpty())
    {
        // Each turn drops at least one character, so the loop ends. "Low Cut" shrinks through "Low
        // C..." to "Low...", without a blank before the dots.
        cut = cut.dropLastCharacters (1).trimEnd();
        if (textWidth (cut + ellipsis) <= room)
            break;
    }
    return cut + ellipsis;
}

void FlatItem::paintButton (juce::Graphics& g, bool hovered, bool)
{
    const auto colour = (hovered ? theme.text : theme.dimText).withMultipliedAlpha (isEnabled() ? 1.0f : 0.4f);
    const auto bounds = getLocalBounds().toFloat();
    const auto text = elide ? elided (getButtonText(), bounds.getWidth()) : getButtonText();
    const auto face = font();

    if (prefix.isEmpty())
    {
        g.setColour (colour);
        drawTrackedText (g, text, bounds, face, theme.tracking, 0);
        return;
    }
    const float prefixWidth = textWidth (prefix);
    const float textPart = textWidth (text);
    const float gap = prefixGap * fontHeight;
    // With a prefix of 20 px, a gap of 5.4 and a text of 40, an item 100 px wide starts the group
    // at 50 - 32.7 = 17.3 and the text at 42.7.
    const float left = bounds.getCentreX() - (prefixWidth + gap + textPart) / 2.0f;
    g.setColour (colour.withMultipliedAlpha (0.5f));
    drawTrackedText (g, prefix, { left, bounds.getY(), prefixWidth + 1.0f, bounds.getHeight() }, face, theme.tracking, 1);
    g.setColour (colour);
    drawTrackedText (g, text, { left + prefixWidth + gap, bounds.getY(), textPart + 1.0f, bounds.getHeight() }, face,
                     theme.tracking, 1);
}
} // namespace vantrel::appkit::chrome
