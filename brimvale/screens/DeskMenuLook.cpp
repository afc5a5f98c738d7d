/*
 * Styles popup menus through two overrides and a copied set of colours. The section header takes
 * its colour from this object, so copyMenuColours must run before a menu is drawn, and again
 * whenever the source look's colours change.
 */
#include "brimvale/screens/DeskMenuLook.h"

#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/PillText.h"

#include <array>

namespace tamblet::brimvale
{
juce::Font DeskMenuLook::getPopupMenuFont()
{
    return dorvel::pillFont();
}

void DeskMenuLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                               const juce::String& sectionName)
{
    g.setFont (dorvel::uiFont (12.0f, 0));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // An area 200 wide and 30 high gives a text box 184 wide and 24 high, ending 4 px before the
    // right edge.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      int (float (area.getHeight()) * 0.8f), juce::Justification::bottomLeft, 1, 0.0f);
}

void DeskMenuLook::copyMenuColours (const juce::LookAndFeel& from)
{
    static constexpr std::array<int, 5> ids { juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId,
                                              juce::PopupMenu::headerTextColourId,
                                              juce::PopupMenu::highlightedBackgroundColourId,
                                              juce::PopupMenu::highlightedTextColourId };
    for (const int id : ids)
        setColour (id, from.findColour (id));
}
} // namespace tamblet::brimvale
