#pragma once

#include <vector>

namespace vantrel::session
{
/** Polyphase windowed-sinc resampler for one integer factor (2 to 64) and up to 16 channels.

    Its owner sets it up once with `prepare`; `upsample` and `downsample` then only move samples
    through the doubled histories and never allocate. */
class PolyphaseResampler
{
public:
    /** Where the lowpass cuts off, as a fraction of the base rate's Nyquist frequency. An
        oversampler that brings its signal back to the base rate cuts at `antiAlias`, so that
        little above Nyquist folds back; an interpolator that only looks for peaks between the
        samples cuts at `fullBand`, so that the band just under Nyquist, where clipping and
        saturation put much of their energy, keeps its share of every peak. */
    static constexpr double antiAlias = 0.9;
    static constexpr double fullBand = 1.0;

    /** Sets every size from the factor, taps per phase and channels, designs the filter with
        the given cut-off and zeroes the histories. Returns false, leaving the resampler empty,
        when factor is outside 2..64, tapsPerPhase outside 4..1024, channels outside 1..16 or
        the cut-off outside 0.5..1. */
    bool prepare (int factor, int tapsPerPhase, int channels, double cutoff = antiAlias);

    /** Computes the prototype lowpass and the polyphase table from factor, tapsPerPhase and
        cutoff. */
    void design();

    /** Interpolates `frames` input frames of min(channelCount, channels) channels into
        factor × frames output samples per channel; extra channels are left untouched. */
    int upsample (const float* const* input, int channelCount, int frames, float* const* output) noexcept;

    /** Enters `frames` input frames of channel c into its interpolation history without computing
        any output: afterwards the history is exactly what `upsample` of the same frames leaves. */
    void pushOnly (int c, const float* input, int frames) noexcept;

    /** The largest magnitude among the newest rowLength inputs of channel c's history: the
        window the next interpolated outputs are computed from, besides the new input. */
    float recentPeak (int c) const noexcept;

    /** The largest sum of absolute taps of any phase, times the factor: no interpolated output
        exceeds the largest magnitude of its input window by more than this, bar rounding. */
    double largestPhaseGain() const noexcept;

    /** Decimates factor × outputFrames input samples per channel into outputFrames samples. */
    void downsample (const float* const* input, int channelCount, int outputFrames, float* const* output) noexcept;

    /** Zeroes every history and write position; the coefficients stay. */
    void reset() noexcept;

    /** Frees everything and returns to the empty state. */
    void clear();

    bool isPrepared() const noexcept { return channels > 0; }

    int factor = 0;
    int tapsPerPhase = 0;
    int totalTaps = 0;
    int channels = 0;
    int rowLength = 0;
    int paddedTaps = 0;
    double cutoff = antiAlias; ///< of the base rate's Nyquist frequency
    std::vector<float> prototype;
    std::vector<float> polyphase;
    std::vector<float> upHistories;
    std::vector<float> downHistories;
    std::vector<int> upPositions;
    std::vector<int> downPositions;
};
} // namespace vantrel::session
