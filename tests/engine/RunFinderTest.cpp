/*
 * Checks how loud stretches of a gain reduction trace are grouped into runs and how deep a cut may
 * go before the runs get too long or too frequent. GrTraceStats packs values into column maxima.
 * RunFinder takes the columns from the highest level down through a heap, marks them and merges
 * neighbours, while bit sets and a union-find structure keep starts and lengths current.
 * analyseReductionTrace uses these parts to fill tables per level and to find the cut. The last
 * test recounts the tables from scratch for each level and compares.
 */
#include "core/engine/GrTraceStats.h"
#include "core/engine/ReductionAnalysis.h"
#include "core/engine/RunFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace vantrel::session;

namespace
{
// A finder over values with a merge gap of `gap` entries, windows of `window` entries and no
// limits worth speaking of: one entry per millisecond.
struct Finder
{
    // The finder works on the memory of `values` and `store`, so these come first and must stay in
    // place while `f` is in use. A copied Finder would still work on the memory of the one it came
    // from.
    std::vector<float> values;
    RunWorkStore store;
    RunFinder f;

    Finder (std::vector<float> v, double gap = 0.0, double window = 1000.0)
        : values (std::move (v))
    {
        // With one millisecond per entry, gap and window can be given in entries. The two limits
        // of 1e9 are too high to matter. A constructor cannot use a fatal assertion, hence
        // EXPECT_TRUE.
        EXPECT_TRUE (store.prepare (values.size()));
        EXPECT_TRUE (f.setUp (values.data(), values.size(), 0.001, gap, window * 0.001, 1e9, 1e9, store));
    }

    // Each word holds 64 entries, so entry 70 is bit 6 of word 1.
    bool marked (std::uint64_t i) const { return ((f.markedBits[i / 64] >> (i % 64)) & 1) != 0; }
    bool start (std::uint64_t i) const { return ((f.startBits[i / 64] >> (i % 64)) & 1) != 0; }
};

ModeProfile cutProfile (double cutMaxDb)
{
    ModeProfile p;
    p.cutMaxDb = cutMaxDb;
    // The number of levels follows from this step: a cutMaxDb of 40 gives 40 / 0.25 + 1 = 161,
    // counting the peak itself.
    p.curveStepDb = 0.25;
    p.cutMergeMs = 3.0;
    p.cutRunMaxMs = 40.0;
    p.cutWindowS = 0.5;
    return p;
}
} // namespace

TEST (RunFinder, PopMaximumTakesEveryEntryOfTheHighestLevel)
{
    // Equal values leave the heap in one call. Both entries at 5.0 are marked before the level is
    // returned, so the run lengths are complete for that level and do not depend on which of them
    // came first.
    Finder t ({ 3.0f, 5.0f, 5.0f, 1.0f });
    collectOverThreshold (t.f, 0.0);
    ASSERT_EQ (t.f.heap.size, 4u);
    EXPECT_EQ (t.f.heap.popMaximum (t.f), 5.0f);
    EXPECT_EQ (t.f.heap.size, 2u);
    EXPECT_TRUE (t.marked (1));
    EXPECT_TRUE (t.marked (2));
    EXPECT_FALSE (t.marked (0));
    EXPECT_FALSE (t.marked (3));
    // A heap fixes only the place of its maximum, so what remains is sorted before it is compared.
    std::vector<std::uint32_t> left (t.f.heap.entries, t.f.heap.entries + t.f.heap.size);
    std::sort (left.begin(), left.end());
    EXPECT_EQ (left, (std::vector<std::uint32_t> { 0, 3 }));
    EXPECT_EQ (t.f.marked, 2u);
    EXPECT_EQ (t.f.longestRun, 2u); // neighbours form one run
    EXPECT_EQ (t.f.heap.popMaximum (t.f), 3.0f);
    EXPECT_EQ (t.f.heap.popMaximum (t.f), 1.0f);
    // An empty heap gives NaN, which cannot be mistaken for a level.
    EXPECT_TRUE (std::isnan (t.f.heap.popMaximum (t.f)));
}

TEST (RunFinder, CollectTakesOnlyEntriesAboveTheLevel)
{
    Finder t ({ 3.0f, 5.0f, 5.0f, 1.0f, 2.0f });
    // The comparison is strict: the entry that equals 2.0 stays out.
    collectOverThreshold (t.f, 2.0);
    EXPECT_EQ (t.f.heap.size, 3u);
    EXPECT_EQ (t.f.heap.values[t.f.heap.entries[0]], 5.0f);
    EXPECT_EQ (t.f.heap.entries[0], 1u); // equal values: the smaller index first
}

TEST (RunFinder, EntriesJoinWithinTheMergeGapPlusOne)
{
    struct Case
    {
        std::uint32_t second;
        std::uint64_t starts;
        std::uint32_t longest;
    };
    // A merge gap of 3 entries: 4 apart still joins, 5 apart does not.
    for (const Case c : { Case { 14, 1, 2 }, Case { 15, 2, 1 } })
    {
        Finder t (std::vector<float> (40, 1.0f), 3.0);
        ASSERT_EQ (t.f.mergeGap, 3u);
        // The values are all 1.0, so a level of 2.0 collects nothing. The marks in this test then
        // come from markAndMerge alone, in an order the test chooses.
        collectOverThreshold (t.f, 2.0);
        markAndMerge (t.f, 10);
        markAndMerge (t.f, c.second);
        EXPECT_EQ (countStartsInWindow (t.f, 0, 40), c.starts) << c.second;
        // The length counts marked entries, not the distance they cover. Entries 10 and 14 form a
        // run of 2, although five entries lie between the outer ends, both included.
        EXPECT_EQ (t.f.longestRun, c.longest) << c.second;
        EXPECT_TRUE (t.start (10));
        EXPECT_EQ (t.start (c.second), c.starts == 2);
        EXPECT_EQ (t.f.newStarts, c.starts);
    }
}

TEST (RunFinder, AnEarlierEntryMovesTheRunsStart)
{
    Finder t (std::vector<float> (40, 1.0f), 3.0);
    collectOverThreshold (t.f, 2.0);
    markAndMerge (t.f, 20);
    // Entries arrive by level and not by position, so a run can grow to the left. Its start bit
    // then has to move, or the window count would place the event too late or count it twice.
    markAndMerge (t.f, 17);
    EXPECT_FALSE (t.start (20));
    EXPECT_TRUE (t.start (17));
    EXPECT_EQ (countStartsInWindow (t.f, 0, 40), 1u);
    EXPECT_EQ (t.f.longestRun, 2u);
}

TEST (RunFinder, MergingWithALaterRunClearsItsStart)
{
    Finder t (std::vector<float> (40, 1.0f), 3.0);
    collectOverThreshold (t.f, 2.0);
    markAndMerge (t.f, 10);
    markAndMerge (t.f, 11);
    markAndMerge (t.f, 18);
    markAndMerge (t.f, 19);
    EXPECT_EQ (countStartsInWindow (t.f, 0, 40), 2u);
    markAndMerge (t.f, 14); // 4 after 10's run and 4 before 18's: the two join
    EXPECT_EQ (countStartsInWindow (t.f, 0, 40), 1u);
    EXPECT_FALSE (t.start (18));
    EXPECT_TRUE (t.start (10));
    // Entries 10, 11, 14, 18 and 19 are marked: the lengths 2 and 2 plus the joining entry. One
    // lookup from each end must then reach the same root.
    EXPECT_EQ (t.f.longestRun, 5u);
    EXPECT_EQ (runSetRoot (t.f.sets, 19), runSetRoot (t.f.sets, 10));
}

TEST (RunFinder, WindowCountsStartsCloserThanTheWindow)
{
    Finder t (std::vector<float> (100, 1.0f), 0.0, 10.0);
    ASSERT_EQ (t.f.window, 10);
    collectOverThreshold (t.f, 2.0);
    for (std::uint32_t i : { 0u, 5u, 9u, 10u, 30u })
        markAndMerge (t.f, i); // 9 and 10 join: starts 0, 5, 9, 30
    // Starts 0 and 9 are less than the window of 10 apart and count together with 5; start 30 is
    // too far off. The two arguments bound the starts looked at, and the end is exclusive: up to 9
    // leaves just 0 and 5.
    EXPECT_EQ (countStartsInWindow (t.f, 0, 100), 3u);  // 0, 5, 9
    EXPECT_EQ (countStartsInWindow (t.f, 1, 100), 2u);  // 5, 9
    EXPECT_EQ (countStartsInWindow (t.f, 0, 9), 2u);
    EXPECT_EQ (countStartsInWindow (t.f, 31, 100), 0u);
}

TEST (RunFinder, RunSetRootHalvesThePath)
{
    // The chain is 4, 3, 2, 1, 0. The lookup links each entry it visits to its grandparent and
    // moves there, so 4 now points to 2 and 2 to 0, while 3 and 1 are skipped. Lengths and starts
    // are not needed for this, hence the null pointers.
    std::uint32_t parents[5] { 0, 0, 1, 2, 3 };
    RunSets sets { parents, nullptr, nullptr };
    EXPECT_EQ (runSetRoot (sets, 4), 0u);
    EXPECT_EQ (parents[4], 2u);
    EXPECT_EQ (parents[2], 0u);
}

TEST (GrTraceStats, ColumnMaxima)
{
    GrTraceStats g;
    // Room for two columns of four values each. The first four values close a column with maximum
    // 5; the 4.0 stays in an open column, which usedColumns counts already.
    ASSERT_TRUE (g.prepare (2, 4));
    const float v[] { 1.0f, 3.0f, 2.0f, 5.0f, 4.0f };
    g.add (v, 5);
    EXPECT_EQ (g.finished, 1);
    EXPECT_EQ (g.fill, 1);
    EXPECT_EQ (g.columns[0], 5.0f);
    EXPECT_EQ (g.columns[1], 4.0f);
    EXPECT_EQ (g.usedColumns(), 2);
    const float more[] { 1.0f, 1.0f, 1.0f, 9.0f, 9.0f };
    // Three values of 1.0 close the second column and leave its maximum at 4. The two 9.0 belong
    // to a third column, for which there is no room, and must not spill into the second.
    g.add (more, 5); // past the capacity: counted, not stored
    EXPECT_EQ (g.finished, 2);
    EXPECT_EQ (g.fill, 2);
    EXPECT_EQ (g.columns[1], 4.0f);
    EXPECT_EQ (g.usedColumns(), 2);
    EXPECT_EQ (g.side.size(), 65536u);
}

TEST (ReductionAnalysis, AZeroTraceGivesTheEmptyResult)
{
    std::vector<float> zeros (100, 0.0f);
    RunWorkStore store;
    ASSERT_TRUE (store.prepare (zeros.size()));
    // The three calls fail for different reasons: no value above zero, no trace, and columns
    // without duration. The readings become NaN, but the depth is 0, so a caller that applies it
    // cuts nothing.
    for (const ReductionAnalysis& r : { analyseReductionTrace (cutProfile (40.0), zeros.data(), zeros.size(), 0.005, 4.0, store),
                                        analyseReductionTrace (cutProfile (40.0), nullptr, 100, 0.005, 4.0, store),
                                        analyseReductionTrace (cutProfile (40.0), zeros.data(), 100, 0.0, 4.0, store) })
    {
        EXPECT_TRUE (std::isnan (r.peakDb));
        EXPECT_TRUE (std::isnan (r.cutLevelDb));
        EXPECT_TRUE (std::isnan (r.eventRate));
        EXPECT_TRUE (std::isnan (r.longestRunMs));
        EXPECT_EQ (r.cutDepthDb, 0.0);
        EXPECT_EQ (r.length, 0u);
    }
    std::vector<float> ones (200, 1.0f);
    const ReductionAnalysis small = analyseReductionTrace (cutProfile (40.0), ones.data(), ones.size(), 0.005, 4.0, store);
    EXPECT_EQ (small.length, 0u); // the store holds fewer entries than the trace
}

TEST (ReductionAnalysis, WithNoLimitBrokenTheCutGoesAllTheWay)
{
    std::vector<float> trace (2000, 0.0f);
    trace[500] = 0.5f; // one short event in a quiet trace
    trace[501] = 0.25f;
    RunWorkStore store;
    ASSERT_TRUE (store.prepare (trace.size()));
    // A maximum of 40 fills the table exactly. One of 50 would need 201 levels and the table stops
    // at 161, yet the cut must still reach the full 50 dB.
    for (double cutMax : { 40.0, 50.0 })
    {
        const ReductionAnalysis r = analyseReductionTrace (cutProfile (cutMax), trace.data(), trace.size(), 0.005, 4.0, store);
        EXPECT_EQ (r.length, 161u) << cutMax;
        EXPECT_NEAR (r.cutDepthDb, cutMax, 1e-9);
        EXPECT_NEAR (r.peakDb, 20.0 * std::log10 (0.5), 1e-12);
        EXPECT_DOUBLE_EQ (r.eventRate, 2.0);          // one start in a window of 0.5 s
        EXPECT_DOUBLE_EQ (r.longestRunMs, 10.0);      // two columns of 5 ms
        EXPECT_EQ (r.eventRates[0], 0.0f);            // nothing lies above the peak
        // At 0.25 dB under the peak the level is about 0.486. The column at 0.5 lies above it and
        // the one at 0.25 does not.
        EXPECT_FLOAT_EQ (r.longestRuns[1], 5.0f);     // 0.25 dB under the peak only the peak column
        EXPECT_FLOAT_EQ (r.longestRuns[160], 10.0f);
    }
}

TEST (ReductionAnalysis, TheCutStopsAtTheFirstLevelThatBreaksALimit)
{
    // Events every 100 ms with a run limit of 40 ms (8 columns): the level at which each event's
    // run first reaches nine columns ends the cut.
    std::vector<float> trace (4000, 0.0f);
    // Each event falls from 1.0 to 0.7 in its middle and rises to 0.95 again. Above 0.7 it makes
    // two runs of at most six columns, or 30 ms. Just below 0.7 they join to twelve columns, or 60
    // ms, which breaks the limit about 3.1 dB under the peak.
    for (std::size_t e = 100; e + 20 < trace.size(); e += 20)
        for (std::size_t k = 0; k < 12; ++k)
            trace[e + k] = static_cast<float> (1.0 - 0.05 * static_cast<double> (k > 6 ? 12 - k : k));
    RunWorkStore store;
    ASSERT_TRUE (store.prepare (trace.size()));
    // The rate limit of 40 per second is out of the way: even with two runs per event, a window of
    // 0.5 s gives about 20 per second. The run limit is what stops the cut.
    const ReductionAnalysis r = analyseReductionTrace (cutProfile (40.0), trace.data(), trace.size(), 0.005, 40.0, store);
    EXPECT_NEAR (r.peakDb, 0.0, 1e-12);
    EXPECT_GT (r.cutDepthDb, 0.0);
    EXPECT_LT (r.cutDepthDb, 40.0);
    EXPECT_LE (r.longestRunMs, 40.0f);
}

TEST (ReductionAnalysis, TablesEqualABruteForceCountAtEveryLevel)
{
    // The fixed seed keeps the traces the same from run to run, so a failure can be repeated.
    std::mt19937 random (3737);
    std::uniform_real_distribution<float> noise (0.0f, 0.02f);
    std::uniform_int_distribution<int> where (0, 2900);
    std::uniform_int_distribution<int> span (1, 30);
    std::uniform_real_distribution<float> height (0.05f, 1.0f);
    const double columnSeconds = 0.002;
    const double eventsPerSecond = 6.0;
    int compared = 0;
    for (int trial = 0; trial < 6; ++trial)
    {
        std::vector<float> trace (3000);
        for (float& v : trace)
            v = noise (random);
        for (int run = 0; run < 40; ++run)
        {
            const int at = where (random);
            const float h = height (random);
            for (int k = 0, n = span (random); k < n && at + k < 3000; ++k)
                trace[static_cast<std::size_t> (at + k)] = std::max (trace[static_cast<std::size_t> (at + k)], h * (1.0f - 0.02f * static_cast<float> (k)));
        }
        ModeProfile p = cutProfile (trial % 2 == 0 ? 30.0 : 45.0);
        // At 2 ms per column this makes the merge gap equal to the trial number, from 0 to 5
        // columns.
        p.cutMergeMs = 2.0 * trial;
        RunWorkStore store;
        ASSERT_TRUE (store.prepare (trace.size()));
        const ReductionAnalysis r = analyseReductionTrace (p, trace.data(), trace.size(), columnSeconds, eventsPerSecond, store);

        const double peak = *std::max_element (trace.begin(), trace.end());
        // The small addition keeps a quotient that should be whole from being rounded down to the
        // next lower number by floating-point error.
        const auto gap = static_cast<std::size_t> (std::floor (p.cutMergeMs * 0.001 / columnSeconds + 1e-9));
        const auto window = static_cast<std::size_t> (std::llrint (p.cutWindowS / columnSeconds));
        const double floorLevel = peak * std::pow (10.0, -p.cutMaxDb / 20.0);
        // The two maxima of 30 and 45 dB give 121 levels and, held by the table's size, 161.
        ASSERT_EQ (r.length, std::min<std::uint64_t> (161, static_cast<std::uint64_t> (std::floor (p.cutMaxDb / 0.25 + 1e-9)) + 1));
        for (std::size_t i = 0; i < r.length; ++i)
        {
            // The deepest level is held at the floor, so rounding cannot take it below the allowed
            // cut.
            const double level = std::max (floorLevel, peak * std::pow (10.0, -0.25 * static_cast<double> (i) / 20.0));
            std::vector<std::size_t> starts;
            std::size_t longest = 0, size = 0, last = 0;
            bool any = false;
            for (std::size_t j = 0; j < trace.size(); ++j)
            {
                if (! (trace[j] > level))
                    continue;
                // `any` is needed because `last` starts at 0, which would otherwise look like a
                // marked column. As in the finder, `size` counts marked columns and leaves out the
                // bridged ones.
                if (any && j - last <= gap + 1)
                    ++size;
                else
                {
                    starts.push_back (j);
                    size = 1;
                }
                longest = std::max (longest, size);
                last = j;
                any = true;
            }
            std::size_t most = 0;
            for (std::size_t a = 0, b = 0; b < starts.size(); ++b)
            {
                // Two starts share a window while they are less than 250 columns apart. Starts are
                // in rising order, so `a` only moves forward and the largest b - a + 1 is the
                // densest window. Three starts in 0.5 s give a rate of 6 per second.
                while (starts[b] - starts[a] >= window)
                    ++a;
                most = std::max (most, b - a + 1);
            }
            const auto rate = static_cast<float> (static_cast<double> (most) / (static_cast<double> (window) * columnSeconds));
            const auto runMs = static_cast<float> (static_cast<double> (longest) * columnSeconds * 1000.0);
            // A level within rounding of a column's value may fall on either side of it.
            bool nearColumn = false;
            for (float v : trace)
                nearColumn = nearColumn || std::fabs (static_cast<double> (v) - level) < 1e-12;
            // The analysis and this count may compute a level that differs in its last digits.
            // Where a column sits on that level, both answers are acceptable and the level is
            // skipped.
            if (nearColumn)
                continue;
            ++compared;
            EXPECT_FLOAT_EQ (r.eventRates[i], rate) << trial << " " << i;
            EXPECT_FLOAT_EQ (r.longestRuns[i], runMs) << trial << " " << i;
        }
    }
    // Three trials with 121 levels and three with 161 make 846. The bound allows 45 skipped levels
    // and fails if the skip above ever hides more than that.
    EXPECT_GT (compared, 800);
}
