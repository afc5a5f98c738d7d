#pragma once

#include "core/tuning/AnalyzerSettings.h"

#include <cstdint>

// Geometry and footprint planners of the analysers that are sized from the analysis plan, and the
// numeric helpers they share. Each planner is a pure function whose record starts with a valid
// flag; the analysers ask the same planners when they are set up, so what the plan accepts they
// can allocate, and what they allocate the plan has counted.
namespace vantrel::session
{
/** ceil(a / b) clamped to [lo, hi]; hi when the quotient is NaN or infinite. */
std::int32_t ceilDivClamp (double a, double b, std::int32_t lo, std::int32_t hi) noexcept;

/** floor(a / b) clamped to [lo, hi]; hi when the quotient is NaN or infinite. */
std::int32_t floorDivClamp (double a, double b, std::int32_t lo, std::int32_t hi) noexcept;

/** The larger of two values; NaN when either is NaN, and +0 of -0 and +0. */
double ieeeMax (double a, double b) noexcept;

/** x rounded to the nearest whole number, halves upwards. */
double roundHalfUp (double x) noexcept;

/** The spectrum and bin ranges of the mains hum analyser at one rate. */
struct HumGeometry
{
    bool valid = false;
    std::int32_t order = 0;          ///< the window holds 2^order samples
    std::int64_t windowSamples = 0;  ///< N
    double binHz = 0.0;              ///< rate / N
    std::int64_t hop = 0;            ///< samples between windows, 1..N
    std::int64_t bins = 0;           ///< N / 2 + 1
    std::int32_t lastBin = 0;        ///< N / 2 - 1, the highest bin a search may use
    std::int32_t harmonics = 0;      ///< harmonics planned for, at least 2
    std::int32_t topBin = 0;         ///< the bins used end below this one
    std::int32_t searchLow = 0;      ///< first bin of the fundamental search
    std::int32_t searchHigh = 0;     ///< last bin of the fundamental search
    std::int32_t searchBins = 0;
    std::int32_t searchHalfBins = 0; ///< the search's reach either side of 50 and 60 Hz
    std::int32_t outerBins = 0;      ///< outer edge of the floor ring
    std::int32_t innerBins = 0;      ///< inner edge of the floor ring
    std::int32_t ringBins = 0;       ///< bins of the floor ring on one side
    std::int32_t peaksPerWindow = 0; ///< two per harmonic
};

/** Plans the hum analyser's spectrum at `sampleRate`; not valid when the settings cannot be served
    there (the bins cannot be made fine enough, or a range comes out empty). */
HumGeometry humGeometry (double sampleRate, const HumSettings& settings) noexcept;

/** The buffers of the mains hum analyser. */
struct HumFootprint
{
    bool valid = false;
    HumGeometry geometry;
    std::uint64_t samples = 0;   ///< channels × N
    std::uint64_t spectra = 0;   ///< channels × bins
    std::uint64_t peaks = 0;     ///< channels × 2 × harmonics
    std::uint64_t stretches = 0; ///< channels × stretch capacity
    /** channels × the window records logged per channel: room for as many windows as stretches
        are kept (each stretch holds one window at least), and the extra capacity beyond. */
    std::uint64_t windowRecords = 0;
};

/** Plans the hum analyser for 1..16 channels. */
HumFootprint humFootprint (double sampleRate, std::int32_t channels, const HumSettings& settings) noexcept;

/** The spectrum and the cell grid of the forensics analyser at one rate. */
struct ForensicsGeometry
{
    bool valid = false;
    std::int32_t order = 0;
    std::int64_t windowSamples = 0;  ///< N
    std::int64_t hop = 0;            ///< samples between windows, 1..N
    std::int64_t bins = 0;           ///< N / 2 + 1
    double binHz = 0.0;
    std::int64_t binsPerCell = 0;
    std::int64_t cells = 0;
    double cellHz = 0.0;             ///< binsPerCell × binHz
    std::int64_t plateauSpanCells = 0;
    std::int64_t floorSpanCells = 0;
    std::int64_t searchFromCell = 0;
    std::int64_t minEmptyBins = 0;
    double transitionFactor = 0.0;   ///< the levels in dB as power ratios
    double floorFactor = 0.0;
    double dropFactor = 0.0;
    double emptyFactor = 0.0;
    std::uint64_t distinctTable = 0; ///< slots of each channel's table of distinct sample values
};

/** Plans the forensics analyser's spectrum and wall search for 1..16 channels at `sampleRate`. */
ForensicsGeometry forensicsGeometry (double sampleRate, std::int32_t channels, const ForensicsSettings& settings) noexcept;

/** The buffers of the forensics analyser. */
struct ForensicsFootprint
{
    bool valid = false;
    ForensicsGeometry geometry;
    std::uint64_t samples = 0;       ///< channels × N
    std::uint64_t spectra = 0;       ///< channels × bins
    std::uint64_t cellValues = 0;    ///< the wall search's four arrays of one value per cell
    std::uint64_t gridEntries = 0;   ///< channels × distinct table slots
    std::uint64_t wallRecords = 0;   ///< one per channel and one for all channels together
};

/** Plans the forensics analyser. */
ForensicsFootprint forensicsFootprint (double sampleRate, std::int32_t channels, const ForensicsSettings& settings) noexcept;

/** The window and hop of the tempo analyser's segments over its onset envelope. */
struct TempoSegments
{
    bool valid = false;
    std::int64_t window = 0;  ///< envelope frames per segment, at least 8
    std::int64_t hop = 0;     ///< envelope frames between segments, 1..envelope frames + 1
};

/** The segment window and hop in envelope frames before they meet an envelope:
    max(8, round(rate × windowSeconds)) and max(1, round(rate × hopSeconds)), NaN passing. */
struct TempoSegmentLengths
{
    double window = 0.0;
    double hop = 0.0;
};

/** The segment lengths at `envelopeRate` envelope frames per second. */
TempoSegmentLengths tempoSegmentLengths (double envelopeRate, const TempoSettings& settings) noexcept;

/** Plans the segments of an onset envelope of `envelopeFrames` frames at `envelopeRate` frames per
    second; not valid when the envelope is shorter than one segment. */
TempoSegments tempoSegments (std::int64_t envelopeFrames, double envelopeRate, const TempoSettings& settings) noexcept;

/** The buffers of the tempo analyser. */
struct TempoFootprint
{
    bool valid = false;
    std::int64_t envelopeFrames = 0; ///< onset frames: one per 512 samples once 1024 are in
    double envelopeRate = 0.0;       ///< rate / 512
    std::int64_t lags = 0;           ///< autocorrelation lags up to the slowest tempo
    TempoSegments segmentGrid;
    std::int64_t segments = 0;       ///< 0 when the source is shorter than one segment
};

/** Plans the tempo analyser for a source of 1..16 channels and at most 2^33 frames. */
TempoFootprint tempoFootprint (double sampleRate, std::int32_t channels, std::uint64_t frames,
                               const TempoSettings& settings) noexcept;
} // namespace vantrel::session
