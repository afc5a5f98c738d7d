#pragma once

#include "core/analysis/MultibandSections.h"
#include "core/numeric/PolyphaseResampler.h"
#include "core/tuning/AnalyzerSettings.h"
#include "core/tuning/FootprintPlanners.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The crest analyser (analysis kind 9): per window of hopFrames source frames the sample peak
    across channels and the mean square of the finite samples, and, on a four-times oversampled
    copy, the peaks and energies of four bands split at the three band edges. The source
    analysis runs it on a source and the pass engine on a rendered master. Everything is sized by
    `prepare`; feeding allocates nothing. One thread at a time. */
struct CrestAnalyzer
{
    /** The bytes `prepare` allocates beside the analyser's own record for a footprint that
        `planBandMeterFootprint` accepted. */
    static std::uint64_t bufferBytes (const BandMeterFootprint& footprint) noexcept;

    /** Checks the rate (8000..768000 Hz), channels (1..16), frames (0 or more) and the requested
        settings, sizes the window traces for the source, sets up the oversampler and designs the
        band split at four times the rate, then resets. False, and not prepared, on any refusal
        or when memory cannot be had. */
    bool prepare (double rate, std::int32_t channelCount, std::int64_t frames) noexcept;

    /** Clears the band split, the oversampler's histories and scratch, every counter, the open
        window and the sums; the sizes and designs stay. */
    void reset() noexcept;

    /** Takes `frames` frames of `channelCount` channels (0..the prepared count); any block
        length. Non-finite samples are counted, the first located, and left out of peaks and
        sums. False, changing nothing, when not prepared, failed or finished, when a count is out
        of range, or when a channel pointer is missing. */
    bool feed (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frames) noexcept;

    /** The first half of `feed`, for a team that runs the band split on other threads: takes the
        frames as `feed` does, in the same chunks, but writes their four-times oversampled values
        to `work` (channel k from k x `stride`, four values a frame) instead of running them
        through the band split. The shares of the band split (`multibandShare` on `split`, with
        `takeShares` after them) then run those values, in the order the frames came. Refused,
        changing nothing, as `feed` refuses, and also unless every call has all prepared
        channels and `stride` holds four times the frames. */
    bool oversampleInto (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frames, float* work,
                         std::int64_t stride) noexcept;

    /** Takes the counters every share of the band split reached and the non-finite band values
        they counted, once all of them ran the same values. */
    void takeShares (const MultibandCounters& reached, std::uint64_t failures) noexcept;

    /** Stores the band split's open hop while the hop table has room (a full table counts a
        dropped hop) and clears its sums. */
    void closeHop() noexcept;

    /** Flushes the oversampler's delay into the band split so that every frame fed counts four
        oversampled samples, closes the open hop and the open window, and refuses further feeds;
        once, and nothing for an analyser that is not prepared. */
    void finish() noexcept;

    CrestSettings requested;              ///< what set-up is asked for
    CrestSettings settings;               ///< in force, copied from `requested` by `prepare`
    std::uint8_t prepared = 0;
    std::uint8_t failed = 0;
    std::uint8_t finished = 0;
    double sampleRate = 44100.0;
    std::int32_t hopFrames = 0;           ///< the window length in source frames
    std::int32_t channels = 2;            ///< the most channels a block may have
    std::int64_t hopCapacity = 0;         ///< windows the traces hold
    double floorPower = 0.0;
    double bandShareFloorPower = 0.0;

    std::unique_ptr<double[]> hopTable;   ///< 10 values per window: the band split's (peak, energy) of bands 1..4 and whole
    std::unique_ptr<double[]> windowPeaks;
    std::unique_ptr<double[]> windowMeanSquares;
    std::unique_ptr<double[]> hopSamples; ///< the channel values each row of the hop table counted
    std::unique_ptr<float[]> scratch;     ///< per channel 4096 oversampled values, one chunk
    PolyphaseResampler upsampler;         ///< 4x, 32 taps per phase, one history per channel
    MultibandSections split;

    std::int32_t mostChannels = 0;        ///< the most channels any block had
    std::int32_t previousChannels = 0;
    std::int64_t framesShort = 0;         ///< frames fed with fewer channels than the most
    std::int64_t framesFed = 0;
    std::uint64_t nonFinite = 0;          ///< saturates
    std::int64_t firstNonFinite = -1;     ///< frame of the first non-finite sample; -1 while none
    double openPeak = 0.0;
    double openSum = 0.0;
    std::int64_t openCount = 0;           ///< finite values summed in the open window
    std::int64_t openFrames = 0;
    std::int64_t windowsClosed = 0;
    std::int64_t lastHop = -1;

private:
    bool acceptBlock (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frames) noexcept;
    // One chunk: oversampled into the scratch and run through the band split, or, with `work`,
    // oversampled into `work` from `first` on for the split's shares to run.
    void takeChunk (const float* const* channelPointers, std::int32_t channelCount, std::int64_t offset,
                    std::int32_t frames, float* work = nullptr, std::int64_t stride = 0) noexcept;
};
} // namespace vantrel::session
