/*
 * Checks EnvelopeIndex, which summarises audio as a tree of nodes over fixed-size leaves of
 * frames, from planning and building to merging nodes and reading the statistics of a span. An
 * index is prepared with its final frame count, filled by appends in order, and can then be read
 * through its nodes or spanStats. Most signals come from a seeded generator, so results can be
 * compared exactly and often byte for byte. readSpan recomputes a span directly from the samples
 * and serves as the reference for spanStats.
 */
#include "core/measure/EnvelopeIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr float quietNaN = std::numeric_limits<float>::quiet_NaN();
// Positions in the arrays kept per signal: a node's signals, and the low and high smoother states
// of a leaf start.
enum { left = 0, right = 1, mid = 2, side = 3 };

/** A deterministic noise in [-1, 1). */
std::vector<float> noise (size_t frames, std::uint32_t seed)
{
    std::vector<float> x (frames);
    for (auto& v : x)
    {
        // Unsigned arithmetic wraps at 2^32 by definition, so a seed gives the same sequence on
        // every platform.
        seed = seed * 1664525u + 1013904223u;
        // Uses the top 24 bits: 0 gives -1 and 2^24 - 1 gives 1 - 2^-23. Each value is a multiple
        // of 2^-23 and fits a float exactly. From seed 0 the first value is 3960563 / 8388608 - 1,
        // about -0.528.
        v = static_cast<float> (static_cast<double> (seed >> 8) / 8388608.0 - 1.0);
    }
    return x;
}

/** Builds the index of planar channels in appends of at most `step` frames. */
bool build (EnvelopeIndex& index, std::uint32_t rate, const std::vector<std::vector<float>>& x, size_t step = 1024)
{
    const auto channels = static_cast<std::uint32_t> (x.size());
    // The frame count is given in full beforehand, and the appends below then supply exactly that
    // many. The channels in x must be equally long.
    if (! index.prepare (rate, channels, x[0].size()))
        return false;
    for (size_t at = 0; at < x[0].size(); at += step)
    {
        // The last append takes what is left: 2500 frames in steps of 1024 go in as 1024, 1024 and
        // 452.
        const size_t n = std::min (step, x[0].size() - at);
        const float* data[2] = { x[0].data() + at, channels == 2 ? x[1].data() + at : nullptr };
        if (! index.append (data, channels, n))
            return false;
    }
    return true;
}
} // namespace

TEST (EnvelopeIndex, PlansBoxesLeavesAndLevels)
{
    // In these rows the leaf is the smallest multiple of the box that reaches 256 frames: 43 * 6 =
    // 258, 256 * 1 = 256 and 3 * 96 = 288. Levels halve the leaf count, rounding up, until one
    // node is left: 5 leaves give 5 + 3 + 2 + 1 = 11 nodes on 4 levels. The last row is the
    // largest frame count accepted.
    struct Case { std::uint32_t rate, channels; std::uint64_t frames; std::uint32_t box, leaf; std::uint64_t leaves, nodes; std::uint32_t levels; };
    const Case cases[] = {
        { 44100, 2, 1, 6, 258, 1, 1, 1 },
        { 48000, 1, 258 * 3, 6, 258, 3, 6, 3 },
        { 8000, 1, 257, 1, 256, 2, 3, 2 },
        { 768000, 2, 288 * 5, 96, 288, 5, 11, 4 },
        { 44100, 1, (std::uint64_t { 1 } << 53) - 1, 6, 258, 34911625018376, 69823250036772, 46 },
    };
    for (const auto& c : cases)
    {
        const auto p = envelopePlan (c.rate, c.channels, c.frames);
        ASSERT_TRUE (p.ok) << c.rate << " " << c.frames;
        EXPECT_EQ (p.boxFrames, c.box);
        EXPECT_EQ (p.leafFrames, c.leaf);
        EXPECT_EQ (p.leaves, c.leaves);
        EXPECT_EQ (p.nodes, c.nodes);
        EXPECT_EQ (p.levels, c.levels);
        // Counts 64 bytes per leaf, 256 per node and a fixed 256: 3 leaves with 6 nodes need 192 +
        // 1536 + 256 = 1984 bytes.
        EXPECT_EQ (p.memory, c.leaves * 64 + c.nodes * 256 + 256);
    }

    struct Refused { std::uint32_t rate, channels; std::uint64_t frames; };
    // These cases lie just outside the limits: one hertz below and above the rates, no channel and
    // a third one, no frames, and one frame more than the largest count accepted above.
    const Refused refused[] = { { 7999, 1, 100 }, { 768001, 1, 100 }, { 44100, 0, 100 }, { 44100, 3, 100 },
                                { 44100, 1, 0 }, { 44100, 1, std::uint64_t { 1 } << 53 } };
    for (const auto& r : refused)
        EXPECT_FALSE (envelopePlan (r.rate, r.channels, r.frames).ok) << r.rate << " " << r.channels << " " << r.frames;
}

TEST (EnvelopeIndex, OneFrameIsOneNodeOnOneLevel)
{
    EnvelopeIndex index;
    ASSERT_TRUE (build (index, 44100, { { 0.5f } }));
    EXPECT_EQ (index.levels, 1u);
    EXPECT_EQ (index.nodeCount, 1u);
    EXPECT_EQ (index.leavesWritten, 1u);
    EXPECT_TRUE (index.complete());
    EXPECT_EQ (index.done, 1);
    const auto* root = index.root();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->signals[left].count, 1u);
    EXPECT_EQ (root->signals[left].max, 0.5);
    // A single frame does not fill its box of 6, yet its mean is taken over the one frame present.
    EXPECT_EQ (root->signals[left].envelope, 0.5);
    // Asking for a level the index does not have gives null.
    EXPECT_EQ (index.node (1, 0), nullptr);
}

TEST (EnvelopeIndex, ThreeLeavesGiveLevelsOfThreeTwoAndOne)
{
    const auto x = noise (258 * 3, 7);
    EnvelopeIndex index;
    ASSERT_TRUE (build (index, 48000, { x }));
    ASSERT_EQ (index.levels, 3u);
    EXPECT_EQ (index.levelSize[0], 3u);
    EXPECT_EQ (index.levelSize[1], 2u);
    EXPECT_EQ (index.levelSize[2], 1u);
    // The odd leaf out is carried up alone.
    EXPECT_EQ (std::memcmp (index.node (0, 2), index.node (1, 1), sizeof (EnvelopeNode)), 0);

    // Repeats the build's merge order, first leaf with second and then the third. Floating-point
    // sums depend on that order, and the comparison is of bytes, so another order could fail it.
    EnvelopeNode expected = *index.node (0, 0);
    mergeEnvelopeNodes (expected, *index.node (0, 1));
    EXPECT_EQ (std::memcmp (&expected, index.node (1, 0), sizeof (EnvelopeNode)), 0);
    mergeEnvelopeNodes (expected, *index.node (0, 2));
    EXPECT_EQ (std::memcmp (&expected, index.root(), sizeof (EnvelopeNode)), 0);
}

TEST (EnvelopeIndex, TheRootSummarisesTheWholeStereoSignal)
{
    // 37 full leaves and one of 100 frames, so the short leaf and the odd nodes carried upwards
    // are covered too.
    const size_t frames = 258 * 37 + 100;
    const auto l = noise (frames, 1);
    const auto r = noise (frames, 2);
    EnvelopeIndex index;
    ASSERT_TRUE (build (index, 44100, { l, r }));
    const auto* root = index.root();
    ASSERT_NE (root, nullptr);
    for (int s = 0; s < 4; ++s)
    {
        double lo = 1e9, hi = -1e9;
        for (size_t i = 0; i < frames; ++i)
        {
            // The noise values are multiples of 2^-23, so these float sums and differences, below
            // 2 in size or exactly -2, are exact. That is why min and max can be compared without
            // a tolerance.
            const double v = s == left ? l[i] : s == right ? r[i] : s == mid ? (l[i] + r[i]) * 0.5 : (l[i] - r[i]) * 0.5;
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        EXPECT_EQ (root->signals[s].count, frames) << s;
        EXPECT_EQ (root->signals[s].min, lo) << s;
        EXPECT_EQ (root->signals[s].max, hi) << s;
    }
    // The nodes of each level split the whole signal among them, so their counts add up to the
    // frame count with nothing lost or counted twice.
    for (std::uint32_t j = 0; j < index.levels; ++j)
    {
        std::uint64_t count = 0;
        for (std::uint64_t i = 0; i < index.levelSize[j]; ++i)
            count += index.node (j, i)->signals[side].count;
        EXPECT_EQ (count, frames) << j;
    }
    // Entries 2 and 3 are rightPresent and sidePresent; the mono test below checks the names along
    // with the opposite values.
    EXPECT_EQ (index.observations[2].value, 1.0);
    EXPECT_EQ (index.observations[3].value, 1.0);
}

TEST (EnvelopeIndex, AMonoSourceLeavesRightAndSideEmpty)
{
    EnvelopeIndex index;
    ASSERT_TRUE (build (index, 44100, { noise (1000, 3) }));
    const auto* root = index.root();
    EXPECT_EQ (root->signals[left].count, 1000u);
    // Mid is still filled for a mono source, while right and side keep a count of 0.
    EXPECT_EQ (root->signals[mid].count, 1000u);
    EXPECT_EQ (root->signals[right].count, 0u);
    EXPECT_EQ (root->signals[side].count, 0u);
    const std::pair<std::string_view, double> expected[] = {
        { "leafFrames", 258.0 }, { "envelopeBoxFrames", 6.0 }, { "rightPresent", 0.0 }, { "sidePresent", 0.0 }
    };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (index.observations[i].name, expected[i].first);
        EXPECT_EQ (index.observations[i].value, expected[i].second);
    }
}

TEST (EnvelopeIndex, StepSizeDoesNotChangeTheIndex)
{
    const auto l = noise (5000, 4);
    const auto r = noise (5000, 5);
    EnvelopeIndex a, b;
    ASSERT_TRUE (build (a, 44100, { l, r }, 1024));
    // Neither 7 nor 1024 divides 258, so appends end in the middle of leaves and boxes. Equal
    // bytes show that the state of an unfinished leaf or box carries over from one append to the
    // next.
    ASSERT_TRUE (build (b, 44100, { l, r }, 7));
    ASSERT_EQ (a.nodeCount, b.nodeCount);
    EXPECT_EQ (std::memcmp (a.nodes.get(), b.nodes.get(), a.nodeCount * sizeof (EnvelopeNode)), 0);
    EXPECT_EQ (std::memcmp (a.leafStarts.get(), b.leafStarts.get(), a.leafCount * sizeof (EnvelopeLeafStart)), 0);
}

TEST (EnvelopeIndex, PeakIsTheLargestBoxMean)
{
    // At 44.1 kHz a box is 6 frames: an alternating signal averages to nothing in every box.
    // The signal's end cuts the last box to 3 frames, and its mean counts all the same.
    std::vector<float> alternating (603);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 == 0 ? 1.0f : -1.0f;
    EnvelopeIndex index;
    ASSERT_TRUE (build (index, 44100, { alternating }));
    const auto& root = index.root()->signals[left];
    EXPECT_EQ (root.max, 1.0);
    // The last box holds +1, -1, +1, and its mean is 1/3. Dividing by the full 6 frames would give
    // 1/6, and dropping the short box would give 0.
    EXPECT_EQ (root.envelope, 1.0 / 3.0);
}

TEST (EnvelopeIndex, ANaNIsLeftOutAndRestartsTheSmoothers)
{
    auto x = noise (258 * 2, 6);
    x[257] = quietNaN; // the last frame of the first leaf
    EnvelopeIndex index;
    ASSERT_TRUE (build (index, 44100, { x }));
    // Mid is built from the same frame, so it loses the sample as well.
    EXPECT_EQ (index.node (0, 0)->signals[left].count, 257u);
    EXPECT_EQ (index.node (0, 0)->signals[mid].count, 257u);
    EXPECT_EQ (index.node (0, 1)->signals[left].count, 258u);
    // Holds the smoother state with which the second leaf begins. The NaN comes directly before
    // it, so the state has to be back at zero, just as at the first leaf.
    const auto& start = index.leafStarts[1];
    EXPECT_EQ (start.low[left], 0.0);
    EXPECT_EQ (start.high[left], 0.0);
    EXPECT_EQ (start.low[mid], 0.0);
    EXPECT_EQ (index.leafStarts[0].low[left], 0.0);
}

TEST (EnvelopeIndex, AppendRefusesWhatDoesNotFit)
{
    const auto x = noise (300, 8);
    const float* mono[1] = { x.data() };
    const float* missing[2] = { x.data(), nullptr };

    EnvelopeIndex unprepared;
    EXPECT_FALSE (unprepared.append (mono, 1, 1));
    // An index that was not prepared refuses even an empty append; a prepared one accepts it
    // further down, where the null channel is not needed.
    EXPECT_FALSE (unprepared.append (mono, 1, 0));
    EXPECT_FALSE (unprepared.prepare (44100, 3, 300));
    EXPECT_EQ (unprepared.nodes, nullptr);

    EnvelopeIndex index;
    ASSERT_TRUE (index.prepare (44100, 2, 300));
    EXPECT_FALSE (index.append (mono, 1, 10));
    EXPECT_FALSE (index.append (missing, 2, 10));
    EXPECT_FALSE (index.append (nullptr, 2, 10));
    EXPECT_TRUE (index.append (missing, 2, 0));
    const float* stereo[2] = { x.data(), x.data() };
    // One frame too many refuses the whole append instead of taking the 300 that fit, as
    // framesDone shows next.
    EXPECT_FALSE (index.append (stereo, 2, 301));
    EXPECT_EQ (index.framesDone, 0u);
    EXPECT_TRUE (index.append (stereo, 2, 300));
    EXPECT_FALSE (index.append (stereo, 2, 1));
    EXPECT_TRUE (index.complete());
}

TEST (EnvelopeIndex, MergeTakesTheSourceIntoAnEmptyTarget)
{
    EnvelopeNode a, b;
    // In order: min, max, envelope, sumSquares, lowEnergy, midEnergy, highEnergy and count. The
    // checks further down depend on this order.
    b.signals[left] = { -0.5, 0.25, 1.0, 0.125, 2.0, 3.0, 4.0, 10 };
    mergeEnvelopeNodes (a, b);
    EXPECT_EQ (std::memcmp (&a.signals[left], &b.signals[left], sizeof b.signals[left]), 0);
    EXPECT_EQ (a.signals[right].count, 0u);

    EnvelopeNode c;
    c.signals[left] = { -0.25, 0.75, 0.5, 0.5, 1.0, 1.0, 1.0, 5 };
    // Merging takes the smaller min, the larger max and envelope, and adds the rest: the envelope
    // is the larger of 0.125 and 0.5, the squares are 1.0 + 0.5 and the count is 10 + 5.
    mergeEnvelopeNodes (a, c);
    const auto& m = a.signals[left];
    EXPECT_EQ (m.min, -0.5);
    EXPECT_EQ (m.max, 0.75);
    EXPECT_EQ (m.envelope, 0.5);
    EXPECT_EQ (m.sumSquares, 1.5);
    EXPECT_EQ (m.lowEnergy, 3.0);
    EXPECT_EQ (m.midEnergy, 4.0);
    EXPECT_EQ (m.highEnergy, 5.0);
    EXPECT_EQ (m.count, 15u);
}

TEST (EnvelopeIndex, SessionStepsAppendAtMost1024FramesOfAPlanarSource)
{
    const size_t frames = 2500;
    auto planar = noise (frames, 9);
    const auto r = noise (frames, 10);
    // Planar layout: the right channel follows the whole left one, so right frame i is at index
    // 2500 + i. The step has to find it from the total frame count, not from the frames done so
    // far.
    planar.insert (planar.end(), r.begin(), r.end());
    const std::vector<float> l (planar.begin(), planar.begin() + frames);

    EnvelopeIndex stepped, whole;
    ASSERT_TRUE (stepped.prepare (44100, 2, frames));
    std::vector<std::uint64_t> done;
    while (! stepped.complete())
    {
        ASSERT_TRUE (appendEnvelopeStep (stepped, planar.data()));
        done.push_back (stepped.framesDone);
    }
    EXPECT_EQ (done, (std::vector<std::uint64_t> { 1024, 2048, 2500 }));
    EXPECT_FALSE (appendEnvelopeStep (stepped, nullptr));
    // Builds the reference in a single append, so the comparison shows that the stepped path gives
    // the same bytes.
    ASSERT_TRUE (build (whole, 44100, { l, r }, frames));
    EXPECT_EQ (std::memcmp (stepped.nodes.get(), whole.nodes.get(), whole.nodeCount * sizeof (EnvelopeNode)), 0);
}

TEST (EnvelopeIndex, StepProgressCountsTheFirstFivePercent)
{
    // In the rows with frames, total is the number of 1024-frame steps plus one, so 2500 frames
    // give 3 + 1 = 4. The step is one more than the full 1024s done: 1024 gives 2, and 2500 gives
    // 3. Both stop at the largest 32-bit value, and no frames at all give zeros.
    struct Case { std::uint64_t done, frames; double progress; std::uint32_t step, total; };
    const Case cases[] = {
        { 0, 2500, 0.0, 1, 4 },   { 1024, 2500, 0.05 * 1024 / 2500, 2, 4 }, { 2500, 2500, 0.05, 3, 4 },
        { 0, 1024, 0.0, 1, 2 },   { 1, 1, 0.05, 1, 2 },                      { 0, 0, 0.0, 0, 0 },
        { (std::uint64_t { 1 } << 53) - 1, (std::uint64_t { 1 } << 53) - 1, 0.05, 0xffffffffu, 0xffffffffu },
    };
    for (const auto& c : cases)
    {
        const auto p = envelopeStepProgress (c.done, c.frames);
        EXPECT_EQ (p.progress, c.progress) << c.done << " of " << c.frames;
        EXPECT_EQ (p.step, c.step) << c.done << " of " << c.frames;
        EXPECT_EQ (p.total, c.total) << c.done << " of " << c.frames;
    }
}

namespace
{
/** The span's statistics read straight from the samples: the smoothers run from the first frame,
    the statistics take the span's frames and the box means end at every box edge and at the span's end. */
EnvelopeNode readSpan (const std::vector<std::vector<float>>& x, std::uint32_t rate, std::uint32_t box,
                       std::uint64_t start, std::uint64_t end)
{
    tamblet::dorvel::TraceAccumulator accumulator;
    const auto channels = static_cast<int> (x.size());
    accumulator.setRate (channels, rate);
    tamblet::dorvel::TraceState state;
    // Starts at frame 0 and not at the span, because the smoothers carry their history into it.
    // The last argument of add keeps frames before the span out of the statistics.
    for (std::uint64_t k = 0; k < end; ++k)
    {
        accumulator.add (x[0][k], channels == 2 ? static_cast<double> (x[1][k]) : 0.0, state, k >= start);
        // Boxes are counted from frame 0, not from the span. With boxes of 6 and a start of 100,
        // the first mean covers frames 100 and 101, and full boxes follow from 102.
        if (k >= start && ((k + 1) % box == 0 || k + 1 == end))
            tamblet::dorvel::TraceAccumulator::flushPeak (state);
    }
    EnvelopeNode node;
    std::copy (std::begin (state.stats), std::end (state.stats), node.signals);
    return node;
}

std::vector<float> planar (const std::vector<std::vector<float>>& x)
{
    std::vector<float> all;
    for (const auto& c : x)
        all.insert (all.end(), c.begin(), c.end());
    return all;
}
} // namespace

TEST (EnvelopeIndex, SpanStatisticsEqualTheSpanReadFromItsSamples)
{
    // 44100 Hz: boxes of 6 frames, leaves of 258; 21 leaves, the last one short.
    constexpr std::uint64_t frames = 258 * 20 + 100;
    auto l = noise (frames, 3);
    auto r = noise (frames, 4);
    // This falls in the leaf of frames 774 to 1031. The span from 900 to 4000 cuts that leaf
    // before the NaN, so reading it has to pass over the NaN.
    l[1000] = quietNaN;   // inside a cut leaf: the replay restarts the smoothers as the build did
    r[3000] = quietNaN;
    struct Span { std::uint64_t start, end; };
    const Span spans[] = {
        { 0, frames },          // every leaf whole: merged groups only
        { 0, 258 },             // one leaf
        { 258, 258 * 17 },      // aligned groups of 1, 2, 4 and 8 leaves
        { 1, 2 },               // one frame inside a leaf
        { 100, 200 },
        { 250, 270 },           // two cut leaves, none whole
        { 900, 4000 },          // cut leaves at both ends, whole ones between
        { 258 * 20 + 5, frames },
        { 517, frames },
        { 10, 20000000 },       // the end is clamped to the frames appended
    };
    for (std::uint32_t channels : { 2u, 1u })
    {
        std::vector<std::vector<float>> x { l };
        if (channels == 2)
            x.push_back (r);
        EnvelopeIndex index;
        ASSERT_TRUE (build (index, 44100, x));
        const std::vector<float> source = planar (x);
        for (const Span& sp : spans)
        {
            const std::uint64_t end = std::min (sp.end, frames);
            const EnvelopeSpan span = index.spanStats (sp.start, sp.end, source.data());
            const EnvelopeNode expected = readSpan (x, 44100, 6, sp.start, end);
            std::uint64_t cut = 0;     // frames whose leaf the span does not hold whole
            std::uint64_t whole = 0;   // finite left samples of the whole leaves
            // k / 258 * 258 is the first frame of k's leaf. The leaf's end is limited to frames,
            // so the short last leaf counts as whole when the span reaches the end. For 250 to
            // 270, both leaves are cut: 8 + 12 = 20 frames.
            for (std::uint64_t k = sp.start; k < end; ++k)
                if (k / 258 * 258 < sp.start || std::min (k / 258 * 258 + 258, frames) > end)
                    ++cut;
                else if (std::isfinite (x[0][k]))
                    ++whole;
            EXPECT_EQ (span.samplesRead, cut) << sp.start << " " << sp.end;
            for (int s = 0; s < 4; ++s)
            {
                const auto& got = span.stats.signals[s];
                const auto& want = expected.signals[s];
                const std::string where = std::to_string (channels) + " " + std::to_string (sp.start) + " " + std::to_string (s);
                // A different count means different samples were taken, so the comparisons after
                // it would say nothing more.
                ASSERT_EQ (got.count, want.count) << where;
                EXPECT_EQ (got.min, want.min) << where;
                EXPECT_EQ (got.max, want.max) << where;
                EXPECT_EQ (got.envelope, want.envelope) << where;
                // Sums get a relative tolerance because merged nodes add up in another order than
                // a run over the samples. Min, max and envelope do not depend on order and must
                // match exactly.
                EXPECT_NEAR (got.sumSquares, want.sumSquares, 1e-9 * want.sumSquares) << where;
                EXPECT_NEAR (got.lowEnergy, want.lowEnergy, 1e-9 * want.lowEnergy) << where;
                EXPECT_NEAR (got.midEnergy, want.midEnergy, 1e-9 * want.midEnergy) << where;
                EXPECT_NEAR (got.highEnergy, want.highEnergy, 1e-9 * want.highEnergy) << where;
            }
            // Without the samples only the whole leaves count.
            const EnvelopeSpan stored = index.spanStats (sp.start, sp.end, nullptr);
            EXPECT_EQ (stored.samplesRead, 0u);
            EXPECT_EQ (stored.stats.signals[left].count, whole) << sp.start;
        }
        // An empty span and one that ends before it starts both give empty statistics rather than
        // an error.
        EXPECT_EQ (index.spanStats (5, 5, source.data()).stats.signals[left].count, 0u);
        EXPECT_EQ (index.spanStats (9, 5, source.data()).stats.signals[left].count, 0u);
    }
}

TEST (EnvelopeIndex, SpanStatisticsOfAnIndexBeingBuiltStopAtItsLastFrame)
{
    const auto l = noise (258 * 8, 5);
    EnvelopeIndex index;
    ASSERT_TRUE (index.prepare (44100, 1, l.size()));
    const float* data[1] = { l.data() };
    // Three whole leaves and 40 frames of a fourth are in, while the span asked for below runs to
    // the planned end of 8 leaves.
    ASSERT_TRUE (index.append (data, 1, 258 * 3 + 40));
    const EnvelopeSpan span = index.spanStats (100, l.size(), l.data());
    const EnvelopeNode expected = readSpan ({ l }, 44100, 6, 100, 258 * 3 + 40);
    EXPECT_EQ (span.stats.signals[left].count, 258u * 3 + 40 - 100);
    EXPECT_EQ (span.stats.signals[left].max, expected.signals[left].max);
    // Frames 100 to 257 are the 158 of the cut leaf. The leaf in progress has to be read from the
    // samples too, which adds 40.
    EXPECT_EQ (span.samplesRead, 158u + 40u) << "the cut first leaf and the leaf in progress";
}

TEST (EnvelopeIndex, SummarisedSpanRows)
{
    tamblet::dorvel::SignalStats st;
    st.min = -0.5;
    st.max = 0.25;
    st.envelope = 0.125;
    st.sumSquares = 4.0;
    st.lowEnergy = 1.0;
    st.midEnergy = 2.0;
    st.highEnergy = 3.0;
    st.count = 16;
    const auto row = summariseSpan (st, 100, 116, 2, true);
    // The first three columns repeat the arguments. Column 5 is the larger of |min| and |max|,
    // 0.5, and column 7 is the root mean square, sqrt (4 / 16) = 0.5. Columns 11 and 12 are the
    // count and the status, here 0 because all 16 frames of the span were counted.
    const double expected[] { 100, 116, 2, -0.5, 0.25, 0.5, 0.125, 0.5, 1, 2, 3, 16, 0 };
    for (size_t i = 0; i < spanRowColumns; ++i)
        EXPECT_EQ (row[i], expected[i]) << i;

    struct Case { std::uint64_t count; double sumSquares; bool present; double status; };
    // The span has 16 frames. One sample missing gives 5, a full span with no energy gives 7, and
    // an absent signal gives 3 where a present one with no samples gives 5.
    const Case cases[] { { 15, 4.0, true, 5 }, { 16, 0.0, true, 7 }, { 0, 0.0, false, 3 }, { 0, 0.0, true, 5 } };
    for (const Case& c : cases)
    {
        st.count = c.count;
        st.sumSquares = c.sumSquares;
        const auto r = summariseSpan (st, 100, 116, 1, c.present);
        EXPECT_EQ (r[12], c.status) << c.count << " " << c.present;
        EXPECT_EQ (r[11], static_cast<double> (c.count));
        EXPECT_EQ (r[0], 100.0);
        EXPECT_EQ (r[2], 1.0);
        // A row without samples has no measured value.
        for (size_t i = 3; i <= 10; ++i)
            EXPECT_EQ (std::isnan (r[i]), c.count == 0 || ! c.present) << i;
    }
}
