#pragma once

#include <cstdint>

namespace vantrel::session
{
/** One row of a channel's level trace over the output: its frames, extremes, energy and the count
    of finite samples it saw. The run record owns N rows per channel. */
struct TraceRow
{
    std::int64_t firstFrame = 0;
    std::int64_t endFrame = 0;      ///< the frame after the last
    std::int32_t channel = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double squares = 0.0;           ///< the sum of squares while rows fill, their RMS once closed
    std::uint64_t finiteCount = 0;
};

/** The frames row `row` of `rows` covers over `frames` output frames: from ceil(row·frames / rows)
    up to ceil((row + 1)·frames / rows), so the rows tile the output without gaps and differ by at
    most one frame (some are empty when there are fewer frames than rows). False, writing nothing,
    for rows not above 0, negative frames or a row outside 0..rows − 1. */
bool traceRowBounds (std::int64_t row, std::int64_t frames, std::int64_t rows, std::int64_t& first, std::int64_t& end) noexcept;
} // namespace vantrel::session
