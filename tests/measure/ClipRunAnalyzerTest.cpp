/*
 * Feeds synthetic signals to ClipRunAnalyzer one frame at a time and checks which flat tops it
 * stores as clips, together with its per-channel counters. The helpers build signals from a quiet
 * alternation and from plateaus between steep flanks, so the expected start and length of a run
 * follow from adding up the pieces. The calls go in a fixed order: prepare, then for each frame
 * one process per channel followed by endFrame, and at last finish. Runs still waiting for a
 * decision are settled by finish, so results are read after it.
 */
#include "core/measure/ClipRunAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double rate = 44100.0;
constexpr float quietNaN = std::numeric_limits<float>::quiet_NaN();
// The largest positive 16-bit value. The negative side reaches -1.0 itself, so full scale differs
// between the two polarities.
constexpr float top16 = 32767.0f / 32768.0f;

/** A 16-bit value (k / 32768) nearest to x. */
float q16 (double x) { return static_cast<float> (std::round (x * 32768.0) / 32768.0); }

/** Appends a quiet signal that is never flat: exact digital silence between two rising flanks
    would itself be a clip at the bottom. */
void addQuiet (std::vector<float>& x, int frames)
{
    // Neighbouring samples are +328/32768 and -328/32768, so no two in a row are equal and the
    // quiet part cannot form a run of its own.
    for (int i = 0; i < frames; ++i)
        x.push_back (q16 (i % 2 == 0 ? 0.01 : -0.01));
}

/** Appends a flat stretch at `level` between flanks that move a tenth of it per sample, with a
    quiet signal on both sides. */
void addPlateau (std::vector<float>& x, float level, int length, int quiet = 1000)
{
    const double sign = level < 0.0f ? -1.0 : 1.0;
    addQuiet (x, quiet);
    // The flank stops one step short of the level: for 0.5 it goes 0.05, 0.10 and so on to 0.45.
    // So the flat stretch is exactly `length` samples long and begins `quiet` + 9 samples after
    // the point of the call.
    for (int i = 1; i <= 9; ++i)
        x.push_back (q16 (sign * 0.1 * i * std::fabs (level)));
    x.insert (x.end(), static_cast<size_t> (length), level);
    for (int i = 9; i >= 1; --i)
        x.push_back (q16 (sign * 0.1 * i * std::fabs (level)));
    addQuiet (x, quiet);
}

// Keeps the analyzer beside a copy of its stored runs, so a test can check the list and the
// counters of the same pass.
struct Analysed
{
    ClipRunAnalyzer analyzer;
    std::vector<StoredClipRun> runs;
};

// The first channel sets the number of frames, so the others must be at least as long. `capacity`
// limits how many runs are stored, not how many are counted.
std::unique_ptr<Analysed> analyse (const std::vector<std::vector<float>>& channels, std::uint64_t capacity = 64)
{
    auto a = std::make_unique<Analysed>();
    const auto c = static_cast<std::int32_t> (channels.size());
    // An EXPECT, because ASSERT macros return without a value and do not compile in a function
    // that returns one.
    EXPECT_TRUE (a->analyzer.prepare (rate, c, capacity));
    for (size_t f = 0; f < channels[0].size(); ++f)
    {
        for (std::int32_t k = 0; k < c; ++k)
            a->analyzer.process (k, channels[static_cast<size_t> (k)][f], true);
        a->analyzer.endFrame();
    }
    // A run is held back until the 20 ms after it have shown no higher sample. Without this call a
    // clip near the end of the signal would be missing from the copy below.
    a->analyzer.finish();
    a->runs.assign (a->analyzer.storedRuns(), a->analyzer.storedRuns() + a->analyzer.storedCount);
    return a;
}
} // namespace

TEST (ClipRunAnalyzer, PreparesOnlyWithinItsLimits)
{
    // The accepted cases sit on the limits and the refused ones just outside. A capacity of 0 is
    // valid; it means counting without storing. The NaN rate is there because a NaN fails every
    // ordered comparison, so a check written as "too low or too high" would let it through.
    struct Case { double rate; std::int32_t channels; std::uint64_t capacity; bool ok; };
    const Case cases[] = {
        { 8000.0, 1, 0, true }, { 768000.0, 16, 65536, true }, { 7999.0, 1, 1, false },
        { 768001.0, 1, 1, false }, { static_cast<double> (quietNaN), 1, 1, false }, { 44100.0, 0, 1, false },
        { 44100.0, 17, 1, false }, { 44100.0, 2, (1u << 24) + 1, false },
    };
    for (const auto& c : cases)
    {
        ClipRunAnalyzer a;
        EXPECT_EQ (a.prepare (c.rate, c.channels, c.capacity), c.ok) << c.rate << " " << c.channels;
        EXPECT_EQ (a.ready, c.ok ? 1 : 0);
    }

    ClipRunAnalyzer a;
    ASSERT_TRUE (a.prepare (44100.0, 2, 10));
    // 20 ms at 44100 Hz are 882 frames. The queue holds two more than that, and the pending list
    // half the window plus two: 441 + 2 = 443.
    EXPECT_EQ (a.window, 882u);
    EXPECT_EQ (a.queueCapacity, 884u);
    EXPECT_EQ (a.pendingCapacity, 443u);
    // Infinite means that neither a step nor a grid has been seen yet, so the first finite measure
    // of either kind replaces it.
    EXPECT_TRUE (std::isinf (a.channelState (0)->tolerance));
    EXPECT_EQ (a.channelState (2), nullptr);
}

TEST (ClipRunAnalyzer, ConfirmsAFullScaleClipOfTenSamplesAtEitherPolarity)
{
    const std::pair<float, std::int32_t> cases[] = { { top16, 1 }, { -1.0f, -1 } };
    for (auto [level, polarity] : cases)
    {
        std::vector<float> x;
        addPlateau (x, level, 10);
        const auto a = analyse ({ x });
        ASSERT_EQ (a->runs.size(), 1u) << level;
        const auto& run = a->runs[0];
        EXPECT_EQ (run.kind, StoredClipRun::Kind::confirmedByShape);
        EXPECT_EQ (run.polarity, polarity);
        EXPECT_EQ (run.length, 10u);
        // 1000 quiet samples and 9 flank samples come first, so the flat part starts at index
        // 1009, counted from 0.
        EXPECT_EQ (run.start, 1009u);
        EXPECT_EQ (run.channel, 0);
        EXPECT_EQ (run.mean, static_cast<double> (level));
        EXPECT_EQ (a->analyzer.runsFound, 1u);
        const auto* ch = a->analyzer.channelState (0);
        EXPECT_EQ (ch->countedRuns, 1u);
        EXPECT_EQ (ch->clippedSamples, 10u);
        EXPECT_EQ (ch->longestRun, 10u);
        // The flanks set this grid at both polarities. For the level -1.0 the first one is
        // 3277/32768 in size, and its odd numerator needs the full 2^-15.
        EXPECT_EQ (ch->tolerance, std::ldexp (1.0, -15)); // the 16-bit grid
    }
}

TEST (ClipRunAnalyzer, AShortTopCountsOnlyAtALevelConfirmedBefore)
{
    // Two equal samples are too little evidence on their own: a peak that falls between two
    // samples looks the same.
    std::vector<float> alone;
    addPlateau (alone, top16, 2);
    EXPECT_TRUE (analyse ({ alone })->runs.empty());

    // The same short top now follows a ten-sample clip at its level, so it counts as a repeat, and
    // the clipped samples add up to 10 + 2 = 12.
    std::vector<float> after;
    addPlateau (after, top16, 10);
    addPlateau (after, top16, 2);
    const auto a = analyse ({ after });
    ASSERT_EQ (a->runs.size(), 2u);
    EXPECT_EQ (a->runs[0].kind, StoredClipRun::Kind::confirmedByShape);
    EXPECT_EQ (a->runs[1].kind, StoredClipRun::Kind::repeatedAtLevel);
    EXPECT_EQ (a->runs[1].length, 2u);
    EXPECT_EQ (a->analyzer.channelState (0)->clippedSamples, 12u);
}

TEST (ClipRunAnalyzer, APlateauExceededWithinTwentyMillisecondsIsDropped)
{
    struct Case { int gap; size_t runs; };
    const Case cases[] = { { 200, 0 }, { 1000, 1 } }; // 882 frames are 20 ms
    for (const auto& c : cases)
    {
        // The second peak passes 0.5 on its sixth flank sample, 0.54. Counted from the last flat
        // sample that is 9 + gap + 6 frames: 215 for the first case, inside the 882, and 1015 for
        // the second, outside.
        std::vector<float> x;
        addPlateau (x, 0.5f, 10, 1000);
        // Takes off the trailing quiet part so that the gap alone sets the distance. The falling
        // flank stays.
        x.resize (x.size() - 1000);
        addQuiet (x, c.gap);
        addPlateau (x, 0.9f, 1, 0);
        addQuiet (x, 1000);
        EXPECT_EQ (analyse ({ x })->runs.size(), c.runs) << c.gap;
    }
}

TEST (ClipRunAnalyzer, ANaNEndsARunAndIsCountedApart)
{
    std::vector<float> x;
    addPlateau (x, top16, 10);
    addPlateau (x, top16, 10);
    // Counted back from the end: 1000 quiet samples, 9 of the falling flank and the 10 flat ones.
    // The NaN at offset 5 splits those ten into runs of 5 and 4, the second starting at offset 6.
    const size_t flatStart = x.size() - 1000 - 9 - 10;
    x[flatStart + 5] = quietNaN;
    const auto a = analyse ({ x });
    ASSERT_EQ (a->runs.size(), 3u);
    EXPECT_EQ (a->runs[1].start, flatStart);
    EXPECT_EQ (a->runs[1].length, 5u);
    EXPECT_EQ (a->runs[2].start, flatStart + 6);
    EXPECT_EQ (a->runs[2].length, 4u);
    EXPECT_EQ (a->runs[1].kind, StoredClipRun::Kind::repeatedAtLevel);
    const auto* ch = a->analyzer.channelState (0);
    EXPECT_EQ (ch->nonFiniteSamples, 1u);
    EXPECT_EQ (ch->finiteSamples, x.size() - 1);
}

TEST (ClipRunAnalyzer, KeepsPeaksSumsAndCountsPerChannel)
{
    ClipRunAnalyzer a;
    ASSERT_TRUE (a.prepare (rate, 2, 4));
    // The finite values sum to 0.25 - 0.75 + 0.5 = 0 and peak at 0.75. The infinity must count as
    // non-finite and not become the peak.
    const float left[] = { 0.25f, -0.75f, quietNaN, 0.5f, -std::numeric_limits<float>::infinity() };
    for (float v : left)
    {
        a.process (0, v, true);
        a.process (1, 9.0f, false); // absent: neither counted nor a peak
        a.endFrame();
    }
    a.process (5, 1.0f, true); // not a prepared channel: ignored
    a.finish();
    a.process (0, 4.0f, true); // after finishing: ignored
    const auto* l = a.channelState (0);
    const auto* r = a.channelState (1);
    EXPECT_EQ (l->samplePeak, 0.75);
    // The running sum is kept in two parts, so the total is both added together.
    EXPECT_EQ (l->finiteSum + l->finiteSumCompensation, 0.0);
    EXPECT_EQ (l->finiteSamples, 3u);
    EXPECT_EQ (l->nonFiniteSamples, 2u);
    EXPECT_EQ (r->finiteSamples + r->nonFiniteSamples, 0u);
    EXPECT_EQ (a.peak(), 0.75);
    EXPECT_EQ (a.finished, 1);
}

TEST (ClipRunAnalyzer, ToleranceIsTheSmallerOfSmallestStepAndGrid)
{
    // The step is the smallest difference seen between samples, the grid the finest power of two
    // the values need. For 1 and 3 the step is 2 but the grid is 1, so 1 wins; a single subnormal
    // has neither and leaves the tolerance infinite.
    struct Case { std::vector<float> samples; double tolerance; };
    const Case cases[] = {
        { { 1.0f, 3.0f }, 1.0 },                                   // the integer grid
        { { 0.5f, 0.75f }, 0.25 },                                 // both are 2^-2
        { { 0.0f, top16 }, std::ldexp (1.0, -15) },                // 16-bit grid below the step
        { { 1e-40f, 2e-40f }, static_cast<double> (2e-40f) - static_cast<double> (1e-40f) }, // subnormal: no grid
        { { 1e-40f }, std::numeric_limits<double>::infinity() },
    };
    for (const auto& c : cases)
    {
        ClipRunAnalyzer a;
        ASSERT_TRUE (a.prepare (rate, 1, 1));
        for (float v : c.samples)
        {
            a.process (0, v, true);
            a.endFrame();
        }
        EXPECT_EQ (a.channelState (0)->tolerance, c.tolerance) << c.samples.back();
    }
}

TEST (ClipRunAnalyzer, AFullStoreKeepsCounting)
{
    std::vector<float> x;
    addPlateau (x, top16, 10);
    addPlateau (x, top16, 10);
    addPlateau (x, -1.0f, 10);
    // With room for one run the first is kept and the later two are dropped, yet both counters
    // still reach 3.
    const auto a = analyse ({ x }, 1);
    EXPECT_EQ (a->analyzer.runsFound, 3u);
    ASSERT_EQ (a->runs.size(), 1u);
    EXPECT_EQ (a->runs[0].start, 1009u);
    EXPECT_EQ (a->analyzer.channelState (0)->countedRuns, 3u);
}

TEST (ClipRunAnalyzer, FinishSettlesChannelsInOrderOfTheirRunEnds)
{
    // Clips that end with the signal: the right channel's run ends first, so it is stored first.
    std::vector<float> left, right;
    addPlateau (left, top16, 10, 1000);
    addPlateau (right, top16, 10, 1000);
    // Without the trailing quiet part fewer than 882 frames follow each clip, so both are still
    // undecided when finish is called.
    left.resize (left.size() - 1000);
    right.resize (right.size() - 1000);
    std::vector<float> five;
    addQuiet (five, 5);
    // Five samples before the left signal and five after the right keep the lengths equal and
    // shift the clips apart: the flat parts end at index 1023 on the left and 1018 on the right.
    // Settling by channel number would store the left one first.
    left.insert (left.begin(), five.begin(), five.end());
    right.insert (right.end(), five.begin(), five.end());
    const auto a = analyse ({ left, right });
    ASSERT_EQ (a->runs.size(), 2u);
    EXPECT_EQ (a->runs[0].channel, 1);
    EXPECT_EQ (a->runs[1].channel, 0);
}

TEST (ClipRunAnalyzer, FindsTheClippedPeaksOfASineButNotItsRoundedOnes)
{
    // 0.1 s of a 16-bit sine limited to +-0.5. A slow rounded peak stays flat for many samples
    // too, but its neighbours approach it far too gently for a clip.
    struct Case { double hz, amplitude; size_t tops, bottoms; };
    // 0.1 s at 100 Hz is ten periods, hence ten tops and ten bottoms once the amplitude passes the
    // limit. At amplitude 0.5 the sine just touches the limit and nothing may be reported.
    const Case cases[] = { { 100.0, 0.5, 0, 0 }, { 20.0, 0.5, 0, 0 }, { 100.0, 0.999, 10, 10 }, { 100.0, 1.5, 10, 10 } };
    for (const auto& c : cases)
    {
        std::vector<float> x (4410);
        // The phase of 0.3 starts the signal below the limit even at amplitude 1.5, which reaches
        // 0.5 at about 0.34 rad. So no flat top is cut by the start of the buffer.
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = q16 (std::clamp (c.amplitude * std::sin (2.0 * 3.141592653589793 * c.hz * static_cast<double> (i) / rate + 0.3),
                                    -0.5, 0.5));
        const auto a = analyse ({ x });
        size_t tops = 0, bottoms = 0;
        for (const auto& run : a->runs)
        {
            (run.polarity > 0 ? tops : bottoms) += 1;
            EXPECT_EQ (std::fabs (run.mean), 0.5);
        }
        EXPECT_EQ (tops, c.tops) << c.hz << " Hz at " << c.amplitude;
        EXPECT_EQ (bottoms, c.bottoms) << c.hz << " Hz at " << c.amplitude;
    }
}
