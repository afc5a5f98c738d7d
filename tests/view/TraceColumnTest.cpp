/*
 * Checks how a trace of evenly spaced points is condensed into display columns, and how sample
 * data from a MemorySource then replaces the levels in such columns. traceColumns builds columns
 * from points; fileTraceColumns overwrites existing ones with the sample range of the chosen
 * signal but keeps their bands; readSignalRange finds such a range for a run of frames. The inputs
 * are small or regular enough that many results can be compared exactly.
 */
#include "dorvel/view/TraceColumn.h"
#include "MemorySource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tamblet::dorvel;

namespace
{
// Peak and envelope get the same value; the RMS and the three bands stay zero.
std::vector<TracePoint> peaks (std::initializer_list<float> values)
{
    std::vector<TracePoint> points;
    for (const float v : values)
        points.push_back ({ v, v, 0.0f, 0.0f, 0.0f, 0.0f });
    return points;
}

// Exact comparison of ten fields, so a NaN in either column makes them unequal, even when both
// hold it.
bool sameColumn (const TraceColumn& a, const TraceColumn& b)
{
    return a.peak == b.peak && a.envelope == b.envelope && a.rms == b.rms && a.low == b.low
        && a.mid == b.mid && a.high == b.high && a.clipped == b.clipped && a.raw == b.raw
        && a.minSample == b.minSample && a.maxSample == b.maxSample;
}
} // namespace

TEST (TraceColumns, FewerPointsThanColumnsGiveOnePointEach)
{
    const auto trace = peaks ({ 0.1f, 0.2f, 0.3f, 0.4f });
    // Columns are 0.4 s wide and points 1 s apart: column 1, from 0.4 to 0.8, sees no point begin
    // and repeats point 0, while column 2, from 0.8 to 1.2, takes the point at 1.0.
    const auto columns = traceColumns (trace, 1.0, 0.0, 4.0, 10);
    // The first point beginning inside the column, else the one the column begins in.
    const float expected[] = { 0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f, 0.4f, 0.4f };
    ASSERT_EQ (columns.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ (columns[i].peak, expected[i]) << "column " << i;
}

TEST (TraceColumns, ColumnsAfterTheLastPointStayZero)
{
    const auto columns = traceColumns (peaks ({ 1.0f, 1.0f, 1.0f }), 0.5, 0.0, 3.0, 6);
    for (std::size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (columns[i].clipped, i < 3) << "column " << i;
        EXPECT_EQ (columns[i].peak, i < 3 ? 1.0f : 0.0f) << "column " << i;
    }
}

TEST (TraceColumns, ClippedFromPeak09999)
{
    const struct { float peak; bool clipped; } cases[] = {
        { 0.99991f, true }, { 0.9999f, true }, { 0.9998f, false }, { 0.5f, false }
    };
    // One column spans three points, so a single point at the limit is enough to mark it.
    for (const auto& c : cases)
        EXPECT_EQ (traceColumns (peaks ({ 0.1f, c.peak, 0.2f }), 1.0, 0.0, 3.0, 1)[0].clipped, c.clipped) << c.peak;
}

TEST (TraceColumns, CombinesPointsOfAColumn)
{
    const std::vector<TracePoint> trace = { { 0.5f, 0.25f, 3.0f, 1.0f, 2.0f, 4.0f },
                                            { 0.75f, 0.125f, 4.0f, 3.0f, 0.0f, 2.0f } };
    const auto c = traceColumns (trace, 0.01, 0.0, 0.02, 1)[0];
    EXPECT_EQ (c.peak, 0.75f);
    EXPECT_EQ (c.envelope, 0.25f);
    // Power is averaged, not level: (9 + 16) / 2 = 12.5. Peak and envelope take the larger value,
    // the bands their plain mean, such as (1 + 3) / 2 = 2 for the low one.
    EXPECT_FLOAT_EQ (c.rms, std::sqrt (12.5f));
    EXPECT_EQ (c.low, 2.0f);
    EXPECT_EQ (c.mid, 1.0f);
    EXPECT_EQ (c.high, 3.0f);
    EXPECT_FALSE (c.raw);
}

TEST (TraceColumns, DegenerateRangesGiveZeroColumns)
{
    const auto trace = peaks ({ 0.5f, 0.5f });
    EXPECT_TRUE (traceColumns (trace, 1.0, 0.0, 2.0, 0).empty());
    // In the last case the range is finite, but divided by the step it overflows to infinity,
    // which cannot be converted to an index.
    const struct { double step, start, end; } cases[] = {
        { 0.0, 0.0, 2.0 }, { -1.0, 0.0, 2.0 }, { 1.0, 2.0, 2.0 }, { 1.0, 2.0, 1.0 },
        { 1.0, std::nan (""), 2.0 }, { 1.0, 0.0, INFINITY }, { 1e-300, -1e300, 1e300 }
    };
    for (const auto& c : cases)
        for (const auto& column : traceColumns (trace, c.step, c.start, c.end, 3))
            EXPECT_TRUE (sameColumn (column, TraceColumn {})) << c.step << " " << c.start << " " << c.end;
    for (const auto& column : traceColumns ({}, 1.0, 0.0, 2.0, 3))
        EXPECT_TRUE (sameColumn (column, TraceColumn {}));
}

TEST (TraceColumns, AgreesWithABruteForceReferenceOnRandomTraces)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::vector<TracePoint> trace (997);
    for (auto& p : trace)
        p = { unit (random), unit (random), unit (random), unit (random), unit (random), unit (random) };

    // Whole points per column keep the reference exact: column i holds points [i·k, (i + 1)·k).
    for (const int k : { 1, 3, 10 })
    {
        const int n = 40;
        const double step = 0.01;
        const double start = 5 * step;
        const auto columns = traceColumns (trace, step, start, start + n * k * step, n);
        for (int i = 0; i < n; ++i)
        {
            float peak = 0.0f;
            double squares = 0.0;
            for (int j = 5 + i * k; j < 5 + (i + 1) * k; ++j)
            {
                peak = std::max (peak, trace[static_cast<std::size_t> (j)].peak);
                squares += double (trace[static_cast<std::size_t> (j)].rms) * trace[static_cast<std::size_t> (j)].rms;
            }
            // The peak is one of the inputs and must match exactly; the RMS may differ in its last
            // bits, depending on how the squares are summed.
            EXPECT_EQ (columns[static_cast<std::size_t> (i)].peak, peak) << k << " " << i;
            EXPECT_FLOAT_EQ (columns[static_cast<std::size_t> (i)].rms, float (std::sqrt (squares / k)));
        }
    }
}

TEST (TraceColumns, ScrollByThreeColumnsEqualsARecompute)
{
    std::vector<TracePoint> trace (500);
    for (std::size_t i = 0; i < trace.size(); ++i)
        trace[i] = { float (i % 17) / 17.0f, float (i % 5) / 5.0f, float (i % 7), float (i % 3), 0.5f, float (i) };
    // A column covers 3.7 points, so column edges fall between points. How points are shared out
    // must not depend on where the view starts, or scrolled columns would differ from recomputed
    // ones.
    const double step = 0.01, width = 0.037;
    const int n = 50;
    const auto before = traceColumns (trace, step, 0.2, 0.2 + n * width, n);
    const auto after = traceColumns (trace, step, 0.2 + 3 * width, 0.2 + (n + 3) * width, n);
    for (int i = 0; i + 3 < n; ++i)
        EXPECT_TRUE (sameColumn (before[static_cast<std::size_t> (i + 3)], after[static_cast<std::size_t> (i)])) << i;
}

TEST (FileTraceColumns, KeepsBandsAndClearsColumnsPastTheEnd)
{
    std::vector<float> left (10), right (10, 0.25f);
    // Rises from -0.5 to 0.4, so the first and last frame of a column are its extremes.
    for (std::size_t k = 0; k < 10; ++k)
        left[k] = float (k) * 0.1f - 0.5f;
    MemorySource source (10.0, left, right);

    std::vector<TraceColumn> columns (4);
    for (auto& c : columns)
        c = { 0.3f, 0.3f, 0.7f, 1.0f, 2.0f, 3.0f, false, false, 0.0f, 0.0f };
    // Five frames per column over 0..2 s: column 0 takes frames 0..5, column 1 frames 5..9.
    fileTraceColumns (columns, source, 0.0, 2.0, 1);

    EXPECT_TRUE (columns[0].raw);
    EXPECT_EQ (columns[0].minSample, left[0]);
    // Frame 5 belongs to both columns, which makes neighbouring columns meet.
    EXPECT_EQ (columns[0].maxSample, left[5]);
    EXPECT_EQ (columns[0].peak, 0.5f);
    EXPECT_EQ (columns[1].minSample, left[5]);
    EXPECT_EQ (columns[1].maxSample, left[9]);
    EXPECT_EQ (columns[1].peak, std::fabs (left[9]));
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (columns[i].envelope, columns[i].peak);
        EXPECT_EQ (columns[i].rms, 0.0f);
        EXPECT_EQ (columns[i].low, 1.0f);
        EXPECT_EQ (columns[i].mid, 2.0f);
        EXPECT_EQ (columns[i].high, 3.0f);
        EXPECT_FALSE (columns[i].clipped);
    }
    // The samples end at 1.0 s, where column 2 begins; from there on the bands are cleared as
    // well.
    for (std::size_t i = 2; i < 4; ++i)
        EXPECT_TRUE (sameColumn (columns[i], TraceColumn {})) << i;
}

TEST (FileTraceColumns, ModePicksTheSignal)
{
    MemorySource source (4.0, { 1.0f, 0.5f, -0.5f, 0.0f }, { 0.0f, -1.0f, -1.0f, 0.5f });
    // The one column takes in the four frames. Mode 1 is the left channel and mode 2 the right;
    // mode 3 is half their difference, here 0.5, 0.75, 0.25 and -0.25. A mode such as 7 gives the
    // same as 0.
    const struct { int mode; float min, max; bool clipped; } cases[] = {
        { 0, -0.75f, 0.5f, false },  // the source's own summary: its mid signal here
        { 1, -0.5f, 1.0f, true },
        { 2, -1.0f, 0.5f, true },
        { 3, -0.25f, 0.75f, false },
        { 7, -0.75f, 0.5f, false },
    };
    for (const auto& c : cases)
    {
        std::vector<TraceColumn> columns (1);
        fileTraceColumns (columns, source, 0.0, 1.0, c.mode);
        EXPECT_EQ (columns[0].minSample, c.min) << c.mode;
        EXPECT_EQ (columns[0].maxSample, c.max) << c.mode;
        EXPECT_EQ (columns[0].clipped, c.clipped) << c.mode;
    }
}

TEST (FileTraceColumns, LeavesColumnsAloneForAnEmptyRangeOrSource)
{
    MemorySource empty (44100.0, {}, {});
    MemorySource noRate (0.0, { 1.0f }, { 1.0f });
    MemorySource fine (4.0, { 1.0f }, { 1.0f });
    const TraceColumn given { 0.1f, 0.1f, 0.1f, 1.0f, 1.0f, 1.0f, false, false, 0.0f, 0.0f };
    // The given values are not zero, so clearing the columns would be noticed as well as filling
    // them.
    std::vector<TraceColumn> columns (2, given);
    fileTraceColumns (columns, empty, 0.0, 1.0, 1);
    fileTraceColumns (columns, noRate, 0.0, 1.0, 1);
    fileTraceColumns (columns, fine, 1.0, 1.0, 1);
    fileTraceColumns (columns, fine, 0.0, std::nan (""), 1);
    fileTraceColumns ({}, fine, 0.0, 1.0, 1);
    for (const auto& c : columns)
        EXPECT_TRUE (sameColumn (c, given));
}

TEST (ReadSignalRange, SideOfEqualChannelsIsZero)
{
    const std::vector<float> same = { 0.5f, -0.75f, 0.25f };
    MemorySource source (8000.0, same, same);
    std::vector<float> l, r;
    const SampleRange range = readSignalRange (source, 3, 0, 3, l, r);
    EXPECT_EQ (range.min, 0.0f);
    EXPECT_EQ (range.max, 0.0f);
    EXPECT_EQ (l.size(), 3u);
    EXPECT_EQ (r.size(), 3u);
}

TEST (ReadSignalRange, NothingReadGivesZero)
{
    MemorySource source (8000.0, { 0.5f, 0.5f }, { 0.5f, 0.5f });
    std::vector<float> l, r;
    // Starting at the end, asking for nothing and asking for a negative count deliver no frame;
    // the range is then zero on both sides.
    for (const auto& [first, count] : { std::pair<std::int64_t, std::int64_t> { 2, 4 }, { 0, 0 }, { 0, -5 } })
    {
        const SampleRange range = readSignalRange (source, 1, first, count, l, r);
        EXPECT_EQ (range.min, 0.0f);
        EXPECT_EQ (range.max, 0.0f);
    }
}

TEST (ReadSignalRange, ReadsLongRangesWhole)
{
    std::vector<float> left (200000, 0.0f);
    // The extremes sit near the start and on the very last frame, so a read that is cut short, or
    // a later block replacing an earlier one's result, shows up.
    left[3] = -0.5f;
    left[199999] = 0.75f;
    MemorySource source (48000.0, left, left);
    std::vector<float> l, r;
    const SampleRange range = readSignalRange (source, 1, 0, 200000, l, r);
    EXPECT_EQ (range.min, -0.5f);
    EXPECT_EQ (range.max, 0.75f);
}
