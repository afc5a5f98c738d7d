/*
 * Checks the arithmetic by which damagePlan turns a source's rate, length, channels, chain layout
 * and team size into a resampling ratio, window counts and memory sizes. The expected bytes are
 * rebuilt here from the chain and ear model footprints plus written-out constants, so a change to
 * what the plan books has to be repeated in these sums. A stereo source of three minutes at 44100
 * Hz is the main example; teams, short sources, long windows and refused input are compared with
 * it or tested after it.
 */
#include "core/grading/DamagePlan.h"

#include "core/chain/ChainWorkArea.h"
#include "core/grading/EarModelFootprint.h"
#include "core/tuning/FrozenDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace vantrel::session;

namespace vantrel::session::frozen
{
extern const FrozenDoc damageGaps;
}

namespace
{
constexpr std::int64_t threeMinutesAtCdRate = 3 * 60 * 44100;

// The layout is a copy, so clearing its dither leaves the caller's alone. The plan clears dither
// too, and a footprint taken with it could differ from what is booked. EXPECT is used because
// ASSERT cannot return from a function with a result.
std::uint64_t chainBytesAt48k (std::int32_t channels, ChainLayout layout)
{
    layout.dither = 0;
    Footprint f;
    EXPECT_TRUE (planChainFootprint (48000, channels, chainPlanRequest (layout), f));
    return gradingWorkAreaBytes (f);
}
} // namespace

TEST (DamageTuning, BuiltInTable)
{
    const DamageTuning t = damageTuning();
    EXPECT_EQ (t.windowSeconds, 10.0);
    EXPECT_EQ (t.hopSeconds, 5.0);
    EXPECT_EQ (t.referenceBelowDb, 60.0);
    EXPECT_EQ (t.gradeFloorsOdg[0], -0.5);
    EXPECT_EQ (t.gradeFloorsOdg[3], -3.5);
    EXPECT_EQ (t.resamplerTaps, 32);
}

// Reading a tuning does not fail: an unusable number becomes NaN and an unusable tap count 0,
// while the other keys keep their values. Refusal is left to damagePlan. NaN needs isnan here, as
// it never equals itself.
TEST (DamageTuning, MissingAndIllTypedKeys)
{
    const DamageTuning t = damageTuning (NodeRef::root (&frozen::damageGaps));
    EXPECT_EQ (t.windowSeconds, 10.0);
    EXPECT_TRUE (std::isnan (t.hopSeconds));
    EXPECT_TRUE (std::isnan (t.referenceBelowDb));
    EXPECT_EQ (t.gradeFloorsOdg[2], -2.5);
    EXPECT_TRUE (std::isnan (t.gradeFloorsOdg[3]));
    EXPECT_EQ (t.resamplerTaps, 0);

    const DamageTuning none = damageTuning (NodeRef {});
    EXPECT_TRUE (std::isnan (none.windowSeconds));
    EXPECT_TRUE (std::isnan (none.gradeFloorsOdg[0]));
    EXPECT_EQ (none.resamplerTaps, 0);
    EXPECT_EQ (damagePlan (none, 44100, 44100, 2, ChainLayout {}).valid, 0);
}

TEST (DamagePlan, ThreeMinutesStereoAtCdRate)
{
    const ChainLayout layout;
    const DamagePlan p = damagePlan (44100, threeMinutesAtCdRate, 2, layout);
    ASSERT_EQ (p.valid, 1);
    EXPECT_EQ (p.reason, MeasureReason::none);
    EXPECT_EQ (p.resample, 1);
    // 48000 / 44100 reduces by 300 to 160 / 147, and 7938000 / 147 × 160 gives exactly 8640000
    // frames.
    EXPECT_EQ (p.ratio.up, 160u);
    EXPECT_EQ (p.ratio.down, 147u);
    EXPECT_EQ (p.frames48, 8640000);
    EXPECT_EQ (p.hopFrames, 240000);
    // A window of 10 s opens every 5 s, so two overlap.
    EXPECT_EQ (p.slots, 2);
    // Two renders of 2 channels × 8640000 frames × 4 bytes, plus 8192 bytes; oneRenderBytes is one
    // such render without the extra.
    EXPECT_EQ (p.keptRendersBytes, 138248192u);
    EXPECT_EQ (p.oneRenderBytes, 69120000u);
    EXPECT_EQ (p.chainLayout.dither, 0);
    EXPECT_EQ (p.chainLayout.block, layout.block);

    // Models for two windows of 480000 samples: 468 frames, 35997 values and 2816 FFT entries.
    const EarModelFootprint model = earModelFootprint (2, 480000);
    // Stops the test if the model's size changes, since the sums below repeat the number.
    ASSERT_EQ (model.modelDoubles, 35997u);
    const std::uint64_t oneModel = (35997 + 2 * 2816) * 8;
    const std::uint64_t chain = chainBytesAt48k (2, layout);
    // 1024 source frames become 163840 / 147 = 1114 in whole numbers, plus 2: 1116 frames at 12
    // bytes for each of two channels, 26784 bytes.
    const std::uint64_t block = 2 * (160 * 1024 / 147 + 2) * 12;
    // 5120 is 160 phases × 32 taps; a further 2 × 32 values are held for each channel.
    const std::uint64_t resampler = (5120 + 2 * 32 * 2) * 8;
    // 8640000 frames at 48 kHz are 1800 blocks of 100 ms: 1804 + 1808 meter entries.
    const std::uint64_t meter = (1804 + 1808) * 16;
    EXPECT_EQ (p.workBytes, 2 * chain + block + resampler + 2 * oneModel + meter + 65584);
    // The largest part is a single piece, not a sum over slots: one chain, one model, half of the
    // meter bytes, or the 5120 coefficients without the resampler's other values.
    EXPECT_EQ (p.largestPartBytes, std::max ({ chain, oneModel, std::uint64_t { (1804 + 1808) * 8 }, block, std::uint64_t { 5120 * 8 } }));
}

TEST (DamagePlan, ATeamOfSpareMembersBooksTheModelsOfItsLanesAndOfItsDealtWindows)
{
    const ChainLayout layout;
    const DamagePlan alone = damagePlan (44100, threeMinutesAtCdRate, 2, layout);
    ASSERT_EQ (alone.valid, 1);
    EXPECT_EQ (alone.lanes, 1);
    EXPECT_EQ (alone.windowModels, 1);
    const std::uint64_t oneModel = (earModelFootprint (2, 480000).modelDoubles + 2 * 2816) * 8;
    struct Case
    {
        std::int32_t members;
        std::int32_t lanes;
        std::int32_t windowModels;
        std::int64_t batchFrames;
    };
    // Two slots a lane; at most four lanes. A batch holds a window for each of the lanes' models:
    // lanes × 2 + 1 hops of 240000 frames. The 35 windows are dealt a member each (at most 16),
    // in as few rounds as those allow and to no more models than the rounds fill: 3 members take
    // 12 rounds of 3, 5 take 7 rounds of 5, 8 take 5 rounds of 7 and 15 or more 3 rounds of 12.
    for (const Case c : { Case { 1, 1, 1, 0 }, Case { 2, 1, 2, 0 }, Case { 3, 1, 3, 0 }, Case { 4, 2, 4, 1200000 },
                          Case { 5, 2, 5, 1200000 }, Case { 8, 4, 7, 2160000 }, Case { 15, 4, 12, 2160000 }, Case { 64, 4, 12, 2160000 } })
    {
        SCOPED_TRACE (c.members);
        const DamagePlan p = damagePlan (44100, threeMinutesAtCdRate, 2, layout, c.members);
        ASSERT_EQ (p.valid, 1);
        EXPECT_EQ (p.lanes, c.lanes);
        EXPECT_EQ (p.windowModels, c.windowModels);
        // The work books the larger of the two sets of models.
        const std::int32_t models = std::max ({ 2, c.lanes * 2, c.windowModels });
        // The plan for one member already holds two models, so just the surplus is added. Eight
        // members need max (2, 8, 7) = 8 models, six more; fifteen need max (2, 8, 12) = 12, ten
        // more.
        EXPECT_EQ (p.workBytes, alone.workBytes + static_cast<std::uint64_t> (models - 2) * oneModel);
        EXPECT_EQ (p.largestPartBytes, alone.largestPartBytes);
        EXPECT_EQ (p.keptRendersBytes, alone.keptRendersBytes);
        EXPECT_EQ (p.batchFrames, c.batchFrames);
        // A single lane works without a batch and books nothing for it. Four lanes book 2 ×
        // 2160000 × 8 + 8192 = 34568192 bytes.
        EXPECT_EQ (p.batchRendersBytes, c.lanes > 1 ? 2 * static_cast<std::uint64_t> (c.batchFrames) * 8 + 8192 : 0u);
    }

    // No more lanes than windows: a source shorter than a window has one.
    const DamagePlan shortAlone = damagePlan (48000, 100000, 1, ChainLayout {});
    const DamagePlan shortTeam = damagePlan (48000, 100000, 1, ChainLayout {}, 8);
    EXPECT_EQ (shortTeam.lanes, 1);
    EXPECT_EQ (shortTeam.windowModels, 1);
    EXPECT_EQ (shortTeam.workBytes, shortAlone.workBytes);
    EXPECT_EQ (shortTeam.batchFrames, 0);
    EXPECT_EQ (shortTeam.batchRendersBytes, 0u);

    // Twenty seconds open three windows, a lane each on a team of eight: the batch is the source.
    const DamagePlan threeWindows = damagePlan (48000, 960000, 1, ChainLayout {}, 8);
    // Windows start at frames 0, 240000 and 480000. Eight members would allow four lanes, but the
    // window count cuts them to three. Their batch would be 7 hops, or 1680000 frames, and is cut
    // to the source's 960000.
    EXPECT_EQ (threeWindows.lanes, 3);
    EXPECT_EQ (threeWindows.windowModels, 3);
    EXPECT_EQ (threeWindows.batchFrames, 960000);
    EXPECT_EQ (threeWindows.batchRendersBytes, 960000u * 8 + 8192);
}

TEST (DamagePlan, SourceAtFortyEightKilohertzIsNotResampled)
{
    const DamagePlan p = damagePlan (48000, 100000, 1, ChainLayout {});
    ASSERT_EQ (p.valid, 1);
    EXPECT_EQ (p.resample, 0);
    EXPECT_EQ (p.ratio.up, 1u);
    EXPECT_EQ (p.ratio.down, 1u);
    EXPECT_EQ (p.frames48, 100000);
    EXPECT_EQ (p.oneRenderBytes, 400000u);
    // One model of the whole source, shorter than a window.
    const std::uint64_t oneModel = (earModelFootprint (1, 100000).modelDoubles + 2 * 2816) * 8;
    // 100000 frames are 20.8 blocks of 4800: 20 + 4 and 21 + 8 entries.
    const std::uint64_t meter = (24 + 29) * 16;
    // Without resampling the block is 1024 × 12 = 12288 bytes and the resampler's term is gone.
    // Two models are still booked, though the source fills just one window.
    EXPECT_EQ (p.workBytes, 2 * chainBytesAt48k (1, ChainLayout {}) + 12288 + 2 * oneModel + meter + 65584);
}

// With hops of 5 s, 22 s is 4.4 hops and gives four slots, while 23 s is 4.6 hops and is refused.
// The limit therefore lies between these two lengths, not right after 20 s.
TEST (DamagePlan, WindowOfAtMostFourHops)
{
    DamageTuning t = damageTuning();
    t.windowSeconds = 22.0;
    const DamagePlan four = damagePlan (t, 44100, threeMinutesAtCdRate, 2, ChainLayout {});
    EXPECT_EQ (four.valid, 1);
    EXPECT_EQ (four.slots, 4);

    t.windowSeconds = 23.0;
    const DamagePlan five = damagePlan (t, 44100, threeMinutesAtCdRate, 2, ChainLayout {});
    EXPECT_EQ (five.valid, 0);
    EXPECT_EQ (five.reason, MeasureReason::unsupported);
}

TEST (DamagePlan, RefusedSourcesAndTunings)
{
    const DamageTuning builtIn = damageTuning();
    DamageTuning sevenTaps = builtIn;
    sevenTaps.resamplerTaps = 7;
    DamageTuning threeFloors = builtIn;
    threeFloors.gradeFloorsOdg[3] = std::nan ("");
    DamageTuning noHop = builtIn;
    noHop.hopSeconds = 0.0;

    // Each row spoils one thing about the source or the tuning. 44101 and 47999 Hz share no factor
    // with 48000, so their ratios do not reduce. The last row's 400000000 frames fit in 31 bits,
    // but six times as many at 48 kHz, 2400000000, do not.
    const struct
    {
        const char* name;
        DamageTuning tuning;
        std::int32_t rate;
        std::int64_t frames;
        std::int32_t channels;
    } cases[] = {
        { "44101 Hz", builtIn, 44101, 44101, 2 },      { "47999 Hz", builtIn, 47999, 44100, 2 },
        { "7999 Hz", builtIn, 7999, 44100, 2 },        { "0 Hz", builtIn, 0, 44100, 2 },
        { "seven taps", sevenTaps, 44100, 44100, 2 },  { "three floors", threeFloors, 44100, 44100, 2 },
        { "no hop", noHop, 44100, 44100, 2 },          { "three channels", builtIn, 44100, 44100, 3 },
        { "no channels", builtIn, 44100, 44100, 0 },   { "no frames", builtIn, 44100, 0, 2 },
        { "too long", builtIn, 48000, std::int64_t { 1 } << 31, 2 },
        { "too long at 48 kHz", builtIn, 8000, 400000000, 2 },
    };

    for (const auto& c : cases)
    {
        const DamagePlan p = damagePlan (c.tuning, c.rate, c.frames, c.channels, ChainLayout {});
        EXPECT_EQ (p.valid, 0) << c.name;
        EXPECT_EQ (p.reason, MeasureReason::unsupported) << c.name;
        // A refused plan must also book no work, not leave a partial sum behind.
        EXPECT_EQ (p.workBytes, 0u) << c.name;
    }
}

TEST (DamagePlan, ChainThatCannotRunAtFortyEightKilohertz)
{
    ChainLayout layout;
    // The source is fine here; a block of zero frames alone makes the plan invalid.
    layout.block = 0;
    EXPECT_EQ (damagePlan (44100, 44100, 2, layout).valid, 0);
}
