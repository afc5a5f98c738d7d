/*
 * Assembles the header strip and shares its width between the brand, the compare registers, the
 * preset cell and the application's slots. Placement happens in `resized`, which runs again when a
 * slot is set or a slotted component is shown, hidden or deleted. The slotted components belong to
 * others, so the header listens to them and drops its pointer when one is destroyed. The theme is
 * completed before the parts are built, so those that take a theme share one typeface and
 * tracking.
 */
#include "appkit/ProductHeader.h"

#include "appkit/KitTypeface.h"
#include "appkit/RowLayout.h"

#include <algorithm>
#include <cmath>

namespace vantrel::appkit::chrome
{
namespace
{
// The tracking is replaced only together with a missing typeface; a theme that brings its own
// typeface keeps its own tracking.
ChromeTheme completed (ChromeTheme theme)
{
    if (theme.typeface == nullptr)
    {
        theme.typeface = kitTypeface();
        theme.tracking = 0.06f;
    }
    return theme;
}
} // namespace

// Members are built in declaration order, so `chromeTheme` has to stay declared ahead of the parts
// that are initialised from it.
ProductHeader::ProductHeader (const ProductCard& card, BrandMark::MarkPainter markPainter, const ChromeTheme& theme,
                              const HeaderShape& shape, int compareSlots)
    : chromeTheme (completed (theme)),
      headerShape (shape),
      mark (card, std::move (markPainter)),
      blister (shape.rowHeight, shape.roundLeft, chromeTheme),
      compare (compareSlots, chromeTheme),
      preset (chromeTheme),
      underline (&blister, shape.rowHeight, shape.roundLeft, chromeTheme),
      menus (chromeTheme)
{
    blister.setContent (&mark);
    mark.setMakerColour (juce::Colour (0xffac93ff));
    mark.setProductColour (juce::Colour (0xffffffff));
    mark.setLogoTint (juce::Colour (0xffffffff));
    mark.setMakerHoverColour (juce::Colour (0xffac93ff));
    mark.setProductHoverColour (juce::Colour (0xffff8a3d));
    mark.setHideProductMark (true);
    addAndMakeVisible (blister);
    addAndMakeVisible (compare);
    addAndMakeVisible (preset);
    // Added last, so that it lies above the other children.
    addAndMakeVisible (underline);
}

ProductHeader::~ProductHeader()
{
    // Slotted components can outlive the header and would otherwise go on notifying a destroyed
    // listener.
    for (auto* slot : { &left, &right[0], &right[1], &right[2], &right[3] })
        if (slot->component != nullptr)
            slot->component->removeComponentListener (this);
}

ProductHeader::Slot* ProductHeader::slotAt (int slot)
{
    if (slot == leftSlot)
        return &left;
    if (slot >= 0 && slot < rightSlots)
        return &right[static_cast<std::size_t> (slot)];
    return nullptr;
}

juce::Component* ProductHeader::slotComponent (int slot) const
{
    if (slot == leftSlot)
        return left.component;
    if (slot >= 0 && slot < rightSlots)
        return right[static_cast<std::size_t> (slot)].component;
    return nullptr;
}

bool ProductHeader::isHeldElsewhere (const juce::Component* component, const Slot* except) const
{
    for (const auto* slot : { &left, &right[0], &right[1], &right[2], &right[3] })
        if (slot != except && slot->component == component)
            return true;
    return false;
}

void ProductHeader::setSlot (int slot, juce::Component* component, int width)
{
    auto* held = slotAt (slot);
    if (held == nullptr)
        return;
    // Setting the same component again changes only its width; it is not added or made visible a
    // second time.
    if (component != held->component)
    {
        // A component may sit in two slots; it stays a child until the last of them lets it go.
        if (held->component != nullptr && ! isHeldElsewhere (held->component, held))
        {
            held->component->removeComponentListener (this);
            removeChildComponent (held->component);
        }
        held->component = component;
        if (component != nullptr)
        {
            addAndMakeVisible (component);
            component->addComponentListener (this);
            // The new child was added on top, so the underline is raised above it again, without
            // taking the keyboard focus.
            underline.toFront (false);
        }
    }
    held->width = width;
    resized();
}

void ProductHeader::paint (juce::Graphics& g)
{
    g.setColour (chromeTheme.background);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (getWidth()), headerShape.rowHeight));
}

void ProductHeader::resized()
{
    const int width = getWidth();
    const int rowHeight = static_cast<int> (headerShape.rowHeight);
    const int plateHeight = static_cast<int> (headerShape.plateHeight);
    const int registers = compare.registerCount();

    // A mark 100 px wide takes ceil (84 + 110) = 194 px with a round left side, and 152 px without
    // one.
    const int brand = static_cast<int> (std::ceil ((headerShape.roundLeft ? 84.0 : 42.0) + (mark.preferredWidth (plateHeight) + 10)));

    int rowEnd = width - 8;
    for (const auto& slot : right)
        if (slot.component != nullptr && slot.component->isVisible())
            rowEnd -= slot.width + 6;
    const bool leftShown = left.component != nullptr && left.component->isVisible();
    const int leftEnd = leftShown ? left.width + 16 + brand : brand;
    const int leftPad = leftShown ? 14 : 0;

    const int room = rowEnd - registers * 26 - leftEnd - 126;
    // The label gets the width it wants as far as the room goes, but at least 48 px. With a room
    // of 30, the label is 48 and `shift` is -18, which hands the missing 18 px on to the row's
    // layout; with enough room, `shift` is 0.
    const int label = std::max (std::min (preset.wantedLabelWidth(), room), 48);
    const int shift = std::min (room - label, 0);

    RowLayout row;
    row.items.push_back ({ &blister, RowLayout::Side::left, brand, 0, false, plateHeight, 0, 0 });
    row.items.push_back ({ left.component, RowLayout::Side::left, left.width, 2, true, 0, 0, 0 });
    row.items.push_back ({ &compare, RowLayout::Side::centre, compare.preferredWidth(), 0, false, 0, 0, 0 });
    // The 48 px beyond the label are the 40 in front of it inside the cell and 8 behind it, where
    // the modified dot is drawn.
    row.items.push_back ({ &preset, RowLayout::Side::centre, label + 48, 0, false, 0, 0, 0 });
    for (const auto& slot : right)
        row.items.push_back ({ slot.component, RowLayout::Side::right, slot.width, 6, true, 0, 2, 4 });

    if (label != preset.grantedLabelWidth())
        preset.grantLabelWidth (label);

    row.leastGap = 14;
    row.largestGap = 40;
    row.edgeMargin = 0;
    row.rightPad = 8;
    row.leftPad = leftPad;
    row.layout (shift, 0, width - shift - 8, rowHeight, brand + shift);

    underline.setBounds (getLocalBounds());
}

bool ProductHeader::hitTest (int x, int y)
{
    return static_cast<float> (y) < headerShape.rowHeight || blister.getBounds().contains (x, y);
}

void ProductHeader::componentVisibilityChanged (juce::Component&) { resized(); }

void ProductHeader::componentBeingDeleted (juce::Component& component)
{
    // The search goes on after a hit because one component may sit in several slots. The pointers
    // have to be cleared before `resized`, which would otherwise use a component that is being
    // destroyed.
    for (auto* slot : { &left, &right[0], &right[1], &right[2], &right[3] })
        if (slot->component == &component)
            slot->component = nullptr;
    resized();
}
} // namespace vantrel::appkit::chrome
