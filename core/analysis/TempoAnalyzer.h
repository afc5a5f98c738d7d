#pragma once

#include "core/analysis/AnalysisPlanners.h"
#include "core/numeric/FftPlan.h"

#include <complex>
#include <cstdint>
#include <limits>
#include <memory>

namespace vantrel::session
{
/** One autocorrelation peak of the onset curve. */
struct TempoCandidate
{
    std::int64_t lag = 0;  ///< in onset frames
    double bpm = 0.0;      ///< 60 × frame rate / lag
    double value = 0.0;    ///< the autocorrelation at the lag
    double score = 0.0;    ///< the value weighted by a tempo prior
};

/** The outcome of one peak search; every field 0 when nothing was found. */
struct TempoPeakResult
{
    std::uint8_t found = 0;
    double bpm = 0.0;
    double confidence = 0.0;  ///< 0..1
    double lag = 0.0;         ///< interpolated, in onset frames
    std::int64_t peaks = 0;   ///< candidates the search found
};

/** One segment of the local tempo curve. */
struct TempoSegment
{
    double time = 0.0;        ///< seconds of the segment's centre, to 0.1
    double bpm = std::numeric_limits<double>::quiet_NaN(); ///< to 0.1; NaN unless known
    double confidence = 0.0;  ///< to 0.01; 0 when the search found nothing
    std::uint8_t known = 0;
};

/** A tempo as the readings show it: the headline or the whole-track estimate. */
struct TempoReading
{
    std::uint8_t known = 0;
    double bpm = std::numeric_limits<double>::quiet_NaN(); ///< to 0.1 BPM
    double confidence = 0.0;          ///< to 0.01
    std::uint8_t label = 0;           ///< 0 undetermined, 1 low, 2 medium, 3 high
    std::int32_t alternativeCount = 0;
    double alternatives[2] {};        ///< half and double the tempo in whole BPM, those in range
    double beatPeriodSeconds = std::numeric_limits<double>::quiet_NaN();
    double beatOffsetSeconds = std::numeric_limits<double>::quiet_NaN();
};

/** The finishing states of the tempo analyser; each finishing call does one state's work. */
enum class TempoFinishStep : std::uint8_t
{
    resetting = 0,
    prefixSums = 1,
    meanRemoval = 2,      ///< the local mean taken out of the onset curve
    summing = 3,
    autocorrelation = 4,  ///< one lag at a time
    wholeTrackPeak = 5,
    segments = 6,         ///< one segment a call
    summarising = 7,
    finished = 8
};

/** The summary's own bounded stages, within `TempoFinishStep::summarising`. */
enum class TempoSummaryStage : std::uint8_t
{
    smoothing = 0,        ///< the segments smoothed, the steady tempos collected
    buildingHeap = 1,
    sortingSteady = 2,
    beatPhases = 3,
    summarising = 4
};

/** The tempo analyser (analysis kind 11). Mixes the source to mono, reduces it to an onset curve
    (the spectral flux of 1024-point spectra every 512 samples), autocorrelates the curve over the
    lags of the tempo range, and repeats the search on overlapping segments to settle a headline
    tempo with a confidence, whether the tempo varies, and its range. Every buffer is sized by
    `prepare` from the tempo footprint, which also fetches the process's shared 1024-point FFT
    plan (booked by no memory plan); feeding and finishing allocate nothing, and finishing
    goes in bounded steps (at most 4096 products, or one segment, a call). One thread at a time. */
struct TempoAnalyzer
{
    /** The bytes `prepare` allocates for a footprint, beside the analyser's own record; the
        analysis plan books exactly this. */
    static std::uint64_t bufferBytes (const TempoFootprint& footprint) noexcept;

    /** Sizes every buffer for a rate, 1..16 channels and a source of `frames` frames with the
        requested settings, and makes the analyser ready. False, and not prepared, when the tempo
        footprint refuses or memory cannot be had. May be repeated: it starts again. */
    bool prepare (double rate, std::int32_t channelCount, std::uint64_t frames) noexcept;

    /** Puts both readings, the anchor, the range and the finishing state back to their start. */
    void reset() noexcept;

    /** Takes `count` frames of `channelCount` channel pointers, each at the block's first frame,
        computing an onset value at every onset-frame boundary. False, taking nothing, when not
        prepared, once finishing has begun, for another channel count or a missing pointer, or
        when the frames would go past the prepared length. */
    bool feed (const float* const* channelPointers, std::int32_t channelCount, std::int64_t count) noexcept;

    /** Mixes `count` frames from frame `first` of the channel pointers into the sample ring;
        the caller stops at onset-frame boundaries. Non-finite mixes are counted and kept. */
    void push (const float* const* channelPointers, std::int64_t first, std::int64_t count) noexcept;

    /** Computes the onset value of the latest 1024 samples. */
    void onsetFrame() noexcept;

    /** One bounded piece of the finishing work; true once finished (and on every later call),
        false while work remains or when not prepared. */
    bool finishStep() noexcept;

    /** The autocorrelation peak of one stretch of the onset curve, anchored at `anchor` BPM. */
    TempoPeakResult analyseSegment (const double* values, std::int64_t count, double anchor) noexcept;

    /** Picks and scores the autocorrelation peaks strictly between lags `start` and `end` into
        `candidates`, best first, and rates the best of them. */
    TempoPeakResult pickPeaks (std::int64_t start, std::int64_t end, bool useAnchor, double anchorBpm,
                               TempoCandidate* candidates) noexcept;

    /** `bpm` moved by octaves to within a factor √2 of the anchor, as far as the tempo range
        allows; unchanged without an anchor (or one that is 0 or NaN). */
    double foldOctave (double bpm, bool useAnchor, double anchorBpm) const noexcept;

    /** Fills the smoothed segments: each known segment's tempo becomes the median (the upper
        middle) of the known tempos among it and its two neighbours on either side. */
    void smoothSegments() noexcept;

    /** A reading of tempo `x` rated by the whole-track search `r`, with the beat offset found
        while finishing. */
    TempoReading reading (double x, const TempoPeakResult& r) const noexcept;

    TempoSettings requested;          ///< as given to the set-up
    TempoSettings settings;           ///< in force once the set-up accepted them
    std::uint8_t prepared = 0;
    std::uint8_t finished = 0;
    double sampleRate = 48000.0;
    double frameRate = 93.75;         ///< onset frames per second: rate / 512
    std::int32_t channels = 0;
    std::uint64_t capacityFrames = 0; ///< source frames prepared for
    std::uint64_t pushed = 0;         ///< source frames taken
    std::int64_t onsetFrames = 0;     ///< onset values so far
    std::uint64_t nonFiniteSamples = 0; ///< mono samples that were NaN or infinite
    const FftPlan* plan = nullptr;    ///< the shared 1024-point plan, null for the plain transform

    std::unique_ptr<float[]> ring;                 ///< the last 1024 mono samples
    std::unique_ptr<double[]> window;              ///< 1024 values of the symmetric Hann window
    std::unique_ptr<std::complex<double>[]> work;  ///< 1024 values for the transform
    std::unique_ptr<double[]> magnitudes;          ///< two spectra of 513 bins, by onset parity
    std::unique_ptr<double[]> onset;               ///< one value per onset frame
    std::unique_ptr<double[]> prefix;              ///< onset frames + 1 prefix sums
    std::unique_ptr<double[]> autocorrelation;     ///< indexed by lag
    std::unique_ptr<TempoCandidate[]> wholeCandidates;
    std::unique_ptr<TempoCandidate[]> segmentCandidates;
    std::unique_ptr<TempoCandidate[]> sortScratch;
    std::unique_ptr<TempoSegment[]> segments;
    std::unique_ptr<TempoSegment[]> smoothedSegments;
    std::unique_ptr<double[]> medianScratch;       ///< one per segment
    std::int64_t onsetCapacity = 0;
    std::int64_t lagCapacity = 0;
    std::int64_t segmentCapacity = 0;

    TempoReading headline;
    TempoReading wholeTrack;
    std::uint8_t varies = 0;
    std::uint8_t rangeKnown = 0;
    double rangeLowBpm = std::numeric_limits<double>::quiet_NaN();
    double rangeHighBpm = std::numeric_limits<double>::quiet_NaN();
    std::int32_t keptCandidates = 0;  ///< min(peaks, 5) of the whole-track search
    std::int64_t segmentCount = 0;
    double plannedWindowFrames = 0.0;
    double plannedHopFrames = 0.0;
    double anchorBpm = std::numeric_limits<double>::quiet_NaN();
    double anchorConfidence = std::numeric_limits<double>::quiet_NaN();
    double anchorLag = std::numeric_limits<double>::quiet_NaN();

    TempoFinishStep step = TempoFinishStep::resetting;
    std::int64_t cursor = 0;
    std::int64_t lag = 0;
    std::int64_t lagMin = 0;
    std::int64_t lagMax = 0;
    std::int64_t segmentWindowFrames = 0;
    std::int64_t segmentHopFrames = 0;
    double accumulator = 0.0;
    std::uint8_t segmentsPlanned = 0;
    TempoPeakResult whole;

    // The summary's own bounded stages: smoothing, sorting the steady tempos, the beat phases.
    TempoSummaryStage summaryStage = TempoSummaryStage::smoothing;
    std::int64_t steadyCount = 0;     ///< steady smoothed tempos collected in medianScratch
    std::int64_t heapLength = 0;
    std::int64_t beatPeriodFrames = 0;
    double beatOffsetSeconds = 0.0;

private:
    bool finishWithoutReadings() noexcept;
    void smoothSegment (std::int64_t index) noexcept;
    bool summaryStep() noexcept;
    void summarise() noexcept;
};
} // namespace vantrel::session
