#pragma once

#include "core/analysis/AnalysisPlanners.h"
#include "core/analysis/SpectrumBuffers.h"
#include "core/analysis/WallStatus.h"
#include "core/tuning/AnalyzerSettings.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** What one channel's samples say about the grid they lie on, gathered sample by sample. */
struct GridStats
{
    std::uint64_t usableWindows = 0;       ///< spectrum windows of this channel without holes
    std::uint64_t holedWindows = 0;        ///< and with holes
    std::uint8_t lastWindowUsable = 0;
    std::int32_t maxGridExponent = -1;     ///< the finest grid a non-zero sample needed; -1 when none
    std::int64_t firstMaxGridSample = -1;  ///< the frame where it was first reached
    std::uint64_t exponentHistogram[27] {}; ///< grid exponents 0..24, then 25..31, then 32 and above
    double absPeak = 0.0;
    double sampleMin = 0.0;
    double sampleMax = 0.0;
    std::uint8_t rangeSet = 0;             ///< a finite sample was seen
    std::uint64_t nonZeroSamples = 0;
    std::uint64_t zeroSamples = 0;
    std::uint64_t nonFiniteSamples = 0;
    std::uint64_t absentSamples = 0;
    std::uint64_t offGridSamples = 0;      ///< non-zero samples with a grid exponent of 24 or more
    std::int64_t firstOffGridSample = -1;
    std::uint64_t distinctValues = 0;      ///< distinct bit patterns counted, a lower bound once inactive
    std::uint8_t distinctActive = 1;       ///< cleared when the distinct table reached its limit
};

/** The spectral wall of one channel, or of all channels together: a plateau that drops steeply
    to a floor, a possible second wall above it, and where the spectrum turns empty. */
struct WallResult
{
    std::uint8_t valid = 0;
    WallStatus reason = WallStatus::pending;
    std::uint8_t sharp = 0;
    std::uint8_t nearNyquist = 0;
    double cutoffHz = 0.0;
    double cutoffFractionOfNyquist = 0.0;
    double steepestHz = 0.0;
    double transitionEndHz = 0.0;
    double transitionHz = 0.0;
    std::uint8_t transitionClipped = 0;
    std::uint8_t truncatedAtNyquist = 0;
    double plateauPower = 0.0;
    double floorLocalPower = 0.0;
    double maxAbovePower = 0.0;
    double sufMaxPower = 0.0;
    std::int32_t exemptedCells = 0;
    double dropDb = 0.0;
    double strictDropDb = 0.0;
    double localDropDb = 0.0;
    double recoveryDb = 0.0;
    double plateauSpreadDb = 0.0;
    double steepnessDbPerOctave = 0.0;
    std::uint8_t secondValid = 0;
    std::uint8_t secondSharp = 0;
    std::uint8_t secondTransitionClipped = 0;
    std::uint8_t secondTruncatedAtNyquist = 0;
    WallStatus secondReason = WallStatus::pending;
    double secondCutoffHz = 0.0;
    double secondDropDb = 0.0;
    double secondTransitionHz = 0.0;
    std::uint8_t emptyAboveValid = 0;
    WallStatus emptyAboveReason = WallStatus::pending;
    double emptyAboveHz = 0.0;
    double emptyAboveFractionOfNyquist = 0.0;
    double emptyThresholdPower = 0.0;
    double peakCellPower = 0.0;
    double binHz = 0.0;
    double cellHz = 0.0;
    double nyquistHz = 0.0;
    double searchFromHz = 0.0;
    double searchToHz = 0.0;
    std::int64_t framesUsed = 0;           ///< spectrum windows averaged
    std::uint64_t framesHoled = 0;         ///< windows left out for their holes
};

/** The outcome of one search for a wall edge over a range of cells. */
struct WallSearch
{
    std::uint8_t found = 0;
    WallStatus reason = WallStatus::noEdge;
    std::int32_t bestCell = 0;
    std::int32_t transitionStartCell = 0;
    std::int32_t transitionEndCell = 0;
    double plateauPower = 0.0;
    double floorLocalPower = 0.0;
    double maxAbovePower = 0.0;
    double sufMaxPower = 0.0;
    double plateauP10 = 0.0;
    double plateauP90 = 0.0;
    std::uint32_t exemptedCells = 0;
    std::uint8_t clipped = 0;
    std::uint8_t truncatedAtNyquist = 0;
};

/** The forensics analyser (analysis kind 5): the grid every channel's sample values lie on and
    the spectral wall of each channel's long-term spectrum and of all channels together. Sized by
    `prepare`; feeding and finishing allocate nothing. One thread at a time. */
struct ForensicsAnalyzer
{
    /** Told of a completed window (kind 0, channel -1), a channel's first off-grid sample (kind 1)
        and a channel's distinct table reaching its limit (kind 2). */
    using Observer = void (*) (void* userData, std::int32_t kind, std::int32_t channel);

    /** Sets the analyser up for 1..16 channels at `rate` with the requested settings; the block
        size is not used. False, and not prepared, when the geometry or the footprint refuses
        (among others a rate outside 8000..768000 Hz or an FFT order outside 8..22), when the
        spectrum buffers refuse or memory cannot be had. */
    bool prepare (double rate, std::int32_t blockFrames, std::int32_t channelCount) noexcept;

    /** Starts the pass again: counters, grid records and wall results empty, sums and tables
        cleared, the spectrum buffers reset. */
    void reset() noexcept;

    /** Takes `count` frames of `channelCount` channels; channels beyond those given up to the
        prepared count are absent. False, taking nothing, when not prepared or finished, the
        pointers are missing, `channelCount` is negative or above the prepared count, or `count`
        is negative; 0 frames are accepted at once. */
    bool feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count) noexcept;

    /** Counts one sample of one channel into its grid statistics. */
    void gridSample (std::int32_t channel, float x, bool present) noexcept;

    /** Closes the spectrum, then searches every channel's mean spectrum and that of all channels
        together for a wall; once. */
    void finish() noexcept;

    /** Puts the mean spectrum of all channels that had usable windows into the average; returns
        how many had. */
    std::int32_t averageAll() noexcept;

    /** Searches the current average spectrum for its wall. */
    WallResult wallResult (std::int64_t windowsUsed, std::uint64_t windowsHoled) noexcept;

    /** The best wall edge among cells from..to − 1 of the current cell arrays. */
    WallSearch searchCutoff (std::int32_t from, std::int32_t to) noexcept;

    /** Where every bin of the average stays at or below the empty threshold up to the top. */
    void emptyAbove (WallResult& result, double peakCellPower) noexcept;

    /** Copies smoothed cells from..to − 1 into the scratch and sorts them; returns how many, 0
        when the range is empty or larger than the scratch. */
    std::int32_t sortedCells (std::int32_t from, std::int32_t to) noexcept;

    /** Turns a found search into the wall's frequencies and levels. */
    void fillWall (WallResult& result, const WallSearch& search) const noexcept;

    /** The power channel `c` accumulated in bin `k` over its usable windows, per window. */
    double meanPower (std::int32_t c, std::int32_t k) const noexcept;

    ForensicsSettings requested;           ///< set before `prepare`
    ForensicsSettings settings;            ///< in force once prepared
    ForensicsGeometry geometry;

    // The wall search's settings, converted to bins and cells.
    double minDropDb = 0.0;
    double maxSharpTransitionHz = 0.0;
    double nearNyquistFraction = 0.0;
    double binHz = 0.0;
    double cellHz = 0.0;
    std::int32_t binsPerCell = 0;
    std::int32_t cellCount = 0;
    std::int32_t plateauSpanCells = 0;
    std::int32_t floorSpanCells = 0;
    std::int32_t searchFromCell = 0;
    std::int32_t minEmptyBins = 0;
    std::int32_t exemptCells = 0;
    double transitionFactor = 0.0;
    double floorFactor = 0.0;
    double emptyFactor = 0.0;
    std::int32_t distinctLimit = 0;
    std::uint64_t distinctTableSize = 0;   ///< slots per channel, a power of two
    std::uint64_t distinctMask = 0;

    std::uint8_t prepared = 0;
    std::uint8_t finished = 0;
    double sampleRate = 48000.0;
    SpectrumBuffers spectrum;
    std::int32_t channels = 0;
    std::int32_t bins = 0;
    std::uint64_t samplesProcessed = 0;    ///< frames fed
    std::uint64_t totalUsableWindows = 0;
    std::uint64_t totalHoledWindows = 0;
    Observer observer = nullptr;
    void* observerData = nullptr;

    GridStats grid[16] {};
    WallResult walls[17] {};               ///< per channel, then all channels together

    std::unique_ptr<double[]> sums;          ///< channels × bins, the usable windows' power
    std::unique_ptr<double[]> compensations; ///< channels × bins, the low-order parts of those sums
    std::unique_ptr<double[]> average;       ///< bins, the spectrum being searched
    std::unique_ptr<double[]> cells;         ///< cellCount
    std::unique_ptr<double[]> smoothed;      ///< cellCount, the three-cell median
    std::unique_ptr<double[]> maxAbove;      ///< cellCount
    std::unique_ptr<double[]> sufMax;        ///< cellCount
    std::unique_ptr<double[]> scratch;       ///< scratchCapacity, for medians and deciles
    std::int32_t scratchCapacity = 0;
    std::unique_ptr<std::int32_t[]> distinct; ///< channels × distinctTableSize, −1 for an empty slot
};
} // namespace vantrel::session
