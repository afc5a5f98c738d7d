#pragma once

#include "core/numeric/SvfSection.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** A four-band split of a four-times oversampled signal and the per-band peaks and energies of
    its counted samples, gathered in sections of a fixed length.

    The twelve sections form four chains per channel: band 1 runs through sections 0 and 1,
    band 2 through 2, 3, 4 and 5, band 3 through 6, 7, 8 and 9, band 4 through 10 and 11; band 0
    is the input itself. Their owner designs the sections and points `rows` and `rowSamples` at
    storage for `rowCapacity` closed sections; `multibandEnergy` only runs them. */
struct MultibandSections
{
    SvfSection sections[12];

    double peak[5] {};                   ///< largest magnitude per band of the open section: 1, 2, 3, 4, whole
    double energy[5] {};                 ///< sum of squares per band of the open section
    std::int64_t sectionValues = 0;      ///< channel values counted in the open section
    std::int64_t countedSamples = 0;     ///< samples counted since the reset
    std::int64_t sectionFrames = 0;      ///< source frames per section; a section holds four times as many samples
    std::int64_t sectionSamples = 0;     ///< samples counted in the open section
    std::int32_t warmUp = 0;             ///< 0..63: the first 63 samples only settle the filters
    std::uint64_t failures = 0;          ///< non-finite band values, sticky at the maximum
    std::int32_t flushCountdown = 0;     ///< samples since the last clean-up of the states

    double* rows = nullptr;              ///< 10 values per closed section: (peak, energy) of bands 1, 2, 3, 4, whole
    double* rowSamples = nullptr;        ///< the channel values each closed section counted
    std::int64_t rowCapacity = 0;
    std::int64_t rowsStored = 0;
    std::int64_t droppedRows = 0;        ///< sections closed when the rows were full

    /** Clears every filter state, accumulator and counter; designs and storage stay. */
    void reset() noexcept;

    /** Clears one channel's states in all twelve sections; channels outside 0..15 are ignored. */
    void clearChannel (int channel) noexcept;

    /** Closes the open section: stores its peaks, energies and value count as the next row while
        there is room (a full store counts a dropped row instead), then clears its sums. */
    void closeSection() noexcept;
};

/** The counters of a band split that every band advances alike: a run split by bands between
    several threads starts each share from the same counters and ends each on the same. */
struct MultibandCounters
{
    std::int64_t sectionValues = 0;
    std::int64_t countedSamples = 0;
    std::int64_t sectionSamples = 0;
    std::int32_t warmUp = 0;
    std::int32_t flushCountdown = 0;
    std::int64_t rowsStored = 0;
    std::int64_t droppedRows = 0;
};

/** The split's counters as they stand. */
MultibandCounters multibandCounters (const MultibandSections& split) noexcept;

/** Runs `samples` samples of each of `channels` channels (at most 16) of `work` (sample j of
    channel k at k x `stride` + j) through the chains of the bands in `bands` only (bit b for
    band b + 1, bit 4 for the whole signal), from the counters `start`, as `multibandEnergy` with
    no limit runs them: those bands' states, peaks, energies and row columns end as a run of all
    five would leave them, sample for sample. The other bands' states and sums, and the split's
    counters, are not touched, so shares of disjoint bands may run at once on one split; the
    share with bit 4 also writes the rows' value counts. Returns the counters at the end, which
    every share reaches alike; `failures` gets the share's non-finite band values, saturating. */
MultibandCounters multibandShare (MultibandSections& split, std::uint32_t bands, const MultibandCounters& start,
                                  const float* work, std::int64_t stride, std::int64_t samples, std::int32_t channels,
                                  std::uint64_t& failures) noexcept;

/** The shares a team cuts the split into, for `multibandShare`: bands 1 and 4 with the whole
    signal, band 2, band 3; each runs four sections of filters, so they take about as long. */
inline constexpr std::uint32_t multibandTeamShares[3] { 0x19, 0x02, 0x04 };

/** True when two shares reached the same counters. */
bool sameMultibandCounters (const MultibandCounters& a, const MultibandCounters& b) noexcept;

/** Once every share ran the same values: puts the counters they reached on the split and adds
    the non-finite band values they counted to its failures, saturating. */
void takeMultibandShares (MultibandSections& split, const MultibandCounters& reached, std::uint64_t failures) noexcept;

/** Designs the twelve sections at the oversampled rate for `channels` channels as three
    Linkwitz-Riley crossovers at the rising edges, each edge in single precision: its two
    low-pass sections end the band below it and its two high-pass sections begin the band above.
    States are cleared. */
void designBandSplit (MultibandSections& split, double oversampledRate, std::int32_t channels,
                      const std::array<double, 3>& edgesHz) noexcept;

/** Runs `frames` samples (at most 4096) of each of `channels` channels (at most 16) of `work`
    (sample j of channel k at k x 4096 + j) through the band split. When `limit` is 0 or more at most that many samples
    count in this call; the filters run on every sample either way. Non-finite input is filtered
    as 0, a non-finite band value counts as a failure instead of adding, and every 64 samples
    the filter states are cleaned of non-finite and tiny values. Returns the samples counted. */
std::int64_t multibandEnergy (MultibandSections& split, const float* work, std::int32_t frames, std::int32_t channels,
                              std::int64_t limit) noexcept;
} // namespace vantrel::session
