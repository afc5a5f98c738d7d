#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tamblet::dorvel
{
/** Runs the output device at the loaded file's sample rate when the device offers it, so the
    file plays without being resampled, with the smallest buffer of at least 1024 samples. A
    change the device refused is remembered and not asked for again on the next change message. */
class RateMatch
{
public:
    explicit RateMatch (juce::AudioDeviceManager& devices) : devices (devices) {}

    /** Asks the open device for the wanted rate and buffer, unless it runs at them already or
        the same change was asked for before. */
    void matchDeviceRate();

    /** A newly loaded file's rate in Hz: forgets the last request, then matches. */
    void wantDeviceRate (double rate);

private:
    void forget();

    juce::AudioDeviceManager& devices;
    double wanted = 0.0;
    juce::String lastName;
    double lastRate = 0.0;
    int lastBuffer = 0;
};
} // namespace tamblet::dorvel
