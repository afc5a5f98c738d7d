/*
 * Checks how SourceSamples reads a SourceAudio it shares. The extremes from minMax must equal
 * those of midRange over the same signal, also for spans that begin before frame 0 or run past the
 * end. Reads must stop at the shorter channel, and the audio must live exactly as long as the
 * samples that hold it. Every test wraps its channels with audioOf, which takes them by value, so
 * a named signal stays behind as the reference.
 */
#include "SampleFiles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace samplefiles;
using tamblet::brimvale::SourceAudio;
using tamblet::brimvale::SourceSamples;
using tamblet::dorvel::SampleRange;

namespace
{
std::shared_ptr<SourceAudio> audioOf (Channels channels, double rate = 48000.0)
{
    auto audio = std::make_shared<SourceAudio>();
    audio->channels = std::move (channels);
    audio->sampleRate = rate;
    audio->bits = 24;
    audio->name = "mix.wav";
    return audio;
}
} // namespace

TEST (SourceSamples, TheMidRangeEqualsAPlainLoopOverTheSameSamples)
{
    // Odd lengths and odd offsets: spans of whole steps of four, and of every remainder.
    const Channels stereo = signal (2, 1003);
    SourceSamples samples (audioOf (stereo));
    // The largest offset and count give 998 + 1003 = 2001. The reference is cut to frame 1003 and
    // covers the last 5 frames, while minMax gets the uncut count and must clip it itself.
    for (const std::int64_t first : { 0, 1, 2, 3, 5, 998 })
        for (const std::int64_t count : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 401, 1003 })
        {
            SCOPED_TRACE (testing::Message() << first << " + " << count);
            const auto to = static_cast<std::size_t> (std::min<std::int64_t> (first + count, 1003));
            const auto [low, high] = midRange (stereo, static_cast<std::size_t> (first), to);
            const SampleRange range = samples.minMax (first, count);
            EXPECT_EQ (range.min, low);
            EXPECT_EQ (range.max, high);
        }
}

TEST (SourceSamples, ASpanReachingBeforeTheFirstFrameCountsOnlyTheFramesThatExist)
{
    const Channels stereo = signal (2, 50);
    SourceSamples samples (audioOf (stereo));
    // Frames -3, -2 and -1 do not exist, so 10 frames from -3 leave frames 0 to 6.
    const auto [low, high] = midRange (stereo, 0, 7);
    const SampleRange range = samples.minMax (-3, 10);
    EXPECT_EQ (range.min, low);
    EXPECT_EQ (range.max, high);
}

TEST (SourceSamples, TheAudioLivesAsLongAsTheSamplesWithoutACopy)
{
    auto audio = audioOf (signal (2, 10), 44100.0);
    const float* first = audio->channels[0].data();
    // A weak pointer does not keep the audio alive. With the only owner moved into the samples
    // below, expiry after the reset shows that they alone held it.
    const std::weak_ptr<const SourceAudio> watch = audio;
    auto samples = std::make_shared<SourceSamples> (std::move (audio));

    // The runner has moved on to another source: the samples still read the old one.
    EXPECT_FALSE (watch.expired());
    EXPECT_EQ (watch.lock()->channels[0].data(), first);
    EXPECT_EQ (samples->sampleRate(), 44100.0);
    float left = 0.0f, right = 0.0f;
    EXPECT_EQ (samples->read (9, 1, &left, &right), 1);
    EXPECT_EQ (left, watch.lock()->channels[0][9]);
    EXPECT_EQ (right, watch.lock()->channels[1][9]);

    samples.reset();
    EXPECT_TRUE (watch.expired());
}

TEST (SourceSamples, ChannelsOfUnequalLengthAreReadNoFurtherThanTheShorter)
{
    Channels uneven = signal (2, 20);
    uneven[1].resize (12);
    SourceSamples samples (audioOf (uneven));
    EXPECT_EQ (samples.length(), 12);
    std::vector<float> left (20, 0.0f), right (20, 0.0f);
    EXPECT_EQ (samples.read (0, 20, left.data(), right.data()), 12);
    // Frame 12 is the first one past the shorter channel, so nothing is left to read.
    EXPECT_EQ (samples.read (12, 8, left.data(), right.data()), 0);
}
