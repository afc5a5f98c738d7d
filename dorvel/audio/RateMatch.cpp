/*
 * Works out which sample rate and buffer size to ask of the open device, and avoids repeating a
 * request. wantDeviceRate stores the wanted rate and clears the remembered request;
 * matchDeviceRate then compares its target with the running values and with that request before it
 * touches the device.
 */
#include "dorvel/audio/RateMatch.h"

#include <cmath>

namespace tamblet::dorvel
{
namespace
{
constexpr double sameRate = 0.5;
constexpr int leastBuffer = 1024;

/** The smallest buffer of at least the least size, else the largest there is (0 for none). */
int bufferFor (const juce::Array<int>& sizes)
{
    // Zero means no fitting size yet: 256, 4096, 2048 give 2048, while 256, 512 give 512.
    int smallestAbove = 0;
    int largest = 0;
    for (int size : sizes)
    {
        if (size >= leastBuffer && (smallestAbove == 0 || size < smallestAbove))
            smallestAbove = size;
        largest = std::max (largest, size);
    }
    return smallestAbove > 0 ? smallestAbove : largest;
}
} // namespace

void RateMatch::forget()
{
    lastName = {};
    lastRate = 0.0;
    lastBuffer = 0;
}

void RateMatch::matchDeviceRate()
{
    auto* device = devices.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    const double current = device->getCurrentSampleRate();
    // When the wanted rate is not offered the current one stays, so only the buffer can change.
    double rate = current;
    if (wanted > 0.0)
        for (double offered : device->getAvailableSampleRates())
            if (std::abs (offered - wanted) <= sameRate)
            {
                rate = wanted;
                break;
            }
    const int size = bufferFor (device->getAvailableBufferSizes());
    if (std::abs (rate - current) < sameRate && (size == 0 || size == device->getCurrentBufferSizeSamples()))
    {
        // The target is reached, so a later drift away from it may be asked for again.
        forget();
        return;
    }
    auto setup = devices.getAudioDeviceSetup();
    if (setup.outputDeviceName == lastName && std::abs (rate - lastRate) < sameRate && size == lastBuffer)
        return;
    // Noted before the request, so a refused one is recognised on the next call.
    lastName = setup.outputDeviceName;
    lastRate = rate;
    lastBuffer = size;
    setup.sampleRate = rate;
    if (size > 0)
        setup.bufferSize = size;
    devices.setAudioDeviceSetup (setup, false);
}

void RateMatch::wantDeviceRate (double rate)
{
    wanted = rate;
    forget();
    matchDeviceRate();
}
} // namespace tamblet::dorvel
