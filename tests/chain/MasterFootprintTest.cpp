/*
 * Checks planMasterFootprint, which sums the bytes a mastering run needs and reports its largest
 * single block, against the same sum built from its parts. The parts come from limiterFootprint
 * and loudnessHopPlan, so a change in those moves both sides; the constants written out here do
 * not follow. The tests cover growth with the length, the exact sum at length 0 and the refusals,
 * which return 0.
 */
#include "core/chain/MasterFootprint.h"
#include "core/numeric/LoudnessHopPlan.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vantrel::session;

namespace
{
constexpr double rate = 48000.0;
constexpr std::uint64_t second = 48000;
} // namespace

TEST (MasterFootprint, HopStoresCountFrames)
{
    const LimiterLayout layout; // 4x polyphase, 64 taps
    std::uint64_t largest20 = 0, largest10 = 0;
    const std::uint64_t twenty = planMasterFootprint (rate, 2, 1024, layout, 20 * second, largest20);
    const std::uint64_t ten = planMasterFootprint (rate, 2, 1024, layout, 10 * second, largest10);
    // 0 stands for a refusal, so it is ruled out before the unsigned subtraction below.
    ASSERT_GT (ten, 0u);
    ASSERT_GT (twenty, ten);

    LoudnessHopPlan a, b;
    // 960000 frames are the 20 s run. The two runs differ in length alone, so blocks and filters
    // cancel and 8 bytes for each added hop slot remain.
    ASSERT_TRUE (loudnessHopPlan (rate, 960000.0, a));
    ASSERT_TRUE (loudnessHopPlan (rate, 480000.0, b));
    const std::uint64_t hops = (a.momentarySlots + a.shortTermSlots) - (b.momentarySlots + b.shortTermSlots);
    EXPECT_EQ (twenty - ten, 8 * hops);
    // A 20 s run holds two thousand 100 ms blocks; counted in seconds it would hold almost none.
    EXPECT_GE (hops, 190u);
}

TEST (MasterFootprint, SumOfTheParts)
{
    // Without an oversampler stage (factor 1) the limiter still oversamples by 2.
    LimiterLayout plain;
    plain.factor = 1;
    std::uint64_t largest = 0;
    const std::uint64_t bytes = planMasterFootprint (rate, 2, 512, plain, 0, largest);
    LimiterFootprint limiter;
    ASSERT_TRUE (limiterFootprint (false, rate, 2, 2, 64, limiter));
    const std::uint64_t limiterValues = limiter.prototypeFloats + limiter.tableFloats + limiter.upHistoryFloats
                                        + limiter.downHistoryFloats + limiter.upPositions + limiter.downPositions;
    LoudnessHopPlan hops;
    ASSERT_TRUE (loudnessHopPlan (rate, 0.0, hops));
    // The oversampler stage of factor 1: base and oversampled blocks, pointers, states and delays.
    const std::uint64_t stageValues = 2 * 512 + 2 * 512 + 2 + 2 + 4 + 2;
    // At factor 2 the blocks take 12 bytes per channel and frame, 12288 together. The stage has
    // 2058 values of 4 bytes, so largest is 8232.
    EXPECT_EQ (bytes, (4 * 2 + 4) * 2 * 512 + 8 * (hops.momentarySlots + hops.shortTermSlots) + 4 * (limiterValues + stageValues));
    EXPECT_EQ (largest, 4 * stageValues);

    // With an oversampler stage: its oversampled block and filter, and 96 more words.
    const LimiterLayout four;
    LimiterFootprint limiter4;
    ASSERT_TRUE (limiterFootprint (false, rate, 4, 2, 64, limiter4));
    const std::uint64_t limiter4Values = limiter4.prototypeFloats + limiter4.tableFloats + limiter4.upHistoryFloats
                                         + limiter4.downHistoryFloats + limiter4.upPositions + limiter4.downPositions;
    // The oversampled and base blocks now differ in size, 4096 and 1024 values, and the stage's
    // filter counts as much as the limiter's.
    const std::uint64_t stage4Values = 4 * 2 * 512 + 2 * 512 + 2 + 2 + 4 + 2 + limiter4Values;
    std::uint64_t largestFour = 0;
    EXPECT_EQ (planMasterFootprint (rate, 2, 512, four, 0, largestFour),
               (4 * 4 + 4) * 2 * 512 + 8 * (hops.momentarySlots + hops.shortTermSlots + 96) + 4 * (limiter4Values + stage4Values));

    // The engine's records as given.
    const std::uint64_t withRecords = planMasterFootprint (rate, 2, 512, four, 0, largestFour, { 1u << 20, 10 });
    const std::uint64_t without = planMasterFootprint (rate, 2, 512, four, 0, largestFour);
    // The first record figure only raises the largest block and is not added to the sum; the
    // second adds 8 bytes for each of its 10.
    EXPECT_EQ (withRecords - without, 80u);
    planMasterFootprint (rate, 2, 512, four, 0, largestFour, { 1u << 20, 0 });
    EXPECT_EQ (largestFour, 1u << 20);
}

TEST (MasterFootprint, RefusalsGiveZero)
{
    const LimiterLayout layout;
    // An arbitrary start value, which shows at the end that a refused call leaves the output as it
    // was.
    std::uint64_t largest = 77;
    EXPECT_EQ (planMasterFootprint (rate, 0, 512, layout, second, largest), 0u);
    EXPECT_EQ (planMasterFootprint (rate, 2, 0, layout, second, largest), 0u);
    EXPECT_EQ (planMasterFootprint (4000.0, 2, 512, layout, second, largest), 0u);
    LimiterLayout badTaps;
    badTaps.tapsPerPhase = 2;
    EXPECT_EQ (planMasterFootprint (rate, 2, 512, badTaps, second, largest), 0u);
    EXPECT_EQ (planMasterFootprint (rate, 2, 512, layout, ~std::uint64_t { 0 }, largest), 0u);
    EXPECT_EQ (largest, 77u);
}
