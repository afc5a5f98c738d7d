/*
 * Holds the chain that one file is played through: the reader source feeds a read-ahead buffer,
 * the buffer feeds the transport, and the transport is heard through the service voice. load
 * builds the chain from the reader outwards and unload takes it down from the transport inwards,
 * since each link keeps a plain pointer to the one before it.
 */
#include "dorvel/audio/Deck.h"

#include <cmath>

namespace tamblet::dorvel
{
namespace
{
constexpr int readAheadSamples = 32768;
constexpr int readyAheadSamples = 8192;
constexpr int deckChannels = 2;
} // namespace

Deck::Deck (juce::TimeSliceThread& thread) : readAhead (thread), serviceVoice (transportSource) {}

Deck::~Deck()
{
    unload();
}

void Deck::load (std::unique_ptr<juce::AudioFormatReader> reader, double positionSeconds,
                 const VoiceSettings& settings)
{
    unload();
    if (reader == nullptr)
        return;
    // Read now, because release below empties the pointer and hands the reader to readerSource,
    // which deletes it.
    const double sourceRate = reader->sampleRate;
    readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    bufferedSource = std::make_unique<juce::BufferingAudioSource> (
        readerSource.get(), readAhead, false, readAheadSamples, deckChannels, false);
    // The transport converts from the file's rate to the device's. Its own read-ahead is 0, as
    // bufferedSource already does that work.
    transportSource.setSource (bufferedSource.get(), 0, nullptr, sourceRate, deckChannels);
    // A position that is no number or before the start plays from the start.
    transportSource.setPosition (std::isfinite (positionSeconds) && positionSeconds > 0.0 ? positionSeconds
                                                                                         : 0.0);
    serviceVoice.set (settings.gainDb, settings.limiting, settings.on, true);
}

void Deck::unload()
{
    transportSource.setSource (nullptr);
    bufferedSource.reset();
    readerSource.reset();
}

void Deck::waitReady (int milliseconds)
{
    if (bufferedSource == nullptr || ! prepared.load())
        return;
    juce::AudioSourceChannelInfo next;
    next.buffer = nullptr;
    next.startSample = 0;
    next.numSamples = readyAheadSamples;
    // A negative time becomes 0 first; cast as it is, -1 would turn into a wait of 4294967295 ms.
    bufferedSource->waitForNextAudioBlockReady (next, static_cast<juce::uint32> (std::max (milliseconds, 0)));
}

void Deck::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    serviceVoice.prepareToPlay (samplesPerBlockExpected, sampleRate);
    prepared.store (true);
}

void Deck::releaseResources()
{
    prepared.store (false);
    serviceVoice.releaseResources();
}

void Deck::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    serviceVoice.getNextAudioBlock (info);
}
} // namespace tamblet::dorvel
