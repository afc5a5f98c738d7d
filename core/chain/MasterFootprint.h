#pragma once

#include "core/tuning/LimiterFootprint.h"

#include <cstdint>

namespace vantrel::session
{
/** The sizes of the pass engine's own records that a master run's footprint counts besides the
    planned buffers. */
struct MasterEngineRecords
{
    std::uint64_t pumpModelBytes = 0; ///< the engine's pump model object
    std::uint64_t fixedWords = 0;     ///< the engine's fixed records, in eight-byte words
};

/** The bytes a master run of `frames` frames holds: four bytes per sample value of the working
    blocks (4e + 4 per frame and channel, e the limiter's oversampling factor), eight per loudness
    hop slot and engine word (96 words more with an oversampler), and four per value of the
    oversampler and the limiter. `largestPart` becomes the largest single area. 0, with
    `largestPart` untouched, when a planner refuses or channels or block are not above 0. Callers
    pass the run's frames plus one second of them. */
std::uint64_t planMasterFootprint (double sampleRate, std::int32_t channels, std::int32_t blockFrames,
                                   const LimiterLayout& limiter, std::uint64_t frames, std::uint64_t& largestPart,
                                   const MasterEngineRecords& records = {}) noexcept;
} // namespace vantrel::session
