#pragma once

#include "core/analysis/LinkwitzRileyCrossover.h"
#include "core/tuning/AnalyzerSettings.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** One burst a detector found: where it lies, its strongest hop against the baseline, and its
    energy. */
struct BurstEvent
{
    std::int64_t startSample = 0;
    std::int64_t lengthSamples = 0;
    std::int64_t peakSample = 0;        ///< start of the hop that rose furthest over its baseline
    double peakEnergyPerSample = 0.0;   ///< that hop's band energy / hopFrames
    double baselinePerSample = 0.0;     ///< its baseline median / hopFrames
    double peakRatioDb = 0.0;           ///< 10 log10 (peak energy / baseline); 0 without a baseline
    double peakRawPerSample = 0.0;      ///< that hop's input energy / hopFrames
    double burstEnergy = 0.0;           ///< band energy of every hop of the burst
    std::uint64_t hopsInBurst = 0;
    std::uint8_t damagedInBurst = 0;    ///< a hop of the burst held a non-finite value
    std::uint8_t damagedBaseline = 0;   ///< its baseline did
    std::uint8_t truncated = 0;         ///< still open at the end of the source
};

/** What a detector tells its listener about every hop it closes. */
struct HopReport
{
    std::int64_t hop = 0;
    std::int64_t startSample = 0;
    std::int64_t endSample = 0;
    double bandEnergy = 0.0;
    double rawEnergy = 0.0;
    double baselineMedian = 0.0;        ///< 0 while no decision is made
    std::uint8_t full = 0;              ///< a whole hop, not the source's partial tail
    std::uint8_t baselineKnown = 0;     ///< a positive baseline median decided this hop
    std::uint8_t damaged = 0;
    std::uint8_t above = 0;             ///< above the threshold in force
    std::uint8_t inBurst = 0;           ///< a burst is open after this hop
    std::int64_t burstStart = -1;       ///< of the open burst; -1 when none
    std::int64_t burstPeak = -1;        ///< likewise
};

/** The band energy of one detector channel over the whole signal. */
struct BurstChannelEnergy
{
    double sum = 0.0;
    double compensation = 0.0;          ///< what the plain sum lost to rounding
    std::uint64_t nonFinite = 0;        ///< input samples that were NaN or infinite
    std::uint64_t absent = 0;           ///< samples of a channel that was not given
};

/** Watches the energy of one signal in a band, hop by hop, for bursts: hops whose band energy
    rises more than enterDb over the median of the preceding baseline hops, until it falls to
    exitDb over it or below. Keeps the bursts up to its capacity, counts the rest, and keeps
    histograms of the hops between onsets. Everything is sized by `prepare`; feeding and
    finishing allocate nothing. One thread at a time. */
struct BurstDetector
{
    /** The listener told about every closed hop, with its context. */
    using Report = void (*) (void* context, const HopReport& report) noexcept;

    /** Sizes the detector for the rate and 1..16 channels with its settings, as the analysis
        footprint plans them, and resets it; false, and not prepared, when the footprint refuses
        or memory cannot be had. */
    bool prepare (double rate, std::int32_t channelCount) noexcept;

    /** Clears the filter states, the baseline, the counts, the bursts and the onset statistics. */
    void reset() noexcept;

    /** Takes `count` frames of up to the prepared channels; a channel not given, or without a
        pointer, counts as absent and 0. False, taking nothing, when not prepared, finished,
        a count is negative or more channels are given than prepared. */
    bool feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count) noexcept;

    /** Decides the current hop of `length` frames against the baseline (a full hop only), tells
        the listener, and for a full hop moves on to the next. */
    void closeHop (std::int64_t length, bool full) noexcept;

    /** Stores the open burst as ending at `endSample`, while there is room, and closes it. */
    void endBurst (std::int64_t endSample, bool truncated) noexcept;

    /** Counts an onset at hop `h` into the interval and lag histograms. */
    void noteOnset (std::int64_t h) noexcept;

    /** Closes the partial tail hop and an open burst (as truncated); once. */
    void finish() noexcept;

    /** The bursts stored, oldest first: min(eventsFound, eventCapacity) of them. */
    const BurstEvent* storedEvents() const noexcept { return events.get(); }

    /** The bursts stored. */
    std::uint64_t storedEventCount() const noexcept;

    BurstSettings settings;
    Report report = nullptr;
    void* reportContext = nullptr;
    LinkwitzRileyCrossover lowEdge;     ///< at bandLowHz; its high band is used
    LinkwitzRileyCrossover highEdge;    ///< at bandHighHz; its low band is used
    std::int32_t flushCountdown = 64;
    double sampleRate = 48000.0;
    std::int32_t channels = 1;
    std::int32_t hopFrames = 0;
    std::int32_t baselineHops = 0;
    double enterRatio = 0.0;            ///< power ratios of enterDb and exitDb
    double exitRatio = 0.0;
    std::uint8_t prepared = 0;
    std::uint8_t finished = 0;

    std::unique_ptr<double[]> history;  ///< band energy of the last baselineHops full hops, by hop
    std::unique_ptr<double[]> scratch;  ///< the copy the median is selected in
    std::unique_ptr<std::uint8_t[]> damagedRing; ///< whether each of those hops was damaged
    std::unique_ptr<BurstEvent[]> events;
    std::uint64_t eventCapacity = 0;
    std::unique_ptr<BurstChannelEnergy[]> energy; ///< one per channel

    std::int64_t samples = 0;           ///< frames taken
    std::int64_t nextHopEnd = 0;
    std::int64_t hops = 0;              ///< full hops closed
    double hopBandEnergy = 0.0;         ///< the current hop's sum of band²
    double hopRawEnergy = 0.0;          ///< and of input²
    std::uint8_t hopDamaged = 0;

    std::int64_t eligibleHops = 0;      ///< hops decided against a positive baseline
    std::int64_t zeroBaselineHops = 0;
    std::int64_t burstHopsTotal = 0;
    std::int64_t damagedHops = 0;
    std::int32_t damagedInWindow = 0;   ///< damaged hops among the baseline
    std::int64_t filterNonFinite = 0;   ///< samples whose band value was not finite
    std::int64_t firstNonFiniteAt = -1;
    std::int64_t tailPartialSamples = 0;
    double tailPartialEnergy = 0.0;

    std::uint8_t inBurst = 0;
    std::int64_t burstStart = -1;
    std::int64_t hopsInBurst = 0;
    std::int64_t peakSample = -1;
    std::uint64_t eventsFound = 0;      ///< every burst, also those beyond the capacity
    double burstEnergy = 0.0;
    double peakEnergy = 0.0;
    double peakBaseline = 0.0;
    double peakRawEnergy = 0.0;
    std::uint8_t damagedInBurst = 0;
    std::uint8_t damagedBaseline = 0;

    static constexpr std::int32_t onsetSpan = 512; ///< hops the onset statistics look back
    std::uint64_t onsetBits[onsetSpan / 64] {};    ///< whether a burst began at hop h, by h mod 512
    std::uint64_t intervalHistogram[onsetSpan] {}; ///< [k - 1]: onsets k hops after the previous one
    std::uint64_t lagHistogram[onsetSpan] {};      ///< [k - 1]: onsets k hops after an earlier one
    std::uint64_t onsets = 0;
    std::uint64_t intervals = 0;
    std::uint64_t intervalOverflow = 0;            ///< intervals longer than 512 hops
    std::int64_t lastOnsetHop = 0;
    std::uint8_t hasOnset = 0;
};
} // namespace vantrel::session
