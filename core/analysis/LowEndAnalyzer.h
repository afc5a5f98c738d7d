#pragma once

#include "core/analysis/LinkwitzRileyCrossover.h"
#include "core/analysis/LowEndStatus.h"
#include "core/analysis/SpectrumBuffers.h"
#include "core/tuning/AnalyzerSettings.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** One block of the low band: its mid and side energies and how many of its frames were real. */
struct LowEndBlock
{
    double lowMidEnergy = 0.0;
    double lowSideEnergy = 0.0;
    std::int32_t samples = 0;
    std::int32_t finiteSamples = 0;
};

/** One quarter-tone band around a MIDI note and what the spectrum found in it. */
struct NoteBand
{
    double note = 0.0;           ///< the MIDI note number
    double centreHz = 0.0;
    double widthHz = 0.0;        ///< from centre x 2^(-1/24) to centre x 2^(1/24)
    double widthBins = 0.0;
    double meanMidPower = 0.0;
    double meanSidePower = 0.0;
    double meanPower = 0.0;
    double powerPerHz = 0.0;
    double centroidHz = 0.0;
    double centroidCents = 0.0;
};

/** The share of one spectrum bin that falls in a note band, and the middle of that overlap. */
struct NoteBinEntry
{
    double weight = 0.0;
    double centre = 0.0;
    std::int32_t bin = 0;
};

/** A running sum that keeps what rounding lost. */
struct CompensatedSum
{
    double sum = 0.0;
    double compensation = 0.0;

    void add (double x) noexcept;
    double value() const noexcept { return sum + compensation; }
};

/** The low-end analyser: splits mid and side at a crossover, sums the low and high band energies
    per block and over the whole source, keeps a histogram of the low band's side share per block
    and, when it runs the note spectrum, measures the power of every quarter-tone note band with
    how often each band was near the loudest. Everything is sized by `prepare`; feeding and
    finishing allocate nothing. One thread at a time. */
struct LowEndAnalyzer
{
    static constexpr int histogramBins = 100;

    /** Sizes the analyser for a rate and 1..16 channels from the note footprint; with the
        spectrum it also sizes the long mid and side window and the note-bin map. False, and not
        prepared, when the footprint, the spectrum or the note range refuses. */
    bool prepare (double rate, std::int32_t channelCount, std::uint8_t spectrum) noexcept;

    /** Builds the note table and, when `fill`, the bins every note band overlaps with their
        weights; false when the map would not match what the footprint sized. */
    bool mapNoteBins (std::uint8_t fill) noexcept;

    /** Starts a pass again: every sum, count and histogram cleared, the searches at their start. */
    void reset() noexcept;

    /** Takes `count` frames of 1 or 2 channels; a missing channel or a sample that is not finite
        is a hole. False, taking nothing, for negative counts, missing pointers, more channels
        than prepared, an analyser not prepared or finished, or the spectrum asked of an
        instance without it. */
    bool feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count,
               std::uint8_t spectrum) noexcept;

    /** Closes the open block, the spectrum and the note bands, and settles the energy status;
        once. */
    void finish() noexcept;

    /** Takes the note-band results of a finished instance that ran the spectrum and was prepared
        alike, and finishes; false, changing nothing, when they differ. */
    bool adoptBands (const LowEndAnalyzer& source) noexcept;

    /** Stores the open block of `n` frames while there is room and adds its side share to the
        histogram and the block searches; every closed block counts toward the skipped ones. */
    void closeBlock (std::int64_t n) noexcept;

    /** Adds the latest mid and side spectra to the note bands and the duty counts; a window with
        a hole, or whose sums are not finite, is rejected. */
    void spectrumWindow() noexcept;

    /** Turns the band sums into mean powers and centroids, finds the peak, second and densest
        bands and the background density, and sets the band status. */
    void finishBands() noexcept;

    /** The spectrum's hop in samples. */
    std::int64_t hopSamples() const noexcept;

    LowEndSettings settings;             ///< set by the owner before `prepare`
    std::uint8_t prepared = 0;
    std::uint8_t withSpectrum = 0;
    std::uint8_t finished = 0;
    double sampleRate = 48000.0;
    double binHz = 0.0;
    std::int32_t channels = 0;
    std::int32_t noteCount = 0;
    std::int32_t firstNote = 0;          ///< MIDI number of band 0
    std::int32_t topNotes = 0;           ///< leading bands at or below noteTopHz
    std::int32_t firstCountedNote = 0;   ///< first band whose centre reaches lowestNoteFromHz
    std::int64_t blockSamples = 0;       ///< 10 ms of frames
    std::uint64_t blockCapacity = 0;
    std::uint64_t mapCapacity = 0;       ///< note-bin entries over all bands
    SpectrumBuffers spectrum;
    LinkwitzRileyCrossover crossover;

    std::uint64_t pushed = 0;
    std::uint64_t nextBlockEnd = 0;
    std::uint64_t blocksClosed = 0;
    std::uint64_t blockCount = 0;
    double blockLowMid = 0.0;
    double blockLowSide = 0.0;
    std::uint64_t finiteInBlock = 0;
    std::uint64_t holesInBlock = 0;

    CompensatedSum lowMid, lowSide, highMid, highSide, rawMid, rawSide;

    std::uint64_t finiteSamples = 0;
    std::uint64_t absentSamples = 0;
    std::uint64_t nonFiniteSamples = 0;
    std::uint64_t filterNonFinite = 0;
    std::uint64_t holeSamples = 0;
    std::int64_t firstHoleSample = -1;
    std::int64_t lastHoleSample = -1;

    std::uint64_t sideHistogram[histogramBins] {};
    std::uint64_t skippedBlocks = 0;
    std::uint64_t histogramSamples = 0;
    double maxShare = -1.0, maxShareTotal = 0.0;
    std::int64_t maxShareBlock = -1;
    double maxTotal = -1.0, maxTotalShare = 0.0;
    std::int64_t maxTotalBlock = -1;
    double maxSide = -1.0;
    std::int64_t maxSideBlock = -1;
    double peakLowSideAmplitude = 0.0;
    std::int64_t peakLowSideSample = -1;

    std::uint64_t usedWindows = 0;
    std::uint64_t rejectedWindows = 0;
    double windowPowerSum = 0.0;
    double meanWindowPower = 0.0;
    double bandShare = 0.0;
    double lastWindowPower = 0.0;
    std::uint64_t dutyWindows = 0;
    double dutyThreshold = 0.01;

    std::int32_t peakBand = -1;
    std::int32_t peakDensityBand = -1;
    std::int32_t secondBand = -1;
    double backgroundDensity = 0.0;
    double peakShare = 0.0;
    double totalBandEnergy = 0.0;
    LowEndStatus energyStatus = LowEndStatus::pending;
    LowEndStatus bandStatus = LowEndStatus::pending;
    std::int64_t tailUncoveredSamples = -1;

    std::unique_ptr<LowEndBlock[]> blocks;          ///< blockCapacity rows
    std::unique_ptr<NoteBand[]> bands;              ///< noteCount
    std::unique_ptr<NoteBinEntry[]> map;            ///< mapCapacity entries, note after note
    std::unique_ptr<std::int32_t[]> mapCounts;      ///< per note
    std::unique_ptr<double[]> bandSums;             ///< per note: mid, side, frequency-weighted
    std::unique_ptr<double[]> latestPowers;         ///< per note: mid, side of the latest window
    std::unique_ptr<std::uint64_t[]> dutyCounts;    ///< per note
    std::unique_ptr<double[]> dutyLevelSums;        ///< per note
    std::unique_ptr<double[]> medianScratch;        ///< per note

    /** The bytes `prepare` allocates for the buffers above and the spectrum. */
    std::uint64_t bufferBytes() const noexcept;
};
} // namespace vantrel::session
