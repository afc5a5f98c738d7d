/*
 * Builds popup-menu items that carry their own action and a small drawn glyph. addIconItem gives
 * each item a new MenuIcon, in a colour that menuIconFor can supply. Painting, bounds, outline and
 * hit area all rest on the one side constant, so they change together.
 */
#include "brimvale/desk/runner/MenuIcon.h"

#include "dorvel/widgets/Glyphs.h"

#include <utility>

namespace tamblet::brimvale
{
namespace
{
constexpr int side = 12;
} // namespace

MenuIcon::MenuIcon (int glyph, juce::Colour colour) : glyphKind (glyph), glyphColour (colour)
{
    // A drawable paints within its own bounds, which are its square.
    setBounds (0, 0, side, side);
}

void MenuIcon::paint (juce::Graphics& g)
{
    dorvel::drawGlyph (g, glyphKind, getDrawableBounds(), glyphColour);
}

bool MenuIcon::hitTest (int x, int y)
{
    // The far edges are left out: x = 11 hits and x = 12 does not, matching pixels 0 to 11 of the
    // bounds.
    return x >= 0 && x < side && y >= 0 && y < side;
}

std::unique_ptr<juce::Drawable> MenuIcon::createCopy() const
{
    // Only the glyph and colour carry over; the constructor sets the bounds afresh.
    return std::make_unique<MenuIcon> (glyphKind, glyphColour);
}

juce::Rectangle<float> MenuIcon::getDrawableBounds() const
{
    return { 0.0f, 0.0f, static_cast<float> (side), static_cast<float> (side) };
}

juce::Path MenuIcon::getOutlineAsPath() const
{
    juce::Path square;
    square.addRectangle (getDrawableBounds());
    return square;
}

bool MenuIcon::replaceColour (juce::Colour originalColour, juce::Colour replacementColour)
{
    if (glyphColour != originalColour)
        return false;
    glyphColour = replacementColour;
    repaint();
    return true;
}

juce::Colour menuIconFor (const juce::LookAndFeel* look)
{
    // The colour is read at the call, so an icon already built keeps its old one when the look
    // changes later.
    const juce::LookAndFeel& from = look != nullptr ? *look : juce::LookAndFeel::getDefaultLookAndFeel();
    return from.findColour (juce::PopupMenu::textColourId);
}

juce::PopupMenu::Item addIconItem (const juce::String& text, int glyph, juce::Colour colour, std::function<void()> action)
{
    juce::PopupMenu::Item item (text);
    // An item that carries its own action needs no id of its own.
    item.itemID = -1;
    item.action = std::move (action);
    item.image = std::make_unique<MenuIcon> (glyph, colour);
    return item;
}
} // namespace tamblet::brimvale
