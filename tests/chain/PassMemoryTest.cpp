/*
 * Checks how the memory for a pass is worked out before it runs. A grid count feeds the size of
 * the statistics, that size feeds the work size of a pass, and the plan splits the result into
 * input, output and work bytes. The expected sizes are rebuilt here from their terms, so a changed
 * buffer layout has to be changed in these sums too. Refusal is reported as false, as 0 bytes or
 * as ok at 0, depending on the function.
 */
#include "core/chain/PassMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace vantrel::session;

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST (PassMemory, GridCounts)
{
    // Both ends count, so 0 to 30 in steps of 0.01 makes 3000 + 1 points, and a step wider than
    // the range still leaves the first. A step of 0.0001 over 400 would need 4000001 points and is
    // refused, as are empty and reversed ranges.
    const struct
    {
        double low, high, step;
        bool ok;
        std::int64_t count;
    } cases[] = {
        { 0, 30, 0.01, true, 3001 },     { 0, 400, 0.01, true, 40001 },  { 0, 400, 0.1, true, 4001 },
        { 0, 400, 1000, true, 1 },       { -1, 1, 0.5, true, 5 },        { 0, 400, 0.0001, false, 0 },
        { 0, 400, 0, false, 0 },         { 0, 400, -0.01, false, 0 },    { nan, 400, 0.01, false, 0 },
        { 0, inf, 0.01, false, 0 },      { 0, 400, nan, false, 0 },      { 5, 5, 0.01, false, 0 },
        { 6, 5, 0.01, false, 0 },
    };

    for (const auto& c : cases)
    {
        // A marker no grid can produce, set anew for each case, shows that a refused grid leaves
        // the caller's count untouched.
        std::int64_t count = -7;
        EXPECT_EQ (gridCount (c.low, c.high, c.step, count), c.ok) << c.low << " " << c.high << " " << c.step;
        EXPECT_EQ (count, c.ok ? c.count : -7);
    }
}

TEST (PassMemory, StatisticsOfTenSecondsStereo)
{
    // Hops of 480 frames over 480000 + 48000 frames: 110 blocks, 114 + 118 hop slots.
    const std::uint64_t expected = 2312 * 2 + 16384 + 8 * (114 + 118) + 3 * 8 * 40001 + 160 * 2500;
    // The terms are 2312 bytes a channel, a fixed 16384, 8 bytes a slot, three 8-byte tables over
    // the 0 to 400 grid and 160 bytes a traced bucket. The slots are 110 + 4 and 110 + 8; for 10.1
    // blocks they are 10 + 4 and 11 + 8, so one count rounds down and the other up.
    EXPECT_EQ (statisticsWorkBytes (48000, 2, 480000, 2500, 0.01), expected);
    // Fewer frames than buckets trace one bucket a frame; 48500 frames make 10.1 blocks.
    EXPECT_EQ (statisticsWorkBytes (48000, 1, 500, 2500, 0.01), 2312 + 16384 + 8 * (14 + 19) + 3 * 8 * 40001 + 160 * 500);
}

TEST (PassMemory, PassOfTenSecondsStereo)
{
    const std::uint64_t statistics = statisticsWorkBytes (48000, 2, 480000, 2500, 0.01);
    // 3001 is the grid from 0 to 30 at the step of 0.01, so a finer step enlarges each slot as
    // well as the statistics.
    const std::uint64_t perSlot = 2 * (8 * 3001 + 30 * 2500) + 896;
    // The last term is the output, 4 bytes a sample. With 0 slots, which is allowed, the
    // statistics and the output remain.
    EXPECT_EQ (passWorkBytes (48000, 2, 480000, 2500, 120, 0.01), 2 * (statistics + 120 * perSlot) + 480000 * 2 * 4);
    EXPECT_EQ (passWorkBytes (48000, 2, 480000, 2500, 0, 0.01), 2 * statistics + 480000 * 2 * 4);
}

TEST (PassMemory, RefusedShapesGiveZero)
{
    // Most rows break one limit by a single step: 120 slots, 16 channels, 65536 buckets, rates
    // from 8000 to 3000000. In the last row the shape is in range but the size is not: max / 8
    // frames × 16 channels × 4 bytes is about 2^66, beyond 64 bits.
    const struct
    {
        double rate;
        std::int32_t channels;
        std::int64_t frames, buckets;
        std::int32_t slots;
        double step;
    } cases[] = {
        { 48000, 2, 480000, 2500, 121, 0.01 },     { 48000, 2, 480000, 2500, -1, 0.01 }, { 48000, 0, 480000, 2500, 120, 0.01 },
        { 48000, 17, 480000, 2500, 120, 0.01 },    { 48000, 2, 0, 2500, 120, 0.01 },     { 48000, 2, 480000, 0, 120, 0.01 },
        { 48000, 2, 480000, 65537, 120, 0.01 },    { 7999, 2, 480000, 2500, 120, 0.01 }, { 3000001, 2, 480000, 2500, 120, 0.01 },
        { nan, 2, 480000, 2500, 120, 0.01 },       { 48000, 2, 480000, 2500, 120, 0.0001 },
        { 48000, 16, std::numeric_limits<std::int64_t>::max() / 8, 2500, 120, 0.01 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (passWorkBytes (c.rate, c.channels, c.frames, c.buckets, c.slots, c.step), 0u)
            << c.rate << " " << c.channels << " " << c.frames << " " << c.buckets << " " << c.slots;
    }
    EXPECT_EQ (statisticsWorkBytes (48000, 2, 480000, 2500, 0.0001), 0u);
    EXPECT_EQ (statisticsWorkBytes (48000, 2, 480000, 65536, 0.01) > 0, true);
}

TEST (PassMemory, PlanOfAConvertedPass)
{
    // 10 s at 44.1 kHz converted to 48 kHz, stereo.
    const PassMemory m = planPassMemory (441000, 2, 48000, 480000, 2500, 120, 0.01);
    ASSERT_EQ (m.ok, 1);
    EXPECT_EQ (m.inputBytes, 441000u * 2 * 4);
    EXPECT_EQ (m.outputBytes, 480000u * 2 * 4);
    // passWorkBytes already includes the output, so it is taken out here; otherwise the total
    // would count those 3840000 bytes twice.
    EXPECT_EQ (m.workBytes, passWorkBytes (48000, 2, 480000, 2500, 120, 0.01) - m.outputBytes);
    EXPECT_EQ (m.totalBytes, m.workBytes + m.inputBytes + m.outputBytes);
    // Work is 50504656 bytes here, against 3528000 for the input and 3840000 for the output.
    EXPECT_EQ (m.largestBytes, m.workBytes);
}

TEST (PassMemory, RefusedPlansHoldNoSizes)
{
    // In the last row the input alone takes 8 × (max / 4) = 18446744073709551608 bytes, 7 short of
    // the unsigned 64-bit maximum, which leaves no room to add the rest.
    const struct
    {
        std::int64_t frames;
        std::int32_t channels;
        double rate;
        std::int64_t outputFrames;
        std::int32_t slots;
    } cases[] = { { 0, 2, 48000, 480000, 120 },     { 480000, 0, 48000, 480000, 120 }, { 480000, 17, 48000, 480000, 120 },
                  { 480000, 2, 48000, 0, 120 },     { 480000, 2, 0, 480000, 120 },     { 480000, 2, 48000, 480000, 121 },
                  { std::numeric_limits<std::int64_t>::max() / 4, 2, 48000, 480000, 120 } };

    for (const auto& c : cases)
    {
        const PassMemory m = planPassMemory (c.frames, c.channels, c.rate, c.outputFrames, 2500, c.slots, 0.01);
        EXPECT_EQ (m.ok, 0) << c.frames << " " << c.channels << " " << c.rate;
        // The sizes are unsigned and cannot cancel each other by sign, so one sum stands for four
        // checks.
        EXPECT_EQ (m.inputBytes + m.outputBytes + m.workBytes + m.totalBytes, 0u);
    }
}
