/*
 * Checks small building blocks of a pass one by one: rounding to a bit depth, window length, lever
 * verdicts, shares, the totals record, the opening of an excess run and the cost tuning. Most
 * tests run a table of cases through one function, with the expected result beside the inputs, and
 * the rounding is also compared bit for bit with a plain formula over about two million samples.
 * Apart from two constants the tests share nothing. NaN stands for a missing number in many cases,
 * and the functions have to answer it with a defined result.
 */
#include "core/engine/ExcessRun.h"
#include "core/engine/GainReductionWindow.h"
#include "core/engine/LeverVerdict.h"
#include "core/engine/PassCostTuning.h"
#include "core/engine/PassTotals.h"
#include "core/engine/QuantiseToBits.h"
#include "core/tuning/sections/LoadedDocuments.h"
#include "tests/support/HashNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace vantrel::session;

namespace
{
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const float nanF = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (PassChecks, QuantiseToBits)
{
    struct Case
    {
        float x;
        std::int32_t bits;
        float expected;
    };
    // Full scale is uneven: at 16 bits +1.0 is held to 32767 / 32768, while -1.0 stays. Halves go
    // upward, so half a step becomes one step and minus half a step becomes 0. At the widths 18
    // and 32 the table expects 0.3 back unchanged.
    for (const Case c : { Case { 1.0f, 16, 32767.0f / 32768.0f }, Case { -1.0f, 16, -1.0f }, Case { 0.3f, 18, 0.3f },
                          Case { 0.3f, 32, 0.3f }, Case { 2.0f, 24, 8388607.0f / 8388608.0f }, Case { -3.0f, 20, -1.0f },
                          Case { 0.5f / 32768.0f, 16, 1.0f / 32768.0f }, Case { -0.5f / 32768.0f, 16, 0.0f },
                          Case { 0.25f, 24, 0.25f } })
        EXPECT_EQ (quantiseToBits (c.x, c.bits), c.expected) << c.x << " " << c.bits;
    EXPECT_TRUE (std::isnan (quantiseToBits (nanF, 16)));
    // Infinity comes back as it is, whereas the formula in the next test would clamp it to 32767 /
    // 32768. That is why the samples there are all finite.
    EXPECT_EQ (quantiseToBits (std::numeric_limits<float>::infinity(), 16), std::numeric_limits<float>::infinity());
}

TEST (PassChecks, QuantiseToBitsKeepsTheBitsOfItsFormula)
{
    // The formula as written: floor(x s + 0.5) held to -s .. s - 1, over s = 2^(bits - 1).
    const auto formula = [] (float x, std::int32_t bits)
    {
        // At 16 bits s is 32768. The work is done in double so that x * s + 0.5 is not rounded to
        // float precision before floor sees it.
        const double s = std::ldexp (1.0, bits - 1);
        return static_cast<float> (std::clamp (std::floor (static_cast<double> (x) * s + 0.5), -s, s - 1.0) / s);
    };
    std::vector<float> xs { 0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 1e30f, -1e30f, std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), -1e-40f };
    for (const std::int32_t bits : { 16, 20, 24 })
    {
        // The grid's half steps and their neighbours, near zero and near full scale.
        const double s = std::ldexp (1.0, bits - 1);
        // Rounding changes direction at these points, so a shortcut that is off by one float shows
        // up here first. At k = s - 1 and k = s the half step also meets the clamp. nextafter
        // takes the nearest float on either side; the 10 gives only the direction.
        for (const double k : { 0.0, 1.0, 2.0, 1000.0, s - 2.0, s - 1.0, s })
            for (const double sign : { 1.0, -1.0 })
            {
                const auto half = static_cast<float> (sign * (k + 0.5) / s);
                xs.insert (xs.end(), { half, std::nextafter (half, 10.0f), std::nextafter (half, -10.0f) });
            }
    }
    // Every seventh sample is made 10000 times smaller, so that values of only a few steps around
    // zero are covered as well.
    for (std::int64_t i = 0; i < 2000000; ++i)
        xs.push_back (static_cast<float> (1.2 * hashnoise::noiseAt (0, i) * (i % 7 == 0 ? 1e-4 : 1.0)));
    for (const std::int32_t bits : { 16, 20, 24 })
        for (const float x : xs)
        {
            const float got = quantiseToBits (x, bits);
            const float want = formula (x, bits);
            // Compares the bytes because == treats -0.0 and 0.0 as equal. For an input of -0.0 the
            // formula gives +0.0, and the function must do the same. ASSERT stops at the first
            // mismatch instead of reporting millions.
            ASSERT_EQ (std::memcmp (&got, &want, sizeof got), 0) << x << " at " << bits << " bits: " << got << " against " << want;
        }
}

TEST (PassChecks, GainReductionWindowIsFourMilliseconds)
{
    struct Case
    {
        double rate;
        std::int64_t frames;
    };
    // 44100 x 0.004 is 176.4, which becomes 176, and 100 x 0.004 is 0.4, which is raised to 1.
    // Rates that are zero, negative, NaN or infinite give 1 as well, so the length can be used as
    // a divisor or a window size.
    for (const Case c : { Case { 48000.0, 192 }, Case { 44100.0, 176 }, Case { 192000.0, 768 }, Case { 100.0, 1 },
                          Case { 0.0, 1 }, Case { -48000.0, 1 }, Case { notANumber, 1 },
                          Case { std::numeric_limits<double>::infinity(), 1 } })
        EXPECT_EQ (grWindowFrames (c.rate), c.frames) << c.rate;
}

TEST (PassChecks, LeverVerdicts)
{
    LeverPlan plan;
    plan.total = 1.0;
    plan.scaleDb = 10.0;            // a 10 dB plan: the tolerance is max(0.1, 0.3) = 0.3 dB
    plan.measuredTotalDb = 8.0;
    plan.thirdKnobMaximum = 6.0;
    struct Case
    {
        // share is the planned part of the total, NaN when there is no plan; measuredDb is what
        // the lever did. third selects thirdKnobMaximum, 6 here, as the top of the knob in place
        // of 1.
        double share, measuredDb;
        bool ran;
        std::optional<double> knob;
        bool third;
        int code;
    };
    const std::optional<double> none;
    // The knob counts as at its end when it is very near: 5.995 of 6 is the top, and 0.0005, or
    // 0.005 for the third lever, is the bottom. For a lever that did not run the 0.3 dB tolerance
    // does not apply: 0.2 dB measured already gives code 6, while 0.04 dB passes.
    for (const Case c : {
             Case { notANumber, 1.0, true, 0.5, false, 9 },       // no plan
             Case { 0.4, 4.2, true, 0.5, false, 0 },       // 4 dB planned, 4.2 measured
             Case { 0.9, 2.0, true, 1.0, false, 1 },       // short with the knob at the top
             Case { 0.1, 6.0, true, 0.0005, false, 2 },    // beyond with the knob at the bottom
             Case { 0.9, 2.0, true, 5.995, true, 3 },      // the cut lever at its own maximum
             Case { 0.1, 6.0, true, 0.005, true, 4 },
             Case { 0.2, 0.5, false, none, false, 6 },     // planned but never ran
             Case { 0.0, 0.2, false, none, false, 6 },     // measured work without running
             Case { 0.0003, 0.04, false, none, false, 0 }, // nothing planned, nothing done
             Case { 0.9, 2.0, true, 0.5, false, 7 },       // short with room on the knob
             Case { 0.1, 6.0, true, 0.5, true, 7 },        // beyond with room on the knob
             Case { 0.9, 2.0, true, none, false, 7 },      // ran without a knob reading
             Case { 1.7, 10.2, true, 0.5, false, 0 },      // a share above 1 counts as 1
         })
    {
        const LeverVerdict v = leverVerdict (plan, c.share, c.measuredDb, c.ran, c.knob, c.third);
        EXPECT_EQ (v.code, c.code) << c.share << " " << c.measuredDb;
        EXPECT_EQ (v.planned.has_value(), ! std::isnan (c.share));
        // Divides by measuredTotalDb and is not clamped, unlike the planned share: the last case
        // gives 10.2 / 8 = 1.275.
        EXPECT_DOUBLE_EQ (v.measuredShare, c.measuredDb / 8.0);
        // The knob is handed on only when the lever ran and a reading exists.
        EXPECT_EQ (v.knob.has_value(), c.ran && c.knob.has_value());
    }
    plan.scaleDb = notANumber; // without a scale no planned value is within the tolerance
    EXPECT_EQ (leverVerdict (plan, 0.0, 0.05, true, 0.5, false).code, 7);
}

TEST (PassChecks, ShareOf)
{
    // Shares are held to 0 .. 1, so 5 of 4 gives 1 and -1 of 4 gives 0. A total that is zero,
    // negative or NaN has no share at all, which callers must tell apart from a share of 0.
    EXPECT_EQ (shareOf (1.0, 4.0), 0.25);
    EXPECT_EQ (shareOf (5.0, 4.0), 1.0);
    EXPECT_EQ (shareOf (-1.0, 4.0), 0.0);
    EXPECT_FALSE (shareOf (1.0, 0.0).has_value());
    EXPECT_FALSE (shareOf (1.0, -2.0).has_value());
    EXPECT_FALSE (shareOf (1.0, notANumber).has_value());
}

TEST (PassTotals, MovedAndSwappedKeepEveryBandRow)
{
    PassTotals a;
    for (int band = 0; band < 24; ++band)
    {
        // Each row gets values derived from its own index, so a row that is lost, doubled or out
        // of place after the copy, move or swap shows up in the checks.
        BandRow row;
        row.band = band;
        row.valueIndex = band % 5;
        row.trace.maximum = band * 0.5;
        a.bandRows.push_back (row);
    }
    ASSERT_TRUE (a.histograms[0].prepare (0.0, 400.0, 0.01));
    a.sectionLists[1].sections.resize (3);
    a.probeRows[31].gainDb = 7.0;
    a.rowCount = 32;

    // Copied before the move, since a is not to be read afterwards. The copy is checked at the
    // end, to show that neither the move nor the swap reached into it.
    PassTotals copy = a;
    PassTotals moved = std::move (a);
    ASSERT_EQ (moved.bandRows.size(), 24u);
    EXPECT_EQ (moved.bandRows[23].trace.maximum, 11.5);
    // 0 to 400 in steps of 0.01 makes 40000 intervals and 40001 bins, both ends included.
    EXPECT_EQ (moved.histograms[0].bins.size(), 40001u);
    EXPECT_EQ (moved.sectionLists[1].sections.size(), 3u);

    PassTotals other;
    other.bandRows.resize (2);
    swap (moved, other);
    EXPECT_EQ (moved.bandRows.size(), 2u);
    ASSERT_EQ (other.bandRows.size(), 24u);
    for (int band = 0; band < 24; ++band)
    {
        EXPECT_EQ (other.bandRows[static_cast<std::size_t> (band)].band, band);
        EXPECT_EQ (copy.bandRows[static_cast<std::size_t> (band)].valueIndex, band % 5);
    }
    EXPECT_EQ (other.probeRows[31].gainDb, 7.0);
    EXPECT_EQ (other.rowCount, 32);
    EXPECT_TRUE (std::isnan (other.probeRows[0].statistic));
}

TEST (ExcessRun, OpensOnlyForAKindACountAndALimit)
{
    // The run works on a minus b, which is 2, 4 and 6. Starting at index 1 therefore means a
    // difference of 4, and the current index 2 stands at 6.
    const double a[] { -10.0, -8.0, -6.0 };
    const double b[] { -12.0, -12.0, -12.0 };
    const double values[] { 100.0, 200.0, 300.0 };
    // Packs the kind and the threshold into one number, so the returned score proves which limit
    // and run it was given: kind 4 with a threshold of 5.25 gives 4005.25.
    const auto score = [] (const ExcessLimit& l, const ExcessRunRecord& r, void*) { return r.threshold + l.kind * 1000.0; };
    struct Case
    {
        std::int32_t kind;
        std::int64_t count;
        double limit, secondary, margin;
        bool opens;
        double threshold; // when it opens
        bool scored;
    };
    // A run opens while its starting difference is not above the threshold, so 4.0 opens at 4 and
    // 3.5 does not. Kind 3 with a secondary of 2.5 lowers 6 to 4. Kind 4 with a margin of 1.5
    // gives 5.25 and is scored, as 4 is still below 6 - 1.5; a margin of 3 puts that bound at 3.
    for (const Case c : {
             Case { 0, 3, 5.0, 1.0, 1.0, false, 0.0, false },
             Case { 5, 3, 5.0, 1.0, 1.0, false, 0.0, false },
             Case { 1, 0, 5.0, 1.0, 1.0, false, 0.0, false },
             Case { 1, 3, notANumber, 1.0, 1.0, false, 0.0, false },
             Case { 1, 3, 4.0, 1.0, 1.0, true, 4.0, true },       // d = 4 at index 1 with the offset 0
             Case { 1, 3, 3.5, 1.0, 1.0, false, 0.0, false },     // the limit lies below d
             Case { 2, 3, 6.0, 1.0, 1.0, true, 6.0, true },
             Case { 3, 3, 6.0, 2.5, 1.0, true, 4.0, true },       // limit - 0.8 x secondary
             Case { 3, 3, 6.0, notANumber, 1.0, true, 6.0, true },       // a secondary of no number counts as 0
             Case { 4, 3, 6.0, 1.0, 1.5, true, 5.25, true },      // limit - 0.5 x margin
             Case { 4, 3, 6.0, 1.0, 3.0, true, 4.5, false },      // d reaches limit - margin: opened, not scored
         })
    {
        ExcessRunContext context;
        context.levelsA = a;
        context.levelsB = b;
        context.values = values;
        context.length = 3;
        context.current = 2;
        context.limit = { c.kind, c.count, c.limit, c.secondary, c.margin };
        context.score = score;
        const double s = openExcessRun (context, 1);
        EXPECT_EQ (context.run.open != 0, c.opens) << c.kind << " " << c.limit;
        // A NaN return has two meanings, not opened or opened without a score, so run.open is
        // checked separately.
        EXPECT_EQ (! std::isnan (s), c.scored) << c.kind << " " << c.limit;
        if (! c.opens)
            continue;
        EXPECT_EQ (context.run.threshold, c.threshold);
        EXPECT_EQ (context.run.startValue, 200.0);
        EXPECT_EQ (context.run.startDifference, 4.0);
        EXPECT_EQ (context.run.currentValue, 300.0);
        EXPECT_EQ (context.run.currentDifference, 6.0);
        // The peak begins with the value at the start index, even though the current value of 300
        // is already higher.
        EXPECT_EQ (context.run.peakValue, 200.0);
        if (c.scored)
        {
            EXPECT_EQ (s, c.threshold + c.kind * 1000.0);
        }
    }
    ExcessRunContext outside;
    outside.levelsA = a;
    outside.levelsB = b;
    outside.values = values;
    outside.length = 3;
    outside.limit = { 1, 3, 10.0, 0.0, 0.0 };
    // An index equal to the length must be refused before the arrays are read. This call goes
    // first because it leaves the run closed; the next one opens it at a difference of 2, under
    // the limit of 10.
    EXPECT_TRUE (std::isnan (openExcessRun (outside, 3)));
    EXPECT_EQ (outside.run.open, 0);
    EXPECT_TRUE (std::isnan (openExcessRun (outside, 0))); // opens, but nothing scores it
    EXPECT_EQ (outside.run.open, 1);
}

TEST (PassChecks, CostTuningComesFromTheBoundTable)
{
    const config::Loaded loaded = config::load();
    // The numbers below pin the values in the loaded table, so changing one there means changing
    // it here too.
    const PassCostTuning t = readCostTuning (loaded.tuning.cost);
    const PassCostTuning defaults;
    EXPECT_EQ (t.activityBelowIntegratedLu, 42.0);
    // Compared with the struct's own default instead of a number, so this holds as long as the
    // table and the default agree.
    EXPECT_EQ (t.activityFloorLufs, defaults.activityFloorLufs);
    EXPECT_EQ (t.tooQuietBelowLufs, -55.0);
    EXPECT_EQ (t.changeLu, 3.0);
    EXPECT_EQ (t.minSeconds, 8.0);
    EXPECT_EQ (t.minComparedShare, 0.5);
    EXPECT_EQ (t.quantile, 0.95);
    EXPECT_EQ (t.worstNamedAbove, 2);
    EXPECT_EQ (t.masterShorterByAtMost, 0.1);
    EXPECT_EQ (t.highPassHz, 1.0);
    EXPECT_EQ (t.lowPassHz, 8.0);
    EXPECT_EQ (t.settleSeconds, 2.0);
    EXPECT_EQ (t.minTraceRateHz, 40.0);
}
