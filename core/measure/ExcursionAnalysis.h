#pragma once

#include "core/analysis/Observation.h"
#include "core/numeric/PolyphaseResampler.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** How the excursion analysis measures: the threshold, the gap that still joins two excursions,
    the upper bounds of the first four duration classes and the most runs kept in the list. */
struct ExcursionSettings
{
    double thresholdDbTp = 0.0;                          ///< -200..200 dBTP
    double mergeMs = 1.0;                                ///< 0..1000 ms
    std::array<double, 4> classBoundsMs { 0.5, 1.0, 2.0, 5.0 }; ///< strictly rising, at most 1000 ms
    int maxStoredRuns = 65536;                           ///< at least 0
};

/** One stored run of the 4x-oversampled signal above the threshold; indices and lengths in
    oversampled frames. */
struct ExcursionRun
{
    std::int64_t start = 0;
    std::int64_t length = 0;      ///< first to last frame above the threshold
    std::int64_t aboveCount = 0;  ///< frames above the threshold within the run
    double peak = 0.0;            ///< linear
    double dose = 0.0;            ///< summed excess over the threshold
    bool final = false;           ///< closed by the end of the signal
};

/** What `excursionSettingsValid` found: the sizes the settings need when they are usable. */
struct ExcursionSizes
{
    bool ok = false;
    int maxStoredRuns = 0;
    std::int64_t oversampledFloats = 0;  ///< channels × 4096
    int channels = 0;
};

/** Oversampled frames per base-rate chunk and channel: the analysis feeds at most 1024 frames. */
inline constexpr int excursionChunkFrames = 1024;
inline constexpr int excursionOversampling = 4;

/** The running true-peak excursion analysis of one source at one threshold. Every buffer is
    sized by `prepareExcursions`; feeding allocates nothing. */
struct ExcursionAnalysis
{
    ExcursionSettings settings;
    bool prepared = false;
    bool finished = false;
    double sampleRate = 0.0;
    double thresholdLinear = 0.0;
    int maxChannels = 0;
    int channels = 0;                     ///< fixed by the first block, 0 before it

    std::int64_t mergeFrames = 0;
    std::array<std::int64_t, 4> classBounds {};

    std::vector<ExcursionRun> runs;
    std::vector<float> oversampled;       ///< channels × 4096
    std::vector<PolyphaseResampler> resamplers;

    std::int64_t framesConsumed = 0;
    std::int64_t oversampledDone = 0;
    std::int64_t warmup = 0;
    std::int64_t runCount = 0;
    std::int64_t aboveCount = 0;
    std::array<std::int64_t, 16> aboveByChannel {};

    double totalDose = 0.0;
    double maxExcess = 0.0;
    double reconstructedPeak = 0.0;
    double samplePeak = 0.0;
    std::uint64_t nonFiniteSamples = 0;
    std::int64_t firstNonFiniteAt = -1;

    bool open = false;
    std::int64_t openStart = 0;
    std::int64_t openLast = 0;
    std::int64_t openAboveCount = 0;
    double openPeak = 0.0;
    double openDose = 0.0;

    double previousMax = 0.0;
    double previousPreviousMax = 0.0;
    bool havePrevious = false;

    std::array<std::int64_t, 5> classCount {};
    std::array<double, 5> classDose {};
    std::array<std::int64_t, 2048> durationHistogram {};
    std::array<std::int64_t, 2240> ceilingHistogram {};
    std::int64_t ceilingTotal = 0;
    std::array<std::int64_t, 30> crestCount {};
    std::array<double, 30> crestDose {};

    // The session identity the analysis was started for.
    std::uint64_t sourceKey = 0;
    std::uint64_t fingerprint = 0;
    std::uint32_t itemId = 0;
    std::int64_t framesDone = 0;
    std::uint64_t memoryEstimate = 0;
};

/** Readings of the published excursion result. */
inline constexpr int excursionReadingCount = 29;
/** Named arrays of the published excursion result. */
inline constexpr int excursionArrayCount = 5;

/** The published result of an excursion analysis; the session keeps it after the analysis is
    freed, and the item's readings and arrays point into it. */
struct ExcursionReport
{
    std::array<Observation, excursionReadingCount> readings {};
    std::array<ObservationArray, excursionArrayCount> arrays {};
    std::vector<double> duration;   ///< 2048 values
    std::vector<double> ceiling;    ///< 2240 values
    std::vector<double> crest;      ///< 30 rows {lower edge Hz, runs, dose}
    std::vector<double> classes;    ///< 5 rows {upper bound ms, runs, dose}
    std::vector<double> above;      ///< frames above the threshold per channel
    bool truncated = false;         ///< more runs than stored slots
};

/** Whether the settings can measure a source of this rate and channel count (NaN fails every
    test), with the sizes they need. */
ExcursionSizes excursionSettingsValid (double rate, int channels, const ExcursionSettings& settings) noexcept;

/** Sizes and resets the analysis for its settings; false, leaving it unprepared, when they are
    not valid for the rate and channels or the threshold is not finite in linear terms. */
bool prepareExcursions (ExcursionAnalysis& analysis, double rate, int channels);

/** Clears every counter, run, histogram and resampler history; the sizes stay. */
void resetExcursions (ExcursionAnalysis& analysis) noexcept;

/** Analyses `frames` more frames of `count` channels. False when the analysis is not prepared,
    already finished, or given a channel count other than that of its first block. */
bool feedExcursions (ExcursionAnalysis& analysis, const float* const* channelData, int count,
                     std::int64_t frames) noexcept;

/** Flushes the oversamplers' delay, closes an open run as final and marks the analysis
    finished. */
void finishExcursions (ExcursionAnalysis& analysis) noexcept;

/** The share of the local peaks within `withinDb` of the highest one among those within
    `rangeDb` of it; -1 without local peaks or for a range or width that is not positive. */
double ceilingDensity (const ExcursionAnalysis& analysis, double rangeDb, double withinDb) noexcept;

/** Fills the report's 29 readings and 5 arrays from the analysis. */
void recordExcursions (ExcursionReport& report, const ExcursionAnalysis& analysis);

/** A number of the tuning's `limiter.peakClipper` table; a missing key stops the program. */
double peakClipperNumber (std::string_view key) noexcept;
} // namespace vantrel::session
