/*
 * Tracks the current preset and offers the entries on either side of it. An arrow click works out
 * the neighbour with `stepPreset` and passes it to `onStep`; the current entry itself changes only
 * in `setCurrent`, so the callback's owner has to call that for the step to take effect. The
 * public lists are read afresh at each step. Resizing and changes of label width all end in
 * `presetSlotLayout`, which also places the dot that `paint` draws.
 */
#include "appkit/PresetSlotCell.h"

#include <algorithm>

namespace vantrel::appkit::chrome
{
PresetSlotCell::PresetSlotCell (const ChromeTheme& chromeTheme)
    : previous (false, chromeTheme), next (true, chromeTheme), name (chromeTheme), theme (chromeTheme)
{
    name.fontHeight = 12.0f;
    name.elide = true;
    name.setWantsKeyboardFocus (false);
    name.setButtonText (juce::String::fromUTF8 (defaultName.c_str()));
    addAndMakeVisible (previous);
    addAndMakeVisible (next);
    addAndMakeVisible (name);

    previous.onClick = [this] {
        if (onStep != nullptr)
            onStep (stepPreset (-1));
    };
    next.onClick = [this] {
        if (onStep != nullptr)
            onStep (stepPreset (+1));
    };
    name.onClick = [this] {
        if (onNameClick != nullptr)
            onNameClick (name);
    };
}

std::vector<PresetRef> PresetSlotCell::presetOrder() const
{
    std::vector<PresetRef> order { { PresetKind::defaultPreset, -1 } };
    // Slots are gathered group by group, not in plain index order: with two groups and slots of
    // groups 1, 0, 1, the slots come out as 1, 0, 2.
    for (std::size_t group = 0; group < groups.size(); ++group)
        for (std::size_t slot = 0; slot < slots.size(); ++slot)
            if (slots[slot].group == static_cast<int> (group))
                order.push_back ({ PresetKind::slot, static_cast<int> (slot) });
    for (std::size_t named = 0; named < names.size(); ++named)
        order.push_back ({ PresetKind::named, static_cast<int> (named) });
    return order;
}

PresetRef PresetSlotCell::stepPreset (int direction) const
{
    const auto order = presetOrder();
    const auto matches = [this] (const PresetRef& entry) {
        switch (currentKind)
        {
            case PresetKind::defaultPreset: return entry.kind == PresetKind::defaultPreset;
            case PresetKind::slot: return entry.kind == PresetKind::slot && entry.index == currentSlot;
            case PresetKind::named:
                return entry.kind == PresetKind::named && names[static_cast<std::size_t> (entry.index)] == currentName;
        }
        return false;
    };
    const auto found = std::find_if (order.begin(), order.end(), matches);
    if (found == order.end())
        return order.front();
    const auto size = static_cast<long> (order.size());
    // Adding `size` keeps the result from going negative, since `%` takes the sign of its left
    // operand: from entry 0 of 4, a step of -1 gives (0 - 1 + 4) % 4 = 3. The default entry keeps
    // `size` at 1 or more.
    const long at = ((found - order.begin()) + direction % size + size) % size;
    return order[static_cast<std::size_t> (at)];
}

void PresetSlotCell::setCurrent (PresetRef preset)
{
    const auto valid = [] (int index, std::size_t size) { return index >= 0 && static_cast<std::size_t> (index) < size; };
    std::string shown = defaultName;
    // Everything is reset to the default first, so an index out of range leaves no stale slot or
    // name behind.
    currentKind = PresetKind::defaultPreset;
    currentSlot = -1;
    currentName.clear();
    if (preset.kind == PresetKind::slot && valid (preset.index, slots.size()))
    {
        currentKind = PresetKind::slot;
        currentSlot = preset.index;
        shown = slots[static_cast<std::size_t> (preset.index)].name;
    }
    else if (preset.kind == PresetKind::named && valid (preset.index, names.size()))
    {
        currentKind = PresetKind::named;
        // Kept as text, so the entry is still found after `names` is reordered. Once the name is
        // gone from the list, `stepPreset` returns the default.
        currentName = names[static_cast<std::size_t> (preset.index)];
        shown = currentName;
    }
    name.setButtonText (juce::String::fromUTF8 (shown.c_str()));
}

void PresetSlotCell::setModified (bool isModified)
{
    if (isModified != modified)
    {
        modified = isModified;
        repaint();
    }
}

void PresetSlotCell::setLabelWidths (int wanted, int largest)
{
    wantedWidth = wanted;
    largestWidth = largest;
    presetSlotLayout();
}

void PresetSlotCell::grantLabelWidth (int width)
{
    grantedWidth = width;
    presetSlotLayout();
}

void PresetSlotCell::presetSlotLayout()
{
    const int h = getHeight();
    // The grant is capped by the largest width and held at 0 or more: 120 granted with 100 allowed
    // gives a label from x 40 to 140, and the dot starts at 141.
    const int labelWidth = std::min (std::max (grantedWidth, 0), std::max (largestWidth, 0));
    previous.setBounds (0, 0, 18, h);
    next.setBounds (18, 0, 18, h);
    name.setBounds (40, 4, labelWidth, std::max (h - 8, 0));
    dotX = labelWidth + 41;
    repaint();
}

void PresetSlotCell::paint (juce::Graphics& g)
{
    if (! modified || ! name.isVisible())
        return;
    const float ascent = name.font().getAscent();
    const float y = static_cast<float> (name.getY()) + static_cast<float> (name.getHeight()) / 2.0f - ascent / 2.0f - 1.0f;
    g.setColour (theme.attention.withAlpha (0.95f));
    g.fillEllipse (static_cast<float> (dotX), y, 4.0f, 4.0f);
}

void PresetSlotCell::resized() { presetSlotLayout(); }
} // namespace vantrel::appkit::chrome
