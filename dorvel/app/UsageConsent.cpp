#include "dorvel/app/UsageConsent.h"

#include "dorvel/app/SettingsFile.h"

namespace tamblet::dorvel
{
UsageConsent::UsageConsent (juce::PropertiesFile& file)
    : settings (&file)
{
}

UsageConsent::State UsageConsent::state() const
{
    const juce::String value = settings->getValue (settingsKey::usageData);
    if (value == "yes")
        return State::yes;
    if (value == "no")
        return State::no;
    return State::notAsked;
}

void UsageConsent::set (bool send)
{
    const State before = state();
    settings->setValue (settingsKey::usageData, send ? "yes" : "no");
    // A failed save is not the user's to hear about: the answer stays in memory for this run.
    settings->saveIfNeeded();
    if (state() != before)
        listenerList.call ([send] (Listener& l) { l.usageChanged (send); });
}
} // namespace tamblet::dorvel
