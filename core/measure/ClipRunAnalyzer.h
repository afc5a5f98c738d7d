#pragma once

#include "core/numeric/SlidingExtreme.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** One entry of a channel's sliding-extreme windows: a sample and its frame. */
using ClipQueueEntry = SlidingExtremeEntry<float>;

/** A closed flat stretch waiting for the samples after it before it is judged. */
struct PendingClipRun
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;           ///< the first frame after the run
    double minimum = 0.0;
    double maximum = 0.0;
    double sum = 0.0;
    double largestBefore = 0.0;      ///< the extremes of the window before the start
    double smallestBefore = 0.0;
    double tolerance = 0.0;          ///< taken at the third following sample, or at the end
    std::uint8_t toleranceTaken = 0;
    float before[9] {};              ///< newest first
    float after[9] {};               ///< oldest first
    std::uint32_t afterCount = 0;
};

/** A counted clip run, as the session's clip entries are made from it. */
struct StoredClipRun
{
    /** How the run was counted as a clip; the session's clip entries carry the number. */
    enum class Kind : std::uint8_t
    {
        none = 0,
        confirmedByShape = 1,
        repeatedAtLevel = 2    ///< repeated at a level a confirmed run set
    };

    std::uint64_t start = 0;
    std::uint64_t length = 0;
    double mean = 0.0;
    std::int32_t channel = 0;
    std::int32_t polarity = 0;       ///< +1 at the top, -1 at the bottom
    Kind kind = Kind::none;
};

/** The per-channel state of the clip-run analyser. */
struct ClipChannelState
{
    double tolerance = 0.0;          ///< +infinity until the first finite sample
    double smallestStep = 0.0;
    double grid = 1.0;
    std::int32_t gridDigits = 0;     ///< the most binary fraction digits a sample needed
    float previous = 0.0f;
    float history[9] {};             ///< newest first; NaN for gaps
    std::uint8_t inRun = 0;
    std::uint64_t runStart = 0;
    double runMinimum = 0.0, runMaximum = 0.0, runSum = 0.0;
    double largestBefore = 0.0, smallestBefore = 0.0;
    float runBefore[9] {};
    SlidingMaximum<float> maxima;    ///< the finite samples of the 20 ms before the current frame
    SlidingMinimum<float> minima;    ///< and the current frame, stamped with their frames
    std::uint32_t pendingHead = 0, pendingLength = 0;
    double knownLevel[2] {};         ///< index 0 the top, 1 the bottom
    std::uint8_t knownLevelSet[2] {};
    double samplePeak = 0.0;
    double finiteSum = 0.0, finiteSumCompensation = 0.0;
    std::uint64_t finiteSamples = 0, nonFiniteSamples = 0;
    std::uint64_t countedRuns = 0, clippedSamples = 0, longestRun = 0;
};

/** The sample peak and clip-run analyser (analysis kind 1). Finds stretches of a channel that
    stay flat at a local extreme where a natural waveform would have gone on rising or falling,
    and keeps each channel's sample peak, DC sum and finite and non-finite counts. A run is
    judged once the 20 ms after it are known. Everything is sized by `prepare`; processing and
    finishing allocate nothing. One thread at a time. */
struct ClipRunAnalyzer
{
    /** Sizes the analyser for a rate (8000..768000 Hz), 1..16 channels and at most `runCapacity`
        stored runs (up to 2^24), and makes it ready. False, and not ready, otherwise or when
        memory cannot be had. May be repeated: it starts again. */
    bool prepare (double rate, std::int32_t channelCount, std::uint64_t runCapacity) noexcept;

    /** One sample of one channel at the current frame; an absent or non-finite sample is a gap.
        Ignored when not ready, finished or the channel is not prepared. */
    void process (std::int32_t channel, float value, bool present) noexcept;

    /** Moves on to the next frame, after every channel of the current one was processed. */
    void endFrame() noexcept { ++framesSeen; }

    /** Closes the open runs and judges every pending run, in order of their end; once. */
    void finish() noexcept;

    /** The largest sample peak over the channels; 0 without channels. */
    double peak() const noexcept;

    /** The runs stored so far, oldest first: `storedCount` of them. */
    const StoredClipRun* storedRuns() const noexcept { return stored.get(); }

    /** The prepared channel's state, or null. */
    const ClipChannelState* channelState (std::int32_t channel) const noexcept;

    double sampleRate = 0.0;
    std::int32_t channels = 0;
    std::uint64_t window = 0;          ///< 20 ms in frames
    std::uint32_t queueCapacity = 0;   ///< window + 2
    std::uint32_t pendingCapacity = 0; ///< window / 2 + 2
    std::uint8_t ready = 0;
    std::uint8_t finished = 0;
    std::uint64_t framesSeen = 0;
    std::uint64_t runsFound = 0;       ///< counted runs, stored or not
    std::unique_ptr<PendingClipRun[]> pending;
    std::unique_ptr<StoredClipRun[]> stored;
    std::uint64_t storedCapacity = 0;
    std::uint64_t storedCount = 0;
    ClipChannelState channel[16] {};

private:
    void closeRun (std::int32_t c) noexcept;
    void startRun (std::int32_t c, double x) noexcept;
    void settleOldest (std::int32_t c) noexcept;
    void settle (std::int32_t c, const PendingClipRun& run) noexcept;
};
} // namespace vantrel::session
