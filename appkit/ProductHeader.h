#pragma once

#include "appkit/BrandBlister.h"
#include "appkit/BrandMark.h"
#include "appkit/ChromeTheme.h"
#include "appkit/ChromeUnderline.h"
#include "appkit/CompareCell.h"
#include "appkit/HeaderShape.h"
#include "appkit/MenuLook.h"
#include "appkit/PresetSlotCell.h"
#include "appkit/ProductCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vantrel::appkit::chrome
{
/** The header strip across the top of a product window: a row in the theme's background with the
    brand plate hanging below it under the brand mark, the compare and preset cells in the middle,
    one left and four right slots for the application's own components (not owned), and the
    hairline along all of it. Only the row and the plate take clicks; the rest of its area lets
    them through to what lies beneath. */
class ProductHeader final : public juce::Component, private juce::ComponentListener
{
public:
    /** The slot number of the left slot; the right slots are 0 to 3, left to right. */
    static constexpr int leftSlot = -1;
    static constexpr int rightSlots = 4;

    /** The header of the card's brand (its product mark hidden, so `markPainter` is not called
        here), in `theme` (without a typeface: the kit's, with a tracking of 0.06), of `shape`,
        with `compareSlots` compare registers. */
    ProductHeader (const ProductCard& card, BrandMark::MarkPainter markPainter, const ChromeTheme& theme,
                   const HeaderShape& shape, int compareSlots);
    ~ProductHeader() override;

    /** Puts `component` (not owned; may be null) into a slot `width` px wide, removing the one
        that was there, and lays the header out. A slot number that does not exist changes
        nothing. */
    void setSlot (int slot, juce::Component* component, int width);

    /** The component in a slot, or null. */
    juce::Component* slotComponent (int slot) const;

    /** The completed theme every part of the header was given. */
    const ChromeTheme& theme() const noexcept { return chromeTheme; }
    const HeaderShape& shape() const noexcept { return headerShape; }
    /** The look of the chrome's menus. */
    MenuLook& menuLook() noexcept { return menus; }

    BrandMark& brandMark() noexcept { return mark; }
    BrandBlister& plate() noexcept { return blister; }
    CompareCell& compareCell() noexcept { return compare; }
    PresetSlotCell& presetCell() noexcept { return preset; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;

private:
    struct Slot
    {
        juce::Component* component = nullptr;
        int width = 0;
    };

    Slot* slotAt (int slot);
    bool isHeldElsewhere (const juce::Component* component, const Slot* except) const;
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

    ChromeTheme chromeTheme;
    HeaderShape headerShape;
    BrandMark mark;
    BrandBlister blister;
    CompareCell compare;
    PresetSlotCell preset;
    ChromeUnderline underline;
    MenuLook menus;
    Slot left;
    std::array<Slot, rightSlots> right;
};
} // namespace vantrel::appkit::chrome
