#pragma once

#include <juce_core/juce_core.h>

namespace tamblet::dorvel
{
/** Which output device the player should be on: the one the user chose while it is plugged in,
    else the system's default output. It remembers a device it asked for and did not get, so
    that the same request is not made on every change of the device list. */
struct OutputFollower
{
    /** The output device the player last saw open. */
    juce::String lastSeen;
    /** The output device the user chose explicitly (empty: follow the system's default). */
    juce::String chosen;
    /** A device asked for and not got. */
    juce::String failed;

    /** Given the device open now (empty when none), the system's default output and the names
        of the outputs there are: the device to switch to, or empty when the player should stay.
        A device that changed while the one before it is still there was chosen by the user. */
    juce::String pick (const juce::String& current, const juce::String& systemDefault, const juce::StringArray& names);

    /** Records what a switch to `asked` opened (`now`, empty when nothing opened). */
    void note (const juce::String& asked, const juce::String& now);
};
} // namespace tamblet::dorvel
