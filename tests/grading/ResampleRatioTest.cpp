/*
 * Checks the reduced up/down ratio and the filter sizes that resampleRatio gives for turning a
 * source rate into 48 kHz. A table covers rates it serves, a second table holds inputs it refuses,
 * which share one fixed record, and the last test sits on both ends of the accepted tap range.
 */
#include "core/grading/ResampleRatio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

using namespace vantrel::session;

namespace
{
struct RatioCase
{
    std::uint32_t rate;
    std::uint32_t up;
    std::uint32_t down;
    std::uint32_t tapsPerPhase;
    std::uint64_t totalTaps;
};
} // namespace

TEST (ResampleRatio, ServedRatesAtThirtyTwoTaps)
{
    // In these rows tapsPerPhase is 32 times down / up rounded up, and at least 32: 88200 gives
    // 147 / 80, so 2 and 64 taps. totalTaps is up times that, 80 * 64 = 5120.
    const RatioCase cases[] = {
        { 8000, 6, 1, 32, 192 },       { 11025, 640, 147, 32, 20480 }, { 16000, 3, 1, 32, 96 },
        { 22050, 320, 147, 32, 10240 }, { 32000, 3, 2, 32, 96 },       { 44100, 160, 147, 32, 5120 },
        { 48000, 1, 1, 32, 32 },        { 88200, 80, 147, 64, 5120 },   { 96000, 1, 2, 64, 64 },
        { 176400, 40, 147, 128, 5120 }, { 192000, 1, 4, 128, 128 },    { 352800, 20, 147, 256, 5120 },
        { 384000, 1, 8, 256, 256 },     { 768000, 1, 16, 512, 512 },
    };

    for (const auto& c : cases)
    {
        const ResampleRatio r = resampleRatio (c.rate, 32);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (r.valid, 1);
        EXPECT_EQ (r.up, c.up);
        EXPECT_EQ (r.down, c.down);
        EXPECT_EQ (r.tapsPerPhase, c.tapsPerPhase);
        EXPECT_EQ (r.totalTaps, c.totalTaps);
        // up / down is 48000 / rate in lowest terms.
        EXPECT_EQ (std::gcd (r.up, r.down), 1u);
        EXPECT_EQ (std::uint64_t { r.up } * c.rate, std::uint64_t { r.down } * 48000);
    }
}

TEST (ResampleRatio, RefusedRatesAndTapsGiveTheFreshRecord)
{
    const struct
    {
        std::uint32_t rate;
        // The tap counts 7 and 257 lie one outside the range.
        std::int32_t taps;
    } cases[] = { { 44101, 32 }, { 47999, 32 }, { 7999, 32 }, { 0, 32 }, { 44100, 7 }, { 44100, 257 }, { 1536000, 32 } };

    for (const auto& c : cases)
    {
        const ResampleRatio r = resampleRatio (c.rate, c.taps);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (r.valid, 0);
        EXPECT_EQ (r.up, 1u);
        EXPECT_EQ (r.down, 1u);
        EXPECT_EQ (r.tapsPerPhase, 0u);
        EXPECT_EQ (r.totalTaps, 0u);
    }
}

TEST (ResampleRatio, TapBoundsAreInclusive)
{
    EXPECT_EQ (resampleRatio (44100, 8).totalTaps, 160u * 8);
    // 96000 halves the rate, which doubles 256 taps to 512.
    EXPECT_EQ (resampleRatio (96000, 256).tapsPerPhase, 512u);
}
