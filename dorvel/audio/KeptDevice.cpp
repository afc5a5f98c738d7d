/*
 * Carries the output device from run to run through a reduced copy of the device manager's XML
 * state. The constructor filters the stored state, opens the manager with it, checks which device
 * really opened and then starts to listen; change messages and the destructor save again. The same
 * filter serves reading and writing, so other attributes are dropped both ways.
 */
#include "dorvel/audio/KeptDevice.h"

#include "dorvel/app/SettingsFile.h"

namespace tamblet::dorvel
{
namespace
{
constexpr const char* stateTag = "DEVICESETUP";
constexpr const char* outputNameAttribute = "audioOutputDeviceName";
} // namespace

std::unique_ptr<juce::XmlElement> keptDeviceState (const juce::XmlElement& state)
{
    if (! state.hasTagName (stateTag))
        return nullptr;
    auto kept = std::make_unique<juce::XmlElement> (stateTag);
    for (const char* attribute : { "deviceType", outputNameAttribute, "audioDeviceOutChans" })
        if (state.hasAttribute (attribute))
            kept->setAttribute (attribute, state.getStringAttribute (attribute));
    return kept;
}

KeptDevice::KeptDevice (juce::AudioDeviceManager& devicesIn, juce::PropertiesFile& settingsIn, int outputChannels,
                        const juce::AudioDeviceManager::AudioDeviceSetup& preferred)
    : devices (devicesIn), settings (settingsIn)
{
    std::unique_ptr<juce::XmlElement> kept;
    if (auto saved = settings.getXmlValue (settingsKey::audioDevice))
        kept = keptDeviceState (*saved);
    auto options = preferred;
    options.outputDeviceName = {};
    options.inputDeviceName = {};
    // A device that cannot be opened leaves the default one open, or none: the program then
    // plays silently, and the error has nowhere better to go.
    devices.initialise (0, outputChannels, kept.get(), true, {}, &options);

    // An open device is not proof enough, since the manager may have fallen back to another: with
    // "A" stored and "B" opened, chosenName stays empty.
    const juce::String savedName = kept != nullptr ? kept->getStringAttribute (outputNameAttribute) : juce::String();
    if (savedName.isNotEmpty() && devices.getCurrentAudioDevice() != nullptr
        && devices.getAudioDeviceSetup().outputDeviceName == savedName)
        chosenName = savedName;
    devices.addChangeListener (this);
}

KeptDevice::~KeptDevice()
{
    // Both references are still used here, so the device manager and the settings have to outlive
    // this object.
    devices.removeChangeListener (this);
    save();
}

void KeptDevice::save()
{
    // The manager gives no state while no device was chosen explicitly, and the stored entry then
    // stays as it was.
    auto state = devices.createStateXml();
    if (state == nullptr)
        return;
    auto kept = keptDeviceState (*state);
    if (kept == nullptr || kept->getStringAttribute (outputNameAttribute).isEmpty())
        return;
    settings.setValue (settingsKey::audioDevice, kept.get());
    settings.saveIfNeeded();
}

void KeptDevice::changeListenerCallback (juce::ChangeBroadcaster*)
{
    save();
}
} // namespace tamblet::dorvel
