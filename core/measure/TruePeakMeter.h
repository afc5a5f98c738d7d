#pragma once

#include "core/numeric/PolyphaseResampler.h"

#include <array>
#include <vector>

namespace vantrel::session
{
/** True peak by polyphase interpolation per channel, as ITU-R BS.1770 asks, with the sample
    peak beside it. The interpolating kernel passes the whole band up to the base rate's Nyquist
    frequency: one that cuts lower leaves the energy that clipping and saturation put just under
    Nyquist out of the peaks, and reads limited masters low. Prepared once; fed block after block
    on one thread; no allocation after `prepare`. Levels are linear, 1.0 being full scale. */
class TruePeakMeter
{
public:
    /** What the owner reads. With `everyBlock`, lastBlockPeak is every block's exact peak. With
        `maximumOnly`, interpolation is skipped wherever it cannot raise the running maximum, so
        truePeakMax and samplePeakMax stay exact and lastBlockPeak is not kept (it reads NaN). */
    enum class Readings { everyBlock, maximumOnly };

    /** How many points per sample are looked at. `bs1770` is the standard's 4x, what every
        loudness meter reads: a lower bound of the peak between the samples, up to about 0.5 dB
        under it for content near Nyquist. `ceiling` looks 8x, within about 0.15 dB of the
        continuous peak: what a master's ceiling is held by, so that it stays under the ceiling
        by other meters and by finer ones too. */
    enum class Grid { bs1770 = 4, ceiling = 8 };

    /** Sets up one interpolator per channel (the grid's factor, 32 taps per phase). False for a
        rate that is not a positive finite number, a block below 1 frame or channels outside
        1..16. */
    bool prepare (double sampleRate, int blockFrames, int channelCount, Readings readings = Readings::everyBlock,
                  Grid grid = Grid::bs1770);

    /** Feeds one block. False, changing nothing, when not prepared, when a count is negative,
        when there are more channels than prepared, or when a channel pointer is missing.
        Channels fed before but not now are flushed into this block's peak. */
    bool process (const float* const* channelData, int channelCount, int frames) noexcept;

    /** Moves the filter tail of channel i out with 32 zero frames and returns the largest
        interpolated magnitude, so a peak just before the end is found. */
    double flushChannel (int i) noexcept;

    /** Flushes every prepared channel into truePeakMax. */
    void updateMax() noexcept;

    /** Zeroes the histories and readings; stays prepared. */
    void reset() noexcept;

    /** Takes `frames` frames into the interpolators' histories only, reading nothing: the frames
        just before the segment of a signal this meter is to measure, so that it starts from the
        histories a meter fed the whole signal holds there. An interpolator's state is its newest
        inputs and nothing else. False, changing nothing, for the refusals of `process`. */
    bool prime (const float* const* channelData, int channelCount, int frames) noexcept;

    /** Takes over the readings of `later`, a meter prepared alike that measured the segment of
        the same signal right after the frames this one has seen: the maxima become the larger of
        both (order-free, so every fold reads what one meter fed both segments reads), and the
        histories, the channels fed and the last block's peak become `later`'s, so that
        `updateMax` flushes the whole signal's tail. False, changing nothing, when the two are not
        prepared alike. */
    bool fold (const TruePeakMeter& later) noexcept;

    double truePeakMax() const noexcept { return truePeak; }
    double samplePeakMax() const noexcept { return samplePeak; }
    double lastBlockPeak() const noexcept { return blockPeak; }
    int preparedChannels() const noexcept { return channels; }
    bool isPrepared() const noexcept { return prepared; }

    /** The newest input frames an interpolator's history holds: all that `prime` must be given
        for a meter to hold the histories of one fed everything before. 0 before `prepare`. */
    int historyFrames() const noexcept { return prepared ? interpolators[0].rowLength : 0; }

    /** Interpolated points per sample: 4 or 8, from the grid `prepare` was given. */
    int oversampling() const noexcept { return factor; }

private:
    static constexpr int tapsPerPhase = 32;
    static constexpr int chunkFrames = 1024;
    // Frames judged at a time for skipping: short enough that a chunk of noise or music usually
    // stays under the bound, long enough that judging costs little beside interpolating.
    static constexpr int skipFrames = 32;

    bool interpolateChunk (int channel, const float* data, int frames, double floor, double& b) noexcept;

    std::array<PolyphaseResampler, 16> interpolators;
    std::array<float, 16> historyPeaks {};
    std::vector<float> scratch;
    double phaseGain = 0.0;
    int factor = 4;
    Readings readings = Readings::everyBlock;
    double truePeak = 0.0;
    double samplePeak = 0.0;
    double blockPeak = 0.0;
    int channels = 0;
    int activeChannels = 0;
    bool prepared = false;
};
} // namespace vantrel::session
