#pragma once

#include "core/measure/PeakLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace tamblet::dorvel
{
/** Plays a deck's audio the way the chosen streaming service would: the service's normalisation
    gain, and for a service that raises quiet tracks with a limiter, the limiter at −1 dB.
    Switching between the track and the service's version is a 30 ms crossfade against the dry
    signal, delayed by exactly the limiter's latency so both paths stay aligned. The message
    thread only sets atomics; all processing happens in the audio callback, without allocating. */
class ServiceVoice final : public juce::AudioSource
{
public:
    /** Wraps a source that stays with its owner. Gain 0 dB, no limiting, service off. */
    explicit ServiceVoice (juce::AudioSource& inner);
    ~ServiceVoice() override;

    /** From any thread: the service's gain, whether its limiter engages, whether the service's
        version plays, and whether the next block starts afresh (ramps jump, delays clear). */
    void set (double gainDb, bool limiting, bool serviceOn, bool reset);

    /** What `set` was last given (the gain as the voice keeps it, to float precision). */
    double gain() const noexcept { return gainDb.load(); }
    bool limits() const noexcept { return limiting.load(); }
    bool isOn() const noexcept { return serviceOn.load(); }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Frames by which both paths are delayed: the limiter's latency, or 0 without a limiter. */
    int latencyFrames() const noexcept { return latency; }

private:
    void processChunk (float* const* channels, int count, int frames);
    void configureLimiter (bool limit);

    juce::AudioSource& inner;
    std::atomic<float> gainDb { 0.0f };
    std::atomic<bool> limiting { false };
    std::atomic<bool> serviceOn { false };
    std::atomic<bool> resetPending { false };

    vantrel::session::PeakLimiter limiter;
    bool limiterReady = false;
    bool limitingApplied = false;
    int maxBlock = 64;
    int latency = 0;
    int delayPosition = 0;
    juce::AudioBuffer<float> scratch;
    std::vector<float> dryDelay[2];
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainRamp;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> crossfade;
};
} // namespace tamblet::dorvel
