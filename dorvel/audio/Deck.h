#pragma once

#include "core/measure/ServiceVoice.h"
#include "dorvel/audio/VoiceSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace tamblet::dorvel
{
/** One playable file: a reader read ahead on a shared thread, feeding a transport, heard through
    the service voice. Loading and unloading run on the message thread; the audio calls run on
    the audio device's thread. */
class Deck final : public juce::AudioSource
{
public:
    /** An empty deck whose files are read ahead on the given thread, which outlives the deck. */
    explicit Deck (juce::TimeSliceThread& readAhead);
    ~Deck() override;

    /** Replaces the deck's file by the reader's, at the given position in seconds, and gives the
        voice its settings afresh. A missing reader leaves the deck empty. */
    void load (std::unique_ptr<juce::AudioFormatReader> reader, double positionSeconds,
               const VoiceSettings& settings);

    /** Leaves the deck empty. */
    void unload();

    /** Whether a file is loaded. */
    bool loaded() const noexcept { return bufferedSource != nullptr; }

    /** Waits at most the given time until the next 8192 samples are read ahead; returns at once
        when the deck is empty or its device is not running. */
    void waitReady (int milliseconds);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Position, length, start and stop of the deck's file. */
    juce::AudioTransportSource& transport() noexcept { return transportSource; }

    /** What the deck's file is heard through. */
    ServiceVoice& voice() noexcept { return serviceVoice; }

private:
    juce::TimeSliceThread& readAhead;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<juce::BufferingAudioSource> bufferedSource;
    juce::AudioTransportSource transportSource;
    ServiceVoice serviceVoice;
    std::atomic<bool> prepared { false };
};
} // namespace tamblet::dorvel
