#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tamblet::dorvel
{
/** The output device kept in the settings file from one run to the next: it opens the device
    manager on the kept device (or the default one) and stores the user's device choice after
    every change of the device manager and when it goes. Only the device type, the output
    device and its active channels are kept: the player picks the rate and the buffer itself. */
class KeptDevice final : public juce::ChangeListener
{
public:
    /** Opens the device manager with no inputs, the given number of outputs and the kept device,
        falling back to the default device; the preferred setup's device names are ignored. */
    KeptDevice (juce::AudioDeviceManager& devices, juce::PropertiesFile& settings, int outputChannels,
                const juce::AudioDeviceManager::AudioDeviceSetup& preferred);
    ~KeptDevice() override;

    /** Stores the device manager's chosen device as "audioDevice", when it names an output. */
    void save();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The output device kept from the last run when that device is open now, else empty. */
    juce::String chosenName;

private:
    juce::AudioDeviceManager& devices;
    juce::PropertiesFile& settings;
};

/** A "DEVICESETUP" element with only the device type, the output device name and the active
    output channels of the given one, each when present; none for any other element. */
std::unique_ptr<juce::XmlElement> keptDeviceState (const juce::XmlElement& state);
} // namespace tamblet::dorvel
