#pragma once

#include "core/engine/CopiedTracePoint.h"

#include <cstdint>

namespace vantrel::session
{
/** A reduction trace copied out of the gain search, as the session keeps it: the frame span its
    rows split into equal parts, its totals, its rate and layout, and the rows themselves (owned
    by the run record). */
struct TraceHeader
{
    std::uint64_t firstFrame = 0;
    std::uint64_t frameCount = 0;       ///< the span's end frame
    std::uint64_t totalEnd = 0;         ///< end counts of every row
    std::uint64_t totalStart = 0;       ///< start counts of every row
    std::uint32_t rate = 0;             ///< Hz
    std::uint32_t rowCount = 0;
    std::uint8_t means = 0;             ///< the rows were copied from points that already held means
    std::uint8_t kind = 0;
    const CopiedTracePoint* rows = nullptr;
    std::uint64_t rowsCopied = 0;
    std::uint8_t present = 0;
};

/** A range of rows of a trace, past-the-end at `end`. */
struct RowRange
{
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

/** The first frame of row `k` (0..rowCount) when the header's span is split into its rows in
    equal parts, the earlier rows taking the shorter share; the span's first frame when the header
    has no rows. */
std::uint64_t traceRowStart (const TraceHeader& header, std::uint64_t k) noexcept;

/** The rows covering frames [a, b): the first row that ends after `a` and the first that starts
    at or after `b`. (0, 0) unless the header has rows, all of them copied, and
    first frame <= a < b <= frame count. */
RowRange segmentIndex (const TraceHeader& header, std::uint64_t a, std::uint64_t b) noexcept;

/** Writes the rows covering frames [a, b) as at most `columns` display columns of seven doubles
    each (start frame, end frame, minimum, maximum, mean, end count, start count) and returns how
    many it wrote. 0, writing nothing, unless the header is present and holds means, `columns` is
    1..2048, every row was copied with an end count at or above its start count, the range covers
    a row, and `capacity` holds seven doubles per written column. */
std::uint64_t reductionTraceColumns (const TraceHeader& header, std::uint64_t a, std::uint64_t b, std::uint32_t columns,
                                     double* out, std::uint64_t capacity) noexcept;
} // namespace vantrel::session
