/*
 * Plays a known tone through ServiceVoice and compares the output with what the tone must have
 * been at that frame. ToneSource can compute any of its samples directly, so delays and bypass are
 * checked exactly, without a recorded reference. The tests set the voice up, call prepareToPlay
 * and then pull blocks through play; the voice keeps its state between calls, so later settings
 * act on a running signal.
 */
#include "core/measure/ServiceVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tamblet::dorvel::ServiceVoice;

namespace
{
/** Every channel carries its own deterministic tone, continuing from block to block. */
class ToneSource final : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    // The frame counter advances once per sample, outside the channel loop, so the channels stay
    // in step and the tone does not depend on the block size.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i, ++frame)
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                info.buffer->setSample (c, info.startSample + i, valueAt (c, frame));
    }
    // Negative frames give zero, which is what a delayed output holds before the first input
    // arrives. With a latency of 107, output frame 108 is frame 1 of the tone: 0.5 * sin(0.05),
    // about 0.025, on channel 0.
    static float valueAt (int channel, std::int64_t n)
    {
        return n < 0 ? 0.0f : static_cast<float> (0.5 * std::sin (0.05 * static_cast<double> (n) * (channel + 1)));
    }

private:
    std::int64_t frame = 0;
};

/** Pulls `blocks` blocks of `size` frames and returns every channel's output. */
std::vector<std::vector<float>> play (ServiceVoice& voice, int channels, int blocks, int size)
{
    std::vector<std::vector<float>> out (static_cast<size_t> (channels));
    // One buffer is reused for all blocks, so the samples must be copied out before the next pull.
    juce::AudioBuffer<float> buffer (channels, size);
    for (int b = 0; b < blocks; ++b)
    {
        voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, size));
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t> (c)].insert (out[static_cast<size_t> (c)].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + size);
    }
    return out;
}
} // namespace

TEST (ServiceVoice, OffIsTheInputDelayedByTheLatencyBitForBit)
{
    for (auto [rate, latency] : { std::pair { 44100.0, 107 }, std::pair { 48000.0, 111 } })
    {
        ToneSource tone;
        ServiceVoice voice (tone);
        // The gain of -6 dB must have no effect while the service path is off; the exact
        // comparison below would show it.
        voice.set (-6.0, false, false, true);
        voice.prepareToPlay (512, rate);
        // The delay is present even when switched off, so that switching on does not shift the
        // signal in time.
        EXPECT_EQ (voice.latencyFrames(), latency);
        const auto out = play (voice, 2, 6, 512);
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < out[0].size(); ++i)
                ASSERT_EQ (out[static_cast<size_t> (c)][i], ToneSource::valueAt (c, static_cast<std::int64_t> (i) - latency)) << rate << " channel " << c << " frame " << i;
    }
}

TEST (ServiceVoice, SwitchingOnRampsOverThirtyMilliseconds)
{
    ToneSource tone;
    ServiceVoice voice (tone);
    // A gain of −100 dB silences the service path, so the crossfade shows in the output.
    voice.set (-100.0, false, false, true);
    voice.prepareToPlay (441, 44100.0);
    (void) play (voice, 2, 2, 441);
    // The two blocks before this are 882 frames, longer than the latency of 107, so the tone is
    // already sounding when the ramp starts.
    voice.set (-100.0, false, true, false);
    const auto out = play (voice, 2, 5, 441);
    int firstSilent = -1;
    // Finds the start of the silence that lasts to the end: a nonzero sample on channel 0 discards
    // an earlier find, so a zero crossing of the tone does not count.
    for (int i = 0; i < static_cast<int> (out[0].size()); ++i)
        if (out[0][static_cast<size_t> (i)] == 0.0f && out[1][static_cast<size_t> (i)] == 0.0f && firstSilent < 0)
            firstSilent = i;
        else if (out[0][static_cast<size_t> (i)] != 0.0f)
            firstSilent = -1;
    // 30 ms at 44100 Hz are 1323 frames, so the last frame of the ramp has index 1322.
    EXPECT_EQ (firstSilent, 1322) << "the 1323rd frame of the ramp reaches the service path";
}

TEST (ServiceVoice, LimiterEngagesOnTheNextBlock)
{
    ToneSource tone;
    ServiceVoice voice (tone);
    voice.set (12.0, false, true, true);
    voice.prepareToPlay (512, 48000.0);
    auto peakOf = [] (const std::vector<std::vector<float>>& out) {
        float p = 0.0f;
        // Measures the second half alone, which leaves 20 blocks for the change of settings to
        // settle.
        for (size_t i = out[0].size() / 2; i < out[0].size(); ++i)
            p = std::max ({ p, std::fabs (out[0][i]), std::fabs (out[1][i]) });
        return p;
    };
    // +12 dB is a factor of about 3.98, which lifts the tone's peak of 0.5 to about 1.99.
    EXPECT_GT (peakOf (play (voice, 2, 40, 512)), 1.5f) << "ceiling 60 dB: +12 dB passes";
    voice.set (12.0, true, true, false);
    // The limit is -0.9 dB, about 0.902, which leaves 0.1 dB above the ceiling for overshoot.
    EXPECT_LT (peakOf (play (voice, 2, 40, 512)), std::pow (10.0f, -0.9f / 20.0f)) << "ceiling -1 dB";
    voice.set (12.0, false, true, false);
    EXPECT_GT (peakOf (play (voice, 2, 40, 512)), 1.5f);
}

TEST (ServiceVoice, PlaysAtMostTwoChannels)
{
    ToneSource tone;
    ServiceVoice voice (tone);
    voice.prepareToPlay (256, 48000.0);
    const auto out = play (voice, 4, 3, 256);
    // A new juce::AudioBuffer is not cleared, so the zeros must have been written during playback.
    for (int c = 2; c < 4; ++c)
        for (float v : out[static_cast<size_t> (c)])
            ASSERT_EQ (v, 0.0f);

    // Goes on with the same prepared voice, so a change of channel count between blocks is covered
    // as well.
    const auto mono = play (voice, 1, 3, 256);
    EXPECT_NE (mono[0][500], 0.0f);
}

TEST (ServiceVoice, WithoutALimiterThereIsNoDelay)
{
    ToneSource tone;
    ServiceVoice voice (tone);
    voice.prepareToPlay (256, 40.0); // too low a rate for the limiter
    EXPECT_EQ (voice.latencyFrames(), 0);
    const auto out = play (voice, 2, 2, 256);
    // No leading zeros are expected here: output frame i is tone frame i from the start.
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ (out[0][i], ToneSource::valueAt (0, static_cast<std::int64_t> (i)));
}
