#pragma once

// Two decks over readers of constant samples, and the crossfade over them, prepared and playing:
// with constant decks every output sample shows the gain of the fade that made it.
#include "dorvel/audio/Crossfade.h"

#include <memory>
#include <vector>

namespace decksupport
{
/** Ten minutes of one constant value per channel, read as floating-point samples. */
class ConstantReader final : public juce::AudioFormatReader
{
public:
    ConstantReader (double rate, float left, float right) : juce::AudioFormatReader (nullptr, "constant")
    {
        sampleRate = rate;
        bitsPerSample = 32;
        lengthInSamples = static_cast<juce::int64> (rate * 600.0);
        numChannels = 2;
        usesFloatingPointData = true;
        values[0] = left;
        values[1] = right;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64, int numSamples) override
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
            {
                auto* out = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
                std::fill (out, out + numSamples, values[std::min (c, 1)]);
            }
        return true;
    }

private:
    float values[2] {};
};

/** Deck 0 plays (0.25, -0.5), deck 1 (1.0, 0.75); both started, deck 0 heard. */
struct DeckRig
{
    static constexpr float deck0[2] { 0.25f, -0.5f };
    static constexpr float deck1[2] { 1.0f, 0.75f };

    DeckRig (double rate, int blockExpected, int outputChannels = 2)
        : channels (outputChannels), block (blockExpected)
    {
        readAhead.startThread();
        crossfade.prepareToPlay (blockExpected, rate);
        decks[0].load (std::make_unique<ConstantReader> (rate, deck0[0], deck0[1]), 0.0, {});
        decks[1].load (std::make_unique<ConstantReader> (rate, deck1[0], deck1[1]), 0.0, {});
        decks[0].transport().start();
        decks[1].transport().start();
        // Fill each voice's delay with its deck's value, so that only the fade shapes the output.
        const int primeBlocks = decks[0].voice().latencyFrames() / blockExpected + 2;
        for (int deck : { 1, 0 })
        {
            crossfade.select (deck, false, false);
            for (int b = 0; b < primeBlocks; ++b)
                render (blockExpected);
        }
    }

    ~DeckRig()
    {
        crossfade.releaseResources();
        decks[0].unload();
        decks[1].unload();
        readAhead.stopThread (2000);
    }

    /** Renders one block; returns each channel's samples. */
    std::vector<std::vector<float>> render (int samples)
    {
        decks[0].waitReady (10000);
        decks[1].waitReady (10000);
        out.setSize (channels, samples, false, false, true);
        out.clear();
        crossfade.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, samples));
        std::vector<std::vector<float>> result (static_cast<std::size_t> (channels));
        for (int c = 0; c < channels; ++c)
            result[static_cast<std::size_t> (c)].assign (out.getReadPointer (c), out.getReadPointer (c) + samples);
        return result;
    }

    int channels;
    int block;
    juce::TimeSliceThread readAhead { "test read-ahead" };
    tamblet::dorvel::Deck decks[2] { tamblet::dorvel::Deck (readAhead), tamblet::dorvel::Deck (readAhead) };
    tamblet::dorvel::Crossfade crossfade { decks[0], decks[1] };
    juce::AudioBuffer<float> out;
};
} // namespace decksupport
