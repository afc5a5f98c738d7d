/*
 * Maps the equal rows of a copied trace to frames and condenses a frame range into display
 * columns. traceRowStart sets the row boundaries, segmentIndex bisects over them to find the rows
 * a range touches, and reductionTraceColumns folds groups of those rows into seven doubles each.
 * Everything is worked out from the caller's header, and no state is kept between calls.
 */
#include "core/engine/TraceHeader.h"

#include <algorithm>
#include <limits>

namespace vantrel::session
{
namespace
{
/** The start of part `k` of `length` split into `parts` equal parts; the division is split into
    quotient and remainder so that nothing overflows. */
std::uint64_t partStart (std::uint64_t length, std::uint64_t parts, std::uint64_t k) noexcept
{
    // The result is floor(k x length / parts). Ten frames in four parts give q = 2 and r = 2, so
    // the starts are 0, 2, 5, 7 and 10; k = parts lands exactly on the length.
    const std::uint64_t q = length / parts;
    const std::uint64_t r = length % parts;
    // r < parts <= 2^32 and k <= parts, so k x r stays within 64 bits.
    return k * q + (k * r) / parts;
}

bool spanValid (const TraceHeader& h, std::uint64_t a, std::uint64_t b) noexcept
{
    return h.rowCount > 0 && h.rowsCopied == h.rowCount && h.firstFrame <= a && a < b && b <= h.frameCount;
}
} // namespace

std::uint64_t traceRowStart (const TraceHeader& header, std::uint64_t k) noexcept
{
    // A span that ends before it starts would wrap in the unsigned subtraction below.
    if (header.rowCount == 0 || header.frameCount < header.firstFrame)
        return header.firstFrame;
    k = std::min<std::uint64_t> (k, header.rowCount);
    return header.firstFrame + partStart (header.frameCount - header.firstFrame, header.rowCount, k);
}

RowRange segmentIndex (const TraceHeader& header, std::uint64_t a, std::uint64_t b) noexcept
{
    if (! spanValid (header, a, b))
        return {};
    const std::uint64_t n = header.rowCount;
    // The boundaries rise with k, so both rows are found by bisection.
    const auto firstAtLeast = [&header, n] (std::uint64_t from, auto&& holds) {
        std::uint64_t lo = from;
        std::uint64_t hi = n;
        while (lo < hi)
        {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (holds (mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    RowRange range;
    // With frames 0 to 10 in four rows, the range [3, 6) gives first = 1 and end = 3: row 1 is the
    // first to end after 3 (at 5), row 3 the first to start at or after 6 (at 7).
    range.first = firstAtLeast (0, [&] (std::uint64_t k) { return traceRowStart (header, k + 1) > a; });
    range.end = firstAtLeast (range.first, [&] (std::uint64_t k) { return traceRowStart (header, k) >= b; });
    return range;
}

std::uint64_t reductionTraceColumns (const TraceHeader& header, std::uint64_t a, std::uint64_t b, std::uint32_t columns,
                                     double* out, std::uint64_t capacity) noexcept
{
    if (header.present == 0 || header.means == 0 || columns < 1 || columns > 2048 || header.rows == nullptr || out == nullptr
        || ! spanValid (header, a, b))
        return 0;
    // All rows are checked before anything is written, because endCount - startCount is unsigned
    // and would wrap to a huge weight.
    for (std::uint64_t k = 0; k < header.rowsCopied; ++k)
        if (header.rows[k].endCount < header.rows[k].startCount)
            return 0;
    const RowRange covered = segmentIndex (header, a, b);
    if (covered.end <= covered.first)
        return 0;
    const std::uint64_t rows = covered.end - covered.first;
    const std::uint64_t m = std::min<std::uint64_t> (columns, rows);
    if (capacity / 7 < m)
        return 0;

    for (std::uint64_t c = 0; c < m; ++c)
    {
        const std::uint64_t from = covered.first + partStart (rows, m, c);
        const std::uint64_t to = covered.first + partStart (rows, m, c + 1);
        double minimum = std::numeric_limits<double>::infinity();
        double maximum = 0.0;
        double weighted = 0.0;
        double samples = 0.0;
        std::uint64_t ends = 0;
        std::uint64_t starts = 0;
        for (std::uint64_t r = from; r < to; ++r)
        {
            const CopiedTracePoint& p = header.rows[r];
            const auto n = static_cast<double> (p.endCount - p.startCount);
            // Rows weigh in by their sample count: one sample with mean 2 and three with mean 6
            // average 5. A row without samples leaves the minimum and mean alone, though its
            // maximum and counts still go in.
            if (n > 0.0)
            {
                minimum = std::min (minimum, p.minimum);
                weighted += p.mean * n;
                samples += n;
            }
            maximum = std::max (maximum, p.maximum);
            ends += p.endCount;
            starts += p.startCount;
        }
        double* column = out + 7 * c;
        // Column edges are row edges, so the first column may begin before a and the last may end
        // after b.
        column[0] = static_cast<double> (traceRowStart (header, from));
        column[1] = static_cast<double> (traceRowStart (header, to));
        column[2] = samples > 0.0 ? minimum : 0.0;
        column[3] = maximum;
        column[4] = samples > 0.0 ? weighted / samples : 0.0;
        column[5] = static_cast<double> (ends);
        column[6] = static_cast<double> (starts);
    }
    return m;
}
} // namespace vantrel::session
