/*
 * Reduces a stream of trace values to one maximum per column. prepare allocates up front, and add
 * then takes blocks of any length, because finished and fill carry the open column from call to
 * call.
 */
#include "core/engine/GrTraceStats.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
bool GrTraceStats::prepare (std::int64_t columnCount, std::int64_t valuesPerColumn) noexcept
{
    // Emptied first, so that a failing return leaves a capacity of 0, with which add stores
    // nothing.
    columns.clear();
    side.clear();
    capacity = 0;
    reset();
    if (columnCount < 0)
        return false;
    try
    {
        columns.assign (static_cast<std::size_t> (columnCount), 0.0f);
        side.assign (static_cast<std::size_t> (sideCapacity), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        columns.clear();
        side.clear();
        return false;
    }
    capacity = columnCount;
    columnLength = std::max<std::int64_t> (1, valuesPerColumn);
    return true;
}

void GrTraceStats::reset() noexcept
{
    finished = 0;
    fill = 0;
}

void GrTraceStats::add (const float* values, std::int64_t n) noexcept
{
    if (values == nullptr || n <= 0)
        return;
    for (std::int64_t i = 0; i < n; ++i)
    {
        if (finished < capacity)
        {
            float& column = columns[static_cast<std::size_t> (finished)];
            // The first value of a column overwrites what is there, so reset need not clear the
            // memory.
            const float v = values[i];
            // A NaN never wins over a number, so one bad value cannot hide a column's peak.
            if (fill == 0 || v > column || std::isnan (column))
                column = v;
        }
        if (++fill >= columnLength)
        {
            ++finished;
            fill = 0;
        }
    }
}

std::int64_t GrTraceStats::usedColumns() const noexcept
{
    // With 4 values per column, 10 values give 2 finished columns and a fill of 2, so 3 are used.
    return std::min (capacity, finished + (fill > 0 ? 1 : 0));
}
} // namespace vantrel::session
