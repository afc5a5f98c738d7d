/*
 * Draws the application's menu bar in the colours and menu font of the product header. The bar
 * owns its look and installs it on itself, while the look only points at the header's theme and
 * menu look, so the header has to stay alive as long as the bar. JUCE calls the look to measure
 * and paint the names; both steps use the same font height, so a name fits the width reserved for
 * it.
 */
#include "dorvel/app/shell/WindowMenuBar.h"

#include "dorvel/view/Theme.h"

namespace tamblet::dorvel
{
namespace
{
constexpr float barFontHeight = 13.0f;
// Room around a name: 10 px on each side.
constexpr int itemPadding = 20;
constexpr float plateCorner = 4.0f;
constexpr float openPlateAlpha = 0.35f;
const juce::Colour hoverPlateColour (0x18ffffff);
} // namespace

WindowMenuBar::Look::Look (const vantrel::appkit::chrome::ChromeTheme& chromeTheme,
                           vantrel::appkit::chrome::MenuLook& menuLook)
    : theme (&chromeTheme), menus (&menuLook)
{
}

void WindowMenuBar::Look::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                                 juce::MenuBarComponent& bar)
{
    juce::ignoreUnused (isMouseOverBar, bar);
    g.fillAll (backgroundColour);
    g.setColour (theme->background);
    g.fillRect (0, height - 1, width, 1);
}

int WindowMenuBar::Look::getMenuBarItemWidth (juce::MenuBarComponent& bar, int itemIndex, const juce::String& itemText)
{
    juce::ignoreUnused (bar, itemIndex);
    // The padding is added once for both sides together: a name 31.4 px wide rounds to 31 and gets
    // an item of 51 px.
    return juce::roundToInt (menus->chromeMenuFont (barFontHeight).getStringWidthFloat (itemText)) + itemPadding;
}

juce::Font WindowMenuBar::Look::getMenuBarFont (juce::MenuBarComponent& bar, int itemIndex, const juce::String& itemText)
{
    juce::ignoreUnused (bar, itemIndex, itemText);
    return menus->chromeMenuFont (barFontHeight);
}

void WindowMenuBar::Look::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                           const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                           bool isMouseOverBar, juce::MenuBarComponent& bar)
{
    juce::ignoreUnused (itemIndex, isMouseOverBar, bar);
    // In a bar 28 px high the plate runs from y 2 to y 25, which keeps it clear of the line that
    // drawMenuBarBackground puts in the bottom row.
    const juce::Rectangle<float> plate (0.0f, 2.0f, static_cast<float> (width), static_cast<float> (height - 5));
    // Open is tested before hovered, so a name that is both gets the accent plate alone.
    if (isMenuOpen)
    {
        g.setColour (theme->accent.withAlpha (openPlateAlpha));
        g.fillRoundedRectangle (plate, plateCorner);
    }
    else if (isMouseOverItem)
    {
        g.setColour (hoverPlateColour);
        g.fillRoundedRectangle (plate, plateCorner);
    }
    g.setColour (isMenuOpen || isMouseOverItem ? theme->text : theme->dimText);
    g.setFont (menus->chromeMenuFont (barFontHeight));
    g.drawText (itemText, 0, 0, width, height - 1, juce::Justification::centred, false);
}

WindowMenuBar::WindowMenuBar (AppMenu& model, vantrel::appkit::chrome::ProductHeader& header)
    : juce::MenuBarComponent (&model), look (header.theme(), header.menuLook())
{
    // The look is a member and is built after the base component, so it can be installed only once
    // the body runs.
    setLookAndFeel (&look);
    model.setPopupLook (&header.menuLook());
}

WindowMenuBar::~WindowMenuBar()
{
    // The look dies with this object, before the component that refers to it.
    setLookAndFeel (nullptr);
}
} // namespace tamblet::dorvel
