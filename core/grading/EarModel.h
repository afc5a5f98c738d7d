#pragma once

#include "core/grading/EarBands.h"
#include "core/grading/WindowGrade.h"
#include "core/numeric/FftPlan.h"

#include <complex>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The FFT ear model of ITU-R BS.1387 (PEAQ), basic version, for one grading window at 48000 Hz.

    It frames the reference and the test in 2048-sample frames with a hop of 1024 and computes for
    every frame and channel the peripheral ear (the calibrated Hann-windowed power spectrum, the
    outer and middle ear, the 109 critical bands, internal noise, level-dependent spreading and
    time spreading) and from it the frame's model values; `finish` averages them into the eleven
    model output variables and the grade. Samples are floats with full scale ±1.

    Everything lives in one array of doubles and three FFT buffers, sized by `prepare` (a later
    `prepare` that fits reuses them), which also fetches the process's shared FFT plans (booked
    by no memory plan); resetting, feeding, closing and finishing allocate nothing.
    Every elementary function is the core's portable one, so a grade is the same bits on every
    machine. One thread at a time. */
struct EarModel
{
    /** The eleven values a frame keeps per channel, in the frame store's order. */
    enum FrameValue : std::int32_t
    {
        modDiff1 = 0,   ///< local modulation difference, offset 1
        modDiff2,       ///< local modulation difference, offset 0.01, a loss of modulation weighted 0.1
        modWeight,      ///< the frame's weight for the averaged modulation differences
        noiseLoudness,  ///< partial noise loudness in sone, at least 0
        bandwidthRef,   ///< reference bandwidth in FFT bins, 0 when none
        bandwidthTest,  ///< test bandwidth in FFT bins, 0 when none
        nmrMean,        ///< the mean of the bands' noise-to-mask power ratios
        nmrMax,         ///< the largest band noise-to-mask power ratio, at least 0
        ehs,            ///< error harmonic structure, -1 when the frame fails the energy test
        loudnessRef,    ///< total loudness of the reference in sone
        loudnessTest,   ///< total loudness of the test in sone
        frameValueCount
    };

    /** The three values a frame keeps for both channels together. */
    enum BinauralValue : std::int32_t
    {
        detectProbability = 0, ///< probability that a difference is detected in any band
        detectSteps,           ///< the bands' steps above the detection threshold
        loudEnough,            ///< 1 when the frame passes the energy test, else 0
        binauralValueCount
    };

    /** The per-band constants, one table of `earBandCount` values each, in the work array's order. */
    enum BandTable : std::int32_t
    {
        lowerWeight = 0,     ///< the share of the first bin inside the band
        upperWeight,         ///< the share of the last bin, 0 when the band lies in one bin
        internalNoise,       ///< EIN
        internalNoisePow03,  ///< EIN^0.3
        thresholdExcitation, ///< EThres
        thresholdIndex,      ///< s
        loudnessConstant,    ///< 1.07664 (EThres / (s 10^4))^0.23
        upperSlopeBase,      ///< the upper slope's factor per band at 0 dB
        lowerSlopeSum,       ///< Σ aL^i over i = 0 .. band
        spreadNormalisation, ///< the spreading of a pattern of ones
        maskFactor,          ///< 10^(−m / 10) of the masking offset m
        timeA,               ///< the time spreading's coefficient a
        timeOneMinusA,
        adaptB,              ///< the level and pattern adaptation's coefficient b
        adaptOneMinusB,
        bandTableCount
    };

    /** The per-band states of a channel, one row of `earBandCount` values each, in the work
        array's order; zeroed when a window opens. */
    enum ChannelState : std::int32_t
    {
        spreadRef = 0,       ///< time spreading
        spreadTest,
        levelRef,            ///< level adaptation's smoothed excitation
        levelTest,
        patternNumerator,    ///< pattern adaptation
        patternDenominator,
        correctionRef,       ///< smoothed pattern corrections
        correctionTest,
        derivativeRef,       ///< modulation: the smoothed derivative of the loudness
        derivativeTest,
        smoothedRef,         ///< modulation: the smoothed loudness
        smoothedTest,
        previousRef,         ///< modulation: the previous frame's loudness
        previousTest,
        bandProbability,     ///< the current frame's detection probability per band
        bandSteps,           ///< the current frame's steps above threshold per band
        channelStateCount
    };

    /** Where each region of `work` starts, in doubles. */
    struct Regions
    {
        std::uint64_t window = 0;        ///< 2048: the calibrated Hann window
        std::uint64_t weights = 0;       ///< 1025: outer and middle ear weight per bin
        std::uint64_t bandTables = 0;    ///< `bandTableCount` × bands
        std::uint64_t ehsWindow = 0;     ///< 256: the window of the harmonic structure's spectrum
        std::uint64_t channels = 0;      ///< `channelStride` per channel
        std::uint64_t spectra = 0;       ///< 5 × 1025: reference and test power, both weighted, noise
        std::uint64_t ones = 0;          ///< bands: ones, the input of the spreading normalisation
        std::uint64_t bandScratch = 0;   ///< 15 × bands + 512: the frame's patterns, then the log ratio
        std::uint64_t correlation = 0;   ///< 256: the normalised autocorrelation
        std::uint64_t frameStore = 0;    ///< maxFrames × channels × `frameValueCount`
        std::uint64_t binauralStore = 0; ///< maxFrames × `binauralValueCount`
        std::uint64_t total = 0;
    };

    /** A frame's reference bandwidth counts in the window's average only above this (8.1 kHz). */
    static constexpr double narrowestBandwidth = 346.0;

    /** The widest bandwidth a frame can have: the search for an edge ends below bin 921. */
    static constexpr double topBandwidth = 921.0;

    /** Values of each channel's region: two rings, the states, then the data boundary's ring, its
        index and the two energies. */
    static constexpr std::uint64_t channelStride = 2 * 2048 + channelStateCount * earBandCount + 8;

    /** Where, inside a channel's region, the data boundary's ring of 5, its index, the reference
        energy and the difference energy sit. */
    static constexpr std::uint64_t boundaryRingAt = 2 * 2048 + channelStateCount * earBandCount;
    static constexpr std::uint64_t boundaryIndexAt = boundaryRingAt + 5;
    static constexpr std::uint64_t referenceEnergyAt = boundaryIndexAt + 1;
    static constexpr std::uint64_t differenceEnergyAt = referenceEnergyAt + 1;

    EarModel() = default;
    EarModel (EarModel&&) noexcept = default;
    EarModel& operator= (EarModel&&) noexcept = default;
    EarModel (const EarModel&) = delete;
    EarModel& operator= (const EarModel&) = delete;

    /** Lays the work array out for 1 or 2 channels and windows of at most `samples` samples,
        allocates it zeroed (reusing an earlier array that is large enough) with the FFT buffers,
        computes the constants and resets. False, and not prepared, for another channel count, more
        than 2^40 samples, a frame store that does not fit, or memory that cannot be had. */
    bool prepare (std::int32_t channelCount, std::int64_t samples) noexcept;

    /** Opens a window: clears the counters and the result, and zeroes every state and store. */
    void reset() noexcept;

    /** Takes `n` samples of every channel of the reference and the test, analysing each frame that
        ends on a hop. Non-finite samples count and are taken as 0; samples beyond ±8 count as over
        range. False, taking nothing, for a negative `n`, a model that is not prepared or already
        closed, another channel count, a missing pointer or more samples than the window holds;
        true at once for 0. */
    bool feed (const float* const* reference, const float* const* test, std::int32_t channelCount,
               std::int64_t n) noexcept;

    /** Ends the window: pads the samples after the last analysed frame with silence up to a whole
        hop (a window shorter than one frame to a whole frame) and analyses that frame. Feeding is
        refused afterwards. */
    void close() noexcept;

    /** Averages the window's frame values into `result` (its status, model output variables,
        distortion index and grade). Called once, after `close`. A test practically equal to its
        reference is identical even where a variable is undefined; a channel whose reference
        bandwidth is found in no frame because its reference reaches the top band in each of them
        takes the top band (921 bins) for both bandwidths. */
    void finish() noexcept;

    // The views below point into `work` and are valid once the model is prepared.

    /** The `frameValueCount` values of a frame and channel in the frame store. */
    double* frameValues (std::int64_t frame, std::int32_t channel) noexcept;
    const double* frameValues (std::int64_t frame, std::int32_t channel) const noexcept;

    /** The `binauralValueCount` values of a frame. */
    double* binauralValues (std::int64_t frame) noexcept;
    const double* binauralValues (std::int64_t frame) const noexcept;

    /** A band table of the constants. */
    const double* bandTable (BandTable table) const noexcept;

    /** A channel's per-band state row. */
    const double* channelState (std::int32_t channel, ChannelState state) const noexcept;

    /** A channel's region: its rings, states, data boundary ring and energies. */
    const double* channelData (std::int32_t channel) const noexcept;

    /** The latest frame's unweighted power spectrum (1025 bins) of the reference (0) or test (1),
        of the channel analysed last. */
    const double* powerSpectrum (std::int32_t signal) const noexcept;

    Regions regions;
    std::unique_ptr<double[]> work;
    std::uint64_t workCapacity = 0;                             ///< doubles allocated in `work`
    std::unique_ptr<std::complex<double>[]> frameFft;           ///< 2048: a frame's spectrum
    std::unique_ptr<std::complex<double>[]> correlationFft;     ///< 512: the log ratio's autocorrelation
    std::unique_ptr<std::complex<double>[]> ehsFft;             ///< 256: the harmonic structure's spectrum
    const FftPlan* framePlan = nullptr;                         ///< the shared 2048-point plan, null for the plain transform
    const FftPlan* correlationPlan = nullptr;                   ///< the shared 512-point plan, likewise
    const FftPlan* ehsPlan = nullptr;                           ///< the shared 256-point plan, likewise
    std::int32_t firstBin[earBandCount] {};
    std::int32_t lastBin[earBandCount] {};
    double lowerSlope = 0.0;                                    ///< aL = 10^(−0.675), 27 dB per Bark over 0.25 Bark
    double lowerSlopePow04 = 0.0;                               ///< aL^0.4
    double fiveDb = 0.0;                                        ///< 10^0.5, the test bandwidth's margin

    std::int32_t channels = 0;                                  ///< 1 or 2
    std::int64_t capacity = 0;                                  ///< the most samples per channel a window holds
    std::int64_t maxFrames = 0;                                 ///< `earFrameCount` (capacity)

    std::int64_t samplesFed = 0;
    std::int64_t frames = 0;                                    ///< frames analysed
    std::int64_t nonFiniteSamples = 0;
    std::int64_t overRangeSamples = 0;
    std::int64_t boundaryStart = -1;                            ///< the data boundary's first sample, -1 when not found
    std::int64_t boundaryEnd = -1;                              ///< its last sample, -1 when not found
    /** Per channel, the window's frames whose reference bandwidth is not above
        `narrowestBandwidth` because the reference reaches the top band: its power in bins
        921..1023 is within 10 dB of the test's there, so the test's level above 21.6 kHz is no
        floor to find an edge against. */
    std::int64_t topBandFrames[2] {};

    std::uint8_t prepared = 0;
    std::uint8_t finished = 0;
    WindowGrade result;

private:
    // The window's calibration, the ear weights, the band tables and the harmonic structure's window.
    void computeConstants() noexcept;
    // The level-dependent frequency spreading of a band pattern, divided by a normalisation (or 1).
    void spread (const double* pattern, double* out, const double* normalisation) noexcept;
    // Analyses the frame that ends at a sample position and stores its values.
    void frame (std::int64_t position) noexcept;
    // One channel's spectra, patterns and excitations of that frame.
    void frameChannel (std::int32_t channel, std::int64_t position, bool passes) noexcept;
    // One channel's frame values from its patterns, into the frame store.
    void storeFrameValues (std::int32_t channel, bool passes) noexcept;
    // The error harmonic structure of the channel's latest spectra.
    double harmonicStructure() noexcept;
    // The frame's detection probability and steps over both channels, into the binaural store.
    void binaural (bool passes) noexcept;
    // Whether a channel's reference reaches the top band in every frame of the window whose
    // bandwidth is not above the narrowest one, so that its bandwidths are the top band's.
    bool reachesTopBand (std::int32_t channel) const noexcept;

    double* at (std::uint64_t offset) noexcept { return work.get() + offset; }
    const double* at (std::uint64_t offset) const noexcept { return work.get() + offset; }
    double* table (BandTable t) noexcept { return at (regions.bandTables + std::uint64_t (t) * earBandCount); }
    double* channelRegion (std::int32_t c) noexcept { return at (regions.channels + std::uint64_t (c) * channelStride); }
    double* state (std::int32_t c, ChannelState s) noexcept { return channelRegion (c) + 4096 + std::uint64_t (s) * earBandCount; }
    double* scratch (std::int32_t slot) noexcept { return at (regions.bandScratch + std::uint64_t (slot) * earBandCount); }
};
} // namespace vantrel::session
