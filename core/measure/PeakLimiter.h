#pragma once

#include "core/measure/PeakDetector.h"
#include "core/numeric/SlidingExtreme.h"
#include "core/tuning/LimiterFootprint.h"

#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** What may change between blocks. */
struct LimiterSettings
{
    double ceilingDb = -1.0;
    double releaseMs = 100.0;
    bool dualRelease = false;
    double slowReleaseMs = 200.0;
    bool peakCut = false;
    double cutHeadroomDb = 1.0; ///< peak-cut threshold above the ceiling
    double kneeDb = 0.0;        ///< knee depth below that threshold
};

/** Optional per-call outputs, one value per oversampled frame; null pointers are not written. */
struct LimiterTraces
{
    float* gain = nullptr;      ///< applied gain, dB
    float* peak = nullptr;      ///< channel maximum before cutting
    std::int64_t capacity = 0;  ///< floats each given trace holds
    float* cut = nullptr;       ///< cut in dB, 0 where nothing was cut
};

/** A fixed delay of one channel in the oversampled domain. */
struct DelayLine
{
    std::vector<float> buffer; ///< capacity + 1 floats
    int capacity = 0;
    int delay = 0;
    int position = 0;
};

/** The system's one look-ahead peak limiter. It works at an oversampled rate: optional soft-knee
    peak cutting, a look-ahead gain from a sliding window of peaks that brings the delayed signal
    under the ceiling, release smoothing with an optional slower second path, and the way back
    to the base rate, all in place. Prepared once per rate and block size; processing never
    allocates. */
class PeakLimiter
{
public:
    PeakLimiter();

    /** Sizes everything, configures with the stored settings and resets. False for any invalid
        argument or when the oversampler cannot be planned. */
    bool prepare (double sampleRate, int maxBlock, int channelCount, const LimiterLayout& layout);

    /** Takes new settings; never fails: non-finite values fall back to the defaults, others are
        clamped. Raising the ceiling is immediate, lowering it glides (2 ms). */
    void configure (const LimiterSettings& settings);

    /** Recomputes the peak-cut threshold and knee for a ceiling. */
    void setThreshold (double ceilingDb);

    /** The one-pole release coefficient for a time; never 1, at least 8 oversampled samples. */
    double releaseCoefficient (double ms, float& coefficient, double& effectiveMs) const;

    /** Limits `frames` frames of the channels in place. False, touching nothing, when not
        prepared, for negative counts, more channels than prepared or traces too short. A call
        with zero channels only advances the ceiling glide. */
    bool process (float* const* channels, int channelCount, int frames, LimiterTraces& traces);

    /** Base-rate frames of delay through the limiter. */
    int latency() const noexcept;

    /** Empties every history and statistic; keeps settings and coefficients. */
    void reset();

    /** Prepares a peak detector for the given oversampler; false when it cannot be planned. */
    static bool setup (PeakDetector& detector, int useCascade, double sampleRate, int factor, int channels, int tapsPerPhase);

    /** Cut statistics, for the pass engine. */
    struct Statistics
    {
        std::int64_t cutFrames = 0, examinedFrames = 0, cutRuns = 0, cutFramesAgain = 0, longestRun = 0, currentRun = 0;
        float maxCutDb = 0.0f;
        std::int64_t cutHistogram[128] {};
    };
    const Statistics& statistics() const noexcept { return stats; }

    /** True when `other`, prepared and configured alike, holds the same state bit for bit: its
        oversampler's histories, delay rings and sliding windows compared as what they give from
        here on (from their positions and by stamps counted back), and its gains, ceiling glide,
        threshold, warm-up count and current cut run as they are. Two such limiters then put out
        the same bits for the same input. The statistics and the largest peak are not state. */
    bool sameState (const PeakLimiter& other) const noexcept;

    /** Starts the statistics and the largest peak again, keeping the cut run under way, as a
        limiter whose output is counted from here on: folded after those of the frames before,
        they count what one limiter fed all the frames counts. */
    void restartStatistics() noexcept;

    /** Takes the whole state of `other`, prepared alike, so that this limiter puts out the bits
        `other` would from here on: its histories, rings, windows, gains, ceiling glide and
        settings, and its statistics and largest peak. Nothing is allocated. False, changing
        nothing, for a limiter prepared otherwise. */
    bool takeState (const PeakLimiter& other) noexcept;

    /** Takes the statistics and the largest peak another limiter counted, as the counts of the
        frames this one stands after. */
    void takeStatistics (const Statistics& counted, float peak) noexcept
    {
        stats = counted;
        maxPeak = peak;
    }
    float maximumPeak() const noexcept { return maxPeak; }
    double currentCeilingDb() const noexcept { return ceilingDb; }
    int lookahead() const noexcept { return lookaheadFrameCount; }
    bool isPrepared() const noexcept { return prepared; }

private:
    void computeGain (float* const* channels, int channelCount, int frames, const LimiterTraces& traces, std::int64_t traceOffset);
    void glideStep() noexcept;

    double sampleRate = 48000.0;
    int channels = 0;
    int tapsPerPhase = 64;
    int factor = 4;
    int maxBlock = 0;
    bool prepared = false;
    LimiterSettings settings;
    int useCascade = 0;

    PeakDetector oversampler;
    std::vector<std::vector<float>> oversampled;
    std::vector<float*> oversampledPointers;
    std::vector<DelayLine> delays;

    SlidingMaximum<float> peakWindow;       ///< the largest peak still in the delay
    SlidingMinimum<float> releaseMinWindow; ///< the slow path: the deepest gain of the last 20 ms,
    SlidingMaximum<float> releaseMaxWindow; ///< and the shallowest of those over 70 ms

    double targetCeilingDb = -1.0;
    double ceilingDb = -1.0;
    double glideCoefficient = 0.0;
    bool immediateCeiling = true;
    double releaseTimeMs = 100.0, slowReleaseTimeMs = 200.0;
    float releaseCoefficientValue = 0.0f, slowReleaseCoefficient = 0.0f;
    int lookaheadFrameCount = 0;
    int lastChannelCount = 0;
    int warmupFrames = 1;
    int warmupCount = 0;
    bool dualRelease = false, peakCut = false;
    float fastGainDb = 0.0f, slowGainDb = 0.0f;
    float maxPeak = 0.0f;
    /** The last headroom worked out, for the window peak and ceiling it was worked out from: the
        window's peak stays the same for many frames at a time, and its logarithm is the inner
        loop's dearest step. Keyed by the inputs' bits, so a kept answer is always the answer. */
    std::uint32_t headroomPeakBits = 0;
    std::uint64_t headroomCeilingBits = 0;
    float headroomDb = 0.0f;
    bool headroomKnown = false;
    /** Likewise the last linear gain, for the gain in dB it came from. */
    std::uint32_t linearGainDbBits = 0;
    float linearGain = 1.0f;
    bool linearGainKnown = false;
    float threshold = 1.0f, kneeHalfWidth = 0.0f, kneeScale = 0.0f;
    double thresholdDb = 0.0, targetThresholdDb = 0.0;
    double cutHeadroomDb = 1.0, kneeDb = 0.0;
    Statistics stats;
};
} // namespace vantrel::session
