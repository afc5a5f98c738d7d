/*
 * Stores a closure per text and runs them all again when the phrasebook reports a new language.
 */
#include "dorvel/widgets/KeptWords.h"

#include <utility>

namespace tamblet::i18n
{
KeptWords::KeptWords()
{
    Phrasebook::instance().addListener (this);
}

KeptWords::~KeptWords()
{
    Phrasebook::instance().removeListener (this);
}

void KeptWords::tip (juce::SettableTooltipClient& client, std::string key)
{
    auto apply = [&client, key = std::move (key)] { client.setTooltip (Phrasebook::instance().words (key)); };
    apply();
    refreshers.push_back (std::move (apply));
}

void KeptWords::keep (std::function<void()> refresher)
{
    // Stored without being run, so its first call comes with the next language change.
    refreshers.push_back (std::move (refresher));
}

void KeptWords::languageChanged()
{
    // Calling an empty std::function throws, hence the test.
    for (const auto& refresher : refreshers)
        if (refresher)
            refresher();
}
} // namespace tamblet::i18n
