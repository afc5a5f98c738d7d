/*
 * Turns audio into the weighted mean squares that loudness is worked out from. process filters
 * each channel up to the end of the current hop and adds to its sum of squares; endBlock then
 * joins the channels into one power, puts it into the ring and at every tenth hop stores the means
 * of the newest 40 and 300 hops. prepare must succeed before process accepts anything, and reset
 * starts a new programme without planning again. The fields of the gating walk are only reset
 * here.
 */
#include "core/measure/CoreLoudnessMeter.h"

#include "core/numeric/Bs1770ChannelWeights.h"
#include "core/numeric/KWeightingDesign.h"
#include "core/numeric/KWeightingRun.h"
#include "core/numeric/LoudnessHopPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
constexpr std::int32_t ringSize = 300;
constexpr std::int32_t momentaryHops = 40;

// The filters are recursive, so a NaN or infinity would stay in their states for good, and a
// decaying tail would shrink into slow subnormal numbers.
void flushState (double& s) noexcept
{
    if (! std::isfinite (s) || std::fabs (s) < 1e-15)
        s = 0.0;
}

// Stops at the maximum, since overflowing a signed integer is undefined.
void countUp (std::int32_t& n) noexcept
{
    if (n < std::numeric_limits<std::int32_t>::max())
        ++n;
}

void countUp (std::uint64_t& n) noexcept
{
    if (n < std::numeric_limits<std::uint64_t>::max())
        ++n;
}

// A value that finds no room is counted as dropped and the stored ones stay as they are; a store
// of size 0 drops everything.
void store (DoubleStore& s, std::int32_t& count, std::int32_t& dropped, double value) noexcept
{
    if (count >= 0 && static_cast<std::uint64_t> (count) < s.size)
        s.data[static_cast<std::size_t> (count++)] = value;
    else
        countUp (dropped);
}
} // namespace

CoreLoudnessMeter::CoreLoudnessMeter()
{
    filter.sampleRate = 48000.0;
    filter.channels = 2;
}

void CoreLoudnessMeter::reset() noexcept
{
    clearFilterStates (filter);
    for (auto& s : hopSums)
        s = 0.0;
    activeChannels = 0;
    hopFill = 0;
    history.position = 0;
    history.fill = 0;
    hopsSinceMark = 0;
    momentaryCount = momentaryDropped = 0;
    nonFiniteHops = 0;
    shortTermCount = shortTermDropped = 0;
    for (auto& v : history.values)
        v = 0.0;
    resetIntegration();
}

void CoreLoudnessMeter::resetIntegration() noexcept
{
    readPosition = 0;
    pass = absoluteGatePass;
    counted = 0;
    sum = 0.0;
    relativeGate = 0.0;
    histogramCount = 0;
    cumulative = 0;
    lowRank = 0;
    highRank = 0;
    lowBin = -1;
}

bool CoreLoudnessMeter::prepare (double rate, std::int32_t channelCount, double expectedFrames) noexcept
{
    // Not ready until everything below has succeeded, so a refused preparation also ends the
    // previous one.
    ready = 0;
    reset();
    if (channelCount < 1 || channelCount > 16)
        return false;
    LoudnessHopPlan plan;
    if (! loudnessHopPlan (rate, expectedFrames, plan))
        return false;

    // The negated comparison also catches NaN.
    if (! (rate > 0.0))
        rate = 48000.0;
    sampleRate = rate;
    channels = channelCount;
    filter.sampleRate = rate;
    filter.channels = channelCount;
    kWeightingDesign (filter, rate);
    clearFilterStates (filter);

    hopFrames = plan.hopFrames;
    // The mastering session takes one or two channels, which weigh 1.0 whatever they carry, so
    // it hands no layout on; six channels given here are taken as L R C LFE Ls Rs.
    const auto weights = tamblet::bs1770ChannelWeights (channelCount);
    std::copy (weights.begin(), weights.end(), channelWeights);
    if (! reserveDoubles (momentary, plan.momentarySlots) || ! reserveDoubles (shortTerm, plan.shortTermSlots))
        return false;

    reset();
    ready = 1;
    return true;
}

bool CoreLoudnessMeter::process (const float* const* x, std::int32_t c, std::int32_t frames) noexcept
{
    if (c < 0 || frames < 0 || ready == 0 || c > channels)
        return false;
    // Comes before the pointer checks, so an empty block may pass null pointers.
    if (frames == 0)
        return true;
    if (c > 0 && x == nullptr)
        return false;
    for (std::int32_t j = 0; j < c; ++j)
        if (x[j] == nullptr)
            return false;

    // A channel that comes back later then starts from silence instead of the tail it left off
    // with.
    for (std::int32_t j = c; j < activeChannels && j < 16; ++j)
        filter.z1[j] = filter.z2[j] = filter.w1[j] = filter.w2[j] = 0.0;
    activeChannels = c;

    std::int32_t done = 0;
    while (done < frames)
    {
        // Channels do not meet within a hop, so each is filtered up to the hop's end in turn;
        // every channel's arithmetic is the frame-by-frame order's.
        const auto room = static_cast<std::int64_t> (hopFrames) - static_cast<std::int64_t> (hopFill);
        // A block may span several hops: with hops of 480, 100 frames already filled and 1000
        // arriving, n is 380, 480 and 140. The room is worked out in 64 bits because hopFill is
        // unsigned.
        const auto n = static_cast<std::int32_t> (room < frames - done ? room : frames - done);
        std::int32_t j = 0;
        // Channels go in pairs and an odd one is left for the single run: five channels are 0 with
        // 1, 2 with 3, then 4.
        for (; j + 2 <= c; j += 2)
            kWeightRunPair (filter, j, x[j] + done, x[j + 1] + done, n, hopSums);
        if (j < c)
            kWeightRun (filter, j, x[j] + done, n, hopSums[j]);
        hopFill += static_cast<std::uint32_t> (n);
        done += n;
        if (hopFill >= static_cast<std::uint32_t> (hopFrames))
            endBlock (c);
    }
    return true;
}

void CoreLoudnessMeter::endBlock (std::int32_t c) noexcept
{
    const std::int32_t prepared = channels < 16 ? channels : 16;
    for (std::int32_t j = 0; j < prepared; ++j)
    {
        flushState (filter.z1[j]);
        flushState (filter.z2[j]);
        flushState (filter.w1[j]);
        flushState (filter.w2[j]);
    }

    const std::int32_t n = c < 0 ? 0 : (c > 16 ? 16 : c);
    const double hop = static_cast<double> (hopFrames);
    // Hides the member of the same name, which belongs to the gating walk and must not change
    // here.
    double sum = 0.0;
    bool bad = false;
    for (std::int32_t j = 0; j < n; ++j)
    {
        if (! std::isfinite (hopSums[j]))
        {
            // A muted channel's damage does not count; a NaN weight is not a mute.
            if (channelWeights[j] != 0.0)
                bad = true;
            // Only the damaged channel is left out; the others still count towards the hop.
            continue;
        }
        sum += (hopSums[j] / hop) * channelWeights[j];
    }
    if (bad)
        countUp (nonFiniteHops);
    // Finite hop sums can still overflow or meet a non-finite weight. The hop then counts as
    // silence, and as damaged only once.
    if (! std::isfinite (sum))
    {
        sum = 0.0;
        if (! bad)
            countUp (nonFiniteHops);
    }

    history.values[history.position] = sum;
    history.position = (history.position + 1) % ringSize;
    if (history.fill < ringSize)
        ++history.fill;

    // The hop just closed is already in the ring, so the means include it. The first momentary
    // value comes at hop 40 and the first short-term one at hop 300; 100 hops give seven momentary
    // values, at 40, 50 and so on to 100.
    if (++hopsSinceMark == 10)
    {
        hopsSinceMark = 0;
        if (history.fill >= momentaryHops)
            store (momentary, momentaryCount, momentaryDropped, recentMean (history, momentaryHops));
        if (history.fill == ringSize)
            store (shortTerm, shortTermCount, shortTermDropped, recentMean (history, ringSize));
    }

    for (auto& s : hopSums)
        s = 0.0;
    hopFill = 0;
}
} // namespace vantrel::session
