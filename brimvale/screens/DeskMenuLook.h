#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::brimvale
{
/** The look the desk's popup menus are drawn with: the UI font, small section headers, and the
    menu colours of the window the desk sits in. */
class DeskMenuLook final : public juce::LookAndFeel_V4
{
public:
    /** The UI font at 14.5 px. */
    juce::Font getPopupMenuFont() override;

    /** The name in the 12 px UI font and the look's header text colour, fitted on one line at the
        bottom left of the upper four fifths of the area, 12 px in. */
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    /** Takes `from`'s popup-menu background, text, header text, highlighted background and
        highlighted text colours. */
    void copyMenuColours (const juce::LookAndFeel& from);
};
} // namespace tamblet::brimvale
