#pragma once

#include "core/analysis/LinkwitzRileyCrossover.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/TracesSummary.h"
#include "core/measure/TruePeakMeter.h"
#include "core/numeric/KWeightingFilter.h"
#include "core/numeric/StereoSums.h"
#include "core/tuning/AnalyzerSettings.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace vantrel::session
{
namespace detail
{
/** Adds with the Kahan-Babuška term: the part of the addend lost to rounding is kept aside. */
inline void addCompensated (double& sum, double& compensation, double addend) noexcept
{
    const double t = sum + addend;
    if (std::fabs (sum) >= std::fabs (addend))
        compensation += (sum - t) + addend;
    else
        compensation += (addend - t) + sum;
    sum = t;
}
} // namespace detail

/** One channel's running state in the loudness-trace analyser. Span sums cover the frames from
    the first to the last signal frame; each carries its Kahan-Babuška compensation term. */
struct TracesChannelState
{
    std::uint32_t latestBits = 0;
    std::uint8_t latestFinite = 0;
    std::uint32_t signalBits = 0;     ///< the sample at the latest signal frame
    std::uint8_t signalSeen = 0;
    std::uint8_t signalFinite = 0;
    std::uint8_t signalGiven = 0;
    std::uint8_t infraUsable = 1;     ///< cleared when the crossover output was not finite
    double spanSum = 0.0, spanSumCompensation = 0.0;
    double spanSquares = 0.0, spanSquaresCompensation = 0.0;
    double spanInfra = 0.0, spanInfraCompensation = 0.0;
    double pendingSum = 0.0, pendingSquares = 0.0, pendingInfra = 0.0; ///< silent frames not folded in yet
    double hopSquares = 0.0, hopInfra = 0.0, hopKWeighted = 0.0;
    double peak = 0.0;
    std::uint64_t finiteSamples = 0, nonFiniteSamples = 0, absentSamples = 0;
    std::uint64_t leadingSilentFrames = 0, trailingSilentFrames = 0;
};

/** The loudness-trace analyser (analysis kind 2): looks at every frame of a source once and
    keeps the facts later findings rest on (finite and missing samples, silence at the edges,
    identical stereo channels, the last 100 ms), then finishes in bounded steps into gated
    loudness, short-term percentiles, loudness range and programme statistics. Everything is
    sized by `prepare`; processing and finishing allocate nothing. One thread at a time. */
struct LoudnessTraces
{
    /** Sizes everything for a source at `sampleRate` with `channelCount` channels fed in blocks
        of at most `blockFrames`, planned by `settings` (whose duration must be the source's);
        then resets. False, and not ready, when the trace footprint refuses, a meter refuses or
        memory cannot be had. */
    bool prepare (double sampleRate, std::int32_t blockFrames, std::int32_t channelCount) noexcept;

    /** Starts the source again: all counters, sums, rings and the summary cleared, the edges
        unknown (-1), integrated loudness −120 and the finishing phase 0; meters and filters
        reset. The preparation stays. */
    void reset() noexcept;

    /** Feeds `frames` frames starting at `firstFrame` of `channelsGiven` channels; the prepared
        channels beyond them count as absent. False, with nothing done, when not ready, when
        finishing has begun, when a count is out of range (frames above the block length,
        channels above the prepared count) or a channel pointer is missing. */
    bool process (const float* const* channelData, std::int32_t channelsGiven, std::int64_t firstFrame,
                  std::int32_t frames) noexcept;

    /** Closes a 10 ms hop; called by process at every hop boundary. */
    void closeHop() noexcept;

    /** Stores the mean of the 300-hop ring as one short-term value; called by closeHop every
        100 ms from 3 s on. */
    void closeShortTerm() noexcept;

    /** Fills the summary from the finished sums; called when the finishing work ends. */
    void summarise() noexcept;

    void summariseStereo() noexcept;
    void summariseLoudness() noexcept;

    TraceSettings settings;
    TracesSummary summary;
    double sampleRate = 48000.0;
    double silenceAmplitude = 0.0;
    std::int32_t channels = 0;
    std::int32_t blockLength = 0;
    std::uint64_t tailCapacity = 0;
    std::uint64_t hopFrames = 0;
    TracesChannelState channel[16];

    std::vector<double> tailEnergy;      ///< per frame: the sum of its squared finite samples
    std::vector<std::int32_t> tailCount; ///< per frame: its finite channel samples
    std::vector<double> pendingEnergy;   ///< the same for silent frames since the last signal frame
    std::vector<std::int32_t> pendingCount;

    std::uint64_t framePosition = 0;
    std::uint64_t nextHopBoundary = 0;
    std::uint64_t hopsClosed = 0;
    std::uint64_t nextShortTermBoundary = 0;
    std::uint64_t shortTermMade = 0;
    std::uint64_t tailWritten = 0;       ///< frames ever moved into the tail ring
    std::uint64_t pendingFrames = 0;
    std::int64_t firstSignalFrame = -1;
    std::int64_t lastSignalFrame = -1;
    std::int64_t firstNonZeroFrame = -1;
    std::int64_t lastNonZeroFrame = -1;
    std::uint64_t nonFiniteBeforeSignal = 0;
    std::uint64_t nonFiniteSinceSignal = 0;
    std::uint64_t edgeEvents = 0;
    std::uint8_t previousAbove = 0;
    std::uint8_t previousNonZero = 0;

    std::uint64_t stereoFrames = 0;
    std::uint64_t stereoBitIdentical = 0;
    std::uint64_t stereoValueEqual = 0;
    StereoSums stereo;

    std::uint64_t shortTermStored = 0;
    std::uint64_t shortTermDropped = 0;
    std::uint64_t nonFiniteInput = 0;
    std::uint64_t nonFiniteIntermediates = 0;
    std::uint64_t nonFiniteLoudness = 0;

    tamblet::KWeightingFilter kWeighting;
    LinkwitzRileyCrossover crossover;
    std::vector<float> scratch;          ///< channels × block length cleaned samples
    CoreLoudnessMeter meter;
    TruePeakMeter truePeak;
    double hopRing[300] {};              ///< K-weighted hop mean squares, channel weights 1
    std::vector<double> shortTermStore;
    std::int32_t flushCounter = 0;

    /** The phases of the finishing work, in order; the gates and the range may be passed over. */
    enum class Phase : std::uint8_t
    {
        notBegun = 0,          ///< blocks are still taken
        tailWindow = 1,        ///< the tail ring's energy summed
        absoluteGate = 2,      ///< momentary values over -70 LUFS
        relativeGate = 3,      ///< and over the relative gate: the integrated loudness
        shortTermValues = 4,   ///< the short-term distribution and its quantiles
        loudnessRange = 5,
        summarised = 6
    };

    Phase phase = Phase::notBegun;       ///< of the finishing work
    std::uint64_t position = 0;
    std::int32_t items = 0;
    double total = 0.0;
    double tailWindowEnergy = 0.0, tailWindowCompensation = 0.0;
    std::uint64_t tailWindowFinite = 0;
    double integrated = -120.0;
    double relativeThreshold = 0.0;
    double p10 = 0.0, p50 = 0.0, p95 = 0.0, lra = 0.0;
    std::int32_t gatedCount = 0;
    std::int32_t lraCount = 0;
    std::uint32_t histogram[1000] {};    ///< bin k covers [0.1 k − 70, 0.1 (k + 1) − 70) LUFS

    std::uint8_t ready = 0;
    std::uint8_t finished = 0;
};

/** Does at most `budget` items of the finishing work (true-peak tails, tail window, the two
    BS.1770 gates, the short-term distribution and the EBU Tech 3342 range, then the summary).
    True when finishing is complete, also at once when the analyser is not ready or already
    finished; false when more calls are needed, also at once for a budget of 0 or below. */
bool gatedLoudness (LoudnessTraces& traces, std::int32_t budget) noexcept;

/** The lower edge, in LUFS, of the 0.1 LU bin holding the value of rank trunc((n − 1)·q + 0.5)
    among the n values counted in a 1000-bin histogram from −70 LUFS; 29.9 when no bin holds it. */
double histogramQuantile (const std::uint32_t* histogram, std::int32_t n, double q) noexcept;
} // namespace vantrel::session
