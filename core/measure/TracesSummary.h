#pragma once

#include "core/measure/TracesReason.h"

#include <cstdint>

namespace vantrel::session
{
/** A reading that may be missing: the value counts only when `valid` is 1; otherwise `reason`
    says why. */
struct OptionalReading
{
    double value = 0.0;
    std::uint8_t valid = 0;
    TracesReason reason = TracesReason::none;

    static OptionalReading of (double v) noexcept { return { v, 1, TracesReason::none }; }
    static OptionalReading missing (TracesReason why) noexcept { return { 0.0, 0, why }; }
};

/** One channel's readings of the loudness-trace analyser. */
struct TracesChannelSummary
{
    OptionalReading dcOffset;         ///< mean sample value over the programme span
    OptionalReading samplePeak;       ///< largest finite magnitude, linear
    OptionalReading rms;              ///< over the programme span, linear
    OptionalReading crestFactorDb;
    OptionalReading infraLowFraction; ///< share of the span's energy below the infra-low split
    OptionalReading lastSample;
    OptionalReading lastSignalSample; ///< the sample at the last frame above the silence floor
    std::int64_t finiteSamples = 0;
    std::int64_t nonFiniteSamples = 0;
    std::int64_t absentSamples = 0;
};

/** Everything the loudness-trace analyser publishes about one source. Filled when its
    finishing work ends; frames are counted from 0 and "total" is the frames fed. */
struct TracesSummary
{
    std::int32_t channels = 0;
    std::int64_t totalSamples = 0;
    double sampleRate = 0.0;
    TracesChannelSummary channel[16];

    OptionalReading samplePeak;
    OptionalReading rms;
    OptionalReading crestFactorDb;
    OptionalReading infraLowFraction;
    OptionalReading programmeMeanSquare;
    OptionalReading tailEnergyRatio;     ///< mean square of the last 100 ms over the programme's
    OptionalReading stereoBalanceDb;     ///< positive when the left channel is louder
    OptionalReading stereoCorrelation;
    OptionalReading stereoSideToMidRatio;
    OptionalReading integratedLufs;
    OptionalReading truePeakDbtp;
    OptionalReading plrDb;
    OptionalReading lraLu;
    OptionalReading shortTermP10;
    OptionalReading shortTermP50;
    OptionalReading shortTermP95;
    OptionalReading shortTermSpreadLu;

    std::int64_t programmeSpanSamples = 0;   ///< last signal frame − first + 1; 0 without one
    std::int64_t programmeSpanFinite = 0;    ///< finite channel samples inside the span
    std::int64_t leadingSilenceSamples = 0;  ///< the first signal frame; total without one
    std::uint8_t leadingSilenceValid = 1;    ///< 0 when a frame before it held a non-finite sample
    TracesReason leadingSilenceReason = TracesReason::none;
    std::int64_t trailingSilenceSamples = 0; ///< total − 1 − the last signal frame; total without one
    std::uint8_t trailingSilenceValid = 1;
    TracesReason trailingSilenceReason = TracesReason::none;
    std::int64_t leadingDigitalSilenceSamples = 0;  ///< the first frame not exactly zero
    std::int64_t trailingDigitalSilenceSamples = 0;
    std::int64_t silenceEdges = 0;           ///< changes of the above-floor and the non-zero flags
    std::int64_t tailWindowSamples = 0;
    std::int64_t tailWindowFinite = 0;
    std::int64_t stereoFrames = 0;           ///< frames of a stereo source with both samples finite
    std::int64_t stereoBitIdenticalFrames = 0;
    std::int64_t stereoValueEqualFrames = 0; ///< +0 and −0 compare equal here
    std::int64_t shortTermObservations = 0;
    std::int64_t shortTermGatedObservations = 0;
    std::int64_t uncoveredSubHopSamples = 0; ///< frames after the last whole hop
    std::int64_t nonFiniteInputSamples = 0;
    std::int64_t nonFiniteIntermediates = 0;
    std::int64_t loudnessDroppedBlocks = 0;
    std::int64_t loudnessNonFiniteSubHops = 0;
    std::int64_t shortTermDroppedObservations = 0;
};
} // namespace vantrel::session
