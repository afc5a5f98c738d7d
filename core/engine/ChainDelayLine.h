#pragma once

#include "core/numeric/GrowBuffer.h"

#include <cstdint>

namespace vantrel::session
{
/** A multi-channel delay of whole blocks that lines a stage's dry input up with its output: one
    ring per channel sharing a write position, and one output row per channel that holds the
    delayed frames of the last call. Sized by `prepare`; processing never allocates. */
struct ChainDelayLine
{
    GrowBuffer<float> ring;             ///< channels x length
    GrowBuffer<float> rows;             ///< channels x maxFrames
    std::int32_t maxChannels = 0;
    std::int32_t length = 0;            ///< at least 2 once prepared
    std::int32_t maxFrames = 0;
    std::int32_t writePosition = 0;     ///< 0 .. length - 1

    /** Sizes the line for max(1, channels) channels, rings of max(2, length) frames and calls of
        max(1, block) frames, every value 0. False, leaving the line unprepared, when the memory
        cannot be had. */
    bool prepare (int channels, int block, int ringLength) noexcept;

    /** Writes each channel's frames into its ring and the frames written `delay` frames earlier
        into its output row; a delay of 0 passes the block through. Counts are limited to the
        prepared sizes and the delay to 0 .. length - 1. */
    void process (const float* const* channels, int channelCount, int frames, int delay) noexcept;

    /** The delayed frames of channel c from the last call; null for a channel out of range. */
    const float* output (int c) const noexcept;

    /** Zeroes the rings and rows and returns the write position to 0. */
    void clear() noexcept;
};
} // namespace vantrel::session
