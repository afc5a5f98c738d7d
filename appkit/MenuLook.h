#pragma once

#include "appkit/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::appkit::chrome
{
/** The look of the chrome's popup menus (and of the window's menu bar, which takes its font):
    the theme's colours, and its typeface with its tracking. */
class MenuLook final : public juce::LookAndFeel_V4
{
public:
    /** Sets the popup-menu colours from the theme: the background brightened by 0.25, the text,
        the section headers in the dim text, the highlight in the accent at alpha 0.35 with white
        text. */
    explicit MenuLook (const ChromeTheme& theme);

    /** The menus' font of `height` px: the theme's typeface with its tracking as the kerning
        factor, or JUCE's default font without a typeface. */
    juce::Font chromeMenuFont (float height) const;

    /** `chromeMenuFont` (14) with a typeface, else JUCE's own. */
    juce::Font getPopupMenuFont() override;

    /** With a typeface, the name in `chromeMenuFont` (12) and the header text colour, fitted on
        one line at the bottom left of the upper four fifths of the area, 12 px in; else JUCE's
        own. */
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

private:
    juce::Typeface::Ptr typeface;
    float tracking;
};
} // namespace vantrel::appkit::chrome
