/*
 * Turns a report's trace into display columns with matching colours, doing as little work as the
 * change since the last call allows. An update with the same key and view returns at once, a pan
 * by whole columns shifts the stored vectors and computes the exposed strip, and other changes
 * rebuild from scratch. The stored key and view are what scroll works from, so update compares
 * them with the request before overwriting them.
 */
#include "dorvel/view/ColumnCache.h"

#include "dorvel/view/SpectrumColour.h"

#include <cmath>
#include <cstdlib>

namespace tamblet::dorvel
{
namespace
{
std::uint32_t opaque (const TraceColumn& c) noexcept
{
    const auto s = spectrumColour (c.low, c.mid, c.high);
    return 0xff000000u | (std::uint32_t { s.red } << 16) | (std::uint32_t { s.green } << 8) | s.blue;
}

std::vector<std::uint32_t> coloursOf (const std::vector<TraceColumn>& columns)
{
    std::vector<std::uint32_t> colours;
    colours.reserve (columns.size());
    for (const auto& c : columns)
        colours.push_back (opaque (c));
    return colours;
}

std::span<const TracePoint> spanOf (const ColumnCache& cache)
{
    if (cache.spanPoints == nullptr || cache.spanCount <= 0)
        return {};
    return { cache.spanPoints, static_cast<std::size_t> (cache.spanCount) };
}
} // namespace

bool ColumnCache::scroll (ColumnCache& cache, const LoudnessReport& report, double start, double end)
{
    const double range = cache.viewEnd - cache.viewStart;
    if (cache.columnCount <= 0 || ! (range > 0.0))
        return false;
    // Negated so that a NaN length fails too; a zoom changes the column width, so the stored
    // columns no longer fit.
    if (! (std::abs ((end - start) - range) <= range * 1e-9))
        return false;
    const double c = range / cache.columnCount;
    const double d = (start - cache.viewStart) / c;
    // Tested before rounding, so that the rounded shift fits its 32-bit type.
    if (! std::isfinite (d) || std::abs (d) >= cache.columnCount)
        return false;
    const auto k = static_cast<std::int32_t> (std::lround (d));
    // A shift of 99.9996 in 100 columns passes the test above but rounds to 100, which would leave
    // no column to keep.
    if (k == 0 || std::abs (d - k) > 0.001 || std::abs (k) >= cache.columnCount)
        return false;

    const int n = std::abs (k);
    // With 100 columns over 0 to 10 s, moving the view to 0.5 to 10.5 s gives k = 5 and exposes
    // 10.0 to 10.5 s at the end; moving it to start at -0.5 s gives k = -5 and exposes -0.5 to 0 s
    // at the front.
    const double from = k > 0 ? start + (cache.columnCount - k) * c : start;
    const double to = from + n * c;
    const double step = report.waveColumnSeconds;
    auto fresh = traceColumns (spanOf (cache), step, from, to, n);
    if (cache.source != nullptr && c < 2.0 * step)
        fileTraceColumns (fresh, *cache.source, from, to, cache.channel);
    auto freshColours = coloursOf (fresh);

    if (k > 0)
    {
        // Both vectors drop and gain the same strip, which keeps colour i belonging to column i.
        cache.columns.erase (cache.columns.begin(), cache.columns.begin() + n);
        cache.colours.erase (cache.colours.begin(), cache.colours.begin() + n);
        cache.columns.insert (cache.columns.end(), fresh.begin(), fresh.end());
        cache.colours.insert (cache.colours.end(), freshColours.begin(), freshColours.end());
    }
    else
    {
        cache.columns.erase (cache.columns.end() - n, cache.columns.end());
        cache.colours.erase (cache.colours.end() - n, cache.colours.end());
        cache.columns.insert (cache.columns.begin(), fresh.begin(), fresh.end());
        cache.colours.insert (cache.colours.begin(), freshColours.begin(), freshColours.end());
    }
    cache.viewStart = start;
    cache.viewEnd = end;
    cache.shifted = n;
    return true;
}

void ColumnCache::update (ColumnCache& cache, const LoudnessReport* report, std::span<const TracePoint> span,
                          std::int32_t channel, std::int32_t columnCount, double start, double end,
                          SampleSource* source)
{
    if (report != nullptr && start >= end)
    {
        start = 0.0;
        end = report->seconds;
    }
    // Reset first, so that an unchanged view reports no computed columns.
    cache.shifted = 0;
    const auto count = static_cast<std::int64_t> (span.size());
    if (cache.valid && report != nullptr && columnCount == cache.columnCount && source == cache.source
        && channel == cache.channel && span.data() == cache.spanPoints && count == cache.spanCount)
    {
        if (start == cache.viewStart && end == cache.viewEnd)
            return;
        if (scroll (cache, *report, start, end))
            return;
    }

    cache.channel = channel;
    cache.spanPoints = span.data();
    cache.spanCount = count;
    cache.columnCount = columnCount;
    cache.viewStart = start;
    cache.viewEnd = end;
    cache.source = source;
    // Stays false without a report or columns, which keeps the next call from reusing the emptied
    // vectors.
    cache.valid = false;
    cache.columns.clear();
    cache.colours.clear();
    if (report == nullptr || columnCount <= 0)
        return;

    cache.valid = true;
    const double step = report->waveColumnSeconds;
    cache.columns = traceColumns (span, step, start, end, columnCount);
    // Refines from the samples when a column spans less than two trace points: with points of 0.1
    // s, 10 s over 100 columns gives 0.1 s per column, and 0.2 exceeds that.
    if (source != nullptr && 2.0 * step > (end - start) / columnCount)
        fileTraceColumns (cache.columns, *source, start, end, channel);
    cache.colours = coloursOf (cache.columns);
    cache.shifted = columnCount;
}

void ColumnCache::updateFromReport (ColumnCache& cache, const LoudnessReport* report, std::int32_t columnCount,
                                    double start, double end, SampleSource* source)
{
    std::span<const TracePoint> span;
    if (report != nullptr && report->waveColumns.has_value())
        span = *report->waveColumns;
    update (cache, report, span, 0, columnCount, start, end, source);
}
} // namespace tamblet::dorvel
