/*
 * Checks a heap pop and a resumable measurement of how much crest a master loses against its
 * source, taken over the worst 5 % of its windows. A fixture builds rows with a known loss per
 * block, a helper begins the measurement and steps it until it reports that it is finished, and
 * the tests compare the result with a mean worked out from sorted losses. The heap belongs to the
 * fixture, so the same buffer has to go to begin and to each step after it.
 */
#include "core/analysis/HeapPopMax.h"
#include "core/analysis/TraceQuantiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace vantrel::session;

namespace
{
// Crest rows of a source and a master whose crest factors differ by a chosen loss per block: both
// peaks are 1 and the master's mean square is the source's raised by the loss.
struct CrestPair
{
    std::vector<double> source, master, weights;
    std::vector<double> heap;

    // Other columns keep 0.5 for peak and mean square and weight 0, so reading the wrong column
    // finds no suitable window. For a loss of 3 dB the source has 1 / 0.1, a crest of 10 dB, and
    // the master 1 / 0.1995, a crest of 7 dB.
    CrestPair (const std::vector<double>& lossesDb, std::uint32_t column, double weight = 1.0)
    {
        const std::size_t blocks = lossesDb.size();
        source.assign (blocks * 10, 0.5);
        master.assign (blocks * 10, 0.5);
        weights.assign (blocks * 5, 0.0);
        for (std::size_t i = 0; i < blocks; ++i)
        {
            source[i * 10 + 2 * column] = 1.0;
            source[i * 10 + 2 * column + 1] = 0.1;
            master[i * 10 + 2 * column] = 1.0;
            master[i * 10 + 2 * column + 1] = 0.1 * std::pow (10.0, lossesDb[i] / 10.0);
            weights[i * 5 + column] = weight;
        }
        heap.assign (blocks, 0.0);
    }

    // Made anew from the vectors at each call, so a test may resize or overwrite them first and
    // the measurement meets the changed rows.
    CrestRows rows() const { return CrestRows { source, CrestInvalidReason::none }; }
    MasterCrest crest() const { return MasterCrest { true, master.size() / 10, 1, master, weights }; }
};

// The guard bounds the loop, so a measurement that never finishes fails on its state instead of
// hanging the test. A quantum of 0 makes no progress and would use up all the rounds.
TraceQuantiles run (CrestPair& p, std::uint32_t column, std::uint32_t quantum)
{
    TraceQuantiles q;
    q.begin (p.rows(), p.crest(), column, p.heap);
    for (int guard = 0; guard < 100000 && ! q.step (p.rows(), p.crest(), p.heap, quantum); ++guard)
    {
    }
    return q;
}

// The losses are distinct and exact in binary, so their falling order has no ties. For n = 40 they
// run from 0.25 to 5.125, and the worst two average 5.0625.
std::vector<double> shuffledLosses (std::size_t n, unsigned seed)
{
    std::vector<double> losses (n);
    for (std::size_t i = 0; i < n; ++i)
        losses[i] = 0.25 + 0.125 * static_cast<double> (i);
    std::mt19937 g (seed);
    std::shuffle (losses.begin(), losses.end(), g);
    return losses;
}
} // namespace

TEST (HeapPopMax, PoppingEveryValueLeavesThemSortedAscending)
{
    std::mt19937 g (7);
    std::uniform_real_distribution<double> d (-5.0, 5.0);
    for (std::size_t n : { 0u, 1u, 2u, 3u, 17u, 256u })
    {
        std::vector<double> values (n);
        for (double& v : values)
            v = std::round (d (g) * 4.0) / 4.0; // ties, too
        std::vector<double> heap (n);
        for (std::size_t i = 0; i < n; ++i)
            heapPushMax (heap.data(), i, values[i]);
        // Each pop moves the largest live value to the last live slot, which then drops out of the
        // heap. The final value is already in place, so the loop stops at one, and 0 or 1 values
        // need no pop.
        for (std::size_t live = n; live > 1; --live)
            heapPopMax (heap.data(), heap.data() + live);
        std::sort (values.begin(), values.end());
        EXPECT_EQ (heap, values) << n;
    }
}

TEST (TraceQuantiles, TheWorstFivePercentWithTheBoundaryWindowsShare)
{
    struct Case
    {
        std::size_t windows;
        std::function<double (const std::vector<double>&)> expected; // of the losses sorted falling
    };
    // Five percent of 50 windows is 2.5, so the third worst counts by half: (6.375 + 6.25 + 0.5 *
    // 6.125) / 2.5 = 6.275. For 10 windows and for 1 the share is below one window, and the single
    // worst loss stands alone.
    const Case cases[] = {
        { 10, [] (const std::vector<double>& l) { return l[0]; } },
        { 40, [] (const std::vector<double>& l) { return (l[0] + l[1]) / 2.0; } },
        { 50, [] (const std::vector<double>& l) { return (l[0] + l[1] + 0.5 * l[2]) / 2.5; } },
        { 1, [] (const std::vector<double>& l) { return l[0]; } },
    };
    // Columns 0 and 4 are the two ends of the five, and the quanta cut the work into single
    // blocks, uneven pieces and one piece; none of this may change the value.
    for (const Case& c : cases)
        for (std::uint32_t column : { 0u, 4u })
            for (std::uint32_t quantum : { 1u, 7u, 5000u })
            {
                auto losses = shuffledLosses (c.windows, static_cast<unsigned> (c.windows));
                CrestPair p (losses, column);
                const TraceQuantiles q = run (p, column, quantum);
                std::sort (losses.begin(), losses.end(), std::greater<double>());
                EXPECT_EQ (q.state, TraceQuantilesState::finished);
                EXPECT_EQ (q.reason, MeasureReason::none);
                EXPECT_EQ (q.valid, 1);
                EXPECT_NEAR (q.value, c.expected (losses), 1e-9) << c.windows << " " << column << " " << quantum;
                EXPECT_EQ (q.heapCount, c.windows);
            }
}

TEST (TraceQuantiles, AMasterWithMoreCrestLosesNothing)
{
    // Negative losses are gains in crest. The worst window here has -0.5, and the result is held
    // at exactly 0 instead of going negative.
    CrestPair p ({ -3.0, -1.0, -6.0, -0.5 }, 2);
    const TraceQuantiles q = run (p, 2, 1024);
    EXPECT_EQ (q.valid, 1);
    EXPECT_EQ (q.value, 0.0);
}

TEST (TraceQuantiles, OnlySuitableWindowsCount)
{
    CrestPair p ({ 9.0, 1.0, 2.0, 3.0 }, 1);
    p.weights[0 * 5 + 1] = 0.0;                  // the 9 dB window is not suitable
    p.weights[2 * 5 + 1] = std::nan ("");        // nor is a window without a weight
    const TraceQuantiles q = run (p, 1, 1024);
    // Losses 1 and 3 remain, and 5 % of two windows is less than one, so the larger is the value.
    // The window without a weight had 2 dB and could not move that value; only the count shows
    // that it was left out.
    EXPECT_EQ (q.heapCount, 2u);
    EXPECT_NEAR (q.value, 3.0, 1e-9);
}

TEST (TraceQuantiles, UnusableInputsEndWithTheirReason)
{
    struct Case
    {
        const char* name;
        std::function<void (CrestPair&)> change;
        std::uint32_t column;
        MeasureReason reason;
    };
    const Case cases[] = {
        { "no suitable window", [] (CrestPair& p) { std::fill (p.weights.begin(), p.weights.end(), 0.0); }, 0, MeasureReason::noSignal },
        { "a zero peak", [] (CrestPair& p) { p.master[2 * 10] = 0.0; }, 0, MeasureReason::nonFinite },
        { "a source mean square not a number", [] (CrestPair& p) { p.source[1 * 10 + 1] = std::nan (""); }, 0, MeasureReason::nonFinite },
        { "an infinite master mean square", [] (CrestPair& p) { p.master[1] = INFINITY; }, 0, MeasureReason::nonFinite },
        { "column 5", [] (CrestPair&) {}, 5, MeasureReason::unsupported },
        { "a heap too small", [] (CrestPair& p) { p.heap.resize (2); }, 0, MeasureReason::unsupported },
        { "source rows of another length", [] (CrestPair& p) { p.source.resize (20); }, 0, MeasureReason::unsupported },
        { "weights of another length", [] (CrestPair& p) { p.weights.resize (14); }, 0, MeasureReason::unsupported },
    };
    for (const Case& c : cases)
    {
        // Three blocks need 30 source values, 15 weights and 3 heap places, so each resized vector
        // falls short. The pair is always built for column 0, even where column 5 is asked for.
        CrestPair p ({ 1.0, 2.0, 3.0 }, 0);
        c.change (p);
        const TraceQuantiles q = run (p, c.column, 1024);
        EXPECT_EQ (q.state, TraceQuantilesState::finished) << c.name;
        EXPECT_EQ (q.reason, c.reason) << c.name;
        EXPECT_EQ (q.valid, 0) << c.name;
    }
}

TEST (TraceQuantiles, RefusesAMasterNotDoneOrIncompleteOrASourceNotReadable)
{
    CrestPair p ({ 1.0, 2.0 }, 0);
    MasterCrest notDone = p.crest();
    notDone.done = false;
    MasterCrest incomplete = p.crest();
    incomplete.complete = 0;
    CrestRows unreadable = p.rows();
    unreadable.invalidReason = CrestInvalidReason::nonFinite;
    const std::pair<CrestRows, MasterCrest> cases[] = { { p.rows(), notDone }, { p.rows(), incomplete },
                                                        { unreadable, p.crest() } };
    for (const auto& [rows, crest] : cases)
    {
        TraceQuantiles q;
        // The refusal is settled in begin, before any step, and a later step just reports that it
        // is finished. The source's own reason is not passed on: nonFinite becomes unsupported.
        q.begin (rows, crest, 0, p.heap);
        EXPECT_EQ (q.state, TraceQuantilesState::finished);
        EXPECT_EQ (q.reason, MeasureReason::unsupported);
        EXPECT_TRUE (q.step (rows, crest, p.heap, 1024));
    }
}

TEST (TraceQuantiles, QuantumZeroDoesNothingAndStepsResume)
{
    CrestPair p (shuffledLosses (40, 3), 3);
    TraceQuantiles q;
    q.begin (p.rows(), p.crest(), 3, p.heap);
    EXPECT_FALSE (q.step (p.rows(), p.crest(), p.heap, 0));
    EXPECT_EQ (q.block, 0u);
    EXPECT_FALSE (q.step (p.rows(), p.crest(), p.heap, 10));
    EXPECT_EQ (q.block, 10u);
    // Until the measurement finishes, the reason reads notImplemented, so it must not be taken as
    // a result while step returns false.
    EXPECT_EQ (q.reason, MeasureReason::notImplemented);
}
