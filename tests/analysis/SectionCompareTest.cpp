/*
 * Drives SectionCompare over synthetic loudness traces of source and master, one row per 100 ms.
 * The Traces fixture owns the rows and the working memory; its run() calls begin once and then
 * step until it reports the end, after which scalar results are read from the returned object and
 * sections from the fixture's store. The tests check the quantile of the row deviations, the
 * merging of sections and the reasons for refusal. Several repeat a run with different quanta,
 * since the amount of work per step must not change the result. The last test ties the default
 * CostSettings to the loaded tuning.
 */
#include "core/analysis/SectionCompare.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr std::uint32_t rate = 48000;
constexpr std::uint64_t hop = 4800; // 100 ms

// The compared object does not hold the sections: they are written to store, so a test must read
// t.store after run() and before the next run() on the same Traces, which overwrites it.
struct Traces
{
    std::vector<double> source, master;
    std::vector<Section> store;
    std::vector<double> heap;
    double sourceLufs = -14.0;
    double masterLufs = -14.0;
    std::uint32_t masterRate = rate;
    std::uint64_t masterHop = hop;

    // Store and heap get one entry per source row, enough even if each row became a section of its
    // own. Tests that resize source or master afterwards leave these two at the original size.
    Traces (std::size_t rows, double level) : source (rows, level), master (rows, level), store (rows), heap (rows) {}

    SectionCompare run (std::uint32_t quantum = 1024)
    {
        SectionCompare s;
        s.begin (source, master, rate, hop, masterRate, masterHop, sourceLufs, masterLufs, CostSettings {}, store, heap);
        // The guard turns a step that never finishes into a failed expectation instead of a hang.
        // It leaves ample room: with a quantum of 1, the longest traces here have 450 rows.
        for (int guard = 0; guard < 1000000 && ! s.step (source, master, store, heap, quantum); ++guard)
        {
        }
        return s;
    }
};

// Deviations of distinct sizes in a shuffled order.
std::vector<double> deviations (std::size_t n)
{
    // 37 shares no factor with 1, 10, 100 or 421, so i * 37 % n visits each value below n once and
    // the sizes run from 0.01 to 0.01 n without a repeat. For n = 10, i = 1 gives 7 + 1 = 8, hence
    // -0.08. The alternating signs prove that the size counts and not the direction.
    std::vector<double> d (n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = 0.01 * static_cast<double> ((i * 37) % n + 1) * (i % 2 == 0 ? 1.0 : -1.0);
    return d;
}
} // namespace

TEST (SectionCompare, TheResultIsTheNearestRankQuantileOfTheRowDeviations)
{
    for (std::size_t n : { 1u, 10u, 100u, 421u })
        for (std::uint32_t quantum : { 1u, 1024u })
        {
            // The 29 leading rows fall in the stretch that is not compared, so exactly n rows
            // count. Both loudness values are -14, which makes the overall gain 0 and each row's
            // deviation simply d[i].
            Traces t (29 + n, -14.0);
            const auto d = deviations (n);
            for (std::size_t i = 0; i < n; ++i)
                t.master[29 + i] = -14.0 + d[i];
            const SectionCompare s = t.run (quantum);

            std::vector<double> sorted (n);
            std::transform (d.begin(), d.end(), sorted.begin(), [] (double x) { return std::fabs (x); });
            std::sort (sorted.begin(), sorted.end());
            // Nearest rank picks an existing row and never interpolates: n = 10 gives ceil (9.5) =
            // 10, the largest, n = 100 gives 95, and n = 421 gives ceil (399.95) = 400.
            const std::size_t rank = std::min (n, static_cast<std::size_t> (std::ceil (0.95 * static_cast<double> (n))));
            ASSERT_EQ (s.reason, MeasureReason::none) << n;
            EXPECT_EQ (s.valid, 1);
            EXPECT_EQ (s.heapCount, n);
            EXPECT_NEAR (s.value, sorted[rank - 1], 1e-12) << n << " " << quantum;
            if (n == 10)
            {
                EXPECT_NEAR (s.value, sorted.back(), 1e-12);
            }
            if (n == 100)
            {
                EXPECT_NEAR (s.value, sorted[94], 1e-12);
            }
        }
}

TEST (SectionCompare, TheFirstThreeSecondsAreNotCompared)
{
    Traces t (200, -14.0);
    // These rows differ wildly from each other and from the master, so counting even a few of them
    // would show as extra sections, another mean or a larger heap. Row 29 is the first compared
    // because it ends at 3.0 s.
    for (std::size_t i = 0; i < 29; ++i)
    {
        t.source[i] = -40.0 + static_cast<double> (i);
        t.master[i] = 0.0;
    }
    t.master[29] = -13.0;
    const SectionCompare s = t.run();
    ASSERT_EQ (s.reason, MeasureReason::none);
    EXPECT_EQ (s.heapCount, 171u);
    EXPECT_EQ (s.sectionCount, 1u);
    EXPECT_EQ (t.store[0].start, 29u * hop);
    EXPECT_EQ (t.store[0].end, 200u * hop);
    EXPECT_NEAR (t.store[0].mean, -14.0, 1e-12);
    EXPECT_NEAR (s.value, 0.0, 1e-12); // 95% of the 171 rows deviate by nothing
}

TEST (SectionCompare, ShortSectionsMergeIntoANeighbourThenSimilarOnesJoin)
{
    // 12.1 s at -14, a 1 s burst at -8, 9 s at -14 and 20 s at -20. The burst joins the section
    // before it (a tie of distances), that section then joins the 9 s at -14 (within 3 LU), and
    // the -20 section stays apart.
    Traces t (450, -14.0);
    for (std::size_t i = 150; i < 160; ++i)
        t.source[i] = -8.0;
    for (std::size_t i = 250; i < 450; ++i)
        t.source[i] = -20.0;
    t.sourceLufs = -16.0;
    t.masterLufs = -14.0; // an overall gain of 2 LU
    for (std::size_t i = 0; i < 450; ++i)
        t.master[i] = t.source[i] + (i < 250 ? 2.0 : 4.0);

    // The runs share one store, so each also shows that sections left by the run before do not
    // leak into the next.
    for (std::uint32_t quantum : { 1u, 3u, 1024u })
    {
        const SectionCompare s = t.run (quantum);
        ASSERT_EQ (s.reason, MeasureReason::none) << quantum;
        ASSERT_EQ (s.sectionCount, 2u);
        // The mean is weighted by rows and taken directly on the loudness values, not on energies:
        // 121 + 90 rows at -14 and 10 at -8 give about -13.73. That is more than 6 LU from -20, so
        // the last section cannot join.
        const double firstMean = (211.0 * -14.0 + 10.0 * -8.0) / 221.0;
        EXPECT_EQ (t.store[0].start, 29u * hop);
        EXPECT_EQ (t.store[0].end, 250u * hop);
        EXPECT_NEAR (t.store[0].mean, firstMean, 1e-9);
        EXPECT_EQ (t.store[0].compared, 1);
        EXPECT_NEAR (t.store[0].deviation, 0.0, 1e-9);
        EXPECT_NEAR (t.store[0].masterMean, firstMean + 2.0, 1e-9);
        EXPECT_EQ (t.store[1].start, 250u * hop);
        EXPECT_EQ (t.store[1].end, 450u * hop);
        EXPECT_NEAR (t.store[1].mean, -20.0, 1e-9);
        EXPECT_NEAR (t.store[1].deviation, 2.0, 1e-9);
        EXPECT_NEAR (t.store[1].masterMean, -16.0, 1e-9);
        EXPECT_EQ (s.sectionsCompared, 2u);
        // 221 rows deviate by 0 and 200 by 2: the 400th smallest of 421 is 2.
        EXPECT_NEAR (s.value, 2.0, 1e-9);
    }
}

TEST (SectionCompare, TracesOfOneHundredMillisecondsAtEitherRateAreAccepted)
{
    // 4410 samples at 44100 Hz last as long as 4800 at 48000 Hz. The step is judged in time, so
    // the two traces may differ in sample rate.
    Traces t (100, -14.0);
    t.masterRate = 44100;
    t.masterHop = 4410;
    const SectionCompare s = t.run();
    EXPECT_EQ (s.reason, MeasureReason::none);
    EXPECT_EQ (s.valid, 1);
}

TEST (SectionCompare, RefusalsCarryTheirReason)
{
    struct Case
    {
        const char* name;
        std::size_t sourceRows, masterRows;
        std::uint32_t masterRate;
        std::uint64_t masterHop;
        double sourceLufs, masterLufs;
        MeasureReason reason;
    };
    // The pairs sit on either side of a limit: one missing row is accepted and two are not. The
    // 200 ms case has 60 rows, so it covers 12 s and fails for its step, not its length. An empty
    // master is reported as unsupported, not as too short.
    const Case cases[] = {
        { "a master 0.2 s shorter", 100, 98, rate, hop, -14, -14, MeasureReason::tooShort },
        { "a master 0.1 s shorter", 100, 99, rate, hop, -14, -14, MeasureReason::none },
        { "a longer master", 100, 120, rate, hop, -14, -14, MeasureReason::none },
        { "a 200 ms master step", 100, 60, rate, 2 * hop, -14, -14, MeasureReason::unsupported },
        { "a master rate of 0", 100, 100, 0, hop, -14, -14, MeasureReason::unsupported },
        { "an empty master", 100, 0, rate, hop, -14, -14, MeasureReason::unsupported },
        { "a source loudness not a number", 100, 100, rate, hop, NAN, -14, MeasureReason::unsupported },
        { "a quiet master", 100, 100, rate, hop, -14, -56, MeasureReason::noSignal },
        { "a quiet source", 100, 100, rate, hop, -60, -14, MeasureReason::noSignal },
        { "no row after 3 s", 29, 29, rate, hop, -14, -14, MeasureReason::tooShort },
    };
    for (const Case& c : cases)
    {
        Traces t (c.sourceRows, -14.0);
        t.master.assign (c.masterRows, -14.0);
        t.masterRate = c.masterRate;
        t.masterHop = c.masterHop;
        t.sourceLufs = c.sourceLufs;
        t.masterLufs = c.masterLufs;
        const SectionCompare s = t.run();
        EXPECT_EQ (s.state, SectionCompareState::finished) << c.name;
        EXPECT_EQ (s.reason, c.reason) << c.name;
        EXPECT_EQ (s.valid, c.reason == MeasureReason::none ? 1 : 0) << c.name;
    }
}

TEST (SectionCompare, TooFewComparedSectionsOrSmallStoresAreRefused)
{
    // A source far below its own integrated loudness is inactive: nothing is compared.
    Traces quiet (100, -70.0);
    EXPECT_EQ (quiet.run().reason, MeasureReason::noSignal);

    Traces small (100, -14.0);
    // One entry fewer than the 100 source rows is already refused, although these flat traces
    // would form a single section. The size is judged by the worst case and not by what the data
    // turns out to need.
    small.store.resize (99);
    EXPECT_EQ (small.run().reason, MeasureReason::unsupported);
    Traces smallHeap (100, -14.0);
    smallHeap.heap.resize (10);
    EXPECT_EQ (smallHeap.run().reason, MeasureReason::unsupported);
}

TEST (SectionCompare, NonFiniteRowsAreLeftOut)
{
    Traces t (100, -14.0);
    // One bad value in either trace drops the whole row: 100 rows less 29 at the start and 2 bad
    // ones leave 69.
    t.source[40] = NAN;
    t.master[50] = INFINITY;
    const SectionCompare s = t.run();
    ASSERT_EQ (s.reason, MeasureReason::none);
    EXPECT_EQ (s.heapCount, 69u);
    EXPECT_EQ (s.value, 0.0);
}

TEST (CostSettings, TheBuiltInValuesAreTheTuningsOwn)
{
    const auto loaded = config::load();
    ASSERT_TRUE (loaded.bound());
    const CostSettings t = costSettingsOf (loaded.tuning.cost);
    // The tests above run on these defaults, so their numbers describe the loaded tuning only
    // while the two agree. The comparison is exact, and a failure prints the position in the list,
    // counted from 0.
    const CostSettings b;
    const std::pair<double, double> values[] = {
        { t.activityBelowIntegratedLu, b.activityBelowIntegratedLu }, { t.activityFloorLufs, b.activityFloorLufs },
        { t.tooQuietBelowLufs, b.tooQuietBelowLufs }, { t.changeLu, b.changeLu }, { t.minSeconds, b.minSeconds },
        { t.minComparedShare, b.minComparedShare }, { t.quantile, b.quantile },
        { t.masterShorterByAtMost, b.masterShorterByAtMost }, { t.highPassHz, b.highPassHz },
        { t.lowPassHz, b.lowPassHz }, { t.settleSeconds, b.settleSeconds }, { t.minTraceRateHz, b.minTraceRateHz },
    };
    for (std::size_t i = 0; i < std::size (values); ++i)
        EXPECT_EQ (values[i].first, values[i].second) << i;
    EXPECT_EQ (t.worstNamedAbove, b.worstNamedAbove);
}
