#pragma once

// Audio device types without hardware, for tests of what the program asks of its output device.
// A `fakeaudio::Rig` holds the devices each fake type offers (their rates, buffer sizes and
// channel names), records every open request and refuses those it is told to; the test hands
// `fakeaudio::typesOf (rig)` to a device manager as its device types. Nothing runs by itself: a
// test renders audio blocks through the open device's callback with `FakeDevice::render`, on
// its own thread, standing in for the audio thread.
#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <vector>

namespace fakeaudio
{
/** One output device a fake type offers. */
struct DeviceSpec
{
    juce::String name;
    /** The rate the device runs at before anyone opens it, as a real device reports its own. */
    double rate = 48000.0;
    juce::Array<double> rates { 44100.0, 48000.0 };
    juce::Array<int> buffers { 256, 512, 1024 };
    juce::StringArray outputs { "Speakers 1", "Speakers 2" };
};

/** What the program asked a device to open with. */
struct OpenRequest
{
    juce::String device;
    double rate = 0;
    int buffer = 0;
    juce::BigInteger outputs;
};

/** The devices of one fake type. */
struct TypeSpec
{
    juce::String name = "Fake";
    std::vector<DeviceSpec> devices;
    int defaultIndex = 0;
};

class FakeType;

/** What every fake type and device reads and records; shared by the test and the types. */
struct Rig
{
    std::vector<TypeSpec> types;
    std::vector<OpenRequest> requests;
    /** Given an open request, the error text that refuses it (empty: the device opens). */
    std::function<juce::String (const OpenRequest&)> refuse;
    std::vector<FakeType*> live;

    /** Changes the device lists as a plugged or unplugged device would, then tells every live
        type's listeners (the device manager) that its list changed. */
    void changeDevices (const std::function<void (std::vector<TypeSpec>&)>& change);

    const DeviceSpec* find (const juce::String& type, const juce::String& device) const
    {
        for (auto& t : types)
            if (t.name == type)
                for (auto& d : t.devices)
                    if (d.name == device)
                        return &d;
        return nullptr;
    }
};

class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (std::shared_ptr<Rig> rigIn, const juce::String& typeName, const DeviceSpec& spec)
        : juce::AudioIODevice (spec.name, typeName), rig (std::move (rigIn)), device (spec), currentRate (spec.rate)
    {
    }

    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return device.outputs; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return device.rates; }
    juce::Array<int> getAvailableBufferSizes() override { return device.buffers; }
    int getDefaultBufferSize() override { return device.buffers.isEmpty() ? 512 : device.buffers[0]; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int buffer) override
    {
        close();
        OpenRequest request { device.name, rate, buffer, outputs };
        rig->requests.push_back (request);
        lastError = rig->refuse ? rig->refuse (request) : juce::String();
        if (lastError.isNotEmpty())
            return lastError;
        opened = true;
        currentRate = rate;
        currentBuffer = buffer;
        active = outputs;
        active.setRange (device.outputs.size(), std::max (0, active.getHighestBit() + 1), false);
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr || callback != nullptr)
            return;
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        if (auto* was = std::exchange (callback, nullptr))
            was->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return currentBuffer; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Runs one audio block of the given length through the started callback, as the audio
        thread would, into one buffer channel per active output; empty when not started. */
    juce::AudioBuffer<float> render (int samples)
    {
        const int channels = active.countNumberOfSetBits();
        juce::AudioBuffer<float> out (std::max (1, channels), samples);
        out.clear();
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), channels,
                                                        samples, {});
        return out;
    }

private:
    std::shared_ptr<Rig> rig;
    DeviceSpec device;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
    double currentRate;
    int currentBuffer = 0;
    juce::BigInteger active;
    juce::String lastError;
};

class FakeType final : public juce::AudioIODeviceType
{
public:
    FakeType (std::shared_ptr<Rig> rigIn, const juce::String& name)
        : juce::AudioIODeviceType (name), rig (std::move (rigIn))
    {
        rig->live.push_back (this);
    }

    ~FakeType() override { std::erase (rig->live, this); }

    void scanForDevices() override {}

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;
        if (auto* spec = own(); spec != nullptr && ! wantInputNames)
            for (auto& d : spec->devices)
                names.add (d.name);
        return names;
    }

    int getDefaultDeviceIndex (bool forInput) const override
    {
        auto* spec = own();
        return forInput || spec == nullptr ? -1 : spec->defaultIndex;
    }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : getDeviceNames (false).indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        auto* spec = rig->find (getTypeName(), outputName);
        return spec == nullptr ? nullptr : new FakeDevice (rig, getTypeName(), *spec);
    }

    void listChanged() { callDeviceChangeListeners(); }

private:
    const TypeSpec* own() const
    {
        for (auto& t : rig->types)
            if (t.name == getTypeName())
                return &t;
        return nullptr;
    }

    std::shared_ptr<Rig> rig;
};

inline void Rig::changeDevices (const std::function<void (std::vector<TypeSpec>&)>& change)
{
    change (types);
    for (auto* type : std::vector<FakeType*> (live))
        type->listChanged();
}

/** The device-types function that gives a device manager one fake type per type of the rig. */
inline std::function<void (juce::OwnedArray<juce::AudioIODeviceType>&)> typesOf (std::shared_ptr<Rig> rig)
{
    return [rig] (juce::OwnedArray<juce::AudioIODeviceType>& list) {
        for (auto& t : rig->types)
            list.add (new FakeType (rig, t.name));
    };
}

/** The open fake device of a device manager, or null. */
inline FakeDevice* openDevice (juce::AudioDeviceManager& devices)
{
    return dynamic_cast<FakeDevice*> (devices.getCurrentAudioDevice());
}
} // namespace fakeaudio
