/*
 * Renders each block twice from the wrapped source: a scratch copy takes the smoothed gain and the
 * limiter, while the block itself, the dry path, goes through a delay line, and a crossfade mixes
 * the two back into the block. Settings arrive through atomics and are picked up once at the start
 * of a block. prepareToPlay has to run before the first block, since it sizes the scratch buffer
 * and the delay lines and fixes the latency that both paths share.
 */
#include "core/measure/ServiceVoice.h"

#include <algorithm>

namespace tamblet::dorvel
{
namespace
{
float gainOf (float db) noexcept
{
    return juce::Decibels::decibelsToGain (db);
}
} // namespace

ServiceVoice::ServiceVoice (juce::AudioSource& source) : inner (source) {}

ServiceVoice::~ServiceVoice() = default;

void ServiceVoice::set (double newGainDb, bool limit, bool on, bool reset)
{
    gainDb.exchange (static_cast<float> (newGainDb));
    limiting.exchange (limit);
    serviceOn.exchange (on);
    // The flag is only ever raised here, so a later call without a reset cannot cancel one still
    // waiting for the next block.
    if (reset)
        resetPending.exchange (true);
}

// The latency is read once in prepareToPlay and not again after a switch, so settings changed here
// must leave the limiter's delay as it is.
void ServiceVoice::configureLimiter (bool limit)
{
    // With a ceiling of 60 dB the limiter never lowers the gain: the signal only passes its
    // oversampling filters and its delay, so switching keeps both paths aligned.
    vantrel::session::LimiterSettings s;
    s.ceilingDb = limit ? -1.0 : 60.0;
    s.releaseMs = 100.0;
    s.dualRelease = false;
    s.slowReleaseMs = 200.0;
    s.peakCut = false;
    s.cutHeadroomDb = 1.0;
    s.kneeDb = 0.0;
    limiter.configure (s);
}

void ServiceVoice::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    inner.prepareToPlay (samplesPerBlockExpected, sampleRate);
    // The floor of 64 keeps the step of the chunk loop in getNextAudioBlock above zero, even when
    // the host announces 0 samples.
    maxBlock = std::max (samplesPerBlockExpected, 64);

    vantrel::session::LimiterLayout layout;
    layout.lookaheadMs = 1.0;
    layout.factor = 4;
    layout.tapsPerPhase = 64;
    layout.useCascade = 0;
    limiterReady = limiter.prepare (sampleRate, maxBlock, 2, layout);
    limitingApplied = false;
    if (limiterReady)
        configureLimiter (false);
    latency = limiterReady ? limiter.latency() : 0;

    for (auto& d : dryDelay)
        d.assign (static_cast<std::size_t> (std::max (latency, 1)), 0.0f);
    // Each line holds exactly as many samples as the latency and starts at zero, so the dry path
    // opens with that many silent frames.
    delayPosition = 0;
    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != maxBlock)
        scratch.setSize (2, maxBlock);

    gainRamp.reset (sampleRate, 0.03);
    crossfade.reset (sampleRate, 0.03);
    gainRamp.setCurrentAndTargetValue (gainOf (gainDb.load()));
    crossfade.setCurrentAndTargetValue (serviceOn.load() ? 1.0f : 0.0f);
}

void ServiceVoice::releaseResources()
{
    inner.releaseResources();
}

void ServiceVoice::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    inner.getNextAudioBlock (info);
    auto* buffer = info.buffer;
    if (buffer == nullptr || info.numSamples <= 0)
        return;

    // The voice plays at most two channels.
    if (! buffer->hasBeenCleared())
        for (int c = 2; c < buffer->getNumChannels(); ++c)
            buffer->clear (c, info.startSample, info.numSamples);

    const float gain = gainOf (gainDb.load());
    const float on = serviceOn.load() ? 1.0f : 0.0f;
    const bool limit = limiting.load();
    // The exchange reads and clears the flag in one step, so a request is served by one block.
    // Zeroing the delay lines makes the old delayPosition harmless, as every slot is alike.
    if (resetPending.exchange (false))
    {
        gainRamp.setCurrentAndTargetValue (gain);
        crossfade.setCurrentAndTargetValue (on);
        for (auto& d : dryDelay)
            std::fill (d.begin(), d.end(), 0.0f);
        if (limiterReady)
            limiter.reset();
    }
    gainRamp.setTargetValue (gain);
    crossfade.setTargetValue (on);
    if (limiterReady && limit != limitingApplied)
    {
        limitingApplied = limit;
        configureLimiter (limit);
    }

    const int count = std::min (buffer->getNumChannels(), 2);
    float* chunk[2] = {};
    // Blocks longer than announced are split to fit the scratch buffer: 1200 frames with maxBlock
    // 512 run as 512, 512 and 176.
    for (int start = 0; start < info.numSamples; start += maxBlock)
    {
        const int n = std::min (maxBlock, info.numSamples - start);
        for (int c = 0; c < count; ++c)
            chunk[c] = buffer->getWritePointer (c, info.startSample + start);
        processChunk (chunk, count, n);
    }
}

void ServiceVoice::processChunk (float* const* channels, int count, int n)
{
    if (count == 0)
        return;
    float* s0 = scratch.getWritePointer (0);
    float* s1 = scratch.getWritePointer (1);
    std::copy_n (channels[0], n, s0);
    std::copy_n (channels[std::min (count - 1, 1)], n, s1); // a mono block feeds both
    for (int i = 0; i < n; ++i)
    {
        const float g = gainRamp.getNextValue();
        s0[i] *= g;
        s1[i] *= g;
    }
    // Runs even while the service is off, so the limiter's history is current when a crossfade
    // begins.
    if (limiterReady)
    {
        float* both[2] = { s0, s1 };
        vantrel::session::LimiterTraces none;
        limiter.process (both, 2, n, none);
    }

    const int length = static_cast<int> (dryDelay[0].size());
    for (int i = 0; i < n; ++i)
    {
        const float x = crossfade.getNextValue();
        for (int k = 0; k < count; ++k)
        {
            float* out = channels[k];
            float dry = out[i];
            if (latency > 0)
            {
                // The slot is read before it is overwritten. With a length of 3 and position 0,
                // frame 3 lands on slot 0 again and gets back frame 0.
                float& slot = dryDelay[k][static_cast<std::size_t> ((delayPosition + i) % length)];
                const float delayed = slot;
                slot = dry;
                dry = delayed;
            }
            const float processed = k == 0 ? s0[i] : s1[i];
            // At x = 0 this is exactly the dry sample; with dry 0.4, processed 0.8 and x = 0.25 it
            // gives 0.5.
            out[i] = (processed - dry) * x + dry;
        }
    }
    if (latency > 0)
        delayPosition = (delayPosition + n) % length;
}
} // namespace tamblet::dorvel
