/*
 * Builds finished gain searches in memory and checks what is handed on from them: an outcome with
 * its pass records, budgeted copies of the traces, and columns drawn from those copies.
 * landedSearch supplies the search and fillTrace its trace points; the tests then change single
 * fields to reach one case at a time. Outcome and copy tests share a caller-owned store that is
 * filled with marker values, so a stray write shows up. The span and column tests need no search,
 * since they work on a TraceHeader filled by hand. Refusals matter as much as results: a refused
 * call must leave its outputs untouched.
 */
#include "core/engine/GainSearch.h"
#include "core/engine/LandingOutcome.h"
#include "core/engine/TraceHeader.h"
#include "core/messages/PassLog.h"
#include "tests/support/EndedSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

using namespace vantrel::session;

namespace
{
// NaN stands for a figure that is absent. It compares unequal even to itself, so the tests check a
// present or valid flag for such a figure and not its value.
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

/** A search that landed (kind `status`) with `rows` probe rows, its landed figures finite. */
std::unique_ptr<GainSearch> landedSearch (std::int32_t rows, std::int32_t status = 0)
{
    // endedSearch supplies the remaining landed figures; the lines below set only what the tests
    // vary or read back. The second band share is left unset so that one optional figure is
    // missing in an otherwise complete result.
    auto s = endedsearch::endedSearch (status, rows);
    s->last.bandShares[0] = 0.25;
    s->last.bandShares[1] = unset;
    s->last.measurementReading = 0.8;
    s->last.stepCount = 700;
    for (std::int32_t i = 0; i < rows; ++i)
    {
        ProbeRow& r = s->last.probeRows[static_cast<std::size_t> (i)];
        r.gainDb = i + 0.5;
        r.offsetDb = -1.0 - i;
        r.loudness = -20.0 + i;
        r.truePeak = -2.0 + 0.1 * i;
        r.readings[1] = 0.3 * i;
        // Even rows carry the ceiling flag and odd rows the cap flag, so neighbouring records
        // differ in both booleans. Row 1 alone has no statistic, which gives one record whose
        // extra value is invalid.
        r.flags = i % 2 == 0 ? ProbeRow::overCeiling : ProbeRow::overCap;
        r.statistic = i == 1 ? unset : 0.1 * i;
        r.kind = static_cast<ProbeRow::Kind> (i % 7);
    }
    return s;
}

// Compares field by field with exact equality, because the records are copies and no rounding is
// expected. The extra value counts only when it is valid: an invalid one may be NaN, and NaN ==
// NaN would make two equal records look different.
bool same (const PassRecord& a, const PassRecord& b)
{
    return a.gainDb == b.gainDb && a.ceilingDb == b.ceilingDb && a.loudness == b.loudness && a.truePeak == b.truePeak
           && a.limiterMaximumDb == b.limiterMaximumDb && a.peaksWithinCeiling == b.peaksWithinCeiling
           && a.overLimiterBudget == b.overLimiterBudget && a.extraValid == b.extraValid
           && (a.extraValid == 0 || a.extra == b.extra) && a.kind == b.kind;
}

/** Fills trace `t` of the search with `points` points over `frames` frames: point i spans
    10 i .. 10 i + (i % 3) samples with sum 3 x samples and extremes around i. */
/** Fills the trace that `copySearchTraces` copies in place `t`. */
void fillTrace (GainSearch& s, std::size_t t, std::size_t points, std::uint64_t frames, std::uint8_t means = 0)
{
    // The index goes through copiedTraceViews, so place t here is the same place t as in the array
    // of output rows given to copySearchTraces.
    SearchTrace& trace = s.reductionTraces[copiedTraceViews[t]];
    trace.points.assign (points, {});
    for (std::size_t i = 0; i < points; ++i)
    {
        SearchTracePoint& p = trace.points[i];
        p.startCount = 10 * i;
        p.endCount = 10 * i + i % 3;
        // A plain trace stores sums: point 2 has 2 samples and sum 6, so its mean is 3. With means
        // set, the added 0.5 makes a value that shows whether it was divided: 6.5 must stay 6.5
        // and not become 3.25.
        p.sum = 3.0 * static_cast<double> (i % 3) + (means != 0 ? 0.5 : 0.0);
        p.minimum = -static_cast<double> (i);
        p.maximum = static_cast<double> (i);
    }
    trace.frameCount = frames;
    trace.means = means;
    trace.kind = static_cast<std::uint8_t> (7 + t);
    // These totals deliberately disagree with the points, so a test can tell whether a header's
    // totals were added up from the points or taken from the search.
    trace.totalEnd = 11;
    trace.totalStart = 5;
}
} // namespace

TEST (LandingOutcome, TheKindFollowsTheSearchEndCode)
{
    using K = LandingOutcome::Kind;
    // Codes outside the named ones, negative ones included, fall to otherEnd and are not refused.
    // Each code is checked twice, through landingKindOf and through the whole outcome, so the two
    // cannot drift apart.
    const struct { std::int32_t code; K kind; } cases[] {
        { 0, K::solved }, { 1, K::unreachable }, { 2, K::failed }, { 3, K::between }, { 4, K::passLimit }, { 5, K::otherEnd }, { 6, K::failed }, { 7, K::failed },
        { 8, K::failed }, { 9, K::cancelled }, { 10, K::otherEnd }, { 11, K::otherEnd }, { 250, K::otherEnd }, { -1, K::otherEnd },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (landingKindOf (c.code), c.kind) << c.code;
        auto s = landedSearch (1, c.code);
        std::array<PassRecord, 32> store {};
        LandingOutcome o;
        ASSERT_TRUE (landingOutcome (*s, 0, 0, store.data(), 32, o));
        EXPECT_EQ (o.kind, c.kind) << c.code;
    }
}

TEST (LandingOutcome, CopiesTheSearchAndAppendsItsPassRecords)
{
    auto s = landedSearch (3, 1);
    s->last.subCodes[0] = 2;
    s->last.classification[0] = CauseKind::peaks;
    // A classification value of 7 has no matching cause and must come out as none, without
    // spoiling the first cause beside it.
    s->last.classification[1] = static_cast<CauseKind> (7);
    s->last.efficiencyStop = 1;
    s->last.efficiencySlope = 0.4;
    s->last.bestStatistic = unset;
    s->last.fallbackOnly = 1;
    std::array<PassRecord, 32> store {};
    store[0].gainDb = 99.0;
    LandingOutcome o;
    // Two records are already stored and 1000 units of work already spent. The three new rows
    // therefore go to places 2 to 4, probes become 2 + 3 = 5 and work becomes 1000 + 700 = 1700.
    // The marker 99 in place 0 must survive.
    ASSERT_TRUE (landingOutcome (*s, 2, 1000, store.data(), 32, o));

    EXPECT_EQ (o.kind, LandingOutcome::Kind::unreachable);
    EXPECT_EQ (o.limitKind, LandingOutcome::LimitKind::limiter);
    EXPECT_EQ (o.firstStopKind, CauseKind::peaks);
    EXPECT_EQ (o.secondStopKind, CauseKind::none);
    EXPECT_FALSE (o.below.present);
    EXPECT_EQ (o.probes, 5u);
    EXPECT_EQ (o.work, 1700u);
    EXPECT_EQ (o.resultValid, 1);
    EXPECT_EQ (o.results[0].value, 6.5);
    EXPECT_EQ (o.results[1].value, -1.2);
    EXPECT_EQ (o.results[2].value, -14.02);
    EXPECT_EQ (o.results[3].value, -0.02);
    EXPECT_TRUE (o.moreResults[0].present);
    EXPECT_FALSE (o.moreResults[1].present);
    EXPECT_EQ (o.moreResults[2].value, 0.8);
    EXPECT_EQ (o.searchFlag, 1);
    EXPECT_EQ (o.wall, 1);
    EXPECT_EQ (o.wallSlope.value, 0.4);
    EXPECT_FALSE (o.wallP95.present);
    EXPECT_EQ (o.passRecords, store.data());
    EXPECT_EQ (o.passRecordCount, 5u);
    EXPECT_EQ (o.summaries[0].present, 0);
    EXPECT_EQ (o.summaries[1].present, 0);
    EXPECT_EQ (store[0].gainDb, 99.0);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (same (store[2 + i], passRecordOf (s->last.probeRows[i]))) << i;
    // Place 2 holds row 0, which is over the ceiling; place 3 holds row 1, which is over the cap
    // and has no statistic.
    EXPECT_EQ (store[2].peaksWithinCeiling, 0);
    EXPECT_EQ (store[3].overLimiterBudget, 1);
    EXPECT_EQ (store[3].extraValid, 0);
    EXPECT_EQ (store[2 + 2].kind, ProbeRow::Kind::extrapolationToCap);

    // A sub-kind outside 1..5 names no limit.
    s->last.subCodes[0] = 6;
    ASSERT_TRUE (landingOutcome (*s, 0, 0, store.data(), 32, o));
    EXPECT_EQ (o.limitKind, LandingOutcome::LimitKind::none);
}

TEST (LandingOutcome, RefusesWhatWouldNotFitAndLandedFiguresThatAreNotNumbers)
{
    std::array<PassRecord, 64> store {};
    const auto refuses = [&store] (const GainSearch& s, std::uint32_t stored, std::uint32_t capacity) {
        LandingOutcome o;
        // The value 77 is a marker no outcome would produce, so any write to the kind before a
        // refusal is noticed.
        o.kind = static_cast<LandingOutcome::Kind> (77);
        const bool made = landingOutcome (s, stored, 0, store.data(), capacity, o);
        if (! made)
            EXPECT_EQ (o.kind, static_cast<LandingOutcome::Kind> (77));   // a refusal leaves the outcome as it was
        return ! made;
    };
    auto three = landedSearch (3);
    EXPECT_TRUE (refuses (*three, 30, 64));      // 33 > 32 records in a run record
    EXPECT_TRUE (refuses (*three, 30, 32));
    EXPECT_TRUE (refuses (*three, 33, 64));
    // Three rows do not fit a capacity of 2. The next case has room for all 13 rows and is still
    // refused, because one search may hand over at most twelve.
    EXPECT_TRUE (refuses (*three, 0, 2));
    EXPECT_TRUE (refuses (*landedSearch (13), 0, 64));
    auto fewer = landedSearch (3);
    // Only the row count is lowered; the rest of the search still describes three rows, and that
    // disagreement is enough for a refusal.
    fewer->last.rowCount = 2;
    EXPECT_TRUE (refuses (*fewer, 0, 64));

    auto nanGain = landedSearch (3);
    nanGain->last.gainDb = unset;
    EXPECT_TRUE (refuses (*nanGain, 0, 32));
    nanGain->last.finished = 0;                  // an invalid result carries no landed figure
    LandingOutcome o;
    ASSERT_TRUE (landingOutcome (*nanGain, 0, 0, store.data(), 32, o));
    EXPECT_EQ (o.resultValid, 0);
    EXPECT_FALSE (o.results[0].present);
    EXPECT_FALSE (o.moreResults[0].present);

    // 29 + 3 = 32 fills the store exactly, so the limit itself is still accepted.
    EXPECT_FALSE (refuses (*three, 29, 32));
}

TEST (LandingOutcome, ABetweenOutcomeHasBothLevelsOrNeither)
{
    // The two bracket ends may arrive in either order; the lower loudness always becomes below. If
    // one end is not finite, both are dropped. The zeros in those rows are fillers that the loop
    // does not compare.
    const struct { double first, second; bool present; double below, above; } cases[] {
        { -13.9, -14.2, true, -14.2, -13.9 },
        { -14.2, -13.9, true, -14.2, -13.9 },
        { -14.2, unset, false, 0, 0 },
        { unset, -13.9, false, 0, 0 },
        { -14.2, std::numeric_limits<double>::infinity(), false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto s = landedSearch (2, 3);
        s->last.bracketLoudness[0] = c.first;
        s->last.bracketLoudness[1] = c.second;
        std::array<PassRecord, 32> store {};
        LandingOutcome o;
        ASSERT_TRUE (landingOutcome (*s, 0, 0, store.data(), 32, o));
        EXPECT_EQ (o.kind, LandingOutcome::Kind::between);
        EXPECT_EQ (o.below.present, c.present) << c.first << " " << c.second;
        EXPECT_EQ (o.above.present, c.present);
        if (c.present)
        {
            EXPECT_EQ (o.below.value, c.below);
            EXPECT_EQ (o.above.value, c.above);
        }
    }
    // Another kind keeps its bracket to itself.
    auto s = landedSearch (2, 4);
    s->last.bracketLoudness[0] = -14.2;
    s->last.bracketLoudness[1] = -13.9;
    std::array<PassRecord, 32> store {};
    LandingOutcome o;
    ASSERT_TRUE (landingOutcome (*s, 0, 0, store.data(), 32, o));
    EXPECT_FALSE (o.below.present);
}

TEST (LandingOutcome, ZoneRecordsCopyTakesAtMostTwelveRows)
{
    // The twelve-row limit holds even when the capacity is larger, and an empty search copies
    // successfully into no room at all.
    const struct { std::int32_t rows; std::uint32_t capacity; bool copied; } cases[] {
        { 13, 32, false }, { 12, 32, true }, { 3, 2, false }, { 3, 3, true }, { 0, 0, true },
    };
    for (const auto& c : cases)
    {
        auto s = landedSearch (c.rows);
        std::array<PassRecord, 32> store {};
        for (PassRecord& r : store)
            r.gainDb = 99.0;
        EXPECT_EQ (zoneRecordsCopy (*s, store.data(), c.capacity), c.copied) << c.rows;
        for (std::int32_t i = 0; i < 32; ++i)
        {
            // A refused copy must not write a partial result: with 3 rows and a capacity of 2,
            // even the first two places keep their marker.
            if (c.copied && i < c.rows)
                EXPECT_TRUE (same (store[(size_t) i], passRecordOf (s->last.probeRows[(size_t) i])));
            else
                EXPECT_EQ (store[(size_t) i].gainDb, 99.0) << c.rows << " " << i;
        }
    }
}

TEST (TraceExport, CopyingTwentyFiveHundredPointsAtABudgetOf1024TakesThreeCalls)
{
    auto s = landedSearch (1);
    for (std::size_t t = 0; t < 4; ++t)
        fillTrace (*s, t, 2500, 48000, t == 1 ? 1 : 0);
    std::vector<std::vector<CopiedTracePoint>> rows (4, std::vector<CopiedTracePoint> (2500));
    std::array<TraceRows, 4> out;
    for (std::size_t t = 0; t < 4; ++t)
        out[t] = { rows[t].data(), 2500 };
    out[3].capacity = 0;                         // the fourth trace is left out
    LandingOutcome o;
    TraceHeader third;
    TraceHeader fourth;
    std::uint64_t progress = 0;

    // The answer packs the progress above the low eight bits and sets bit 0 once the copy is
    // complete. The calls take 1024, 1024 and 452 points. Progress is one position shared by all
    // traces, so it ends at 2500 and not at a multiple of it.
    const std::uint64_t expected[] { 1024u << 8, 2048u << 8, (2500u << 8) | 1u };
    for (std::uint64_t answer : expected)
        EXPECT_EQ (copySearchTraces (*s, out, 44100, o, third, fourth, progress, 1024), answer);
    EXPECT_EQ (progress, 2500u);
    // A further call after completion gives the same answer, so a caller may poll once too often.
    EXPECT_EQ (copySearchTraces (*s, out, 44100, o, third, fourth, progress, 1024), (2500u << 8) | 1u);

    const TraceHeader& a = o.summaries[0];
    EXPECT_EQ (a.present, 1);
    EXPECT_EQ (a.frameCount, 48000u);
    EXPECT_EQ (a.rate, 44100u);
    EXPECT_EQ (a.rowCount, 2500u);
    EXPECT_EQ (a.rowsCopied, 2500u);
    EXPECT_EQ (a.kind, 7);
    EXPECT_EQ (a.rows, rows[0].data());
    std::uint64_t ends = 0;
    std::uint64_t starts = 0;
    for (std::size_t i = 0; i < 2500; ++i)
    {
        // The totals of a trace of sums are added up from its points. Here the starts come to
        // 31237500 and the ends to 2499 more, one for each sample, whereas the trace's own fields
        // say 5 and 11.
        ends += 10 * i + i % 3;
        starts += 10 * i;
        const CopiedTracePoint& p = rows[0][i];
        EXPECT_EQ (p.mean, i % 3 == 0 ? 0.0 : 3.0) << i;   // a sum over no samples stays the sum
        EXPECT_EQ (p.minimum, -static_cast<double> (i));
        EXPECT_EQ (p.maximum, static_cast<double> (i));
        EXPECT_EQ (rows[1][i].mean, 3.0 * static_cast<double> (i % 3) + 0.5);
    }
    EXPECT_EQ (a.totalEnd, ends);
    EXPECT_EQ (a.totalStart, starts);
    // A trace of means takes its totals from the search.
    EXPECT_EQ (o.summaries[1].totalEnd, 11u);
    EXPECT_EQ (o.summaries[1].totalStart, 5u);
    EXPECT_EQ (o.summaries[1].means, 1);
    EXPECT_EQ (third.present, 1);
    EXPECT_EQ (third.rows, rows[2].data());
    EXPECT_EQ (fourth.present, 0);

    // No budget, or a progress past the end, does no work.
    std::uint64_t past = 3000;
    // The progress is handed back unchanged with bit 0 clear, so a position past the end is not
    // reported as a completed copy.
    EXPECT_EQ (copySearchTraces (*s, out, 44100, o, third, fourth, past, 1024), 3000u << 8);
    std::uint64_t start = 0;
    EXPECT_EQ (copySearchTraces (*s, out, 44100, o, third, fourth, start, 0), 0u);
}

TEST (TraceExport, TracesThatDoNotMatchCopyNothing)
{
    const struct { std::size_t trace; std::size_t points; std::uint64_t frames; std::uint64_t capacity; } cases[] {
        { 1, 99, 1000, 100 },     // A and B of different point counts
        { 1, 100, 999, 100 },     // or frame counts
        { 2, 99, 1000, 100 },     // an optional trace unlike A
        { 0, 100, 1000, 99 },     // A does not fit its rows
    };
    for (const auto& c : cases)
    {
        auto s = landedSearch (1);
        for (std::size_t t = 0; t < 4; ++t)
            fillTrace (*s, t, 100, 1000);
        // Refills just one of four matching traces, so each case differs from a valid copy in a
        // single respect.
        fillTrace (*s, c.trace, c.points, c.frames);
        std::vector<std::vector<CopiedTracePoint>> rows (4, std::vector<CopiedTracePoint> (100));
        std::array<TraceRows, 4> out;
        for (std::size_t t = 0; t < 4; ++t)
            out[t] = { rows[t].data(), 100 };
        out[c.trace].capacity = c.capacity;
        LandingOutcome o;
        TraceHeader third;
        TraceHeader fourth;
        std::uint64_t progress = 0;
        EXPECT_EQ (copySearchTraces (*s, out, 48000, o, third, fourth, progress, 1024), 0u) << c.trace;
        EXPECT_EQ (progress, 0u);
        EXPECT_EQ (o.summaries[0].present, 0);
        EXPECT_EQ (o.summaries[1].present, 0);
        EXPECT_EQ (third.present, 0);
        // Point 5 would have a maximum of 5 if anything had been copied; zero shows that the check
        // comes before the first write.
        EXPECT_EQ (rows[0][5].maximum, 0.0);
    }
}

TEST (TraceExport, TenRowsOfA1001FrameSpanTakeAHundredOrAHundredAndOneFrames)
{
    TraceHeader h;
    h.frameCount = 1001;
    h.rowCount = 10;
    h.rowsCopied = 10;
    std::uint64_t total = 0;
    for (std::uint64_t k = 0; k < 10; ++k)
    {
        const std::uint64_t length = traceRowStart (h, k + 1) - traceRowStart (h, k);
        EXPECT_TRUE (length == 100 || length == 101) << k;
        total += length;
        // Spans are half open, so a row's own start and end must lead back to that row alone and
        // not touch the next one.
        const RowRange one = segmentIndex (h, traceRowStart (h, k), traceRowStart (h, k + 1));
        EXPECT_EQ (one.first, k);
        EXPECT_EQ (one.end, k + 1);
    }
    EXPECT_EQ (total, 1001u);
    EXPECT_EQ (traceRowStart (h, 10), 1001u);

    // Row 1 must start at frame 100 for the span 99 to 101 to touch rows 0 and 1. Empty and
    // reversed spans give no rows, and neither does a span one frame past the end: it is not
    // clipped.
    const struct { std::uint64_t a, b, first, end; } cases[] {
        { 0, 1001, 0, 10 }, { 150, 250, 1, 3 }, { 99, 101, 0, 2 }, { 1000, 1001, 9, 10 },
        { 5, 5, 0, 0 }, { 6, 5, 0, 0 }, { 0, 1002, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const RowRange r = segmentIndex (h, c.a, c.b);
        EXPECT_EQ (r.first, c.first) << c.a << " " << c.b;
        EXPECT_EQ (r.end, c.end) << c.a << " " << c.b;
    }
    TraceHeader partly = h;
    // Nine of ten rows copied counts as not ready, even for a span that the copied rows could
    // partly answer.
    partly.rowsCopied = 9;
    EXPECT_EQ (segmentIndex (partly, 0, 1001).end, 0u);
    TraceHeader empty = h;
    empty.rowCount = empty.rowsCopied = 0;
    EXPECT_EQ (segmentIndex (empty, 0, 1001).end, 0u);
}

TEST (TraceExport, ReductionTraceColumns)
{
    // Ten rows of 100 frames; row i has i % 3 samples of mean i, extremes -i and 2i.
    std::vector<CopiedTracePoint> rows (10);
    // The fields run minimum, maximum, mean, end count, start count; the end comes before the
    // start, as in the last two values of each output column.
    for (std::size_t i = 0; i < 10; ++i)
        rows[i] = { -static_cast<double> (i), 2.0 * static_cast<double> (i), static_cast<double> (i), 10 * i + i % 3, 10 * i };
    TraceHeader h;
    h.frameCount = 1000;
    h.rowCount = 10;
    h.rowsCopied = 10;
    h.means = 1;
    h.present = 1;
    h.rows = rows.data();
    std::vector<double> out (7 * 4096, -5.0);

    // The buffer has room for exactly 4096 columns of seven values, so this refusal comes from the
    // column count and not from lack of space.
    EXPECT_EQ (reductionTraceColumns (h, 0, 1000, 4096, out.data(), out.size()), 0u);
    EXPECT_EQ (reductionTraceColumns (h, 0, 1000, 0, out.data(), out.size()), 0u);
    EXPECT_EQ (out[0], -5.0);

    // Frames 350..550 cover rows 3, 4 and 5: ten columns asked, three written.
    ASSERT_EQ (reductionTraceColumns (h, 350, 550, 10, out.data(), out.size()), 3u);
    // Each column holds first frame, end frame, minimum, maximum, mean, end count and start count.
    // Its edges snap outwards to whole rows, so a request from 350 to 550 yields 300 to 600.
    const double expected[3][7] {
        { 300, 400, 0, 6, 0, 30, 30 },     // row 3 has no samples: no minimum and no mean
        { 400, 500, -4, 8, 4, 41, 40 },
        { 500, 600, -5, 10, 5, 52, 50 },
    };
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 7; ++v)
            EXPECT_EQ (out[(size_t) (7 * c + v)], expected[c][v]) << c << " " << v;
    EXPECT_EQ (out[21], -5.0);

    // Two columns over all ten rows: five rows each, means weighted by samples.
    ASSERT_EQ (reductionTraceColumns (h, 0, 1000, 2, out.data(), 14), 2u);
    EXPECT_EQ (out[0], 0.0);
    EXPECT_EQ (out[1], 500.0);
    EXPECT_EQ (out[2], -4.0);
    EXPECT_EQ (out[3], 8.0);
    // Rows 0 to 4 hold 0, 1, 2, 0 and 1 samples, which gives 9 / 4 = 2.25; a plain average of the
    // row means would give 2. The second column gives 33 / 5 = 6.6 in the same way.
    EXPECT_DOUBLE_EQ (out[4], (1.0 * 1 + 2.0 * 2 + 4.0 * 1) / 4.0);
    EXPECT_EQ (out[7], 500.0);
    EXPECT_EQ (out[8], 1000.0);
    EXPECT_DOUBLE_EQ (out[11], (5.0 * 2 + 7.0 * 1 + 8.0 * 2) / 5.0);

    EXPECT_EQ (reductionTraceColumns (h, 0, 1000, 2, out.data(), 13), 0u);   // no room for two columns
    TraceHeader sums = h;
    sums.means = 0;
    EXPECT_EQ (reductionTraceColumns (sums, 0, 1000, 2, out.data(), 14), 0u);
    TraceHeader absent = h;
    absent.present = 0;
    EXPECT_EQ (reductionTraceColumns (absent, 0, 1000, 2, out.data(), 14), 0u);
    // Row 7 now starts after it ends. The request covers row 0 alone and is still refused, so one
    // inconsistent row makes the whole trace unusable.
    rows[7].startCount = rows[7].endCount + 1;
    EXPECT_EQ (reductionTraceColumns (h, 0, 100, 2, out.data(), 14), 0u);
}

// The run record's pass records and the master record's passes that the pass log reads are two
// records of one name space; a reader that turns one into the other sees both.
TEST (LandingOutcome, APassRecordReachesThePassLog)
{
    auto s = landedSearch (1);
    s->last.probeRows[0] = ProbeRow { 3.25, -1.0, -9.14, -0.83, { 0.0, 4.2, 0.0 }, 0, 0.5, ProbeRow::Kind::cutCalibration };
    std::array<PassRecord, 32> store {};
    LandingOutcome o;
    ASSERT_TRUE (landingOutcome (*s, 0, 0, store.data(), 32, o));
    const PassRecord& r = o.passRecords[0];
    // The flags are stored as numbers in the run's record and become booleans here, hence the
    // comparisons with zero.
    const MasterPassRecord pass { r.gainDb, r.loudness, r.truePeak, r.limiterMaximumDb, r.peaksWithinCeiling != 0,
                                  r.overLimiterBudget != 0 };
    // The first 18 characters end just after the gain, so the rest of the line can change without
    // breaking this test.
    EXPECT_EQ (passLogLine (1, pass).substr (0, 18), "Pass 1: gain +3.25");
}
