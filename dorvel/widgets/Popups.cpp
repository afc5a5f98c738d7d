/*
 * Opens a copy of the caller's menu without blocking, since showing needs a non-const menu, and
 * tolerates an empty callback when the items carry their own actions.
 */
#include "dorvel/widgets/Popups.h"

#include <utility>

namespace tamblet::popups
{
void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> onChosen)
{
    juce::PopupMenu shown (menu);
    shown.showMenuAsync (options, [onChosen = std::move (onChosen)] (int chosen) {
        if (onChosen)
            onChosen (chosen);
    });
}

juce::PopupMenu::Options inParent (const juce::PopupMenu::Options& options)
{
    return options;
}
} // namespace tamblet::popups
