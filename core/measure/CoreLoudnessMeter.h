#pragma once

#include "core/numeric/DoubleStore.h"
#include "core/numeric/KWeightingFilter.h"
#include "core/numeric/LoudnessHistory.h"

#include <cstdint>

namespace vantrel::session
{
/** The passes of a stepped walk over a meter's stored powers, one encoding for both walks: the
    integrated loudness runs 0 then 1; the loudness range runs 0, 2, 1, 3. */
enum GatingPass : std::int32_t
{
    absoluteGatePass = 0,   ///< every value against the absolute gate
    relativeGatePass = 1,   ///< every value against the absolute and the relative gate
    clearingBins = 2,       ///< the range clears its histogram, one bin a unit
    percentileWalk = 3,     ///< the range walks its bins to the 10th and 95th percentiles
};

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
        store counts cleared and the walk state reset, the store blocks kept. */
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
    /** Where a stepped walk over the stored powers stands: the integrated loudness over the
        momentary store and the loudness range over the short-term store both keep their
        progress here, one after the other. `resetIntegration` starts a walk. */
    std::int32_t readPosition = 0;         ///< next stored value (in the range's bin states, next bin)
    std::int32_t pass = 0;                 ///< a `GatingPass`
    std::int32_t counted = 0;              ///< values taken in this pass
    double sum = 0.0;                      ///< of the powers taken in this pass
    double relativeGate = 0.0;             ///< the relative gate as a power; 0 in the absolute-gate pass
    std::uint32_t histogram[1000] {};      ///< the range's 0.1 LU bins from −70 LUFS
    std::int32_t histogramCount = 0;       ///< values in the histogram
    std::int32_t cumulative = 0;           ///< running count of the percentile walk
    std::int32_t lowRank = 0;              ///< rank of the 10th percentile
    std::int32_t highRank = 0;             ///< rank of the 95th percentile
    std::int32_t lowBin = -1;              ///< the 10th percentile's bin, −1 until found

    /** Readies the walk state for a new integrated loudness or loudness range: position, pass,
        counts and sums 0, the histogram count 0 and the low bin −1. The stored powers and the
        bins themselves are left (the range clears its bins as it goes). */
    void resetIntegration() noexcept;
};

/** The mean of the meter's newest min(n, fill) hop values: n = 40 is the momentary mean square,
    n = 300 the short-term one. */
inline double recentMean (const CoreLoudnessMeter& meter, std::int32_t n) noexcept
{
    return recentMean (meter.history, n);
}
} // namespace vantrel::session
