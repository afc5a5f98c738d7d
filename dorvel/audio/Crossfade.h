#pragma once

#include "dorvel/audio/Deck.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tamblet::dorvel
{
/** The one source the audio device plays: it plays one of two decks, and a fading switch mixes
    from one to the other over 0.05 s so that a switch is heard without a gap or a click. The
    message thread only writes the atomics; the ramp, the mix buffer and the rendering belong to
    the audio thread, which allocates nothing once prepared. */
class Crossfade final : public juce::AudioSource
{
public:
    /** Over two decks that outlive it; deck 0 is heard, no fade runs. */
    Crossfade (Deck& deck0, Deck& deck1);
    ~Crossfade() override;

    /** Message thread: makes the given deck (0 or 1; any other number means 1) the one heard.
        With fade the next blocks mix towards it over 0.05 s, else the next block is that deck
        alone; with fade and keepPosition it first moves to where the other deck is. */
    void select (int deck, bool fade, bool keepPosition);

    /** True from a fading switch until the audio thread renders a block with no fade running. */
    bool isFading() const noexcept { return fading.load(); }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    void mixChunk (const juce::AudioSourceChannelInfo& info, int start, int count);

    Deck* decks[2];
    std::atomic<int> target { 0 };
    std::atomic<bool> jumpPending { false };
    std::atomic<bool> syncPending { false };
    std::atomic<bool> fading { false };
    juce::LinearSmoothedValue<float> ramp;
    juce::AudioBuffer<float> mix;
};
} // namespace tamblet::dorvel
