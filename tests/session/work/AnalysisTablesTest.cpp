/*
 * Checks the tables that sourceAnalysisTables builds from a session's analysis items, the memory
 * plans made for them and the cache that serves repeated requests. Most tests load a tone, run the
 * session to its end and compare the rows with the item's arrays or the source samples. Where
 * exact numbers matter, a test points an item at arrays it owns. The cache does not notice such a
 * swap, so a table asked for earlier must be forgotten before it is asked for again.
 */
#include "WorkSources.h"

#include "core/session/AnalysisTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace vantrel::session;
using namespace worksources;

namespace
{
// Tests take this request and change single fields. The key ties it to the loaded source, and end
// is exclusive, so frames covers the source to its last sample.
AnalysisTableRequest wholeSource (const Session& s, AnalysisTableKind kind)
{
    AnalysisTableRequest r;
    r.kind = kind;
    r.key = s.sourceKey;
    r.end = s.frames;
    r.points = tablePointLimit;
    return r;
}

// Equal, or both NaN: the series holds NaN where a block had no loudness yet.
bool sameNumber (double a, double b)
{
    return a == b || (std::isnan (a) && std::isnan (b));
}

const ObservationArray& arrayOf (const AnalysisItem& item, std::string_view name)
{
    for (std::uint64_t i = 0; i < item.arrayCount; ++i)
        if (item.arrays[i].name == name)
            return item.arrays[i];
    // ADD_FAILURE only records the failure and the function goes on. It must still return a
    // reference, so the item has to hold at least one array.
    ADD_FAILURE() << name;
    return item.arrays[0];
}
} // namespace

TEST (AnalysisTables, MomentaryTableOfAMeasuredToneIsTheItemsSeries)
{
    Session s;
    Source source = sine (2, 3.0, 1000.0, -20.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    const AnalysisItem& loudness = s.item (AnalysisKind::loudness);
    const ObservationArray& series = arrayOf (loudness, "momentary");
    const ObservationArray& reasons = arrayOf (loudness, "momentaryReasons");
    ASSERT_GT (series.rows, 0u);

    const AnalysisTable t = sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness));
    ASSERT_EQ (t.status, tableStatus::ready);
    EXPECT_EQ (t.columns, 3u);
    EXPECT_EQ (t.cached, 0);
    ASSERT_EQ (t.rows, series.rows);
    EXPECT_EQ (t.complete, 1);
    for (std::uint64_t r = 0; r < t.rows; ++r)
    {
        // Positions count from one step, not from zero: row 0 stands at axis[0] and row 1 at twice
        // that.
        EXPECT_EQ (t.values[r * 3], static_cast<double> ((r + 1) * series.axis[0])) << r;
        EXPECT_TRUE (sameNumber (t.values[r * 3 + 1], series.values[r])) << r;
        EXPECT_EQ (t.values[r * 3 + 2], reasons.values[r]) << r;
    }

    const AnalysisTable again = sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness));
    EXPECT_EQ (again.cached, 1) << "the same request is served from the cache";
    ASSERT_EQ (again.values.size(), t.values.size());
    // The bytes are compared because the series may hold NaN, which would not compare equal to
    // itself.
    EXPECT_EQ (std::memcmp (again.values.data(), t.values.data(), t.values.size() * sizeof (double)), 0);

    forgetCachedTables (s, AnalysisKind::loudness);
    // Besides showing that the table was dropped, this call builds it afresh, which the next check
    // relies on to find it cached.
    EXPECT_EQ (sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness)).cached, 0);

    // An event about another item keeps the table; one about the loudness item drops it.
    SessionEvent event;
    event.kind = EventKind::analysisFinished;
    event.analysisKind = AnalysisKind::tempo;
    s.postEvent (event);
    EXPECT_EQ (sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness)).cached, 1);
    event.analysisKind = AnalysisKind::loudness;
    // The same event differs only in its analysis kind, so the kind decides which tables are
    // dropped.
    s.postEvent (event);
    EXPECT_EQ (sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness)).cached, 0);
}

TEST (AnalysisTables, RefusedRequests)
{
    Session s;
    Source source = sine (1, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so each row can carry its
        // own change to an otherwise valid request.
        void (*change) (AnalysisTableRequest&);
        std::uint8_t status;
        MeasureReason reason;
        std::uint8_t complete;
    };
    constexpr MeasureReason unsupported = MeasureReason::unsupported;
    // The statuses are written as numbers, so a renumbering of the constants would show here. An
    // empty span is the odd one out: it has reason none and counts as complete, since nothing is
    // left out. 2049 is one point over the limit.
    const Case cases[] = {
        { "crossover 100", [] (AnalysisTableRequest& r) { r.crossover = 100.0; }, 8, unsupported, 0 },
        { "points 0", [] (AnalysisTableRequest& r) { r.points = 0; }, 5, unsupported, 0 },
        { "points 2049", [] (AnalysisTableRequest& r) { r.points = 2049; }, 5, unsupported, 0 },
        { "start equals end", [] (AnalysisTableRequest& r) { r.start = r.end = 100; }, 3, MeasureReason::none, 1 },
        { "another source", [] (AnalysisTableRequest& r) { r.key += 1; }, 6, unsupported, 0 },
        { "a master's trace", [] (AnalysisTableRequest& r) { r.kind = AnalysisTableKind::limiter; r.master = 9; }, 2, unsupported, 0 },
    };
    for (const Case& c : cases)
    {
        AnalysisTableRequest r = wholeSource (s, AnalysisTableKind::shortTermLoudness);
        c.change (r);
        const AnalysisTable t = sourceAnalysisTables (s, r);
        EXPECT_EQ (t.status, c.status) << c.what;
        EXPECT_EQ (t.reason, c.reason) << c.what;
        EXPECT_EQ (t.complete, c.complete) << c.what;
        EXPECT_TRUE (t.values.empty()) << c.what;
    }

    // Crossover 100 Hz is a bad request for every kind, a master's traces included.
    for (std::uint8_t k = 0; k <= 14; ++k)
    {
        AnalysisTableRequest r = wholeSource (s, static_cast<AnalysisTableKind> (k));
        // Kinds 7 to 13 are traces of a master, and no master has id 9. They still answer
        // badRequest, so the crossover is judged before the master is looked up.
        r.master = k >= 7 && k <= 13 ? 9 : 0;
        r.crossover = 100.0;
        EXPECT_EQ (sourceAnalysisTables (s, r).status, tableStatus::badRequest) << int (k);
        // The plan must refuse what the table refuses; otherwise a caller would reserve memory for
        // a table it cannot get.
        EXPECT_EQ (planAnalysisTable (s, r).status, tableStatus::badRequest) << int (k);
    }
}

TEST (AnalysisTables, DitherFloorWaitsForTheChain)
{
    Session s;
    AnalysisTableRequest r;
    r.kind = AnalysisTableKind::ditherFloor;
    // Nothing is loaded and the request keeps its default key and span; it is turned away for its
    // key instead of giving an empty table.
    EXPECT_EQ (sourceAnalysisTables (s, r).status, tableStatus::keyMismatch);
}

namespace
{
// Points an item at rows the test owns, so the table's span arithmetic meets known numbers.
void lendArray (Session& s, AnalysisKind kind, ObservationArray& array, const std::vector<double>& values, std::uint32_t columns)
{
    array.columns = columns;
    // The number of values must be a multiple of columns: 18 values in 6 columns make 3 rows. A
    // remainder would be cut off without notice.
    array.rows = array.total = values.size() / columns;
    array.count = values.size();
    // Only a pointer is kept, here and for the array below. Both the vector and the array must
    // stay alive and unmoved while tables are read.
    array.values = values.data();
    array.complete = 1;
    AnalysisItem& item = s.item (kind);
    item.arrays = &array;
    item.arrayCount = 1;
    // Marks the item as finished, so that a table request reads the rows instead of answering that
    // they are not there yet.
    item.state = ItemState::done;
}
} // namespace

TEST (AnalysisTables, ClipRunsOverlappingTheSpanAreCopiedWhole)
{
    Session s;
    Source source = sine (2, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    // start, length, channel, polarity, mean, kind
    const std::vector<double> runs { 100, 10, 0, 1, 0.99, 0,   200, 5, 1, -1, -0.98, 1,   300, 50, 0, 1, 1.0, 0 };
    ObservationArray clips;
    clips.name = "clips";
    lendArray (s, AnalysisKind::clipRuns, clips, runs, 6);

    struct Case
    {
        std::uint64_t start, end;
        std::uint32_t points;
        std::vector<int> expected;   // which runs come back
        std::uint64_t total;
        std::uint8_t complete;
    };
    // A run covers its start up to, but not including, start plus length. The first run therefore
    // ends with frame 109 and the third with frame 349, and a span that takes in just one of these
    // frames returns the run. With room for two points the total still says 3, and complete turns
    // 0.
    const Case cases[] = {
        { 0, 48000, 2048, { 0, 1, 2 }, 3, 1 },
        { 110, 200, 2048, {}, 0, 1 },          // the first ends at 110, the second starts at 200
        { 109, 201, 2048, { 0, 1 }, 2, 1 },
        { 349, 350, 2048, { 2 }, 1, 1 },
        { 0, 48000, 2, { 0, 1 }, 3, 0 },       // the first two of three
    };
    for (const Case& c : cases)
    {
        AnalysisTableRequest r = wholeSource (s, AnalysisTableKind::clipRuns);
        r.start = c.start;
        r.end = c.end;
        r.points = c.points;
        const AnalysisTable t = sourceAnalysisTables (s, r);
        ASSERT_EQ (t.status, tableStatus::ready) << c.start;
        EXPECT_EQ (t.columns, 6u);
        EXPECT_EQ (t.total, c.total) << c.start;
        EXPECT_EQ (t.complete, c.complete) << c.start;
        ASSERT_EQ (t.rows, c.expected.size()) << c.start;
        ASSERT_EQ (t.values.size(), 6 * c.expected.size());
        // Rows are copied as they are, not trimmed to the span: for 109 to 201 the first row still
        // says start 100, length 10.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ (t.values[6 * i + k], runs[6 * c.expected[i] + k]) << c.start << " " << i;
    }

    // An item result without the array is not available rather than an empty table.
    clips.name = "other";
    // The first case asked for this same table, but the later cases have pushed it out of the
    // cache, which holds two. Without that the old table would be returned, so a change to the
    // list of cases may call for forgetCachedTables here.
    const AnalysisTable missing = sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::clipRuns));
    EXPECT_EQ (missing.status, tableStatus::notAvailable);
    EXPECT_TRUE (missing.values.empty());
}

TEST (AnalysisTables, StereoColumnsSpreadOverTheSpan)
{
    Session s;
    Source source = sine (2, 1.0);   // 48000 frames
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);

    // A measured tone: every column is returned with its own numbers.
    {
        const ObservationArray& measured = arrayOf (s.item (AnalysisKind::stereo), "columns");
        ASSERT_GT (measured.rows, 0u);
        const AnalysisTable t = sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::stereoColumns));
        ASSERT_EQ (t.status, tableStatus::ready);
        // A table has at most tablePointLimit rows, while total still counts every measured
        // column.
        const std::uint64_t n = std::min<std::uint64_t> (measured.rows, tablePointLimit);
        EXPECT_EQ (t.total, measured.rows);
        ASSERT_EQ (t.rows, n);
        EXPECT_EQ (t.values[0], 0.0);
        // Rows have six numbers: start, end, the three measured values and a status. Index 1 of
        // the last row is thus the end of the last column.
        EXPECT_EQ (t.values[6 * (n - 1) + 1], 48000.0) << "the last column ends with the source";
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE (sameNumber (t.values[2 + k], measured.values[k])) << k;
    }

    // Seven columns over 48000 frames: edges at the whole parts of j x 48000 / 7.
    const std::vector<double> columns { 0.1, 0.9, 0.5,   0.2, 0.8, 0.0,   0.3, 0.7, NAN,   0.4, 0.6, 0.25,
                                        0.5, 0.5, -1.0,  0.6, 0.4, 0.125, 0.7, 0.3, 0.75 };
    ObservationArray array;
    array.name = "columns";
    lendArray (s, AnalysisKind::stereo, array, columns, 3);
    forgetCachedTables (s, AnalysisKind::stereo);   // the item changed behind the cache's back
    // The division is done on whole numbers before the cast, so edges are rounded down: 48000 / 7
    // gives 6857 and 96000 / 7 gives 13714.
    auto edge = [] (std::uint64_t j) { return static_cast<double> (j * 48000 / 7); };

    struct Case
    {
        std::uint64_t start, end;
        std::uint32_t points;
        std::vector<int> expected;
        std::uint64_t total;
    };
    // Spans are half open, so 6857 to 6858 touches column 1 alone, and one frame earlier adds
    // column 0. When there are fewer points than columns, the chosen ones are spread from the
    // first to the last: three points of seven give 0, 3 and 6.
    const Case cases[] = {
        { 0, 48000, 2048, { 0, 1, 2, 3, 4, 5, 6 }, 7 },
        { 0, 48000, 1, { 3 }, 7 },               // one point: the middle column
        { 0, 48000, 3, { 0, 3, 6 }, 7 },
        { 6857, 6858, 2048, { 1 }, 1 },          // column 1 starts at 6857
        { 6856, 6858, 2048, { 0, 1 }, 2 },
        { 13713, 13715, 2048, { 1, 2 }, 2 },     // column 2 starts at 13714
    };
    // The status follows the third value of a column: exactly 0.0 gives 7, NaN gives 5 and other
    // numbers give 0, the negative one of column 4 included.
    const double statuses[] = { 0, 7, 5, 0, 7, 0, 0 };
    for (const Case& c : cases)
    {
        AnalysisTableRequest r = wholeSource (s, AnalysisTableKind::stereoColumns);
        r.start = c.start;
        r.end = c.end;
        r.points = c.points;
        const AnalysisTable t = sourceAnalysisTables (s, r);
        ASSERT_EQ (t.status, tableStatus::ready) << c.start;
        EXPECT_EQ (t.total, c.total) << c.start;
        // Complete means that every column touching the span came back: 3 rows of 7 give 0, while
        // 1 of 1 gives 1 even for a span of a single frame.
        EXPECT_EQ (t.complete, c.expected.size() == c.total ? 1 : 0) << c.start;
        ASSERT_EQ (t.rows, c.expected.size()) << c.start;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
        {
            const int j = c.expected[i];
            // i counts the rows of the table and j the columns of the source data; they differ as
            // soon as columns are skipped or the span starts later.
            const double* row = t.values.data() + 6 * i;
            EXPECT_EQ (row[0], edge (j)) << c.start << " " << j;
            EXPECT_EQ (row[1], edge (j + 1)) << c.start << " " << j;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE (sameNumber (row[2 + k], columns[3 * j + k])) << c.start << " " << j;
            EXPECT_EQ (row[5], statuses[j]) << j;
        }
    }
}

TEST (AnalysisTables, LoudnessAtOrBelowTheFloorIsMinusInfinityWithNoSignal)
{
    Session s;
    Source source = sine (1, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    // The reference leads into the item's own arrays. Its step is copied below before the item is
    // pointed elsewhere, so that the made-up series keeps a real time axis.
    const ObservationArray& measured = arrayOf (s.item (AnalysisKind::loudness), "momentary");
    const std::vector<double> values { -130.0, -120.0, -119.5, NAN, -23.0 };
    const std::vector<double> reasons { 0, 0, 0, 4, 0 };
    ObservationArray arrays[2];
    arrays[0].name = "momentary";
    arrays[1].name = "momentaryReasons";
    // Values and reasons are separate arrays with matching rows, which is why lendArray, made for
    // a single array, is not used here.
    for (int a = 0; a < 2; ++a)
    {
        const std::vector<double>& v = a == 0 ? values : reasons;
        arrays[a].axis[0] = measured.axis[0];
        arrays[a].rows = arrays[a].total = arrays[a].count = v.size();
        arrays[a].values = v.data();
        arrays[a].complete = 1;
    }
    AnalysisItem& item = s.item (AnalysisKind::loudness);
    // No table has been asked for yet, so nothing is cached and nothing has to be forgotten after
    // the swap.
    item.arrays = arrays;
    item.arrayCount = 2;

    const AnalysisTable t = sourceAnalysisTables (s, wholeSource (s, AnalysisTableKind::momentaryLoudness));
    ASSERT_EQ (t.status, tableStatus::ready);
    ASSERT_EQ (t.rows, values.size());
    const double minusInf = -std::numeric_limits<double>::infinity();
    // The floor is -120 and belongs to the silent side: -130 and -120 become minus infinity with
    // reason 7, while -119.5 stays. NaN is not taken for silence and keeps its own reason, 4.
    const double expectedValue[] { minusInf, minusInf, -119.5, NAN, -23.0 };
    const double expectedReason[] { 7, 7, 0, 4, 0 };
    for (std::size_t r = 0; r < values.size(); ++r)
    {
        EXPECT_TRUE (sameNumber (t.values[3 * r + 1], expectedValue[r])) << r;
        EXPECT_EQ (t.values[3 * r + 2], expectedReason[r]) << r;
    }
}

TEST (AnalysisTables, LowEndBandsAreInterpolatedAtEvenlySpreadFrequencies)
{
    Session s;
    Source source = sine (2, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    // Three bands at 40, 50 and 60 Hz: mid, side, energy and density in columns 4..7.
    std::vector<double> bands (3 * 16, 0.0);
    // The third band is zero throughout, so it stands for a band that exists but has no signal.
    // That must look different from a frequency outside the bands.
    const double hz[] { 40, 50, 60 }, mid[] { 1, 3, 0 }, side[] { 1, 1, 0 }, energy[] { 2, 4, 0 }, density[] { 0.5, 1.5, 0 };
    for (int b = 0; b < 3; ++b)
    {
        // Each band is a row of 16 numbers, with the frequency at index 1; indices that are not
        // set stay 0.
        bands[16 * b + 1] = hz[b];
        bands[16 * b + 4] = mid[b];
        bands[16 * b + 5] = side[b];
        bands[16 * b + 6] = energy[b];
        bands[16 * b + 7] = density[b];
    }
    ObservationArray array;
    array.name = "bands";
    // The crossover of a request decides which of the two items is read, so both are given the
    // same bands.
    for (AnalysisKind kind : { AnalysisKind::lowEnd120, AnalysisKind::lowEnd150 })
        lendArray (s, kind, array, bands, 16);

    // Frequencies 30, 40, ..., 70: below the bands, on them, between and past the last.
    struct Case
    {
        AnalysisTableKind kind;
        std::uint8_t selector;
        double crossover;
        double values[5];
        double statuses[5];
    };
    // Outside the bands, at 30 and 70 Hz, the value is NaN with status 3. The silent band at 60 Hz
    // has level 0.0 but no share, both with status 7. Selector 0 returns the densities 0.5 and
    // 1.5, selector 1 the energies 2 and 4. The side share is 1 part in 2 at 40 Hz and 1 in 4 at
    // 50 Hz.
    const Case cases[] = {
        { AnalysisTableKind::lowEndLevels, 0, 120.0, { NAN, 0.5, 1.5, 0.0, NAN }, { 3, 0, 0, 7, 3 } },
        { AnalysisTableKind::lowEndLevels, 1, 150.0, { NAN, 2.0, 4.0, 0.0, NAN }, { 3, 0, 0, 7, 3 } },
        { AnalysisTableKind::lowEndSideShare, 0, 120.0, { NAN, 0.5, 0.25, NAN, NAN }, { 3, 0, 0, 7, 3 } },
    };
    for (const Case& c : cases)
    {
        AnalysisTableRequest r = wholeSource (s, c.kind);
        // Both ends count as points, so five of them from 30 to 70 Hz lie 10 Hz apart.
        r.points = 5;
        r.lowest = 30.0;
        r.highest = 70.0;
        r.selector = c.selector;
        r.crossover = c.crossover;
        const AnalysisTable t = sourceAnalysisTables (s, r);
        ASSERT_EQ (t.status, tableStatus::ready);
        ASSERT_EQ (t.rows, 5u);
        EXPECT_EQ (t.total, 5u);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (t.values[3 * i], 30.0 + 10.0 * i);
            EXPECT_TRUE (sameNumber (t.values[3 * i + 1], c.values[i])) << i << " " << t.values[3 * i + 1];
            EXPECT_EQ (t.values[3 * i + 2], c.statuses[i]) << i;
        }
    }

    // Halfway between two bands the value is halfway between theirs.
    AnalysisTableRequest r = wholeSource (s, AnalysisTableKind::lowEndLevels);
    r.points = 1;
    // With a single point, lowest and highest may be equal. 45 Hz lies midway between the
    // densities 0.5 and 1.5, which gives 1.0.
    r.lowest = r.highest = 45.0;
    const AnalysisTable half = sourceAnalysisTables (s, r);
    ASSERT_EQ (half.rows, 1u);
    EXPECT_DOUBLE_EQ (half.values[1], 1.0);
}

TEST (AnalysisTables, SideShareOfAMonoSourceHasNoRowsToShow)
{
    Session s;
    Source source = sine (1, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    std::vector<double> bands (2 * 16, 0.0);
    bands[1] = 40.0;
    bands[16 + 1] = 60.0;
    // Both bands get a level, so the missing share below comes from the source being mono and not
    // from silence.
    bands[4] = bands[16 + 4] = 1.0;
    ObservationArray array;
    array.name = "bands";
    lendArray (s, AnalysisKind::lowEnd120, array, bands, 16);
    forgetCachedTables (s, AnalysisKind::lowEnd120);
    AnalysisTableRequest r = wholeSource (s, AnalysisTableKind::lowEndSideShare);
    // The points fall on 40, 50 and 60 Hz, all within the bands, so status 3 cannot mean a
    // frequency out of reach here. The rows are still returned, each with NaN in place of a share.
    r.points = 3;
    r.lowest = 40.0;
    r.highest = 60.0;
    const AnalysisTable t = sourceAnalysisTables (s, r);
    ASSERT_EQ (t.status, tableStatus::ready);
    ASSERT_EQ (t.rows, 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (std::isnan (t.values[3 * i + 1])) << i;
        EXPECT_EQ (t.values[3 * i + 2], 3.0) << i;
    }
}

namespace
{
/** The first frame of point p of n over a span, spread as the tables spread them. */
std::uint64_t pointStart (std::uint64_t start, std::uint64_t end, std::uint64_t p, std::uint64_t n)
{
    const std::uint64_t length = end - start;
    // Gives start plus the whole part of p x length / n, but multiplies the quotient and the
    // remainder separately so that p x length is not formed and cannot overflow. For 48000 frames
    // and 7 points the quotient is 6857 and the remainder 1, so point 1 starts at 6857 and point 6
    // at 41142. Point n returns end itself.
    return p == n ? end : start + p * (length / n) + p * (length % n) / n;
}
} // namespace

TEST (AnalysisTables, LevelSpansOfAMeasuredSourceReadTheirSamples)
{
    for (int channels : { 2, 1 })
    {
        Session s;
        Source source = sine (channels, 1.0, 997.0, -6.0);   // 48000 frames
        // Halving the right channel makes all four signals differ. With equal channels the side
        // would be silent and mid would match left, so a mix-up of rows could go unseen.
        if (channels == 2)
            for (float& x : source.channels[1])
                x *= 0.5f;
        ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
        runToEnd (s);
        ASSERT_EQ (s.item (AnalysisKind::waveform).state, ItemState::done);

        struct Case { std::uint64_t start, end; std::uint32_t points; };
        // The first case cuts through the stored leaves of 258 frames. The second asks for more
        // points than there are frames and gets one row set for each of its 3 frames. The third
        // runs along leaf edges, with two spans of four leaves each, and the last reads only the
        // final frame.
        const Case cases[] = { { 0, 48000, 7 }, { 1000, 1003, 2048 }, { 258, 258 * 9, 2 }, { 47999, 48000, 1 } };
        for (const Case& c : cases)
        {
            AnalysisTableRequest r = wholeSource (s, AnalysisTableKind::sourceLevels);
            r.start = c.start;
            r.end = c.end;
            r.points = c.points;
            const AnalysisTable t = sourceAnalysisTables (s, r);
            const std::uint64_t n = std::min<std::uint64_t> (c.end - c.start, c.points);
            ASSERT_EQ (t.status, tableStatus::ready) << c.start;
            ASSERT_EQ (t.columns, 13u);
            // Each point has four rows in the order left, right, mid, side, for a mono source too,
            // so a row is found at 4 x point + channel.
            ASSERT_EQ (t.rows, 4 * n);
            ASSERT_EQ (t.values.size(), 4 * n * 13);
            EXPECT_EQ (t.complete, 1) << c.start;
            for (std::uint64_t p = 0; p < n; ++p)
            {
                const std::uint64_t a = pointStart (c.start, c.end, p, n);
                const std::uint64_t b = pointStart (c.start, c.end, p + 1, n);
                for (std::uint32_t ch = 0; ch < 4; ++ch)
                {
                    const double* row = t.values.data() + (4 * p + ch) * 13;
                    const std::string where = std::to_string (channels) + " " + std::to_string (c.start) + " " + std::to_string (p)
                                              + " " + std::to_string (ch);
                    EXPECT_EQ (row[0], static_cast<double> (a)) << where;
                    EXPECT_EQ (row[1], static_cast<double> (b)) << where;
                    EXPECT_EQ (row[2], static_cast<double> (ch)) << where;
                    if (channels == 1 && (ch == 1 || ch == 3))
                    {
                        EXPECT_EQ (row[12], 3.0) << "a mono source has no right or side: " << where;
                        EXPECT_TRUE (std::isnan (row[3])) << where;
                        continue;
                    }
                    // The signal's own extremes and RMS over the span, from the samples.
                    double lo = 1e9, hi = -1e9, squares = 0.0;
                    for (std::uint64_t k = a; k < b; ++k)
                    {
                        const double l = source.channels[0][k];
                        const double rt = channels == 2 ? source.channels[1][k] : 0.0;
                        // Channels 0 to 3 are left, right, half the sum and half the difference.
                        // For a mono source the mid is the left channel itself; halving it against
                        // a missing right would make it too quiet.
                        const double v = ch == 0 ? l : ch == 1 ? rt : ch == 2 ? (channels == 1 ? l : (l + rt) * 0.5) : (l - rt) * 0.5;
                        lo = std::min (lo, v);
                        hi = std::max (hi, v);
                        squares += v * v;
                    }
                    // Extremes are picked from the samples and not accumulated, so they must match
                    // exactly. The RMS below may differ in the last digits, as the order of adding
                    // affects rounding.
                    EXPECT_EQ (row[3], lo) << where;
                    EXPECT_EQ (row[4], hi) << where;
                    EXPECT_EQ (row[5], std::max (std::fabs (lo), std::fabs (hi))) << where;
                    EXPECT_NEAR (row[7], std::sqrt (squares / static_cast<double> (b - a)), 1e-12) << where;
                    // Column 11 holds the number of frames that went into the row, here the whole
                    // span. Column 12 is the status, 7 for a span that is entirely zero.
                    EXPECT_EQ (row[11], static_cast<double> (b - a)) << where;
                    EXPECT_EQ (row[12], squares > 0.0 ? 0.0 : 7.0) << where;
                }
            }
        }
    }
}

TEST (AnalysisTables, LevelSpansWithoutTheSamplesKeepToTheStoredLeaves)
{
    Session s;
    Source source = sine (2, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    AnalysisTableRequest r = wholeSource (s, AnalysisTableKind::sourceLevels);
    // 48000 / 7 is not a multiple of 258, so the spans begin or end inside leaves and the samples
    // are needed for those parts.
    r.points = 7;
    const AnalysisTable held = sourceAnalysisTables (s, r);
    ASSERT_EQ (held.status, tableStatus::ready);
    EXPECT_GT (held.samplesRead, 0u) << "seven spans of 48000 frames cut leaves of 258";
    EXPECT_EQ (sourceAnalysisTables (s, r).cached, 1);

    // Once the samples are released, the cut leaves cannot be read: those rows are short (5).
    s.samples = std::vector<float>();
    // Without this the complete table from above would be served again, and the release of the
    // samples would not show.
    forgetCachedTables (s, AnalysisKind::waveform);
    const AnalysisTable released = sourceAnalysisTables (s, r);
    ASSERT_EQ (released.status, tableStatus::ready);
    EXPECT_EQ (released.samplesRead, 0u);
    EXPECT_EQ (released.complete, 0);
    for (std::uint64_t row = 0; row < released.rows; ++row)
    {
        const double* v = released.values.data() + row * 13;
        EXPECT_EQ (v[12], 5.0) << row;
        // Fewer frames were counted than the span holds. The first span runs to 6857 and has room
        // for 26 whole leaves, which is 6708 frames; the other 149 lie in a cut leaf.
        EXPECT_LT (v[11], v[1] - v[0]) << row;
    }
}

TEST (AnalysisTables, LevelSpansWaitForTheLevelTrace)
{
    Session s;
    Source source = sine (1, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    // The session has been loaded but not run, so the waveform item has no result to read yet.
    const AnalysisTableRequest r = wholeSource (s, AnalysisTableKind::sourceLevels);
    const TablePlan plan = planAnalysisTable (s, r);
    EXPECT_EQ (plan.status, tableStatus::ready) << "an item not usable yet plans as ready";
    // A ready plan is no promise of a table: here it costs nothing, and the request itself then
    // answers notYet. Callers have to check the status of the table as well.
    EXPECT_EQ (plan.peakBytes, 0u);
    const AnalysisTable t = sourceAnalysisTables (s, r);
    EXPECT_EQ (t.status, tableStatus::notYet);
    EXPECT_EQ (t.reason, MeasureReason::pending);
    EXPECT_TRUE (t.values.empty());
}

TEST (AnalysisTables, PlansEstimateTheMemoryOfEachTable)
{
    Session s;
    Source source = sine (2, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    ASSERT_EQ (s.tableCache, nullptr);

    struct Case
    {
        AnalysisTableKind kind;
        std::uint32_t points;
        std::uint64_t values;   // rows x columns of the planned table
    };
    // Level tables have four rows of 13 columns for each point, so 100 points make 5200 values;
    // the other two have one row of 3 or 6 columns for each.
    const Case cases[] = {
        { AnalysisTableKind::sourceLevels, 100, 100 * 4 * 13 },
        { AnalysisTableKind::momentaryLoudness, 512, 512 * 3 },
        { AnalysisTableKind::clipRuns, 10, 10 * 6 },
    };
    for (const Case& c : cases)
    {
        AnalysisTableRequest r = wholeSource (s, c.kind);
        r.points = c.points;
        // Has to be read before the table is built, because the first table creates the cache.
        // Only the first plan includes the size of the cache record.
        const bool fresh = s.tableCache == nullptr;
        const TablePlan plan = planAnalysisTable (s, r);
        const std::uint64_t record = fresh ? sizeof (TableCache) : 0;
        EXPECT_EQ (plan.status, tableStatus::ready);
        // For the 5200 values of the first case the peak is 24 x 5200 + 384 = 125184 bytes plus
        // the cache record, and 41728 bytes are kept unless the record is larger.
        EXPECT_EQ (plan.peakBytes, 24 * c.values + 384 + record) << static_cast<int> (c.kind);
        EXPECT_EQ (plan.keptBytes, std::max<std::uint64_t> (8 * c.values + 128, record));
        EXPECT_EQ (plan.valueBytes, 8 * c.values);

        const double before = s.memoryInUse();
        // The cache may not exist yet and then counts as zero. Taking both figures before the call
        // lets the growth of the session be compared with the growth of the cache alone.
        const double cacheBefore = s.tableCache == nullptr ? 0.0 : static_cast<double> (s.tableCache->bytes());
        const AnalysisTable t = sourceAnalysisTables (s, r);
        ASSERT_EQ (t.status, tableStatus::ready);
        ASSERT_NE (s.tableCache, nullptr);
        EXPECT_EQ (s.memoryInUse() - before, static_cast<double> (s.tableCache->bytes()) - cacheBefore) << "the session holds its cache";
        // The plan is an upper bound: it reckons with the points asked for, while the source may
        // yield fewer rows.
        EXPECT_LE (t.bytes(), plan.keptBytes);
        const TablePlan again = planAnalysisTable (s, r);
        EXPECT_EQ (again.peakBytes, t.bytes()) << "a cached table costs its own bytes";
        EXPECT_EQ (again.keptBytes, t.bytes());
        EXPECT_EQ (again.valueBytes, 8 * t.values.size());
    }

    // The dither floor waits for the chain's bit depth; master tables have no master yet.
    AnalysisTableRequest dither = wholeSource (s, AnalysisTableKind::ditherFloor);
    dither.points = 64;
    const TablePlan floor = planAnalysisTable (s, dither);
    // Whether the chain has a bit depth by now is not fixed by this test, so both outcomes are
    // covered. With one, 64 points of 3 columns need 3328 bytes at the peak and 1664 to keep.
    if (s.chain.dither.bitDepth != 0)
    {
        EXPECT_EQ (floor.status, tableStatus::ready);
        EXPECT_EQ (floor.peakBytes, 16u * 64 * 3 + 256);
        EXPECT_EQ (floor.keptBytes, 8u * 64 * 3 + 128);
    }
    else
        EXPECT_NE (floor.status, tableStatus::ready);
    AnalysisTableRequest glue = wholeSource (s, AnalysisTableKind::glue);
    glue.master = 3;
    EXPECT_EQ (planAnalysisTable (s, glue).status, tableStatus::notAvailable);
    // Master 3 does not exist either way; the answer changes because the crossover is judged
    // first.
    glue.crossover = 100.0;
    EXPECT_EQ (planAnalysisTable (s, glue).status, tableStatus::badRequest);

    // A table over the budget is refused with reason `memory` and nothing kept.
    s.limits.memoryLimitBytes = static_cast<std::uint64_t> (s.memoryInUse()) + 1000;
    AnalysisTableRequest big = wholeSource (s, AnalysisTableKind::sourceLevels);
    const AnalysisTable refused = sourceAnalysisTables (s, big);
    EXPECT_EQ (refused.status, tableStatus::overBudget);
    EXPECT_EQ (refused.reason, MeasureReason::memory);
    EXPECT_TRUE (refused.values.empty());
}

TEST (AnalysisTables, AThirdTableReplacesTheOlderOfTheTwo)
{
    Session s;
    Source source = sine (2, 1.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    runToEnd (s);
    AnalysisTableRequest r[3];
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        r[i] = wholeSource (s, AnalysisTableKind::sourceLevels);
        // The requests differ only in their number of points, which is enough to make them three
        // separate tables.
        r[i].points = 10 + i;
        ASSERT_EQ (sourceAnalysisTables (s, r[i]).cached, 0) << i;
    }
    // The cache now holds the tables of requests 1 and 2, as building the third pushed out request
    // 0. These two hits change nothing about which one is the older.
    EXPECT_EQ (sourceAnalysisTables (s, r[2]).cached, 1);
    EXPECT_EQ (sourceAnalysisTables (s, r[1]).cached, 1);
    // Request 1 was used most recently, yet it is the one replaced, because age counts from when a
    // table was built and not from its last use. Request 2 therefore survives, as the next line
    // shows.
    EXPECT_EQ (sourceAnalysisTables (s, r[0]).cached, 0) << "the first was replaced by the third";
    EXPECT_EQ (sourceAnalysisTables (s, r[2]).cached, 1) << "and the first then replaced the second";
    EXPECT_EQ (sourceAnalysisTables (s, r[1]).cached, 0);
}
