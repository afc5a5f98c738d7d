#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The latencies of a master's chain and the settings of its limiter, glue, mono bass and high
    band, read fresh from the chain each time. An unprepared chain reads all zero, apart from the
    mono bass at its default of 120 Hz. */
struct ChainSummary
{
    std::int32_t latencyFrames = 0;     ///< the chain's total latency
    std::int32_t blockFrames = 0;
    std::int32_t glueLatency = 0;       ///< 0 unless the glue runs and its compressor is prepared
    std::int32_t saturationLatency = 0; ///< 0 unless the saturation runs
    std::int32_t limiterLatency = 0;    ///< 0 unless the limiter runs
    std::int32_t limiterLookahead = 0;  ///< frames; 0 unless the limiter runs prepared
    std::int32_t oversampling = 0;      ///< the limiter's factor, or the saturation's without a limiter
    std::int32_t clipperLatency = 0;
    std::int32_t processingLatency = 0; ///< saturation, glue, clipper and the limiter's filter delay
    double limiterCeilingDb = 0.0;
    double limiterReleaseMs = 0.0;
    std::uint8_t monoBassOn = 1;
    float monoBassHz = 120.0f;
    float monoBassWidth = 0.0f;
    double glueMixShare = 0.0;
    double limiterSlowReleaseMs = 0.0;  ///< 0 without the dual release
    double limiterThresholdDb = 0.0;    ///< the ceiling plus the limiter's cut headroom (0..12 dB)
    double highBandHz = 0.0;            ///< 3000..12000 Hz when the side shelf runs
    double highBandDb = 0.0;            ///< 0..6 dB when the side shelf runs
};
} // namespace vantrel::session
