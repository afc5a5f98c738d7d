#pragma once

#include "appkit/ChromeTheme.h"
#include "appkit/MenuLook.h"
#include "appkit/ProductHeader.h"
#include "dorvel/app/shell/AppMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamblet::dorvel
{
/** The window's menu bar under the product header: the menu's File, View and Help in the chrome's
    menu font, an open menu's name on an accent plate, and the menus themselves in the header's
    menu look. Message thread only. */
class WindowMenuBar final : public juce::MenuBarComponent
{
public:
    /** How the bar is drawn, in the colours of the header's chrome theme and the font of its menu
        look (both kept by reference: the header must outlive the look). */
    class Look final : public juce::LookAndFeel_V4
    {
    public:
        Look (const vantrel::appkit::chrome::ChromeTheme& theme, vantrel::appkit::chrome::MenuLook& menus);

        /** The window's background with a 1 px line of the theme's background along the bottom. */
        void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                    juce::MenuBarComponent& bar) override;
        /** The name's width in the bar's font, rounded, and 20 px. */
        int getMenuBarItemWidth (juce::MenuBarComponent& bar, int itemIndex, const juce::String& itemText) override;
        /** The chrome's menu font of 13 px. */
        juce::Font getMenuBarFont (juce::MenuBarComponent& bar, int itemIndex, const juce::String& itemText) override;
        /** An open menu's name on a plate of the accent at alpha 0.35, a hovered one on a faint
            white plate, both in the theme's text colour; any other in its dim text colour. */
        void drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                              bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                              juce::MenuBarComponent& bar) override;

    private:
        const vantrel::appkit::chrome::ChromeTheme* theme;
        vantrel::appkit::chrome::MenuLook* menus;
    };

    /** The bar of `model` (which must outlive it), drawn in `header`'s chrome; the model's popup
        menus take the header's menu look. */
    WindowMenuBar (AppMenu& model, vantrel::appkit::chrome::ProductHeader& header);
    ~WindowMenuBar() override;

    WindowMenuBar (const WindowMenuBar&) = delete;
    WindowMenuBar& operator= (const WindowMenuBar&) = delete;

private:
    Look look;
};
} // namespace tamblet::dorvel
