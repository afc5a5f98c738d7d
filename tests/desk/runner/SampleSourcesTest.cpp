// The edge cases both sample sources share, each run over the original's samples in memory and
// over a master file written by JUCE's own WAV writer.
#include "SampleFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

using namespace samplefiles;
using tamblet::dorvel::SampleRange;
using tamblet::dorvel::SampleSource;

namespace
{
constexpr Kind kinds[] = { Kind::source, Kind::file };

// A value no read may leave in a buffer it did not fill.
constexpr float guard = 1234.5f;

std::pair<float, float> extremes (const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    const auto [low, high] = std::minmax_element (samples.begin() + static_cast<std::ptrdiff_t> (from),
                                                  samples.begin() + static_cast<std::ptrdiff_t> (to));
    return { *low, *high };
}
} // namespace

TEST (SampleSources, AMonoSourceReadsTheSameIntoBothBuffersAndItsRangeIsTheChannelsOwn)
{
    const Channels mono = signal (1, 1001);
    for (const Kind kind : kinds)
    {
        SCOPED_TRACE (nameOf (kind));
        const auto samples = makeSamples (kind, mono);
        ASSERT_NE (samples, nullptr);
        EXPECT_EQ (samples->channels(), 1);
        EXPECT_EQ (samples->length(), 1001);
        EXPECT_EQ (samples->sampleRate(), 48000.0);

        std::vector<float> left (1001, guard), right (1001, guard);
        ASSERT_EQ (samples->read (0, 1001, left.data(), right.data()), 1001);
        EXPECT_EQ (left, mono[0]);
        EXPECT_EQ (right, mono[0]);

        // Spans of the whole, of an odd middle stretch and of one frame.
        const std::pair<std::int64_t, std::int64_t> spans[] = { { 0, 1001 }, { 3, 517 }, { 1000, 1 }, { 998, 50 } };
        for (const auto& [first, count] : spans)
        {
            SCOPED_TRACE (testing::Message() << first << " + " << count);
            const auto to = static_cast<std::size_t> (std::min<std::int64_t> (first + count, 1001));
            const auto [low, high] = extremes (mono[0], static_cast<std::size_t> (first), to);
            const SampleRange range = samples->minMax (first, count);
            EXPECT_EQ (range.min, low);
            EXPECT_EQ (range.max, high);
        }
    }
}

TEST (SampleSources, AReadPastTheEndDeliversOnlyTheFramesThatExistAndAtTheEndNothing)
{
    const Channels stereo = signal (2, 100);
    struct Case
    {
        std::int64_t first, count, delivered;
    };
    const Case cases[] = {
        { 0, 100, 100 },
        { 90, 10, 10 },
        { 97, 10, 3 },   // runs past the end
        { 0, std::numeric_limits<std::int64_t>::max(), 100 },
        { 99, std::numeric_limits<std::int64_t>::max(), 1 },
        { 100, 5, 0 },   // at the end
        { 101, 5, 0 },   // beyond it
        { std::numeric_limits<std::int64_t>::max(), 5, 0 },
        { -1, 5, 0 },    // a negative start
        { std::numeric_limits<std::int64_t>::min(), 10, 0 },
        { 10, 0, 0 },
        { 10, -4, 0 },
    };
    for (const Kind kind : kinds)
    {
        const auto samples = makeSamples (kind, stereo);
        ASSERT_NE (samples, nullptr);
        for (const Case& c : cases)
        {
            SCOPED_TRACE (testing::Message() << nameOf (kind) << " " << c.first << " + " << c.count);
            // Room for every frame that exists, and guards after it.
            std::vector<float> left (110, guard), right (110, guard);
            EXPECT_EQ (samples->read (c.first, c.count, left.data(), right.data()), c.delivered);
            for (std::size_t k = 0; k < left.size(); ++k)
            {
                const bool filled = static_cast<std::int64_t> (k) < c.delivered;
                const auto at = static_cast<std::size_t> (c.first) + k;
                ASSERT_EQ (left[k], filled ? stereo[0][at] : guard) << k;
                ASSERT_EQ (right[k], filled ? stereo[1][at] : guard) << k;
            }
        }
    }
}

TEST (SampleSources, AnEmptySpanHasTheRangeZeroZero)
{
    // No sample is 0 here, so (0, 0) cannot come from the samples.
    Channels stereo = signal (2, 64);
    for (auto& channel : stereo)
        for (float& v : channel)
            v = v >= 0.0f ? v + 0.05f : v - 0.05f;
    const std::pair<std::int64_t, std::int64_t> spans[] = {
        { 0, 0 }, { 10, 0 }, { 10, -1 }, { 64, 1 }, { 64, 100 }, { 70, 3 },
        { std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max() },
        { -5, 5 }, // wholly before the first frame
        { std::numeric_limits<std::int64_t>::min(), 1 },
    };
    for (const Kind kind : kinds)
    {
        const auto samples = makeSamples (kind, stereo);
        ASSERT_NE (samples, nullptr);
        for (const auto& [first, count] : spans)
        {
            SCOPED_TRACE (testing::Message() << nameOf (kind) << " " << first << " + " << count);
            const SampleRange range = samples->minMax (first, count);
            EXPECT_EQ (range.min, 0.0f);
            EXPECT_EQ (range.max, 0.0f);
        }
    }
}

TEST (SampleSources, AFourChannelSourceShowsAndReadsItsFirstTwoChannels)
{
    Channels four = signal (4, 301);
    // The last two channels hold the loudest values, so a range that took them in would show it.
    four[2][150] = 0.99f;
    four[3][151] = -0.99f;
    for (const Kind kind : kinds)
    {
        SCOPED_TRACE (nameOf (kind));
        const auto samples = makeSamples (kind, four);
        ASSERT_NE (samples, nullptr);
        EXPECT_EQ (samples->channels(), 2);
        EXPECT_EQ (samples->length(), 301);

        std::vector<float> left (301, guard), right (301, guard);
        ASSERT_EQ (samples->read (0, 301, left.data(), right.data()), 301);
        EXPECT_EQ (left, four[0]);
        EXPECT_EQ (right, four[1]);

        // The original's is the mid signal's range, a file's the mean of its channels' ranges.
        const auto [low, high] = kind == Kind::source ? midRange (four, 0, 301) : meanOfExtremes (four, 0, 301);
        const SampleRange range = samples->minMax (0, 301);
        EXPECT_EQ (range.min, low);
        EXPECT_EQ (range.max, high);
    }
}

TEST (SampleSources, ASourceWithoutChannelsHoldsNothing)
{
    auto audio = std::make_shared<tamblet::brimvale::SourceAudio>();
    audio->sampleRate = 44100.0;
    for (const auto& source : { std::make_shared<tamblet::brimvale::SourceSamples> (audio),
                                std::make_shared<tamblet::brimvale::SourceSamples> (nullptr) })
    {
        EXPECT_EQ (source->channels(), 0);
        EXPECT_EQ (source->length(), 0);
        float left = guard, right = guard;
        EXPECT_EQ (source->read (0, 1, &left, &right), 0);
        EXPECT_EQ (left, guard);
        EXPECT_EQ (right, guard);
        const SampleRange range = source->minMax (0, 10);
        EXPECT_EQ (range.min, 0.0f);
        EXPECT_EQ (range.max, 0.0f);
    }
}
