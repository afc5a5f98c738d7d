#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tamblet::dorvel
{
/** The user's answer to whether anonymous usage data may be sent, kept under "usageData" in the
    settings file as "yes" or "no". Message thread only. */
class UsageConsent
{
public:
    /** The answer as the settings file holds it. */
    enum class State : int
    {
        notAsked = 0,  ///< no answer yet: "usageData" is missing or holds anything but "yes" or "no"
        yes = 1,       ///< usage data may be sent
        no = 2         ///< usage data is not sent
    };

    /** Told when the answer changes. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The stored answer is now `send` ("yes" when true, "no" when false). */
        virtual void usageChanged (bool send) = 0;
    };

    /** Reads and writes the answer in `settings`, which must outlive it. */
    explicit UsageConsent (juce::PropertiesFile& settings);

    UsageConsent (const UsageConsent&) = delete;
    UsageConsent& operator= (const UsageConsent&) = delete;

    /** Exactly "yes" is `yes`, exactly "no" is `no`, anything else (other capitals included)
        not asked, so that the user is asked again. */
    State state() const;

    /** Stores "yes" (send) or "no", saves the file at once and, when that changed the state,
        tells every listener `usageChanged` (send). A file that cannot be written still holds
        the answer for this run. */
    void set (bool send);

    /** The registered listeners: add and remove here. */
    juce::ListenerList<Listener>& listeners() noexcept { return listenerList; }

private:
    juce::PropertiesFile* settings;
    juce::ListenerList<Listener> listenerList;
};
} // namespace tamblet::dorvel
