/*
 * Builds the arrows and registers and passes their events on to the cell's own callbacks. Those
 * are looked up when the event comes, so they may be set or replaced after construction.
 */
#include "appkit/CompareCell.h"

#include <algorithm>

namespace vantrel::appkit::chrome
{
CompareCell::CompareCell (int count, const ChromeTheme& theme) : back (false, theme), forward (true, theme)
{
    addAndMakeVisible (back);
    addAndMakeVisible (forward);
    back.onClick = [this] {
        if (onBack != nullptr)
            onBack();
    };
    forward.onClick = [this] {
        if (onForward != nullptr)
            onForward();
    };

    for (int slot = 0; slot < std::clamp (count, 1, 8); ++slot)
    {
        auto& button = *registers.emplace_back (std::make_unique<RegisterButton> (slot, theme));
        addAndMakeVisible (button);
        // `slot` is captured by value, since the loop variable is gone when the click comes.
        button.onClick = [this, slot] {
            if (onSelect != nullptr)
                onSelect (slot);
        };
        button.onRightClick = [this, slot] {
            if (onRegisterMenu != nullptr)
                onRegisterMenu (slot);
        };
        button.onDrop = [this] (int from, int to) {
            if (onMove != nullptr)
                onMove (from, to);
        };
    }
}

CompareCell::~CompareCell() = default;

void CompareCell::resized()
{
    const int h = getHeight();
    back.setBounds (0, 5, 22, h - 10);
    forward.setBounds (22, 5, 22, h - 10);
    // The registers start 12 px after the arrows' end at 44. The eighth spans 238 to 264, which
    // matches `preferredWidth`.
    for (std::size_t i = 0; i < registers.size(); ++i)
        registers[i]->setBounds (56 + 26 * static_cast<int> (i), 5, 26, h - 10);
}
} // namespace vantrel::appkit::chrome
