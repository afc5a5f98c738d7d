#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamblet::popups
{
/** Shows `menu` asynchronously with `options`; when it closes, `onChosen` (if set) is called with
    the chosen item's id, 0 when the menu was dismissed. */
void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> onChosen);

/** The options for a popup: unchanged, as every popup opens in a desktop window of its own. */
juce::PopupMenu::Options inParent (const juce::PopupMenu::Options& options);
} // namespace tamblet::popups
