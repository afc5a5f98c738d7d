/*
 * Reduces a waveform to one summary per display column, from either of two inputs. traceColumns
 * pools precomputed points, and fileTraceColumns can then overwrite the levels of such columns
 * with extremes taken from the samples themselves. Both turn a column's index into a position
 * counted in points or frames, pass the edges through snapped and clamp them to the data. Nothing
 * is kept between calls; the read buffers belong to the caller of readSignalRange.
 */
#include "dorvel/view/TraceColumn.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
namespace
{
// Column edges are sums of fractional steps; a position a rounding error away from a whole
// number is taken as that number so that exact boundaries do not flicker to the next point.
double snapped (double x) noexcept
{
    const double whole = std::round (x);
    // The tolerance grows with the position, as rounding errors do. 3.0000000000001 becomes 3;
    // otherwise ceil would give 4 and point 3 would be left out.
    return std::fabs (x - whole) <= std::max (std::fabs (x), 1.0) * 1e-11 ? whole : x;
}

bool isClipped (float peak) noexcept
{
    return peak >= 0.9999f;
}

// Reads at most this many frames at a time so that a column spanning a long range does not
// allocate scratch buffers of the whole range.
constexpr std::int64_t maxReadBlock = 65536;
} // namespace

std::vector<TraceColumn> traceColumns (std::span<const TracePoint> trace, double step,
                                       double start, double end, int columnCount)
{
    if (columnCount <= 0)
        return {};
    std::vector<TraceColumn> columns (static_cast<std::size_t> (columnCount));
    // Written as negated comparisons so that NaN is refused too.
    if (trace.empty() || ! (step > 0.0) || ! (start < end)
        || ! std::isfinite (step) || ! std::isfinite (start) || ! std::isfinite (end))
        return columns;

    const double pointCount = static_cast<double> (trace.size());
    // From here on positions are counted in points: 1 s to 3 s at a step of 0.5 s in 4 columns
    // gives an origin of 2 and one point per column.
    const double perColumn = (end - start) / step / columnCount;
    const double origin = start / step;

    for (int i = 0; i < columnCount; ++i)
    {
        const double s = snapped (origin + i * perColumn);
        const double e = snapped (s + perColumn);
        if (! std::isfinite (s) || ! std::isfinite (e))
            continue;
        // Rounding both edges up takes the points k with s <= k < e, so neighbouring wide columns
        // do not share one: edges 2.5 and 5 take points 3 and 4.
        double first = std::ceil (s);
        double last = std::ceil (e);
        if (last <= first)
        {
            // No point lies between the edges, so the one at or before the column is used: 2.2 to
            // 2.6 takes point 2.
            first = std::floor (s);
            last = first + 1.0;
        }
        // Clamped while still a double, because converting a negative value to size_t is
        // undefined. A column wholly outside the trace stays zero.
        first = std::max (first, 0.0);
        last = std::min (last, pointCount);
        if (first >= last)
            continue;

        const auto from = static_cast<std::size_t> (first);
        const auto to = static_cast<std::size_t> (last);
        TraceColumn& column = columns[static_cast<std::size_t> (i)];
        double squares = 0.0;
        float low = 0.0f, mid = 0.0f, high = 0.0f;
        for (std::size_t k = from; k < to; ++k)
        {
            const TracePoint& point = trace[k];
            if (point.peak > column.peak)
                column.peak = point.peak;
            if (point.envelope > column.envelope)
                column.envelope = point.envelope;
            // Squares are averaged, not the rms values: 0.3 and 0.4 give 0.354, not 0.35.
            squares += static_cast<double> (point.rms) * point.rms;
            low += point.low;
            mid += point.mid;
            high += point.high;
        }
        const auto k = static_cast<double> (to - from);
        column.rms = static_cast<float> (std::sqrt (squares / k));
        const auto kf = static_cast<float> (k);
        column.low = low / kf;
        column.mid = mid / kf;
        column.high = high / kf;
        column.clipped = isClipped (column.peak);
    }
    return columns;
}

void fileTraceColumns (std::span<TraceColumn> columns, SampleSource& source, double start,
                       double end, int mode)
{
    const double rate = source.sampleRate();
    const std::int64_t length = source.length();
    // Unlike columns past the source's end, which are cleared, these cases leave the columns as
    // they were.
    if (columns.empty() || ! (rate > 0.0) || length <= 0 || ! (start < end)
        || ! std::isfinite (rate) || ! std::isfinite (start) || ! std::isfinite (end))
        return;

    const double perColumn = (end - start) * rate / static_cast<double> (columns.size());
    const double origin = start * rate;
    const auto frames = static_cast<double> (length);
    std::vector<float> left, right;

    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        TraceColumn& column = columns[i];
        const double s = snapped (origin + static_cast<double> (i) * perColumn);
        double first = std::floor (s);
        // The last frame is inclusive, so neighbours overlap: edges 10 and 12 read frames 10, 11
        // and 12, and the next column starts at 12 again.
        double last = std::ceil (snapped (s + perColumn));
        if (! std::isfinite (first) || ! std::isfinite (last) || last < 0.0 || first >= frames)
        {
            column = TraceColumn {};
            continue;
        }
        first = std::max (first, 0.0);
        // With the test above, first is at most frames - 1 and last at least 0, so the count below
        // is at least 1.
        last = std::min (last, frames - 1.0);

        const auto from = static_cast<std::int64_t> (first);
        const auto count = static_cast<std::int64_t> (last) - from + 1;
        const SampleRange range = mode == 0 ? source.minMax (from, count)
                                            : readSignalRange (source, mode, from, count, left, right);
        column.raw = true;
        column.minSample = range.min;
        column.maxSample = range.max;
        column.peak = std::max (std::fabs (range.min), std::fabs (range.max));
        column.envelope = column.peak;
        column.rms = 0.0f;
        column.clipped = isClipped (column.peak);
    }
}

SampleRange readSignalRange (SampleSource& source, int mode, std::int64_t first, std::int64_t count,
                             std::vector<float>& left, std::vector<float>& right)
{
    if (count <= 0)
        return {};
    // Longer ranges go through the buffers in pieces: 150000 frames are read as 65536, 65536 and
    // 18928.
    const std::int64_t block = std::min (count, maxReadBlock);
    left.resize (static_cast<std::size_t> (block));
    right.resize (static_cast<std::size_t> (block));

    // The limits start crossed over so that the first ordinary sample replaces both, even when the
    // whole signal lies on one side of zero.
    float lo = 3.4028235e38f;
    float hi = -3.4028235e38f;
    std::int64_t delivered = 0;
    while (delivered < count)
    {
        const std::int64_t asked = std::min (block, count - delivered);
        // A negative result counts as nothing read, and one above the request cannot take the loop
        // past the buffers.
        const std::int64_t n = std::clamp<std::int64_t> (source.read (first + delivered, asked, left.data(), right.data()), 0, asked);
        for (std::int64_t k = 0; k < n; ++k)
        {
            const auto j = static_cast<std::size_t> (k);
            float v;
            switch (mode)
            {
                case 1: v = left[j]; break;
                case 2: v = right[j]; break;
                // Halving keeps side and mid within the channels' range: left 0.6 and right 0.2
                // give side 0.2 and mid 0.4.
                case 3: v = (left[j] - right[j]) * 0.5f; break;
                default: v = (left[j] + right[j]) * 0.5f; break;
            }
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        delivered += n;
        // A short read ends the loop, which would otherwise repeat forever on 0 frames; the
        // extremes found so far still count.
        if (n < asked)
            break;
    }
    // Without this the crossed starting limits would be returned as a range.
    if (delivered == 0)
        return {};
    return { lo, hi };
}
} // namespace tamblet::dorvel
