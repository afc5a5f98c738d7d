/*
 * Checks the byte counts that size the chain's memory, against sums worked out by hand. Footprints
 * are either filled in field by field, to isolate one part of the formula, or planned from a
 * request, to see that a stage costs memory. The remaining functions take plain numbers and answer
 * 0 for input they refuse, so a caller must read 0 as a refusal and not as a size.
 */
#include "core/chain/ChainWorkArea.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace vantrel::session;

namespace
{
// Large enough that multiplying by channels and sample size, or adding a block, leaves the 64-bit
// range.
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

// Base request with glue, oversampling and limiter on, so that a test can switch off one stage and
// compare.
ChainPlanRequest builtInChain()
{
    ChainPlanRequest r;
    r.block = 256;
    r.bands = 1;
    r.glue = 1;
    r.oversampled = 1;
    r.limiter = 1;
    r.glueLookaheadMs = 1.0;
    r.limiterLookaheadMs = 1.0;
    r.oversampleFactor = 4;
    r.tapsPerPhase = 64;
    return r;
}
} // namespace

TEST (ChainWorkArea, BlockBandAndGlueParts)
{
    // Samples take 4 bytes, so 512 of them give 2048 bytes. The fields are then added one at a
    // time on the same footprint, each sum building on the last.
    Footprint f;
    f.blockSamples = 512;
    EXPECT_EQ (gradingWorkAreaBytes (f), 4u * 512);
    f.keyHighPassSamples = 512;
    EXPECT_EQ (gradingWorkAreaBytes (f), 4u * 1024);

    // The band bank replaces the block part: 646 floats a band and 339072 bytes of shared tables.
    f.bandsOn = 1;
    f.equaliserBands = 24;
    f.equaliserSamples = 512;
    // 646 × 24 = 15504 floats, plus 1536, is 17040; times 4 bytes plus the tables gives 407232
    // bytes.
    const std::uint64_t bank = 4u * (646 * 24 + 512 + 1024) + 339072;
    EXPECT_EQ (gradingWorkAreaBytes (f), bank);

    // The look-ahead delay counts whenever it was sized; the glue's delay pair only when it is on.
    f.glue = { .channels = 2, .lookaheadFrames = 48 };
    // 48 look-ahead frames are charged as 59 a channel: 4 × 59 × 2 = 472 bytes. The pair sized
    // here costs nothing until glueOn is set, then 100 + 512 = 612 floats, or 2448 bytes.
    f.glueDelay = { .history = 100, .block = 512 };
    EXPECT_EQ (gradingWorkAreaBytes (f), bank + 4u * 59 * 2);
    f.glueOn = 1;
    EXPECT_EQ (gradingWorkAreaBytes (f), bank + 4u * 59 * 2 + 4u * 612);
}

TEST (ChainWorkArea, EveryPlannedStageAddsToThePlannedChain)
{
    for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0 })
        for (const int channels : { 1, 2 })
        {
            Footprint all;
            ASSERT_TRUE (planChainFootprint (rate, channels, builtInChain(), all));
            const std::uint64_t whole = gradingWorkAreaBytes (all);
            EXPECT_GT (whole, 0u);
            EXPECT_EQ (whole % 4, 0u);
            // Pointers to members let one loop switch off each stage in turn. The comparison is
            // strict, so a stage whose memory is left out of the sum fails here, even at 8000 Hz,
            // where 1 ms of look-ahead is just 8 frames.
            for (std::uint8_t ChainPlanRequest::*stage : { &ChainPlanRequest::glue, &ChainPlanRequest::oversampled, &ChainPlanRequest::limiter })
            {
                ChainPlanRequest less = builtInChain();
                less.*stage = 0;
                Footprint part;
                ASSERT_TRUE (planChainFootprint (rate, channels, less, part));
                EXPECT_LT (gradingWorkAreaBytes (part), whole) << rate << " " << channels;
            }
        }
}

TEST (ChainWorkArea, PreLimiterFootprint)
{
    // h = 8 × 40001 histogram points, m = 1000 buckets, o = (40 m + 256) × 2 + 80 m, 4 × 2 × 1000 samples.
    EXPECT_EQ (preLimiterFootprint (2, 1000, 48000, 1000, 2, 0.01), 160512u + 320008u + 8000u);
    // m is the smaller of frames and buckets, here 500, and no slots are a valid request. Below, 0
    // buckets make m = 0, so 120 slots cost 256 bytes each. The histogram has 400 / step + 1
    // points: 40001 for a step of 0.01 and 41 for 10.
    EXPECT_EQ (preLimiterFootprint (2, 1000, 500, 1000, 0, 0.01), 80u * 500 + 256u * 0 + 320008u + 8000u);
    EXPECT_EQ (preLimiterFootprint (1, 10, 10, 0, 120, 10.0), 256u * 120 + 8u * 41 + 40u);

    struct Refused
    {
        std::int32_t channels;
        std::int64_t entries, frames, buckets;
        std::int32_t slots;
        double step;
    };
    // Slots may run from 0 to 120 and channels from 1 to 16; entries and frames must be above 0.
    // The step must be a positive number and not too fine: 0.00001 would ask for 40,000,001
    // points. The last two rows would overflow the byte count.
    const Refused refused[] { { 2, 1000, 48000, 1000, 121, 0.01 }, { 0, 1000, 48000, 1000, 2, 0.01 }, { 17, 1000, 48000, 1000, 2, 0.01 },
                              { 2, 0, 48000, 1000, 2, 0.01 }, { 2, 1000, 0, 1000, 2, 0.01 }, { 2, 1000, 48000, 1000, -1, 0.01 },
                              { 2, 1000, 48000, 1000, 2, 0.0 }, { 2, 1000, 48000, 1000, 2, unset }, { 2, 1000, 48000, 1000, 2, 0.00001 },
                              { 16, most / 8, 48000, 1000, 2, 0.01 }, { 2, most, 48000, 1000, 2, 0.01 } };
    for (const Refused& r : refused)
        EXPECT_EQ (preLimiterFootprint (r.channels, r.entries, r.frames, r.buckets, r.slots, r.step), 0u)
            << r.channels << " " << r.entries << " " << r.slots << " " << r.step;
}

TEST (ChainWorkArea, OversampledStageBytes)
{
    // 3 × (8 × 40001 + 4 × 4 × 1256) + 488 × 1256.
    EXPECT_EQ (oversampledStageBytes (1000, 256, 4, 0.01), 3u * (320008 + 16 * 1256) + 488u * 1256);
    // 1256 above is 1000 + 256, and that sum is what the limit applies to. Five times 429496729
    // still fits a signed 32-bit integer, so fits - 256 passes and one frame more is refused.
    const std::int64_t fits = 2147483647 / 5;
    EXPECT_GT (oversampledStageBytes (fits - 256, 256, 4, 0.01), 0u);
    EXPECT_EQ (oversampledStageBytes (fits - 255, 256, 4, 0.01), 0u);
    EXPECT_EQ (oversampledStageBytes (0, 256, 4, 0.01), 0u);
    EXPECT_EQ (oversampledStageBytes (1000, 0, 4, 0.01), 0u);
    EXPECT_EQ (oversampledStageBytes (1000, 256, 0, 0.01), 0u);
    EXPECT_EQ (oversampledStageBytes (1000, 256, 4, -1.0), 0u);
    EXPECT_EQ (oversampledStageBytes (most, 256, 4, 0.01), 0u);
}

TEST (ChainWorkArea, CacheSampleBytes)
{
    // Channels × frames × 4 bytes: 2 × 100 × 4 = 800. Channels outside 1 to 16, no frames, or a
    // product that overflows give 0.
    EXPECT_EQ (cacheSampleBytes (2, 100), 800u);
    EXPECT_EQ (cacheSampleBytes (16, 1), 64u);
    EXPECT_EQ (cacheSampleBytes (0, 100), 0u);
    EXPECT_EQ (cacheSampleBytes (17, 100), 0u);
    EXPECT_EQ (cacheSampleBytes (2, 0), 0u);
    EXPECT_EQ (cacheSampleBytes (16, most), 0u);
}
