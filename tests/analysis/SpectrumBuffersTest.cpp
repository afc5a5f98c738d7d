/*
 * Checks the sliding window and its power spectrum. Order and hop are set first, prepare builds
 * the buffers, then add takes one sample per channel and step closes the frame, returning true
 * when a window is complete. Only after such a step do usable and spectrum describe a new window.
 * A count of holes per channel tracks samples that are absent or not finite, and it decides
 * whether a window may be used.
 */
#include "core/analysis/SpectrumBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vantrel::session;

namespace
{
// Order and hop must be in place before prepare, which derives the sizes from them. A failure here
// is recorded, but the test goes on with the record as it is.
SpectrumBuffers prepared (std::int32_t order, std::int32_t hop, std::int32_t channels)
{
    SpectrumBuffers b;
    b.order = order;
    b.configuredHop = hop;
    EXPECT_TRUE (b.prepare (48000.0, channels));
    return b;
}
} // namespace

TEST (SpectrumBuffers, RefusesOrdersChannelsAndHopsOutOfRange)
{
    struct Case { std::int32_t order, hop, channels; double rate; };
    // Each case breaks one rule and keeps the rest valid. A hop of 17 is refused because it would
    // skip samples between windows of 16, whereas a hop of 0 is no error and selects half the
    // window.
    for (const Case c : { Case { 3, 0, 1, 48000.0 }, Case { 23, 0, 1, 48000.0 }, Case { 4, 0, 0, 48000.0 },
                          Case { 4, 0, 17, 48000.0 }, Case { 4, -1, 1, 48000.0 }, Case { 4, 17, 1, 48000.0 },
                          Case { 4, 0, 1, 0.0 }, Case { 4, 0, 1, NAN } })
    {
        SpectrumBuffers b;
        b.order = c.order;
        b.configuredHop = c.hop;
        EXPECT_FALSE (b.prepare (c.rate, c.channels)) << c.order << " " << c.hop << " " << c.channels;
        EXPECT_EQ (b.prepared, 0);
    }
    // Order 4 means 2^4 = 16 samples, hence a hop of 8 and 16 / 2 + 1 = 9 bins. A prepared channel
    // starts with 16 holes, as none of its samples has arrived; the third channel is not in use
    // and stays at 0.
    const SpectrumBuffers b = prepared (4, 0, 2);
    EXPECT_EQ (b.windowLength, 16);
    EXPECT_EQ (b.hop, 8);
    EXPECT_EQ (b.bins, 9);
    EXPECT_EQ (b.windowIndex, -1);
    EXPECT_EQ (b.holesInWindow[0], 16);
    EXPECT_EQ (b.holesInWindow[1], 16);
    EXPECT_EQ (b.holesInWindow[2], 0);
}

// N = 8 is below the orders an analyser prepares, so the window is built on a record set by hand.
TEST (SpectrumBuffers, PeriodicHannWindowOfEight)
{
    // makeWindow needs the length and an array of that size, both of which prepare would normally
    // supply. The periodic form divides by N and not N - 1, so the peak of 1 falls exactly on
    // sample N / 2, the sum is N / 2 and the sum of squares 3 N / 8.
    SpectrumBuffers b;
    b.windowLength = 8;
    b.window.reset (new double[8]);
    b.makeWindow();
    const double expected[] = { 0.0, 0.14644660940672624, 0.5, 0.8535533905932737,
                                1.0, 0.8535533905932737, 0.5, 0.14644660940672624 };
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (b.window[i], expected[i], 1e-15) << i;
    EXPECT_EQ (b.window[0], 0.0);
    EXPECT_EQ (b.window[2], 0.5);
    EXPECT_EQ (b.window[4], 1.0);
    EXPECT_NEAR (b.windowSum, 4.0, 1e-15);
    EXPECT_NEAR (b.windowPower, 3.0, 1e-15);

    const SpectrumBuffers big = prepared (10, 0, 1);
    for (int i = 0; i < 1024; ++i)
        EXPECT_NEAR (big.window[i], 0.5 - 0.5 * std::cos (2.0 * M_PI * i / 1024.0), 1e-15) << i;
    EXPECT_NEAR (big.windowSum, 512.0, 1e-12);
    EXPECT_NEAR (big.windowPower, 384.0, 1e-12);
}

TEST (SpectrumBuffers, WindowsCompleteAtTheLengthAndThenEveryHop)
{
    SpectrumBuffers b = prepared (4, 4, 1);
    std::vector<int> completed;
    // Frames are counted from 1 here, so a number in the list equals the samples pushed. The
    // fourth window has index 3, starts at 3 * 4 = 12 and ends at 28, which is exclusive.
    for (int frame = 1; frame <= 28; ++frame)
    {
        b.add (0, 0.25f, true);
        if (b.step())
            completed.push_back (frame);
    }
    EXPECT_EQ (completed, (std::vector<int> { 16, 20, 24, 28 }));
    EXPECT_EQ (b.windowIndex, 3);
    EXPECT_EQ (b.windowStart, 12);
    EXPECT_EQ (b.windowEnd, 28);

    // Orders start at 4, so a window of 8 is set on a record prepared for 16, whose rings hold it.
    SpectrumBuffers eight = prepared (4, 4, 1);
    // The reset must follow the new length, so that the count to the first window starts again
    // from it.
    eight.windowLength = 8;
    eight.reset();
    completed.clear();
    for (int frame = 1; frame <= 16; ++frame)
    {
        eight.add (0, 0.25f, true);
        if (eight.step())
            completed.push_back (frame);
    }
    EXPECT_EQ (completed, (std::vector<int> { 8, 12, 16 }));
}

TEST (SpectrumBuffers, ASineFallsInItsBinWithTheWindowsPower)
{
    // Bin 8 of 256 at unit amplitude: |X|² = (A Σw / 2)², over N Σw² gives A² (Σw)² / (4 N Σw²).
    SpectrumBuffers b = prepared (8, 0, 1);
    bool done = false;
    for (int i = 0; i < 256; ++i)
    {
        b.add (0, static_cast<float> (std::cos (2.0 * M_PI * 8.0 * i / 256.0)), true);
        done = b.step();
    }
    ASSERT_TRUE (done);
    ASSERT_EQ (b.usable[0], 1);
    // The sums are 128 and 96, so this is 16384 / 98304, or one sixth. A Hann window gives the
    // neighbouring bins half the amplitude, hence a quarter of the power. The tolerance is
    // relative because the input is rounded to float.
    const double expected = b.windowSum * b.windowSum / (4.0 * 256.0 * b.windowPower);
    const double* p = b.spectrum (0);
    EXPECT_NEAR (p[8], expected, 1e-6 * expected);
    EXPECT_NEAR (p[7], expected / 4.0, 1e-6 * expected);
    EXPECT_LT (p[20], 1e-12);
}

TEST (SpectrumBuffers, ANaNSpoilsTheWindowsThatHoldItInItsChannelOnly)
{
    SpectrumBuffers b = prepared (4, 4, 2);
    std::vector<int> spoiled;
    int windows = 0;
    // Both channels must be filled before the single step of a frame. With 64 frames there are (64
    // - 16) / 4 + 1 = 13 windows. A spoiled one still completes and advances the index, but its
    // spectrum reads as zeros.
    for (int frame = 0; frame < 64; ++frame)
    {
        const float x = static_cast<float> (std::sin (0.3 * frame));
        b.add (0, frame == 20 ? NAN : x, true);
        b.add (1, x, true);
        if (! b.step())
            continue;
        ++windows;
        EXPECT_EQ (b.usable[1], 1) << "window " << b.windowIndex;
        if (b.usable[0] == 0)
        {
            spoiled.push_back (static_cast<int> (b.windowIndex));
            for (int j = 0; j < b.bins; ++j)
                EXPECT_EQ (b.spectrum (0)[j], 0.0);
        }
        else
        {
            EXPECT_GT (b.spectrum (0)[1], 0.0);
        }
    }
    EXPECT_EQ (windows, 13);
    // Frame 20 lies in the windows starting at 8, 12, 16 and 20: N / hop = 4 of them.
    EXPECT_EQ (spoiled, (std::vector<int> { 2, 3, 4, 5 }));
}

TEST (SpectrumBuffers, AnAbsentStartStaysUnusableUntilAWindowOfPresentSamples)
{
    SpectrumBuffers b = prepared (4, 1, 1);
    int firstUsable = -1;
    // A hop of 1 tests a window at each frame from 16 on. Frames 1 to 5 are absent, so the first
    // window without a hole covers 6 to 21.
    for (int frame = 1; frame <= 40 && firstUsable < 0; ++frame)
    {
        b.add (0, 0.5f, frame > 5);
        if (b.step() && b.usable[0] == 1)
            firstUsable = frame;
    }
    EXPECT_EQ (firstUsable, 5 + 16);
}

TEST (SpectrumBuffers, IgnoresWhatComesOutOfRangeOrAfterClosing)
{
    SpectrumBuffers unprepared;
    unprepared.add (0, 1.0f, true);
    EXPECT_FALSE (unprepared.step());
    EXPECT_EQ (unprepared.spectrum (0), nullptr);

    SpectrumBuffers b = prepared (4, 0, 1);
    // Channels outside the prepared range are dropped without touching the holes of channel 0.
    b.add (-1, 1.0f, true);
    b.add (1, 1.0f, true);
    EXPECT_EQ (b.holesInWindow[0], 16);
    EXPECT_EQ (b.spectrum (1), nullptr);
    // Closing stops add as well as step: the sample is not counted and fills no hole.
    b.closed = 1;
    b.add (0, 1.0f, true);
    EXPECT_FALSE (b.step());
    EXPECT_EQ (b.pushed, 0);
    EXPECT_EQ (b.holesInWindow[0], 16);
}
