#pragma once

#include "core/numeric/StereoSums.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The stereo analyser (analysis kind 6): cuts the source into a fixed number of equal time
    columns and gives each a stereo width, a left/right correlation and an RMS level. A mono
    source is its own left and right. Everything is sized by `prepare`; feeding allocates
    nothing. One thread at a time. */
struct StereoColumns
{
    /** Sizes the analyser for `channelCount` (at least 1) channels, a source of 1..2^53 frames
        and 1..1048576 requested columns, of which it keeps min(frames, columnCount); false, and
        not prepared, otherwise or when memory cannot be had. */
    bool prepare (std::int32_t channelCount, std::uint64_t frameCount, std::int32_t columnCount) noexcept;

    /** Sets the frame range of the current column from `framesPerColumn` and clears the column's
        sums; nothing once every column is closed. */
    void beginColumn() noexcept;

    /** Takes `count` frames: left is channel 0, right channel 1 (channel 0 again for mono). The
        last frame of the source closes every column still open. False, taking nothing, when not
        prepared, `channelCount` is not the prepared count, `count` is negative or more than the
        frames still to come, or a channel it reads is missing. */
    bool feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count) noexcept;

    /** Stores the current column's width, correlation and RMS, and moves on to the next column. */
    void closeColumn() noexcept;

    std::unique_ptr<float[]> widths;        ///< one per column, 0 for a mono column
    std::unique_ptr<float[]> correlations;  ///< one per column, within −1..1
    std::unique_ptr<float[]> rmsLevels;     ///< one per column, over both channels
    StereoSums sums;                        ///< of the current column
    double framesPerColumn = 0.0;           ///< frames / columns
    double maxRms = 0.0;                    ///< the largest column RMS so far
    std::uint64_t frames = 0;               ///< the source length
    std::uint64_t pushed = 0;               ///< frames taken so far
    std::int64_t columnStart = 0;           ///< the current column's first frame
    std::int64_t columnEnd = 0;             ///< one past its last frame
    std::int32_t channels = 0;
    std::int32_t columns = 0;
    std::int32_t closed = 0;                ///< columns finished, also the index of the current one
    std::uint8_t prepared = 0;
};
} // namespace vantrel::session
