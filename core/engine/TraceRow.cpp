/*
 * Splits the output frames evenly among trace rows by rounding each boundary up, so one row's end
 * is the next row's start.
 */
#include "core/engine/TraceRow.h"

namespace vantrel::session
{
namespace
{
// ceil(r·f / n) without the product overflowing.
std::int64_t ceilShare (std::int64_t r, std::int64_t f, std::int64_t n) noexcept
{
    const auto product = static_cast<unsigned __int128> (r) * static_cast<unsigned __int128> (f);
    const auto divisor = static_cast<unsigned __int128> (n);
    return static_cast<std::int64_t> ((product + divisor - 1) / divisor);
}
} // namespace

bool traceRowBounds (std::int64_t row, std::int64_t frames, std::int64_t rows, std::int64_t& first, std::int64_t& end) noexcept
{
    if (rows <= 0 || frames < 0 || row < 0 || row >= rows)
        return false;
    // Seven frames in three rows give the bounds 0, 3, 5 and 7: row 1 starts at (7 + 2) / 3 = 3.
    first = ceilShare (row, frames, rows);
    end = ceilShare (row + 1, frames, rows);
    return true;
}
} // namespace vantrel::session
