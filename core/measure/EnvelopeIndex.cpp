/*
 * Builds a pyramid of level statistics over a whole source and answers questions about a span of
 * it, from stored nodes where it can. An index is prepared for a fixed rate, channel count and
 * length, then filled in order by append, directly or in small steps. A finished leaf is passed up
 * to the parents it completes, so nodes can be read while the build goes on. A span query merges
 * whole leaves and recomputes the cut ones from the source, which works because the smoother state
 * at the start of each leaf is kept beside the nodes.
 */
#include "core/measure/EnvelopeIndex.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>

namespace vantrel::session
{
namespace
{
using tamblet::dorvel::SignalStats;

// Up to this bound a double holds every whole number exactly, so frame positions survive the
// conversion in summariseSpan.
constexpr std::uint64_t maxFrames = (std::uint64_t { 1 } << 53) - 1;
constexpr std::uint64_t u64Max = ~std::uint64_t { 0 };

/** a * b + c, or false when it does not fit 64 bits. */
bool mulAdd (std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t& out) noexcept
{
    // Dividing keeps the test itself from wrapping: a * b + c fits exactly when b is at most
    // (u64Max - c) / a, rounded down.
    if (a != 0 && b > (u64Max - c) / a)
        return false;
    out = a * b + c;
    return true;
}
} // namespace

EnvelopePlan envelopePlan (std::uint32_t rate, std::uint32_t channels, std::uint64_t frames) noexcept
{
    EnvelopePlan plan;
    if (rate < 8000 || rate > 768000 || (channels != 1 && channels != 2) || frames == 0 || frames > maxFrames)
        return plan;

    // The box is the rate over 8000 rounded to nearest, and the leaf the smallest multiple of it
    // that reaches 256 frames, so no box straddles two leaves. At 48000 Hz the box is 52000 / 8000
    // = 6 and the leaf 261 / 6 * 6 = 43 * 6 = 258 frames.
    const std::uint32_t box = std::max<std::uint32_t> ((rate + 4000) / 8000, 1);
    const std::uint32_t leaf = (box + 255) / box * box;
    const std::uint64_t leaves = (frames + leaf - 1) / leaf;
    std::uint64_t nodes = 0;
    std::uint32_t levels = 0;
    // Each level has half the nodes of the one below, rounded up, until one root is left. Five
    // leaves give 5 + 3 + 2 + 1 = 11 nodes in 4 levels.
    for (std::uint64_t size = leaves;; size = (size + 1) / 2)
    {
        nodes += size;
        ++levels;
        if (size == 1)
            break;
    }

    std::uint64_t memory = 0;
    if (! mulAdd (nodes, sizeof (EnvelopeNode), 256, memory) || ! mulAdd (leaves, sizeof (EnvelopeLeafStart), memory, memory))
        return plan;

    plan.ok = true;
    plan.leaves = leaves;
    plan.nodes = nodes;
    plan.boxFrames = box;
    plan.leafFrames = leaf;
    plan.levels = levels;
    plan.memory = memory;
    return plan;
}

void mergeEnvelopeNodes (EnvelopeNode& target, const EnvelopeNode& source) noexcept
{
    for (int s = 0; s < 4; ++s)
    {
        const SignalStats& from = source.signals[s];
        SignalStats& to = target.signals[s];
        // The extremes of a signal without samples mean nothing, so they must not enter the
        // minimum or maximum.
        if (from.count == 0)
            continue;
        if (to.count == 0)
        {
            to = from;
            continue;
        }
        to.min = std::min (to.min, from.min);
        to.max = std::max (to.max, from.max);
        to.envelope = std::max (to.envelope, from.envelope);
        // Sums and counts are kept rather than averages, so the RMS can still be worked out after
        // merges of unequal lengths.
        to.sumSquares += from.sumSquares;
        to.lowEnergy += from.lowEnergy;
        to.midEnergy += from.midEnergy;
        to.highEnergy += from.highEnergy;
        to.count += from.count;
    }
}

bool EnvelopeIndex::prepare (std::uint32_t rate, std::uint32_t channelCount, std::uint64_t frames) noexcept
{
    nodes.reset();
    leafStarts.reset();
    *this = EnvelopeIndex {};

    // A refusal from here on leaves the index empty: the old storage is already gone and the
    // counters are back at their defaults.
    const EnvelopePlan plan = envelopePlan (rate, channelCount, frames);
    if (! plan.ok)
        return false;
    // A throwing new would end the program in this noexcept function. Both arrays stay local until
    // both exist, so the index never owns just one.
    std::unique_ptr<EnvelopeNode[]> nodeStorage (new (std::nothrow) EnvelopeNode[plan.nodes]);
    std::unique_ptr<EnvelopeLeafStart[]> leafStorage (new (std::nothrow) EnvelopeLeafStart[plan.leaves]);
    if (nodeStorage == nullptr || leafStorage == nullptr)
        return false;

    nodes = std::move (nodeStorage);
    leafStarts = std::move (leafStorage);
    leafCount = plan.leaves;
    nodeCount = plan.nodes;
    levels = plan.levels;
    boxFrames = plan.boxFrames;
    leafFrames = plan.leafFrames;
    totalFrames = frames;
    std::uint64_t offset = 0;
    std::uint64_t size = plan.leaves;
    for (std::uint32_t j = 0; j < levels; ++j)
    {
        // The levels lie one after another in `nodes`, leaves first. At most 2^53 - 1 frames in
        // leaves of 256 or more make no more than 2^45 leaves, hence 46 levels, within the 64
        // entries.
        levelOffset[j] = offset;
        levelSize[j] = size;
        offset += size;
        size = (size + 1) / 2;
    }
    channels = channelCount;
    accumulator.setRate (static_cast<int> (channelCount), static_cast<double> (rate));
    const double stereo = channelCount == 2 ? 1.0 : 0.0;
    observations[0] = { "leafFrames", static_cast<double> (leafFrames), 1, MeasureReason::none, 0 };
    observations[1] = { "envelopeBoxFrames", static_cast<double> (boxFrames), 1, MeasureReason::none, 0 };
    observations[2] = { "rightPresent", stereo, 1, MeasureReason::none, 0 };
    observations[3] = { "sidePresent", stereo, 1, MeasureReason::none, 0 };
    memoryCharged = plan.memory;
    started = 1;
    return true;
}

const EnvelopeNode* EnvelopeIndex::node (std::uint32_t level, std::uint64_t i) const noexcept
{
    // The size check matters because levels are contiguous: an index past the end of one would
    // land in the next. A node that endLeaf has not filled yet is returned in its initial state.
    if (nodes == nullptr || level >= levels || i >= levelSize[level])
        return nullptr;
    return &nodes[levelOffset[level] + i];
}

bool EnvelopeIndex::append (const float* const* channelData, std::uint32_t channelCount, std::uint64_t frames) noexcept
{
    if (nodes == nullptr || channelCount != channels)
        return false;
    if (frames == 0)
        return true;
    // The room left is compared rather than framesDone + frames, which could wrap for a huge
    // argument.
    if (channelData == nullptr || channelData[0] == nullptr || (channels == 2 && channelData[1] == nullptr)
        || frames > totalFrames - framesDone)
        return false;

    const float* left = channelData[0];
    const float* right = channels == 2 ? channelData[1] : nullptr;
    for (std::uint64_t k = 0; k < frames; ++k)
    {
        if (framesDone % leafFrames == 0)
        {
            // Saved before the leaf's first frame goes in, so replayLeaf can start from it even
            // while the leaf is still being filled.
            EnvelopeLeafStart& start = leafStarts[framesDone / leafFrames];
            std::copy (std::begin (running.lowPass250), std::end (running.lowPass250), start.low);
            std::copy (std::begin (running.lowPass2500), std::end (running.lowPass2500), start.high);
        }
        accumulator.add (left[k], right != nullptr ? static_cast<double> (right[k]) : 0.0, running, true);
        ++framesDone;
        const bool last = framesDone == totalFrames;
        // The box is closed before the leaf, since endLeaf copies the statistics and clears them.
        // The last box and the last leaf may be short.
        if (framesDone % boxFrames == 0 || last)
            tamblet::dorvel::TraceAccumulator::flushPeak (running);
        if (framesDone % leafFrames == 0 || last)
            endLeaf();
    }
    if (framesDone == totalFrames)
        done = 1;
    return true;
}

void EnvelopeIndex::endLeaf() noexcept
{
    std::uint64_t i = leavesWritten;
    nodes[i] = EnvelopeNode {};
    std::copy (std::begin (running.stats), std::end (running.stats), nodes[i].signals);
    ++leavesWritten;
    // Only the statistics restart; the smoothers in `running` carry on across the leaf edge.
    std::fill (std::begin (running.stats), std::end (running.stats), SignalStats {});

    // A parent is written once its right child exists, or when its left child is the last of its
    // level. The walk ends below the top level: a one-leaf index has no level above its leaf.
    for (std::uint32_t j = 0; j + 1 < levels; ++j)
    {
        // With five leaves, leaf 2 stops here to wait for leaf 3. Leaf 4 has no right sibling, so
        // it is copied up to node 2 of level 1 and node 1 of level 2, where it merges with node 0
        // into the root.
        if (i % 2 == 0 && i + 1 < levelSize[j])
            return;
        EnvelopeNode parent = nodes[levelOffset[j] + (i & ~std::uint64_t { 1 })];
        if ((i | 1) < levelSize[j])
            mergeEnvelopeNodes (parent, nodes[levelOffset[j] + (i | 1)]);
        i /= 2;
        nodes[levelOffset[j + 1] + i] = parent;
    }
}

std::array<const float*, 2> EnvelopeIndex::planarChannels (const float* planarSource) const noexcept
{
    // The right channel starts after the full planned length, not after the frames appended so
    // far.
    return { planarSource, channels == 2 && planarSource != nullptr ? planarSource + totalFrames : nullptr };
}

void EnvelopeIndex::replayLeaf (std::uint64_t leaf, std::uint64_t from, std::uint64_t to, std::array<const float*, 2> sourceChannels,
                                EnvelopeSpan& span) const noexcept
{
    // The leaf's frames before the span only bring the smoothers to where the build had them.
    tamblet::dorvel::TraceState state;
    const EnvelopeLeafStart& begin = leafStarts[leaf];
    std::copy (std::begin (begin.low), std::end (begin.low), state.lowPass250);
    std::copy (std::begin (begin.high), std::end (begin.high), state.lowPass2500);
    const float* left = sourceChannels[0];
    const float* right = channels == 2 ? sourceChannels[1] : nullptr;
    for (std::uint64_t k = leaf * leafFrames; k < to; ++k)
    {
        const bool inSpan = k >= from;
        accumulator.add (left[k], right != nullptr ? static_cast<double> (right[k]) : 0.0, state, inSpan);
        // Boxes stay on the build's grid; the extra flush at `to` closes a box that the span or
        // the source ends early.
        if (inSpan && ((k + 1) % boxFrames == 0 || k + 1 == to))
            tamblet::dorvel::TraceAccumulator::flushPeak (state);
    }
    EnvelopeNode part;
    std::copy (std::begin (state.stats), std::end (state.stats), part.signals);
    mergeEnvelopeNodes (span.stats, part);
    // Lead-in frames are not counted: with leaves of 258 frames, the span 300..400 runs frames 258
    // to 399 but adds 100.
    span.samplesRead += to - from;
}

EnvelopeSpan EnvelopeIndex::spanStats (std::uint64_t start, std::uint64_t end, const float* planarSource) const noexcept
{
    return spanStats (start, end, planarChannels (planarSource));
}

EnvelopeSpan EnvelopeIndex::spanStats (std::uint64_t start, std::uint64_t end, std::array<const float*, 2> sourceChannels) const noexcept
{
    EnvelopeSpan span;
    end = std::min (end, framesDone);
    if (nodes == nullptr || leafFrames == 0 || boxFrames == 0 || start >= end)
        return span;

    const std::uint64_t leaf = leafFrames;
    auto leafEnd = [&] (std::uint64_t i) { return std::min ((i + 1) * leaf, totalFrames); };
    const std::uint64_t firstLeaf = start / leaf;
    const std::uint64_t lastLeaf = (end - 1) / leaf;
    // The leaves the span covers whole and that are stored: wholeFrom .. wholeTo.
    const std::uint64_t wholeFrom = start % leaf == 0 ? firstLeaf : firstLeaf + 1;
    // A leaf still being filled is not in `nodes`, so whole leaves stop at leavesWritten. For 1000
    // frames in leaves of 258, the span 100..900 touches leaves 0 to 3, of which 1 and 2 are
    // whole.
    const std::uint64_t wholeTo = std::min (leafEnd (lastLeaf) <= end ? lastLeaf + 1 : lastLeaf, leavesWritten);

    auto replay = [&] (std::uint64_t from, std::uint64_t to)
    {
        if (sourceChannels[0] == nullptr || (channels == 2 && sourceChannels[1] == nullptr) || leafStarts == nullptr)
            return;
        for (std::uint64_t i = from / leaf; from < to; ++i)
        {
            const std::uint64_t stop = std::min (to, leafEnd (i));
            replayLeaf (i, from, stop, sourceChannels, span);
            from = stop;
        }
    };

    // A short span must stop here: for 10..20 wholeFrom is 1, and the first replay below would run
    // on to frame 258.
    if (wholeFrom >= wholeTo)
    {
        replay (start, end);
        return span;
    }
    // For the span 100..900 this replays 158 frames and the last replay 126; the other 516 come
    // from two nodes.
    replay (start, wholeFrom * leaf);
    for (std::uint64_t i = wholeFrom; i < wholeTo;)
    {
        // The largest group that starts at i, is aligned to its size and ends within the span.
        std::uint32_t level = 0;
        // A group that passes the last leaf is clipped to leafCount, so the span 0..1000 over four
        // leaves climbs to the root. The chosen group ends no later than leavesWritten, so endLeaf
        // has already written its node. The bound of 63 keeps the shift within 64 bits.
        while (level + 1 < levels && level + 1 < 63 && i % (std::uint64_t { 2 } << level) == 0
               && std::min (i + (std::uint64_t { 2 } << level), leafCount) <= wholeTo)
            ++level;
        mergeEnvelopeNodes (span.stats, nodes[levelOffset[level] + (i >> level)]);
        i = std::min (i + (std::uint64_t { 1 } << level), leafCount);
    }
    replay (leafEnd (wholeTo - 1), end);
    return span;
}

std::array<double, spanRowColumns> summariseSpan (const SignalStats& st, std::uint64_t start, std::uint64_t end,
                                                  std::uint32_t channel, bool present) noexcept
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::array<double, spanRowColumns> row {};
    row.fill (nan);
    row[0] = static_cast<double> (start);
    row[1] = static_cast<double> (end);
    row[2] = static_cast<double> (channel);
    row[11] = static_cast<double> (st.count);
    if (present && st.count != 0)
    {
        row[3] = st.min;
        row[4] = st.max;
        row[5] = std::max (std::fabs (st.min), std::fabs (st.max));
        row[6] = st.envelope;
        row[7] = std::sqrt (st.sumSquares / static_cast<double> (st.count));
        row[8] = st.lowEnergy;
        row[9] = st.midEnergy;
        row[10] = st.highEnergy;
    }
    const std::uint64_t length = end > start ? end - start : 0;
    // The order decides which status wins: a short count gives 5 even when the signal is silent.
    // The negated test also gives 7 for a NaN sum.
    row[12] = ! present ? 3.0 : st.count != length ? 5.0 : ! (st.sumSquares > 0.0) ? 7.0 : 0.0;
    return row;
}

bool appendEnvelopeStep (EnvelopeIndex& index, const float* planarSource) noexcept
{
    if (planarSource == nullptr)
        return false;
    return appendEnvelopeStep (index, index.planarChannels (planarSource));
}

bool appendEnvelopeStep (EnvelopeIndex& index, std::array<const float*, 2> sourceChannels) noexcept
{
    const bool two = index.channels == 2;
    if (sourceChannels[0] == nullptr || (two && sourceChannels[1] == nullptr) || index.nodes == nullptr)
        return false;
    const std::uint64_t at = index.framesDone;
    // Once the index is complete n is 0, which append accepts, so a further step returns true and
    // changes nothing.
    const std::uint64_t n = std::min (envelopeStepFrames, index.totalFrames - at);
    const float* channelData[2] = { sourceChannels[0] + at, two ? sourceChannels[1] + at : nullptr };
    return index.append (channelData, index.channels, n);
}

EnvelopeStepProgress envelopeStepProgress (std::uint64_t framesDone, std::uint64_t frames) noexcept
{
    constexpr std::uint64_t cap = 0xffffffffu;
    EnvelopeStepProgress p;
    if (frames == 0)
        return p;
    p.progress = 0.05 * static_cast<double> (framesDone) / static_cast<double> (frames);
    p.step = static_cast<std::uint32_t> (std::min (framesDone / envelopeStepFrames + 1, cap));
    // Subtracting 1 before the division rounds up without overflow: 3000 frames give 2 + 2 = 4.
    p.total = static_cast<std::uint32_t> (std::min ((frames - 1) / envelopeStepFrames + 2, cap));
    return p;
}
} // namespace vantrel::session
