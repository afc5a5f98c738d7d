#pragma once

#include "dorvel/i18n/Phrasebook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace tamblet::i18n
{
/** Keeps texts in the current language: the tooltips and refreshers it is given are applied again,
    in the order they were added, whenever the words catalogue changes its language. Everything it
    refreshes must outlive it, so its owner declares it after the controls it serves. */
class KeptWords final : public Phrasebook::Listener
{
public:
    KeptWords();
    ~KeptWords() override;
    KeptWords (const KeptWords&) = delete;
    KeptWords& operator= (const KeptWords&) = delete;

    /** Sets the client's tooltip to the words of `key` now and after every language change. */
    void tip (juce::SettableTooltipClient& client, std::string key);

    /** Adds a refresher of the owner's own. */
    void keep (std::function<void()> refresher);

    void languageChanged() override;

    std::vector<std::function<void()>> refreshers;
};
} // namespace tamblet::i18n
