/*
 * Renders two decks into one stream, using a ramp between 0 and 1 as the weight of deck 1. select
 * leaves its request in atomics, which a later audio block picks up. While the ramp moves, both
 * decks are rendered and mixed in chunks; once it rests, the selected deck alone writes straight
 * into the caller's buffer.
 */
#include "dorvel/audio/Crossfade.h"

#include <algorithm>

namespace tamblet::dorvel
{
namespace
{
constexpr int minimumMixSamples = 1024;
constexpr double fadeSeconds = 0.05;
} // namespace

Crossfade::Crossfade (Deck& deck0, Deck& deck1) : decks { &deck0, &deck1 } {}

Crossfade::~Crossfade() = default;

void Crossfade::select (int deck, bool fade, bool keepPosition)
{
    const int index = deck == 0 ? 0 : 1;
    if (fade && keepPosition)
    {
        syncPending.exchange (true);
        fading.exchange (true);
    }
    else
    {
        // A request without a sync cancels one still waiting, which would otherwise move the newly
        // selected deck to the other's position.
        syncPending.exchange (false);
        if (! fade)
            jumpPending.exchange (true);
        fading.exchange (fade);
    }
    // Stored after the flags: getNextAudioBlock reads the target first, so a block that sees the
    // new deck also finds the flags set for it.
    target.exchange (index);
}

void Crossfade::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    decks[0]->prepareToPlay (samplesPerBlockExpected, sampleRate);
    decks[1]->prepareToPlay (samplesPerBlockExpected, sampleRate);
    const int length = std::max (minimumMixSamples, samplesPerBlockExpected);
    if (mix.getNumChannels() != 2 || mix.getNumSamples() != length)
        mix.setSize (2, length);
    ramp.reset (sampleRate, fadeSeconds);
    // Preparing puts the ramp at rest on the selected deck, so a fade does not carry on across a
    // device restart.
    ramp.setCurrentAndTargetValue (static_cast<float> (target.load()));
}

void Crossfade::releaseResources()
{
    decks[0]->releaseResources();
    decks[1]->releaseResources();
}

void Crossfade::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.buffer == nullptr)
        return;
    const int i = target.load();
    const auto heard = static_cast<float> (i);
    if (jumpPending.exchange (false))
        ramp.setCurrentAndTargetValue (heard);
    // The position is taken when the block is rendered, not when select was called, so what was
    // played in between does not set the decks apart.
    if (syncPending.exchange (false))
        decks[i]->transport().setPosition (decks[1 - i]->transport().getCurrentPosition());
    ramp.setTargetValue (heard);

    if (! ramp.isSmoothing())
    {
        fading.exchange (false);
        decks[i]->getNextAudioBlock (info);
        return;
    }
    // A block of 2500 samples with a mix buffer of 1024 is done as 1024, 1024 and 452.
    for (int start = 0; start < info.numSamples; start += mix.getNumSamples())
        mixChunk (info, start, std::min (mix.getNumSamples(), info.numSamples - start));
}

void Crossfade::mixChunk (const juce::AudioSourceChannelInfo& info, int start, int count)
{
    juce::AudioSourceChannelInfo out (info.buffer, info.startSample + start, count);
    decks[0]->getNextAudioBlock (out);
    juce::AudioSourceChannelInfo other (&mix, 0, count);
    decks[1]->getNextAudioBlock (other);

    const int channels = std::min (2, info.buffer->getNumChannels());
    if (channels == 0)
        return;
    // Every channel follows the same gains: each starts from the ramp as it was at the chunk's
    // start, and the ramp keeps the state the last channel reached.
    const auto startRamp = ramp;
    for (int c = 0; c < channels; ++c)
    {
        ramp = startRamp;
        float* a = info.buffer->getWritePointer (c, out.startSample);
        const float* b = mix.getReadPointer (c);
        for (int k = 0; k < count; ++k)
        {
            const float g = ramp.getNextValue();
            // With a at 0.8, b at 0.4 and g at 0.25 the result is 0.7; g at 0 leaves deck 0 as it
            // is.
            a[k] = a[k] + (b[k] - a[k]) * g;
        }
    }
}
} // namespace tamblet::dorvel
