/*
 * Checks the functions that turn a mode number, loudness values and tuning entries into budgets,
 * pass counts, profiles and curve values. The tuning-based laws get a NodeRef first, either from
 * the built-in tuning or from a document with damaged entries, so each such test can set normal
 * results beside fallbacks. The fallback differs by law: NaN, 0, 1 or a profile with valid at 0. A
 * profile read for one mode is in turn the input of the gain, offset and knee laws. The plain
 * arithmetic helpers need no tuning and are tried at their rounding and overflow limits.
 */
#include "core/chain/ModeLaws.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace vantrel::session;

namespace vantrel::session::frozen
{
// The extern is needed because a const object at namespace scope otherwise has internal linkage,
// and this line could not refer to a definition in another translation unit.
extern const FrozenDoc modeGaps;
} // namespace vantrel::session::frozen

namespace
{
// NaN compares unequal to itself, so results that may be NaN are tested with std::isnan and not
// with EXPECT_EQ.
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

NodeRef builtIn()
{
    return engineTuning()->tuning;
}

NodeRef gaps()
{
    return NodeRef::root (&frozen::modeGaps);
}
} // namespace

TEST (ModeLaws, LimiterBudgetByTargetLoudness)
{
    struct Case
    {
        double lufs, budget;
    };
    // Both bounds of [-10, -8] belong to the middle.
    for (const Case c : { Case { -10.01, 4.0 }, { -10.0, 7.0 }, { -9.0, 7.0 }, { -8.0, 7.0 }, { -7.99, 7.5 }, { -14.0, 4.0 }, { 0.0, 7.5 } })
        EXPECT_EQ (limiterBudgetDb (builtIn(), c.lufs), c.budget) << c.lufs;
    // An unknown loudness must not fall into one of the three ranges. NaN fails every ordered
    // comparison, so a plain if/else chain would hand it the last branch's budget.
    EXPECT_TRUE (std::isnan (limiterBudgetDb (builtIn(), unset)));
    EXPECT_TRUE (std::isnan (limiterBudgetDb (gaps(), -20.0))); // a single bound
    EXPECT_TRUE (std::isnan (limiterBudgetDb (NodeRef {}, -20.0)));
}

TEST (ModeLaws, MaxModeBudgetOfTheModeStoodOn)
{
    struct Case
    {
        std::uint8_t mode;
        double budget;
    };
    // Budgets follow the mode's base from baseMaxMode: 5 and 9 fold to 1 and give 0.5, 8 and 12
    // fold to 4 and give 7.0, while 13 and 16 both fold to 3 and give 3.0.
    const Case cases[] { { 1, 0.5 }, { 2, 1.75 }, { 3, 3.0 }, { 4, 7.0 }, { 5, 0.5 }, { 8, 7.0 }, { 9, 0.5 }, { 12, 7.0 },
                         { 13, 3.0 }, { 16, 3.0 } };
    for (const Case c : cases)
        EXPECT_EQ (maxModeBudgetDb (builtIn(), c.mode), c.budget) << int (c.mode);
    // These lie just outside 1 to 16 and at the top of the 8-bit range. They have no budget, and
    // NaN keeps that distinct from a budget of 0 dB.
    for (const std::uint8_t mode : { 0, 17, 255 })
        EXPECT_TRUE (std::isnan (maxModeBudgetDb (builtIn(), mode))) << int (mode);
    EXPECT_TRUE (std::isnan (maxModeBudgetDb (gaps(), 1)));  // not a number
    EXPECT_EQ (maxModeBudgetDb (gaps(), 2), 1.75);
    EXPECT_TRUE (std::isnan (maxModeBudgetDb (gaps(), 3))); // missing
}

TEST (ModeLaws, MaxModeCleaner)
{
    EXPECT_EQ (maxModeCleaner (builtIn(), 0), 0);
    // Mode 17 has no budget, yet it still answers 1 here; of the built-in modes tried, just mode 0
    // answers 0.
    for (const std::uint8_t mode : { 1, 4, 13, 17 })
        EXPECT_EQ (maxModeCleaner (builtIn(), mode), 1) << int (mode);
    // For a mode above 0 the default is 1: an explicit false is what turns it off, and a missing
    // or wrongly typed entry does not.
    EXPECT_EQ (maxModeCleaner (gaps(), 1), 0);  // false
    EXPECT_EQ (maxModeCleaner (gaps(), 2), 1);  // not a boolean
    EXPECT_EQ (maxModeCleaner (gaps(), 3), 1);  // true
    EXPECT_EQ (maxModeCleaner (gaps(), 4), 1);  // missing
}

TEST (ModeLaws, BaseMaxMode)
{
    // The position is the mode: 5 to 8 lose 4, 9 to 12 lose 8, and 13 to 16 all become 3. Modes 0
    // and 17 pass through unchanged, as 200 does below. The loop bound of 18 must match the length
    // of this array.
    const std::uint8_t expected[] { 0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 3, 3, 3, 3, 17 };
    for (std::uint8_t mode = 0; mode < 18; ++mode)
        EXPECT_EQ (baseMaxMode (mode), expected[mode]) << int (mode);
    EXPECT_EQ (baseMaxMode (200), 200);
}

TEST (ModeLaws, ExpectedPasses)
{
    struct Case
    {
        std::uint8_t mode;
        std::uint32_t passes;
    };
    // Modes 1 and 4 take 12 passes, the profile modes tried take 6, and 0 and 17, which have no
    // profile, still get 4.
    for (const Case c : { Case { 0, 4 }, { 1, 12 }, { 4, 12 }, { 5, 6 }, { 8, 6 }, { 9, 6 }, { 16, 6 }, { 17, 4 } })
        EXPECT_EQ (expectedPasses (builtIn(), c.mode), c.passes) << int (c.mode);
    // A readable count of 0 is raised to 1, whereas an entry that cannot be read as an integer
    // gives 0, so 0 tells the caller that the count is unknown.
    EXPECT_EQ (expectedPasses (gaps(), 5), 1u);  // a profile of 0 passes
    EXPECT_EQ (expectedPasses (gaps(), 0), 0u);  // not an integer
    EXPECT_EQ (expectedPasses (gaps(), 1), 0u);  // a text
    EXPECT_EQ (expectedPasses (gaps(), 2), 0u);  // missing
}

TEST (ModeLaws, WetReductionOrZero)
{
    struct Case
    {
        double depth, mix, cap, expected;
    };
    // (1, 0.4, 6): v = (10^(-1/20) - 0.6) / 0.4 = 0.72813, -20 log10 v = 2.7556 dB. At 6 dB the dry
    // part alone is louder than the aim, so the wet path takes the cap.
    const double v = (std::pow (10.0, -0.05) - 0.6) / 0.4;
    // With a mix of 0.4 the dry part is 0.6. A depth of 6 dB aims at 10^(-0.3) = 0.5012, which
    // leaves a negative wet gain with no logarithm, hence the cap. With no mix at all the answer
    // is 0, not the cap.
    const Case cases[] { { 1.0, 0.4, 6.0, -20.0 * std::log10 (v) }, { 6.0, 0.4, 6.0, 6.0 }, { 0.0, 0.4, 6.0, 0.0 },
                         { -1.0, 0.4, 6.0, 0.0 }, { 1.0, 0.0, 6.0, 0.0 }, { 3.0, 1.0, 6.0, 3.0 }, { 3.0, 1.0, 2.0, 2.0 },
                         { unset, 0.4, 6.0, 0.0 } };
    for (const Case c : cases)
        EXPECT_NEAR (wetReductionOrZero (c.depth, c.mix, c.cap), c.expected, 1e-12) << c.depth << " " << c.mix;
    // The first row above takes its expected value from the same formula, so this literal guards
    // against an error shared by both.
    EXPECT_NEAR (wetReductionOrZero (1.0, 0.4, 6.0), 2.756, 5e-4);
}

TEST (ModeLaws, MixLaws)
{
    // Independent truth: the mixed gain m 10^(-w/20) + 1 - m, in amplitude.
    const auto mixed = [] (double wet, double mix) { return -20.0 * std::log10 (mix * std::pow (10.0, -wet / 20.0) + 1.0 - mix); };
    // Half of 10^(-0.3) = 0.5012 plus the dry half is 0.7506, and -20 log10 of that is 2.49 dB.
    // Mixing happens in amplitude, which is why half the share does not give half the decibels.
    EXPECT_NEAR (mixedReductionDb (6.0, 0.5), 2.49, 5e-3);
    EXPECT_NEAR (mixedReductionDb (6.0, 0.5), mixed (6.0, 0.5), 1e-12);
    EXPECT_EQ (mixedReductionDb (6.0, 0.0), 0.0);
    EXPECT_EQ (mixedReductionDb (400.0, 1.0), 0.0);      // the argument underflows to 0: nothing to take the log of

    // The share is (1 - 10^(-3/20)) / (1 - 10^(-6/20)) = 0.2921 / 0.4988 = 0.5855.
    EXPECT_NEAR (mixShareFor (6.0, 3.0), 0.5855, 5e-5);
    EXPECT_NEAR (mixedReductionDb (6.0, mixShareFor (6.0, 3.0)), 3.0, 1e-9);
    struct Share { double wet, wanted, expected; };
    // A wanted reduction that is zero, negative or NaN needs no share. A wet path that cannot
    // exceed the wanted amount, or whose reduction is unknown, gets the full share.
    for (const Share c : { Share { 6.0, 0.0, 0.0 }, Share { 6.0, -1.0, 0.0 }, Share { 6.0, unset, 0.0 },
                           Share { 3.0, 3.0, 1.0 }, Share { 2.0, 3.0, 1.0 }, Share { unset, 3.0, 1.0 } })
        EXPECT_EQ (mixShareFor (c.wet, c.wanted), c.expected) << c.wet << " " << c.wanted;

    // wetReductionFor undoes mixedReductionDb; a share of 0 or less gives its cap, and unlike
    // wetReductionOrZero a wanted 0 dB is worked out rather than taken as nothing.
    EXPECT_NEAR (wetReductionFor (mixedReductionDb (4.0, 0.6), 0.6, 12.0), 4.0, 1e-9);
    EXPECT_EQ (wetReductionFor (3.0, 0.0, 9.0), 9.0);
    EXPECT_EQ (wetReductionFor (3.0, -0.5, 9.0), 9.0);
    EXPECT_EQ (wetReductionFor (3.0, unset, 9.0), 9.0);
    EXPECT_EQ (wetReductionFor (12.0, 0.2, 9.0), 9.0);    // the dry part alone is louder than the aim
    // The exact answer would be (0.7079 - 0.5) / 0.5 = 0.4159, or about 7.6 dB, so the cap of 2 dB
    // decides.
    EXPECT_EQ (wetReductionFor (3.0, 0.5, 2.0), 2.0);
    EXPECT_EQ (wetReductionFor (0.0, 0.5, 9.0), 0.0);
    EXPECT_EQ (wetReductionOrZero (0.0, 0.5, 9.0), 0.0);
    EXPECT_EQ (wetReductionFor (-1.0, 0.5, 9.0), 0.0);    // louder than the input cannot be asked of a reducer
}

TEST (ModeLaws, FrameAndBlockCounts)
{
    EXPECT_EQ (msToFrames (48000.0, 0.5), 24);
    // 8000 Hz for 0.01 ms is 0.08 frames; the result is held at 1 or more, so a caller dividing by
    // it does not meet 0.
    EXPECT_EQ (msToFrames (8000.0, 0.01), 1);
    EXPECT_EQ (msToFrames (44100.0, 10.0), 441);
    EXPECT_EQ (msToFrames (unset, 10.0), 1);
    // The true count of 1e307 fits a double and saturates at the integer maximum, while the next
    // one is infinite and falls back to 1. Multiplying rate by milliseconds in double before
    // scaling would give 1e310, already infinite, and make both rows alike.
    EXPECT_EQ (msToFrames (1e300, 1e10), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ (msToFrames (1e300, 1e300), 1);
    EXPECT_EQ (roundHundredths (44100.0), 441);
    EXPECT_EQ (roundHundredths (50.0), 1);
    EXPECT_EQ (roundHundredths (-50.0), 1);

    EXPECT_EQ (ceilDiv (10, 3), 4u);
    EXPECT_EQ (ceilDiv (9, 3), 3u);
    EXPECT_EQ (ceilDiv (0, 3), 0u);
    EXPECT_EQ (ceilDiv (9, 0), 0u);
    // Half the maximum is 4611686018427387903.5, rounded up. The usual (a + b - 1) / b would
    // overflow a signed 64-bit integer here.
    EXPECT_EQ (ceilDiv (std::numeric_limits<std::int64_t>::max(), 2), 4611686018427387904u);

    EXPECT_EQ (blockCount (0.0, 1024, 256), 4u);
    // 1024 / 256 is exactly 4, so a fraction in the first argument is enough to open a fifth
    // block. NaN and negative values count as 0 there.
    EXPECT_EQ (blockCount (0.5, 1024, 256), 5u);
    EXPECT_EQ (blockCount (unset, 1024, 256), 4u);
    EXPECT_EQ (blockCount (-3.0, 1024, 256), 4u);
    EXPECT_EQ (blockCount (0.0, 0, 256), 0u);
    EXPECT_EQ (blockCount (0.0, 1024, 0), 0u);
    EXPECT_EQ (blockCount (1e300, 1, 1), static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max()));

    EXPECT_EQ (cutColumnBytes (0), 262144u);
    // Each item adds 20 bytes to the fixed 262144, and the 16 bytes double to 32 on the way from 1
    // to 65 items. The largest count saturates instead of wrapping to a small size.
    EXPECT_EQ (cutColumnBytes (1), 16u + 20u + 262144u);
    EXPECT_EQ (cutColumnBytes (65), 32u + 1300u + 262144u);
    EXPECT_EQ (cutColumnBytes (std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<std::uint64_t>::max());
}

TEST (ModeLaws, CurveThreeGlueAndLimiterLaws)
{
    const ModeProfile p = modeProfile (builtIn(), 9);
    // The laws below read their factors from this profile, so the test stops here if it is not
    // valid.
    ASSERT_EQ (p.valid, 1);
    struct Case
    {
        double need, plr, expected;
    };
    // Share (plr - 6) / 6 within [0.25, 1]; value need × 0.1 × share within [0, 1].
    const Case cases[] { { 4.0, 12.0, 0.4 }, { 4.0, 30.0, 0.4 }, { 4.0, 9.0, 0.2 }, { 4.0, 0.0, 0.1 }, { 40.0, 12.0, 1.0 },
                         { -4.0, 12.0, 0.0 }, { unset, 12.0, 1.0 }, { 4.0, unset, 1.0 } };
    // A plr of 9 gives the share 0.5, so 4 × 0.1 × 0.5 = 0.2; a plr of 0 is held at 0.25 and gives
    // 0.1. NaN in either input gives the upper limit of 1, not 0.
    for (const Case c : cases)
        EXPECT_NEAR (gainLawValue (p, c.need, c.plr), c.expected, 1e-12) << c.need << " " << c.plr;

    // need = (plr - (ceiling - target)) × 0.73 - 0.60.
    EXPECT_NEAR (lawOffsetValue (p, 12.0, -1.0, -9.0), (12.0 - 8.0) * 0.73 - 0.60, 1e-12);
    // (6 - 8) × 0.73 - 0.60 = -2.06 is held at 0, and an unknown plr also gives no offset.
    EXPECT_EQ (lawOffsetValue (p, 6.0, -1.0, -9.0), 0.0);
    EXPECT_EQ (lawOffsetValue (p, unset, -1.0, -9.0), 0.0);

    const ModeProfile curve = modeProfile (builtIn(), 5);
    EXPECT_EQ (logKneeCurve (curve, 0.0), 0.0);
    EXPECT_EQ (logKneeCurve (curve, -1.0), 0.0);
    // The curve is limiterA × ln(1 + x / limiterB), here with 1.3 and 2.0, so x = 2 gives ln(2)
    // and x = 0.1 gives ln(1.05).
    EXPECT_NEAR (logKneeCurve (curve, 2.0), 1.3 * std::log (2.0), 1e-12);
    EXPECT_NEAR (logKneeCurve (curve, 0.1), 1.3 * std::log (1.05), 1e-12);
    EXPECT_EQ (logKneeCurve (ModeProfile {}, 1.0), 1.0); // a NaN knee keeps x
}

TEST (ModeProfile, CurveModesReadTheirOwnTable)
{
    struct Row
    {
        std::uint8_t mode;
        double cutMaxDb, gainSlope, lever, priorU;
    };
    // These four values change with the mode, while the checks in the loop without r hold for all
    // four modes. Exact comparison works because no arithmetic is done on the tuning numbers.
    const Row rows[] { { 5, 0.75, 1.0, -0.59, 0.0 }, { 6, 1.0, 0.8, -0.97, 0.0 }, { 7, 1.5, 0.5, -1.30, 1.24 }, { 8, 2.0, 0.114, -2.37, 1.84 } };
    for (const Row r : rows)
    {
        const ModeProfile p = modeProfile (builtIn(), r.mode);
        EXPECT_EQ (p.valid, 1) << int (r.mode);
        EXPECT_EQ (p.curve3, 0);
        EXPECT_EQ (p.limiterA, 1.3);
        EXPECT_EQ (p.limiterB, 2.0);
        EXPECT_EQ (p.toleranceDb, 0.2);
        EXPECT_EQ (p.renders, 3);
        EXPECT_EQ (p.passes, 6);
        EXPECT_EQ (p.cutMaxDb, r.cutMaxDb);
        EXPECT_EQ (p.gainSlope, r.gainSlope);
        EXPECT_EQ (p.lever, r.lever);
        EXPECT_EQ (p.priorU, r.priorU);
        EXPECT_EQ (p.needB, 0.0);
        EXPECT_EQ (p.glueMaxDb, 0.0);
    }
}

TEST (ModeProfile, CurveThreeAndFourShareOneProfile)
{
    // Modes 13 to 16 share this profile with 9 to 12, although baseMaxMode folds the two groups
    // differently.
    for (std::uint8_t mode = 9; mode <= 16; ++mode)
    {
        const ModeProfile p = modeProfile (builtIn(), mode);
        EXPECT_EQ (p.valid, 1) << int (mode);
        EXPECT_EQ (p.curve3, 1);
        EXPECT_EQ (p.limiterA, 1.0);
        EXPECT_EQ (p.limiterB, 1.0);
        EXPECT_EQ (p.renders, 5);
        EXPECT_EQ (p.passes, 6);
        EXPECT_EQ (p.cutMaxDb, 40.0);
        EXPECT_EQ (p.priorU, 0.0);
        EXPECT_EQ (p.lever, -1.0);
        EXPECT_EQ (p.gainSlope, 0.5);
        EXPECT_EQ (p.needA, -0.60);
        EXPECT_EQ (p.needB, 0.73);
        EXPECT_EQ (p.curveStepDb, 0.25);
        EXPECT_EQ (p.cutColumnMs, 0.5);
        EXPECT_EQ (p.glueFloor, 0.25);
        EXPECT_EQ (p.limiterSoftDb, 2.0);
        EXPECT_EQ (p.softToleranceDb, 0.3);
    }
}

TEST (ModeProfile, OtherModesAndGapsGiveNoValidProfile)
{
    // Neighbours on both sides of the profile range 5 to 16, plus the extremes. Passes is 0 here
    // even for mode 0, for which expectedPasses gives 4, so that count does not come from a
    // profile.
    for (const std::uint8_t mode : { 0, 1, 4, 17, 255 })
    {
        const ModeProfile p = modeProfile (builtIn(), mode);
        EXPECT_EQ (p.valid, 0) << int (mode);
        EXPECT_EQ (p.passes, 0);
        EXPECT_EQ (p.limiterA, 0.0);
    }
    // expectedPasses lifts this same entry to 1, but a profile with 0 passes is refused.
    EXPECT_EQ (modeProfile (gaps(), 5).valid, 0);  // 0 passes
    EXPECT_EQ (modeProfile (gaps(), 6).valid, 0);  // no per-mode table
    EXPECT_EQ (modeProfile (gaps(), 9).valid, 0);  // no curve3 table
    // A refused profile can hold NaN, so valid has to be checked before its numbers are used.
    EXPECT_TRUE (std::isnan (modeProfile (gaps(), 6).lever));
}
