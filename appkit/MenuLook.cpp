/*
 * Gives JUCE's popup menus the chrome theme's colours and, when the theme has a typeface, its font
 * and letter spacing. The colours are worked out once, in the constructor. The two overrides hand
 * over to LookAndFeel_V4 when the typeface is null, so such a menu keeps JUCE's own fonts and
 * header layout.
 */
#include "appkit/MenuLook.h"

namespace vantrel::appkit::chrome
{
MenuLook::MenuLook (const ChromeTheme& theme) : typeface (theme.typeface), tracking (theme.tracking)
{
    setColour (juce::PopupMenu::backgroundColourId, theme.background.brighter (0.25f));
    setColour (juce::PopupMenu::textColourId, theme.text);
    setColour (juce::PopupMenu::headerTextColourId, theme.dimText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent.withAlpha (0.35f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
}

juce::Font MenuLook::chromeMenuFont (float height) const
{
    if (typeface == nullptr)
        return juce::Font (height);
    juce::Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (tracking);
    return font;
}

juce::Font MenuLook::getPopupMenuFont()
{
    if (typeface == nullptr)
        return LookAndFeel_V4::getPopupMenuFont();
    return chromeMenuFont (14.0f);
}

void MenuLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           const juce::String& sectionName)
{
    if (typeface == nullptr)
    {
        LookAndFeel_V4::drawPopupMenuSectionHeader (g, area, sectionName);
        return;
    }
    g.setFont (chromeMenuFont (12.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The text starts 12 px in and ends 4 px before the right edge. It sits at the bottom of the
    // upper 80% of the row: a height of 30 gives 24.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      static_cast<int> (static_cast<float> (area.getHeight()) * 0.8f), juce::Justification::bottomLeft, 1);
}
} // namespace vantrel::appkit::chrome
