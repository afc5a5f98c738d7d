#pragma once

#include "core/tuning/AnalyzerSettings.h"

#include <cstdint>

namespace vantrel::session
{
/** The sizes of a loudness-trace analyser for one source, planned before it allocates. */
struct TraceFootprint
{
    bool valid = false;
    std::int32_t channels = 0;
    std::int64_t scratchFloats = 0;  ///< channels × block frames
    std::int64_t stepFrames = 0;     ///< frames of the tail window
    std::int64_t hopFrames = 0;      ///< frames of one 10 ms hop
    std::uint64_t traceRows = 0;     ///< short-term slots: one per 100 ms of the source, plus 8
};

/** Plans a loudness-trace analyser. Not valid unless the rate is 8000..768000 Hz, the block
    1..16777216 frames, the channels 1..16, the tail window in (0, 60000] ms and at least one
    frame, the split in [1, 0.45 × rate] Hz, the floor in [-400, 0] dB, the duration in
    (0, 360000] s with a loudness hop plan for it, and the source at most 10^8 blocks of 100 ms. */
TraceFootprint traceFootprint (double sampleRate, std::int32_t blockFrames, std::int32_t channels,
                               const TraceSettings& settings) noexcept;
} // namespace vantrel::session
