/*
 * Checks the forensic analyser's own state directly: the sizes that prepare derives, the grid
 * statistics gathered per sample, and the search for a spectral wall. Tests prepare an analyser,
 * give it whole signals or single samples, and read its public arrays afterwards. For n channels,
 * walls[0] to walls[n − 1] belong to the channels and walls[n] to the whole programme. Feeding is
 * refused once finish has run.
 */
#include "core/analysis/AnalysisPlanners.h"
#include "core/analysis/ForensicsAnalyzer.h"

#include "ForensicSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;
using namespace forensicsignals;

TEST (ForensicsAnalyzer, SetUpSizesEverythingFromTheGeometry)
{
    auto a = prepared (44100.0, 2);
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->prepared, 1);
    EXPECT_EQ (a->channels, 2);
    EXPECT_EQ (a->bins, 8193);
    EXPECT_EQ (a->spectrum.windowLength, 16384);
    EXPECT_EQ (a->spectrum.hop, 8192);
    // The cell width is rounded down to whole bins: 50 / 2.69 = 18.6 gives 18, and 8193 / 18 =
    // 455.2 then gives 455 full cells.
    EXPECT_EQ (a->binsPerCell, 18) << "50 Hz over bins of 2.69 Hz";
    EXPECT_EQ (a->cellCount, 455);
    EXPECT_NEAR (a->cellHz, 18 * 44100.0 / 16384.0, 1e-12);
    EXPECT_EQ (a->plateauSpanCells, 41);
    EXPECT_EQ (a->searchFromCell, 41) << "never below the plateau span";
    EXPECT_EQ (a->distinctTableSize, 131072u);
    EXPECT_EQ (a->grid[1].maxGridExponent, -1);
    EXPECT_EQ (a->walls[2].reason, WallStatus::pending);
    EXPECT_EQ (a->walls[2].secondReason, WallStatus::pending);
    // The table holds 131072 slots per channel, back to back, so the second index checked is the
    // final slot of channel 1. Slots start out at −1.
    EXPECT_EQ (a->distinct[0], -1);
    EXPECT_EQ (a->distinct[2 * 131072 - 1], -1);

    struct Refused
    {
        double rate;
        std::int32_t channels, order;
    };
    // NaN needs its own entry: it compares false with any bound, so a check that only rejects
    // rates too low or too high would let it through.
    for (const Refused r : { Refused { 44100.0, 2, 7 }, Refused { 44100.0, 2, 23 }, Refused { 7999.0, 1, 14 },
                             Refused { 768001.0, 1, 14 }, Refused { 48000.0, 0, 14 }, Refused { 48000.0, 17, 14 },
                             Refused { std::nan (""), 1, 14 } })
    {
        ForensicsAnalyzer f;
        f.requested.fftOrder = r.order;
        EXPECT_FALSE (f.prepare (r.rate, 1024, r.channels)) << r.rate << " " << r.channels << " " << r.order;
        EXPECT_EQ (f.prepared, 0);
    }
}

TEST (ForensicsAnalyzer, EachSampleNeedsTheGridOfItsLowestSetBit)
{
    struct Case
    {
        float x;
        std::int32_t exponent;
    };
    const float smallest = std::numeric_limits<float>::denorm_min();
    // The exponent belongs to the lowest set bit: 3 / 32768 is an odd number over 2^15, so 15, and
    // 0.1f is 13421773 / 2^27, so 27. Whole numbers need nothing finer than 1 and give 0.
    for (const Case c : { Case { 0.5f, 1 }, Case { 3.0f / 32768.0f, 15 }, Case { -3.0f / 32768.0f, 15 }, Case { 1.0f, 0 },
                          Case { 2.0f, 0 }, Case { 1024.0f, 0 }, Case { smallest, 149 }, Case { 0.1f, 27 },
                          Case { 1.0f / 8388608.0f, 23 } })
    {
        auto a = prepared (48000.0, 1);
        ASSERT_NE (a, nullptr);
        a->gridSample (0, c.x, true);
        const GridStats& g = a->grid[0];
        EXPECT_EQ (g.maxGridExponent, c.exponent) << c.x;
        EXPECT_EQ (g.firstMaxGridSample, 0);
        EXPECT_EQ (g.nonZeroSamples, 1u);
        // Exponents 0 to 24 have a bin each, 25 to 31 share bin 25 and anything finer lands in bin
        // 26: 0.1f goes to 25, the smallest denormal with its 149 to 26.
        const std::int32_t bin = c.exponent <= 24 ? c.exponent : (c.exponent <= 31 ? 25 : 26);
        EXPECT_EQ (g.exponentHistogram[bin], 1u) << c.x;
        EXPECT_EQ (g.offGridSamples, c.exponent >= 24 ? 1u : 0u);
    }
}

TEST (ForensicsAnalyzer, CountsZerosHolesAndDistinctValues)
{
    // The third argument limits distinct values to 3. The two zeros count as one value, 0.25 and
    // −0.5 follow, and 0.125 as a fourth switches the counting off with the count left at 3.
    auto a = prepared (48000.0, 2, 3);
    ASSERT_NE (a, nullptr);
    std::vector<float> left { 0.0f, -0.0f, 0.25f, 0.25f, std::nanf (""), -0.5f, 0.125f, 0.75f };
    const float* block[] = { left.data() };
    ASSERT_TRUE (a->feed (block, 1, 8));
    const GridStats& g = a->grid[0];
    EXPECT_EQ (g.zeroSamples, 2u) << "negative zero is a zero";
    EXPECT_EQ (g.nonFiniteSamples, 1u);
    EXPECT_EQ (g.nonZeroSamples, 5u);
    EXPECT_EQ (g.distinctValues, 3u) << "0, 0.25 and -0.5 before the limit";
    EXPECT_EQ (g.distinctActive, 0);
    EXPECT_EQ (g.sampleMin, -0.5);
    EXPECT_EQ (g.sampleMax, 0.75);
    EXPECT_EQ (g.absPeak, 0.75);
    EXPECT_EQ (g.maxGridExponent, 3);
    // 0.125 is 2^-3, and its index 6 also counts the zeros and the NaN before it.
    EXPECT_EQ (g.firstMaxGridSample, 6);
    EXPECT_EQ (a->grid[1].absentSamples, 8u) << "a channel not given is absent";
    EXPECT_EQ (a->samplesProcessed, 8u);

    EXPECT_FALSE (a->feed (block, 3, 8));
    EXPECT_FALSE (a->feed (block, 1, -1));
    EXPECT_FALSE (a->feed (nullptr, 1, 8));
    EXPECT_TRUE (a->feed (block, 1, 0));
    a->finish();
    EXPECT_FALSE (a->feed (block, 1, 8)) << "finished";
}

TEST (ForensicsAnalyzer, FindsTheWallOfABrickWallLowPass)
{
    const auto walled = whiteNoise (19, 44100.0, 16000.0);
    auto a = prepared (44100.0, 1);
    ASSERT_NE (a, nullptr);
    ASSERT_TRUE (feedAll (*a, { &walled }));
    const WallResult& w = a->walls[0];
    EXPECT_EQ (w.valid, 1);
    EXPECT_EQ (w.reason, WallStatus::found);
    EXPECT_NEAR (w.cutoffHz, 16000.0, 200.0);
    EXPECT_GE (w.dropDb, 24.0);
    EXPECT_EQ (w.framesUsed, 63) << "(2^19 − 2^14) / 2^13 + 1 windows";
    EXPECT_EQ (w.sharp, 1);
    EXPECT_EQ (w.transitionClipped, 0);
    EXPECT_EQ (w.emptyAboveValid, 1) << "above the edge only the float rounding is left";
    EXPECT_NEAR (w.emptyAboveHz, 16000.0, 200.0);
    EXPECT_EQ (a->walls[1].valid, 1) << "the whole programme is that one channel";
    EXPECT_NEAR (a->walls[1].cutoffHz, w.cutoffHz, 1e-9);
}

TEST (ForensicsAnalyzer, PlainNoiseAndSilenceHaveNoWall)
{
    const auto white = whiteNoise (18, 44100.0, 0.0);
    const std::vector<float> silence (white.size(), 0.0f);
    auto a = prepared (44100.0, 2);
    ASSERT_NE (a, nullptr);
    ASSERT_TRUE (feedAll (*a, { &white, &silence }));
    EXPECT_EQ (a->walls[0].valid, 0);
    EXPECT_NE (a->walls[0].reason, WallStatus::found);
    EXPECT_EQ (a->walls[1].valid, 0);
    EXPECT_EQ (a->walls[1].reason, WallStatus::noPower);
    EXPECT_EQ (a->walls[1].emptyAboveReason, WallStatus::noPower);
    EXPECT_EQ (a->walls[1].peakCellPower, 0.0);

    // 1000 samples do not fill one window of 16384, so the reason must be the length, although the
    // signal does have power.
    const std::vector<float> shortOne (1000, 0.1f);
    auto b = prepared (44100.0, 1);
    ASSERT_TRUE (feedAll (*b, { &shortOne }));
    EXPECT_EQ (b->walls[0].reason, WallStatus::tooShort) << "no window completed";
    EXPECT_EQ (b->walls[1].reason, WallStatus::tooShort);
}

TEST (ForensicsAnalyzer, TheSearchNeverReadsBelowTheFirstCell)
{
    // A plateau span wider than where the search starts: the scans stop at cell 0.
    auto a = std::make_unique<ForensicsAnalyzer>();
    a->requested.plateauSpanHz = 20000.0;
    a->requested.searchFromHz = 0.0;
    ASSERT_TRUE (a->prepare (44100.0, 1024, 1));
    const auto walled = whiteNoise (17, 44100.0, 3000.0);
    ASSERT_TRUE (feedAll (*a, { &walled }));
    // At 48.45 Hz per cell, 3000 Hz lies near cell 62, while a plateau of 20000 Hz spans over 400
    // cells. A downward scan of that length from the edge would run past cell 0 without a stop.
    const WallSearch s = a->searchCutoff (0, a->cellCount);
    EXPECT_EQ (s.found, 1);
    EXPECT_GE (s.transitionStartCell, 0);
}

TEST (ForensicsAnalyzer, TenSecondsOfDamagedStereoFeedAndFinish)
{
    auto left = whiteNoise (19, 48000.0, 15000.0);
    auto right = pcmNoise (left.size(), 16);
    left.resize (480000);
    right.resize (480000);
    left[1000] = std::numeric_limits<float>::infinity();
    right[200000] = std::nanf ("");
    auto a = prepared (48000.0, 2);
    ASSERT_NE (a, nullptr);
    ASSERT_TRUE (feedAll (*a, { &left, &right }));
    EXPECT_EQ (a->samplesProcessed, 480000u);
    EXPECT_EQ (a->grid[0].nonFiniteSamples, 1u);
    // Windows start every 8192 samples, so 480000 samples give 57. Sample 200000 lies in the
    // windows starting at 188416 and 196608, which the right channel therefore loses.
    EXPECT_EQ (a->grid[0].holedWindows, 1u) << "only the first window holds sample 1000";
    EXPECT_EQ (a->grid[1].holedWindows, 2u) << "a later sample lies in two overlapping windows";
    EXPECT_EQ (a->grid[0].usableWindows + a->grid[0].holedWindows, 57u);
    EXPECT_EQ (a->totalUsableWindows, 56u + 55u);
    EXPECT_EQ (a->walls[0].valid, 1);
    EXPECT_NEAR (a->walls[0].cutoffHz, 15000.0, 200.0);
    EXPECT_EQ (a->walls[1].valid, 0);
    // The programme pools the usable windows of both channels, 56 + 55 = 111, so a hole in one
    // channel does not cost the other its window.
    EXPECT_EQ (a->walls[2].framesUsed, 111);
    a->finish();
    EXPECT_EQ (a->walls[2].framesUsed, 111) << "a second finish does nothing";
}
