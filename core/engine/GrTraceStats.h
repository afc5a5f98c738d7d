#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** The limiter's cut trace of a render as column maxima: every column keeps the largest of a
    fixed number of trace values. Sized before the render; adding never allocates. */
struct GrTraceStats
{
    static constexpr std::int64_t sideCapacity = 65536;

    std::vector<float> columns;
    std::int64_t capacity = 0;          ///< columns held
    std::int64_t columnLength = 1;      ///< values per column: the cut column's frames times the channels
    std::vector<float> side;            ///< the second buffer the engine keeps beside the columns
    std::int64_t finished = 0;          ///< finished columns
    std::int64_t fill = 0;              ///< values of the open column

    /** Sizes the columns and the side buffer and clears them; a column length below 1 counts
        as 1. False, holding nothing, when a count is negative or the memory cannot be had. */
    bool prepare (std::int64_t columnCount, std::int64_t valuesPerColumn) noexcept;

    /** Starts a new render: no column finished, the open column empty. */
    void reset() noexcept;

    /** Adds n values (frames x channels of one block) to the column maxima. Values beyond the
        capacity still advance the fill but are not stored. */
    void add (const float* values, std::int64_t n) noexcept;

    /** The finished columns and the open one, at most the capacity. */
    std::int64_t usedColumns() const noexcept;
};
} // namespace vantrel::session
