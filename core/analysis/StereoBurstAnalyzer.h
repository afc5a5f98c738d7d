#pragma once

#include "core/analysis/BurstDetector.h"
#include "core/tuning/AnalyzerSettings.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The other detector's view of one hop: what the side saw while the mid burst peaked, or the
    other way round. */
struct BurstPartner
{
    double meanPower = 0.0;       ///< the hop's band energy / hopFrames
    double baselinePower = 0.0;   ///< its baseline median / hopFrames
    std::uint8_t baselineKnown = 0;
    std::int64_t hopFrame = -1;   ///< the hop's first sample; -1 for an empty record
};

/** The stereo-burst analyser (analysis kind 8): two band detectors, one on the mid and one on the
    side signal, and for every burst of either the other's values at the burst's peak hop. It
    keeps the dome of its band filter, the gain and the centre of the band the two crossovers
    pass. Everything is sized by `prepare`; feeding and finishing allocate nothing. It keeps
    pointers to itself in its detectors, so it is neither copied nor moved. One thread at a
    time. */
struct StereoBurstAnalyzer
{
    StereoBurstAnalyzer() = default;
    StereoBurstAnalyzer (const StereoBurstAnalyzer&) = delete;
    StereoBurstAnalyzer& operator= (const StereoBurstAnalyzer&) = delete;

    /** Sizes both detectors for the rate with the requested settings, each on one signal, for a
        source of 1..16 channels; false, and not prepared, when the analysis footprint refuses
        or memory cannot be had. */
    bool prepare (double rate, std::int32_t channelCount) noexcept;

    /** Takes `count` frames: mid (L + R) / 2 to the first detector and side (L − R) / 2 to the
        second, or for one channel the channel and silence; channels past two are ignored. The
        first block that holds frames fixes the channel count. False, taking nothing, when not
        prepared, finished, the pointers or a channel pointer are missing, `channelCount` is not
        1..the prepared count or differs from the fixed one, or `count` is negative. */
    bool feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count) noexcept;

    /** Finishes the mid detector and then the side detector, and stores the partners of bursts
        that the finishing closed; once. */
    void finish() noexcept;

    /** The listener of both detectors, told about every hop of the detector `current` names. */
    void takeEvent (const HopReport& report) noexcept;

    /** The partner of burst `event` of detector `d` (0 mid, 1 side); empty when it has none. */
    BurstPartner partnerOf (std::int32_t d, std::uint64_t event) const noexcept;

    BurstSettings settings;               ///< requested; copied into both detectors by `prepare`
    std::uint8_t prepared = 0;
    std::uint8_t finished = 0;
    double sampleRate = 48000.0;
    double bandNormaliser = 0.0;          ///< the band's gain at its centre: hi^8 / (lo² + hi²)^4 of the prewarped edges
    double bandCentreHz = 0.0;            ///< where the prewarped tangent is the edges' geometric mean
    std::int32_t maxChannels = 0;
    std::int32_t channels = 0;            ///< fixed by the first block with frames; 0 until then
    std::int32_t current = 0;             ///< the detector being stepped: 0 mid, 1 side
    std::uint64_t framesFed = 0;
    BurstDetector detectors[2];           ///< mid, side
    std::unique_ptr<BurstPartner[]> partnerStores[2];
    std::uint64_t partnerCapacity = 0;
    BurstPartner partner[2];              ///< per detector, the other's values at its open burst's peak
    BurstPartner latest[2];               ///< per detector, its latest hop
    std::int64_t peakSample[2] { -1, -1 };
    std::int64_t written[2] {};
    std::int64_t silentHops[2] {};        ///< hops without band energy

private:
    void storePartners (std::int32_t d) noexcept;
};
} // namespace vantrel::session
