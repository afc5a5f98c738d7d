#pragma once

#include "core/analysis/AnalysisPlanners.h"
#include "core/analysis/HumStatus.h"
#include "core/analysis/SpectrumBuffers.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The result of one peak search in a power spectrum. */
struct HumPeak
{
    std::uint8_t found = 0;      ///< a local peak lay within the tolerance
    std::uint8_t prominent = 0;  ///< it rose far enough over its floor and was strong enough
    std::uint8_t accepted = 0;   ///< the candidate peak was prominent
    std::int32_t bin = -1;       ///< the peak's bin, -1 when none
    double frequencyHz = 0.0;    ///< interpolated between bins
    double power = 0.0;          ///< the three bins around the peak, one-sided
    double peakValue = 0.0;      ///< the peak bin's value
    double floor = 0.0;          ///< the local floor around it
    double prominenceDb = 0.0;   ///< 10 log10 (peakValue / floor)
};

/** How often one way of seeing a mains frequency (50 or 60 Hz, at its fundamental or its second
    harmonic) was detected, with the implied fundamentals' ranges. */
struct HumSlot
{
    std::uint64_t windowDetections = 0;
    std::uint64_t stretchDetections = 0;
    std::uint64_t nearMisses = 0;   ///< stretches with a prominent peak that was not the mains
    double windowMinHz = 0.0, windowMaxHz = 0.0;
    double stretchMinHz = 0.0, stretchMaxHz = 0.0;
    double largestStretchSpreadHz = 0.0;
    std::uint64_t currentDetections = 0; ///< window detections in the open stretch
    double currentMinHz = 0.0, currentMaxHz = 0.0;
};

/** One mains frequency's summary for a channel once the channel is finished. */
struct HumCandidate
{
    double nominalHz = 0.0;
    std::uint8_t found = 0;
    std::int32_t foundAtHarmonic = 0;  ///< 1 or 2
    double fundamentalHz = 0.0;        ///< the peak frequency over foundAtHarmonic
    std::uint8_t fundamentalObserved = 0;
    HumPeak accepted;                  ///< values per quiet window
    HumPeak strongest;                 ///< the strongest peak near the nominal fundamental
    std::int32_t harmonicsObserved = 0;
    std::int32_t baseHarmonic = 0;
    std::uint8_t derived = 0;          ///< two or more agreeing harmonics imply a fundamental
    double derivedHz = 0.0;
    std::uint64_t stretchDetections = 0, nearMisses = 0, windowDetections = 0;
    double stretchSpreadHz = 0.0, windowSpreadHz = 0.0, largestStretchSpreadHz = 0.0;
    std::uint8_t stable = 0, confirmed = 0, notConfirmed = 0;
};

/** One harmonic of one candidate searched in a channel's quiet spectrum. */
struct HumHarmonic
{
    std::int32_t k = 0;
    std::uint8_t searched = 0;
    HumPeak peak;   ///< values per quiet window
};

/** A run of consecutive quiet windows of one channel. */
struct HumStretch
{
    std::int64_t index = 0;
    std::int64_t start = 0;   ///< first sample
    std::int64_t end = 0;     ///< one past the last sample
    std::int64_t windows = 0;
};

/** What one window of one channel showed the hum search: kept in the analyser's per-window log
    while it has room, for looking into a verdict afterwards. The four searches are 50 Hz, 50 Hz
    at 100 Hz, 60 Hz and 60 Hz at 120 Hz; a search not made leaves its values 0 and its bin -1. */
struct HumWindowRecord
{
    std::int64_t windowStart = 0;    ///< first sample of the window
    std::int64_t windowEnd = 0;      ///< one past its last sample
    std::int64_t stretchIndex = -1;  ///< the stretch the window belongs to, -1 when not quiet
    double outsidePower = 0.0;       ///< one-sided power outside the hum bands
    double broadPower = 0.0;         ///< the values of the whole-channel sum's bins added, one side undoubled; quiet windows only
    double frequencyHz[4] {};        ///< each search's candidate peak
    double power[4] {};
    double floor[4] {};
    std::int32_t bin[4] { -1, -1, -1, -1 };
    std::uint32_t acceptedMask = 0;  ///< bit s set when search s found hum
    std::uint8_t usable = 0;         ///< the window held no hole
    std::uint8_t quiet = 0;          ///< quiet outside the hum bands, so searched
    /** Keeps the record at the 168 bytes the analysis plan books per logged window, so the
        memory the session grants a hum analysis does not shift with the fields' packing. */
    std::uint8_t bookedTail[10] {};
};

static_assert (sizeof (HumWindowRecord) == 168);

/** A range of bins the hum search examines, first..last inclusive. */
struct HumRange
{
    std::int32_t first = 0;
    std::int32_t last = -1;
};

/** The state and the verdict of one channel. */
struct HumChannel
{
    std::uint64_t windows = 0, usableWindows = 0, holedWindows = 0, quietWindows = 0, silentWindows = 0;
    std::int64_t mergedWindows = 0;   ///< quiet windows in the merged accumulation
    std::int64_t pendingWindows = 0;  ///< quiet windows waiting to be merged
    std::uint8_t merging = 0;         ///< set by the first loud window
    std::int64_t stretches = 0, eligibleStretches = 0, stretchWindows = 0;
    std::int64_t stretchStart = 0, stretchEnd = 0;
    std::uint8_t inStretch = 0;
    HumSlot slots[4];                 ///< 50, 50 seen at 100, 60, 60 seen at 120
    HumCandidate candidates[2];       ///< 50 Hz, 60 Hz
    HumStatus reason = HumStatus::decided; ///< the verdict code
    std::uint8_t mains = 0;           ///< 0 none, 1 50 Hz, 2 60 Hz
    std::int32_t chosen = -1;         ///< the chosen candidate, -1 for none
};

/** The mains hum analyser: looks for a steady tone at 50 or 60 Hz or its second harmonic in the
    quiet passages of each channel. Very long spectra (bins no wider than 10/27 Hz) are taken one
    hop apart; windows quiet outside the hum bands form stretches, and a peak must stand out in
    single windows, in the stretches and in all quiet windows together; what each window showed
    is logged while the log planned for it has room. Sized once by `prepare`;
    feeding and finishing allocate nothing. One thread at a time. */
struct HumAnalyzer
{
    HumSettings requested;    ///< set by the owner before `prepare`
    HumSettings settings;     ///< the settings in force
    HumGeometry geometry;
    SpectrumBuffers spectrum;
    std::uint8_t prepared = 0;
    std::uint8_t finished = 0;
    double sampleRate = 48000.0;
    std::int32_t channels = 0;
    double quietPower = 0.0;
    double prominenceFactor = 0.0;
    double floorPower = 0.0;
    double binTolerance = 0.0;   ///< how far a harmonic may stray, in Hz

    std::int32_t broadLow = 2, broadHigh = 2;     ///< the bins of the whole-channel sums
    std::int32_t regionLow = 2, regionHigh = 2;   ///< the bins around 50..120 Hz of the stretch sums

    std::unique_ptr<HumChannel[]> tracks;         ///< per channel
    std::unique_ptr<double[]> broad;              ///< per channel, broadLow..broadHigh
    std::unique_ptr<double[]> stretchRegion;      ///< per channel, regionLow..regionHigh
    std::unique_ptr<double[]> pendingRegion;
    std::unique_ptr<double[]> mergedRegion;
    std::unique_ptr<HumStretch[]> stretches;      ///< per channel, stretchCapacity each
    std::unique_ptr<HumHarmonic[]> harmonics;     ///< per channel and candidate, settings.harmonics each
    std::unique_ptr<HumWindowRecord[]> windowLog; ///< per channel, windowLogCapacity each
    std::int64_t windowLogCapacity = 0;           ///< window records kept per channel
    std::unique_ptr<double[]> floorScratch;
    std::int32_t floorCapacity = 0;
    std::unique_ptr<HumRange[]> ranges;           ///< the hum bands, sorted and disjoint
    std::int32_t rangeCount = 0;
    std::int32_t rangeCapacity = 0;

    /** The bytes `prepare` takes beside the spectrum buffers for a footprint and its settings. */
    static std::uint64_t bufferBytes (const HumFootprint& footprint, const HumSettings& settings) noexcept;

    /** Sizes every buffer for a rate and 1..16 channels with the requested settings, builds the
        hum bands and resets. False, and not prepared, when the footprint or the geometry refuses
        or memory cannot be had. `blockFrames` is not used. */
    bool prepare (double rate, std::int32_t blockFrames, std::int32_t channelCount) noexcept;

    /** Builds the sorted list of disjoint bin ranges around each harmonic of 50 and 60 Hz;
        ranges that touch or overlap are joined. */
    void harmonicRanges() noexcept;

    /** Starts a pass again: every count, sum and record empty. */
    void reset() noexcept;

    /** Takes `count` frames of `channelCount` channels; a missing channel is a hole. Analyses each
        completed window. False, taking nothing, when not prepared, finished, the pointers are
        missing, `channelCount` is not 1..the prepared count or `count` is negative. */
    bool feed (const float* const* channelPointers, std::int32_t channelCount, std::int64_t count) noexcept;

    /** Analyses the latest window of channel `c`. */
    void window (std::int32_t c) noexcept;

    /** Closes the spectrum, each channel's open stretch, gives every channel its verdict; once. */
    void finish() noexcept;

    /** Searches `values` (values[0] is bin firstBin) around `targetHz` for the strongest peak
        within `toleranceHz`, and into `strongest` (when given) for the strongest of the range. */
    HumPeak findPeak (const double* values, std::int32_t firstBin, std::int32_t lastBin, double targetHz,
                      double toleranceHz, double searchHz, double windowsSummed, HumPeak* strongest = nullptr) noexcept;

    /** The one-sided power of a spectrum outside the hum bands (`inside` false) or inside them. */
    double bandPower (const double* spectrum, bool inside) const noexcept;

    void closeStretch (std::int32_t c) noexcept;
    void mergePending (std::int32_t c) noexcept;
    void finishChannel (std::int32_t c) noexcept;

    /** The channel's harmonic slots of candidate 0 (50 Hz) or 1 (60 Hz). */
    const HumHarmonic* harmonicsOf (std::int32_t c, std::int32_t candidate) const noexcept;

    /** The stretches stored for channel `c`: the smaller of its stretches and the capacity. */
    const HumStretch* stretchesOf (std::int32_t c) const noexcept;

    /** The window records of channel `c` in window order: the first `loggedWindows (c)` of them
        are written; null for a channel the analyser does not hold. */
    const HumWindowRecord* windowRecordsOf (std::int32_t c) const noexcept;

    /** The windows of channel `c` whose records are kept: the smaller of its windows and the
        log's capacity; 0 for a channel the analyser does not hold. */
    std::int64_t loggedWindows (std::int32_t c) const noexcept;

private:
    void logWindow (std::int32_t c, const HumWindowRecord& record) noexcept;

    std::int64_t broadBins() const noexcept { return broadHigh - broadLow + 1; }
    std::int64_t regionBins() const noexcept { return regionHigh - regionLow + 1; }
};
} // namespace vantrel::session
