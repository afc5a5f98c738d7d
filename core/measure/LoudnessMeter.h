#pragma once

#include "core/measure/LoudnessReport.h"
#include "core/measure/TruePeakMeter.h"
#include "core/numeric/ChannelRole.h"
#include "core/numeric/KWeightingFilter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tamblet
{
/** Measures one programme by ITU-R BS.1770 and EBU Tech 3342: 10 ms sub-blocks of K-weighted
    energy, a momentary (400 ms) and short-term (3 s) value every 100 ms, gated integrated
    loudness, loudness range, the maxima, the true peak and the damaged flag. */
class LoudnessMeter
{
public:
    /** Makes the meter ready for one programme. `declaredFrames` is negative when the source
        gives no length (the stores then expect up to four hours); `roles` give the channels'
        BS.1770 weights (bs1770ChannelWeights). False for channels outside 1..16, a rate from
        above 0 to below 8000 Hz, or a programme too long for the meter's block counts. */
    bool prepare (double sampleRate, int channels, std::int64_t declaredFrames, const ChannelRoles& roles = {});

    /** Designs the filters and sizes the stores for a capacity in frames; called by prepare. */
    bool designKWeighting (double sampleRate, int channels, double capacityFrames);

    /** Sets every channel's four filter states of a filter record to 0. */
    static void resetFilters (KWeightingFilter& filter) noexcept;

    /** K-weights `frames` frames of the meter's channels into its sub-blocks and feeds the
        true-peak meter; returns the true-peak meter's answer, false when not prepared. */
    bool process (const float* const* channelData, int frames);

    /** Closes one 100 ms block: appends one short-term and one momentary value. */
    void closeBlock();

    /** Writes rate, channels and copies of the series so far into a partial report. */
    void snapshot (LoudnessReport& report) const;

    /** Ends the programme: every reading but the wave trace and clip runs; empties the series. */
    LoudnessReport finish (std::int64_t framesRead);

    /** Loudness of a mean square: 10·log10(E) − 0.691, or −120 for 1e−12 and below. */
    static double loudnessOf (double meanSquare) noexcept;

    /** The loudness range of 3 s block energies, in LU. */
    static double loudnessRange (const std::vector<double>& blocks) noexcept;

private:
    void resetState() noexcept;
    void closeSubBlock (int channelCount);
    double meanOfLast (int n) const noexcept;

    double sampleRate = 0.0;
    int channels = 0;
    int subBlockFrames = 1;
    int activeChannels = 0;
    bool prepared = false;
    KWeightingFilter kWeighting;
    std::array<double, 16> weights {};
    double sumSquares[16] {};
    int subBlockFill = 0;
    double ring[300] {};
    int ringIndex = 0;
    int ringFilled = 0;
    int hopCount = 0;
    std::vector<double> gatingBlocks;
    std::uint64_t damagedSubBlocks = 0;
    std::vector<double> rangeBlocks;
    vantrel::session::TruePeakMeter truePeak;
    int blocksClosed = 0;
    double shortTermMax = -120.0;
    double momentaryMax = -120.0;
    std::vector<float> shortTerm;
    std::vector<float> momentary;
};
} // namespace tamblet
