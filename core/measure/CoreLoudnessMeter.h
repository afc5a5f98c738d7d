#pragma once

#include "core/numeric/DoubleStore.h"
#include "core/numeric/KWeightingFilter.h"
#include "core/numeric/LoudnessHistory.h"

#include <cstdint>

namespace vantrel::session
{
/** The mastering core's own ITU-R BS.1770 meter, bit-identical on every machine: K-weights up to
    16 channels, closes a weighted mean square every 10 ms hop into a 300-hop ring, and at every
    100 ms mark stores the mean square of the last 400 ms (momentary, a gating block) and of the
    last 3 s (short-term) into two stores sized by `prepare`. It hands out mean squares and never
    takes a logarithm; its users turn them into LUFS as 10·log10(x) − 0.691. Processing never
    allocates. One thread at a time. */
struct CoreLoudnessMeter
{
    /** Unprepared: 48000 Hz, 2 channels, a hop of 480 frames, everything else zero. */
    CoreLoudnessMeter();

    /** Makes the meter ready for a rate, a channel count and a programme of `expectedFrames`
        (0 plans the minimum stores); the channels get BS.1770's weights for their count
        (bs1770ChannelWeights). A rate that is not positive counts as 48000 Hz. False, and
        the meter not ready, for channels outside 1..16, a rate the hop plan refuses, or stores
        that cannot be had. May be repeated: it resets and re-plans. */
    bool prepare (double sampleRate, std::int32_t channelCount, double expectedFrames) noexcept;

    /** Feeds `frames` frames of `channelCount` channels. False, changing nothing, when a count
        is negative, the meter is not ready, there are more channels than prepared, or a channel
        pointer is missing; true at once for 0 frames. Channels dropped since the last call have
        their filter states cleared. */
    bool process (const float* const* channelData, std::int32_t channelCount, std::int32_t frames) noexcept;

    /** Closes one hop of `channelCount` channels: flushes bad and tiny filter states, pushes the
        weighted mean square into the ring and stores the 100 ms values. Called by process. */
    void endBlock (std::int32_t channelCount) noexcept;

    /** Starts a new programme with the same preparation: filter states, sums, ring, counters and
        store counts cleared, the store blocks kept. */
    void reset() noexcept;

    double sampleRate = 48000.0;
    std::int32_t channels = 2;
    std::int32_t hopFrames = 480;
    std::int32_t activeChannels = 0;
    std::uint8_t ready = 0;
    tamblet::KWeightingFilter filter;
    double channelWeights[16] {};
    double hopSums[16] {};
    std::uint32_t hopFill = 0;
    LoudnessHistory history;
    std::int32_t hopsSinceMark = 0;
    DoubleStore momentary;
    std::int32_t momentaryCount = 0;
    std::int32_t momentaryDropped = 0; ///< values that found the momentary store full
    std::int32_t shortTermDropped = 0;
    std::uint64_t nonFiniteHops = 0;   ///< hops with a non-finite sum; saturates
    DoubleStore shortTerm;
    std::int32_t shortTermCount = 0;
    /** Kept for the meter's other users; none of its own operations reads or writes them. */
    std::uint32_t histogram[1000] {};
    std::int64_t spareA = 0;
    std::int64_t spareB = 0;
    std::int32_t spareC = -1;
};

/** The mean of the meter's newest min(n, fill) hop values: n = 40 is the momentary mean square,
    n = 300 the short-term one. */
inline double recentMean (const CoreLoudnessMeter& meter, std::int32_t n) noexcept
{
    return recentMean (meter.history, n);
}
} // namespace vantrel::session
