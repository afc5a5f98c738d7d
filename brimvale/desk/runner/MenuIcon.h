#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tamblet::brimvale
{
/** The small glyph beside a popup-menu item: one of the shell's glyphs (`dorvel::drawGlyph`)
    drawn in one colour into a 12 × 12 square, which is also its bounds, its outline and the area
    it is hit in. */
class MenuIcon final : public juce::Drawable
{
public:
    /** The glyph kind and the colour it is drawn in. */
    MenuIcon (int glyph, juce::Colour colour);

    /** The glyph kind. */
    int glyph() const noexcept { return glyphKind; }
    /** The colour the glyph is drawn in. */
    juce::Colour colour() const noexcept { return glyphColour; }

    /** Draws the glyph into (0, 0, 12, 12). */
    void paint (juce::Graphics& g) override;
    /** True for a point with 0 ≤ x < 12 and 0 ≤ y < 12. */
    bool hitTest (int x, int y) override;
    /** An icon of the same glyph and colour. */
    std::unique_ptr<juce::Drawable> createCopy() const override;
    /** The 12 × 12 square. */
    juce::Rectangle<float> getDrawableBounds() const override;
    /** The 12 × 12 square as a path. */
    juce::Path getOutlineAsPath() const override;
    /** Takes the replacement only when the colour is the original one; true when it did. */
    bool replaceColour (juce::Colour originalColour, juce::Colour replacementColour) override;

private:
    int glyphKind;
    juce::Colour glyphColour;
};

/** The popup menu's text colour of the look and feel, or of the default look and feel when there
    is none: the colour the menu's icons are drawn in. */
juce::Colour menuIconFor (const juce::LookAndFeel* look);

/** A popup-menu item with the text and the action, and beside it the glyph in the colour. */
juce::PopupMenu::Item addIconItem (const juce::String& text, int glyph, juce::Colour colour, std::function<void()> action);
} // namespace tamblet::brimvale
