/*
 * Drives the gain search one step at a time without audio: a test plants probe rows and loudness
 * values by hand, calls a step method and checks the gain, offset, kind or flags it leaves. Most
 * limits work in keys, a key being gain minus offset. A row and its excess share one index, so a
 * row that should count for the cap needs both before a method reads them. Further tests cover the
 * functions that turn a search into figures, pass records and causes, and the block-aligned
 * latency of the engine.
 */
#include "core/engine/GainSearch.h"
#include "core/engine/LandingCauses.h"
#include "core/engine/LandingFigure.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/PassRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
// NaN marks a value as not there: an excess not measured, a prior slope not given, a second row
// that a case leaves out.
constexpr double unset = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

/** A search between two passes: aim -14 LUFS, ceiling -1 dBTP with a 0.05 dB margin, its next
    probe at gain 0 and offset -1. */
std::unique_ptr<GainSearch> searchAtRest()
{
    auto s = std::make_unique<GainSearch>();
    s->settings.aim = -14.0;
    s->settings.tolerance = 0.1;
    s->settings.ceiling = -1.0;
    s->settings.peakMargin = 0.05;
    s->gainDb = 0.0;
    s->offsetDb = -1.0;
    // A row whose excess stays NaN is passed over by the cap limits, so a test opts in through
    // addRow.
    s->excess.fill (unset);
    return s;
}

/** Appends a row at key `key` (offset -1) with statistic excess `excess`. */
void addRow (GainSearch& s, double key, double excess, ProbeRow::Kind kind = ProbeRow::Kind::ordinaryStep)
{
    ProbeRow& row = s.rows[static_cast<std::size_t> (s.rowCount)];
    row.offsetDb = -1.0;
    // The key is gain minus offset, so at offset -1 a row at key -5 gets gain -6.
    row.gainDb = key - 1.0;
    row.truePeak = -1.5;
    row.kind = kind;
    s.excess[static_cast<std::size_t> (s.rowCount)] = excess;
    ++s.rowCount;
}

/** Makes the newest row: the probe at the current gain and offset measured at `loudness` with a
    true peak that leaves the offset where it is. */
void measured (GainSearch& s, double loudness)
{
    ProbeRow& row = s.rows[static_cast<std::size_t> (s.rowCount)];
    row.gainDb = s.gainDb;
    row.offsetDb = s.offsetDb;
    row.loudness = loudness;
    // Ceiling less margin is -1.05 dBTP, the peak at which the ceiling correction is zero, so any
    // change of key comes from the gain alone.
    row.truePeak = s.settings.ceiling - s.settings.peakMargin;
    ++s.rowCount;
}
} // namespace

TEST (GainSearchSteps, NextGainClampsTheKeyAndTheStep)
{
    struct Case { double gain, loudness, expectedGain; };
    // A proposed key of 80 dB is cut to a gain of +60; a raise of 70 dB to 24 dB per step; a raise
    // within reach is taken whole at the prior slope of 1.
    for (const Case c : { Case { 57.0, -36.0, 60.0 }, Case { 0.0, -84.0, 24.0 }, Case { 0.0, -20.0, 6.0 },
                          Case { 0.0, 20.0, -24.0 } })
    {
        auto s = searchAtRest();
        s->gainDb = c.gain;
        measured (*s, c.loudness);
        // At gain 57 the probe is 22 LU short, within the 24 dB step, so it is the gain limit that
        // cuts 79 to 60. The last case is 34 LU too loud and falls by 24.
        s->nextGain (true);
        EXPECT_EQ (s->gainDb, c.expectedGain) << c.gain << " " << c.loudness;
        EXPECT_EQ (s->offsetDb, -1.0);
        EXPECT_EQ (s->nextKind, ProbeRow::Kind::ordinaryStep);
        // Row numbers count from 1, with 0 for none. The probe is remembered with its key so that
        // the next step can measure a slope.
        EXPECT_EQ (s->previousProbe, 1);
        EXPECT_EQ (s->previousKey, c.gain + 1.0);
    }
}

TEST (GainSearchSteps, AnInvalidProbeRaisesTheGainByItsSilence)
{
    // The expected gains fit -20 minus the output level, held to 0..48: -50 gives 30, -150 would
    // give 130 and stops at 48, -10 stops at 0. A NaN level gives no raise.
    struct Case { double outputLevel, expectedGain; };
    for (const Case c : { Case { -150.0, 48.0 }, Case { -50.0, 30.0 }, Case { -10.0, 0.0 }, Case { unset, 0.0 } })
    {
        auto s = searchAtRest();
        measured (*s, unset);
        s->running.measurement.outputLevelDb = c.outputLevel;
        s->nextGain (false);
        EXPECT_EQ (s->gainDb, c.expectedGain) << c.outputLevel;
        EXPECT_EQ (s->offsetDb, -1.0);
        // An invalid probe has no loudness to draw a slope from, so it is not remembered.
        EXPECT_EQ (s->previousProbe, 0);
    }
}

TEST (GainSearchSteps, MeasuredSlopesOutsideTheirRangeAreNotTrusted)
{
    // The probe is 0.1 LU short; the step is 0.1 / slope. The previous probe lies 2 dB of key
    // lower, at a loudness that makes the measured slope the case's.
    struct Case { double measuredSlope, prior, expectedStep; };
    // A slope of 1.3 gives way to the prior, which is 1 when unset; a prior of 0.5 makes the step
    // 0.1 / 0.5 = 0.2. A slope of 0.005 is instead raised to 0.01, hence 10 dB. A negative slope
    // also gives way, and a prior of 2 acts as 1.
    for (const Case c : { Case { 1.3, unset, 0.1 }, Case { 1.3, 0.5, 0.2 }, Case { 0.005, unset, 10.0 }, Case { 0.5, unset, 0.2 },
                          Case { -0.5, 2.0, 0.1 } })
    {
        auto s = searchAtRest();
        s->settings.priorSlope = c.prior;
        s->gainDb = 3.0;
        measured (*s, -14.1);
        s->previousProbe = 1;
        s->previousKey = 4.0 - 2.0;
        // Loudness is remembered relative to the offset, here -14.1 + 1 = -13.1, so a change of
        // offset between probes does not pass for slope.
        s->previousLoudness = (-14.1 + 1.0) - c.measuredSlope * 2.0;
        s->nextGain (true);
        EXPECT_NEAR (s->gainDb, 3.0 + c.expectedStep, 1e-9) << c.measuredSlope;
    }
}

TEST (GainSearchSteps, FirstStepOvershootGoesOnceInTheStepsDirection)
{
    auto s = searchAtRest();
    s->settings.firstStepOvershoot = 1.5;
    s->firstStep = 1;
    // 10 LU short is a step of 10 dB, plus the 1.5 in the same direction. Clearing firstStep keeps
    // the extra out of later steps.
    measured (*s, -24.0);
    s->nextGain (true);
    EXPECT_EQ (s->gainDb, 11.5);
    EXPECT_EQ (s->firstStep, 0);
}

TEST (GainSearchSteps, TheAimBracketHoldsTheNextKey)
{
    auto s = searchAtRest();
    s->gainDb = 2.0;
    // The numbers are loudness, gain and offset, then a presence flag. Gain 2 at offset -1 is key
    // 3, so the next key stops at 2.999, where the probe alone would have asked for 9.
    s->below = AimBracket { -14.5, 1.0, -1.0, 1 };
    s->above = AimBracket { -13.5, 2.0, -1.0, 1 };
    measured (*s, -20.0);                // asks for 6 dB more, the bracket allows up to 2 - 0.001
    s->nextGain (true);
    EXPECT_NEAR (s->gainDb, 1.999, 1e-12);
    EXPECT_EQ (s->nextKind, ProbeRow::Kind::interpolationInBracket);
}

TEST (GainSearchSteps, NextCeilingFollowsTheTruePeak)
{
    auto s = searchAtRest();
    s->offsetDb = -3.0;
    // 0.3 dB over the ceiling: exactly 0.35 dB lower (0.3 back and 0.05 of margin).
    EXPECT_EQ (s->nextCeiling (-0.7), -3.0 - 0.35);
    // 30 dB under: at most 24 dB up, and never above the ceiling.
    EXPECT_EQ (s->nextCeiling (-31.05), -1.0);
    // From -40 the 24 dB limit on a raise shows by itself, as -16 is still far below the ceiling.
    s->offsetDb = -40.0;
    EXPECT_EQ (s->nextCeiling (-71.05), -16.0);
    s->offsetDb = -59.0;
    EXPECT_EQ (s->nextCeiling (40.0), -60.0);
}

TEST (GainSearchSteps, PlainLimitKeepsUnderTheFirstRowOverTheCap)
{
    struct Row { double key, excess; };
    struct Case { std::vector<Row> rows; double proposed, expected; ProbeRow::Kind kind; };
    // A marker that tells whether plainLimit left nextKind alone, as it does when the proposal
    // already passes.
    const auto untouched = static_cast<ProbeRow::Kind> (9);
    // Between the highest row under the cap and the lowest row over it, the key is cut at the
    // straight-line crossing: -0.5 at -8 and 0.5 at -5 give a fraction of 0.5 / (0.5 + 0.5), so
    // -6.5. Holding the fraction to 0.2..0.8 keeps the probe off the known rows. With no row under
    // the cap, the key drops below the lowest over-cap row by three times its excess, at least 1
    // dB. An excess of exactly 0 counts as under, as the last case shows.
    const std::vector<Case> cases {
        { { { -8.0, -0.5 }, { -5.0, 0.5 } }, -6.0, -6.5, ProbeRow::Kind::interpolationInBracket },
        { { { -8.0, -0.5 }, { -5.0, 0.5 } }, -7.0, -7.0, untouched },
        { { { -3.0, 0.2 }, { -5.0, 0.5 } }, -4.0, -6.5, ProbeRow::Kind::extrapolationToCap },   // -5 - max(1, 1.5)
        { { { -3.0, 0.2 }, { -5.0, 0.1 } }, -4.0, -6.0, ProbeRow::Kind::extrapolationToCap },   // -5 - max(1, 0.3)
        { { { -8.0, -0.05 }, { -5.0, 0.95 } }, 0.0, -8.0 + 3.0 * 0.2, ProbeRow::Kind::interpolationInBracket }, // 0.05 raised to 0.2
        { { { -8.0, -0.95 }, { -5.0, 0.05 } }, 0.0, -8.0 + 3.0 * 0.8, ProbeRow::Kind::interpolationInBracket }, // 0.95 lowered to 0.8
        { { { -8.0, -0.5 }, { -6.0, unset } }, 3.0, 3.0, untouched },                                // nothing over the cap
        { { { -9.0, -0.5 }, { -8.0, 0.0 }, { -5.0, 0.5 }, { -4.0, 0.1 } }, 0.0, -8.0 + 3.0 * 0.2, ProbeRow::Kind::interpolationInBracket },
    };
    for (const Case& c : cases)
    {
        auto s = searchAtRest();
        s->nextKind = untouched;
        for (const Row r : c.rows)
            addRow (*s, r.key, r.excess);
        EXPECT_NEAR (s->plainLimit (c.proposed), c.expected, 1e-12) << c.proposed;
        EXPECT_EQ (s->nextKind, c.kind) << c.proposed;
    }
}

TEST (GainSearchSteps, CapLimitedGainUsesThePlainLimitWithoutExtrapolation)
{
    auto s = searchAtRest();
    addRow (*s, -8.0, -0.5);
    addRow (*s, -5.0, 0.5);
    // The result is a key, not a gain: the same -6.5 that plainLimit finds for these two rows.
    EXPECT_EQ (s->capLimitedGain (0.0), -6.5);
}

TEST (GainSearchSteps, RegulaFalsiHalvesTheSameOverCapRowAtMostEightTimes)
{
    auto s = searchAtRest();
    s->settings.capExtrapolation = 1;
    s->settings.step = 0.05;
    addRow (*s, -8.0, -0.5);
    addRow (*s, -5.0, 10.0);
    std::vector<double> keys;
    for (int call = 0; call < 11; ++call)
    {
        keys.push_back (s->capLimitedGain (100.0));
        EXPECT_EQ (s->nextKind, ProbeRow::Kind::interpolationInBracket);
        // Each call that meets the same over-cap row halves its excess, 10, 5, 2.5 and so on,
        // which pulls the crossing towards that row instead of letting it creep up from below.
        // Call 0 gives -8 + 0.5 / 10.5 x 3 = -7.857, held to -7.85 by the 5 % margin; call 1 gives
        // -7.727.
        const double halved = 10.0 / std::pow (2.0, std::min (call, 8));
        const double expected = std::clamp (-8.0 + 0.5 / (halved + 0.5) * 3.0, -8.0 + 0.15, -5.0 - 0.15);
        EXPECT_NEAR (keys.back(), expected, 1e-12) << call;
    }
    EXPECT_LT (keys[0], keys[1]);
    EXPECT_LT (keys[7], keys[8]);
    // From call 8 on the excess stays at 10 / 256 and the key rests near -5.217, while
    // halvingCount goes on counting calls.
    EXPECT_EQ (keys[8], keys[9]);
    EXPECT_EQ (keys[9], keys[10]);
    EXPECT_EQ (s->halvingCount, 11);

    // A new lowest over-cap row starts the halving again.
    addRow (*s, -6.0, 10.0);
    EXPECT_NEAR (s->capLimitedGain (100.0), -8.0 + 0.05 * 2.0, 1e-12);    // -7.905 held 5 % inside the bracket
    // Had the old count been kept, the key would have come out near -6.145. keyMemory holds the
    // over-cap key the count belongs to.
    EXPECT_EQ (s->keyMemory, -6.0);
    EXPECT_EQ (s->halvingCount, 1);
}

TEST (GainSearchSteps, ACrossingWithinAStepOfTheUnderCapRowStepsPastIt)
{
    auto s = searchAtRest();
    s->settings.capExtrapolation = 1;
    s->settings.step = 0.5;
    // The straight line crosses the cap 0.0006 dB above this row, where a probe would nearly
    // repeat it. The key goes to -7.51 instead.
    addRow (*s, -8.0, -0.01);
    addRow (*s, -5.0, 50.0);
    EXPECT_NEAR (s->capLimitedGain (100.0), -8.0 + 0.5 - 0.01, 1e-12);
    EXPECT_EQ (s->nextKind, ProbeRow::Kind::stepPastCap);
}

TEST (GainSearchSteps, ExtrapolationTowardsTheCapFromAbove)
{
    struct Case { double secondKey, secondExcess, expected; };
    // The slope of the excess per dB from the two lowest rows over the cap, 0.75 without a second,
    // clamped to 0.2..2; the key b / slope + half a step under the lowest, at least a step under it.
    for (const Case c : { Case { unset, unset, -5.0 - 1.5 / 0.75 - 0.125 }, Case { -4.0, 2.5, -5.0 - 1.5 - 0.125 },
                          Case { -4.0, 1.6, -5.0 - 1.5 / 0.2 - 0.125 }, Case { -4.0, 9.0, -5.0 - 0.75 - 0.125 } })
    {
        auto s = searchAtRest();
        s->settings.capExtrapolation = 1;
        // Without a second row the key is -7.125. A second row with excess 2.5 gives slope 1 and
        // -6.625; 1.6 gives 0.1, raised to 0.2; 9 gives 7.5, lowered to 2.
        s->settings.step = 0.25;
        addRow (*s, -5.0, 1.5);
        if (! std::isnan (c.secondKey))
            addRow (*s, c.secondKey, c.secondExcess);
        EXPECT_NEAR (s->capLimitedGain (100.0), c.expected, 1e-12) << c.secondExcess;
        EXPECT_EQ (s->nextKind, ProbeRow::Kind::extrapolationToCap);
    }
    auto s = searchAtRest();
    s->settings.capExtrapolation = 1;
    s->settings.step = 0.25;
    // 0.01 / 0.75 + 0.125 is about 0.138 dB, less than a step, so the full step of 0.25 applies.
    addRow (*s, -5.0, 0.01);
    EXPECT_EQ (s->capLimitedGain (100.0), -5.25);
}

TEST (GainSearchSteps, CapCeilingKeyFromTheRowsUnderTheCap)
{
    auto s = searchAtRest();
    s->settings.capExtrapolation = 1;
    EXPECT_EQ (s->capCeilingKey(), infinite);                      // no cap
    s->settings.statisticCap = 2.0;
    EXPECT_EQ (s->capCeilingKey(), infinite);                      // no row under it
    // The statistic at this row is cap plus excess, 2 - 1 = 1. The logarithm is of cap over s, and
    // the limit comes to about -4.591.
    addRow (*s, -6.0, -1.0);
    // s = min(2, 2 - 1) = 1: -6 + 1 + ln 2 / 2 + 1/16.
    EXPECT_NEAR (s->capCeilingKey(), -6.0 + 1.0 + std::log (2.0) / 2.0 + 0.0625, 1e-12);
    // The smaller of the two limits counts, so the secant's -2 changes nothing.
    addRow (*s, -8.0, -1.5);
    // The secant through (-8, -1.5) and (-6, -1) reaches 0 at -2.
    EXPECT_NEAR (s->capCeilingKey(), -6.0 + 1.0 + std::log (2.0) / 2.0 + 0.0625, 1e-12);
    addRow (*s, -7.0, -0.25);                                 // second highest now, but its excess is higher
    EXPECT_NEAR (s->capCeilingKey(), -6.0 + 1.0 + std::log (2.0) / 2.0 + 0.0625, 1e-12);
    auto t = searchAtRest();
    t->settings.statisticCap = 2.0;
    addRow (*t, -8.0, -1.9);
    addRow (*t, -6.0, -1.5);
    // s = 0.5; the secant -6 + 1.5 x 2 / 0.4 = 1.5 lies above the first limit.
    EXPECT_NEAR (t->capCeilingKey(), -6.0 + 1.5 + std::log (4.0) / 2.0 + 0.0625, 1e-12);
    // Through (-6, -1.5) and (-5, -0.1) the excess rises 1.4 per dB, so the secant limit is
    // -4.866. The first limit would be about -4.812, so now the secant decides.
    addRow (*t, -5.0, -0.1);
    EXPECT_NEAR (t->capCeilingKey(), -5.0 + 0.1 / 1.4 + 0.0625, 1e-12);
    // capLimitedGain without an over-cap row takes the smaller of the proposal and this key.
    t->settings.capExtrapolation = 1;
    EXPECT_NEAR (t->capLimitedGain (100.0), -5.0 + 0.1 / 1.4 + 0.0625, 1e-12);
    EXPECT_EQ (t->capLimitedGain (-9.0), -9.0);
}

TEST (GainSearchSteps, BestAtTheCapAndTheStatisticExcess)
{
    auto s = searchAtRest();
    s->settings.step = 0.5;
    s->settings.statisticCap = 3.0;
    s->settings.cappedStatistic = CappedStatistic::p95;
    addRow (*s, -5.0, 0.5);
    // The best is at the cap when it is accepted, too quiet, and within a step under an over-cap
    // row. The checks below break one condition at a time, then restore it.
    s->accepted = 1;
    s->bestLoudness = -14.5;
    s->bestGainDb = -6.4;
    s->bestOffsetDb = -1.0;                                   // key -5.4: within a step under -5
    EXPECT_TRUE (s->bestAtCap());
    s->bestLoudness = -14.05;
    EXPECT_FALSE (s->bestAtCap());                            // within tolerance of the aim
    s->bestLoudness = -14.5;
    s->bestGainDb = -7.0;
    EXPECT_FALSE (s->bestAtCap());                            // more than a step under
    s->bestGainDb = -6.4;
    s->above.present = 1;
    EXPECT_FALSE (s->bestAtCap());
    s->above.present = 0;
    // A cutCalibration row does not count as evidence of the cap, even with an excess of 0.5.
    s->rows[0].kind = ProbeRow::Kind::cutCalibration;
    EXPECT_FALSE (s->bestAtCap());

    // The excess of the running totals' capped statistic over the cap.
    s->running.statisticsPresent = 1;
    s->running.limiterSummary.p95 = 3.5;
    // The argument is a row number counted from 1, and the result says whether the row keeps to
    // the cap. 3.5 - 3 = 0.5 is over, so the excess is stored and the flag set.
    EXPECT_FALSE (s->statisticExcess (1));
    EXPECT_EQ (s->excess[0], 0.5);
    EXPECT_NE (s->rows[0].flags & ProbeRow::overCap, 0);
    s->rows[0].flags = 0;
    s->running.limiterSummary.p95 = 3.0;
    EXPECT_TRUE (s->statisticExcess (1));
    EXPECT_EQ (s->excess[0], 0.0);
    EXPECT_EQ (s->rows[0].flags, 0);
    // Without statistics the row passes, and its NaN excess keeps it out of the cap limits.
    s->running.statisticsPresent = 0;
    EXPECT_TRUE (s->statisticExcess (1));
    EXPECT_TRUE (std::isnan (s->excess[0]));
}

TEST (GainSearchSteps, TheCappedStatisticBySelector)
{
    auto s = searchAtRest();
    PassTotals totals;
    totals.limiterSummary.mean = 1.0;
    totals.limiterSummary.p95 = 2.0;
    totals.limiterSummary.maximum = 4.0;
    totals.limiterSummary.quantileAtLevel = 3.0;
    EXPECT_TRUE (std::isnan (s->statistic (totals)));
    totals.statisticsPresent = 1;
    struct Case { CappedStatistic selector; double expected; };
    using C = CappedStatistic;
    // The four values differ so that a mixed-up selector shows. Selectors outside the enumeration
    // read the maximum.
    for (const Case c : { Case { C::mean, 1.0 }, Case { C::p95, 2.0 }, Case { C::maximum, 4.0 }, Case { C::quantileAtLevel, 3.0 },
                          Case { static_cast<C> (7), 4.0 }, Case { static_cast<C> (-1), 4.0 } })
    {
        s->settings.cappedStatistic = c.selector;
        EXPECT_EQ (s->statistic (totals), c.expected) << static_cast<int> (c.selector);
    }

    // The settled statistic: only after a landing through the alternative acceptance.
    s->settings.cappedStatistic = CappedStatistic::p95;
    s->last = totals;
    EXPECT_TRUE (std::isnan (s->settledStatistic()));
    s->state = GainSearchState::landed;
    EXPECT_TRUE (std::isnan (s->settledStatistic()));
    s->alternateAccepted = 1;
    EXPECT_EQ (s->settledStatistic(), 2.0);
    s->accepted = 1;
    EXPECT_TRUE (std::isnan (s->settledStatistic()));
    s->accepted = 0;
    s->state = GainSearchState::ended;
    EXPECT_TRUE (std::isnan (s->settledStatistic()));

    // The shortfall: only a landed search whose best is the gentlest probe over the cap.
    constexpr GainSearchState landed = GainSearchState::landed;
    struct Shortfall { GainSearchState state; std::uint8_t cappedBest, accepted, statistics; bool number; };
    // The first case meets all conditions and each later one breaks a single one. The expected 2.0
    // equals the p95 held in last.
    for (const Shortfall c : { Shortfall { landed, 1, 0, 1, true }, Shortfall { landed, 1, 0, 0, false }, Shortfall { landed, 0, 0, 1, false },
                               Shortfall { landed, 1, 1, 1, false }, Shortfall { GainSearchState::ended, 1, 0, 1, false },
                               Shortfall { GainSearchState::finalPrepare, 1, 0, 1, false } })
    {
        s->state = c.state;
        s->cappedBest = c.cappedBest;
        s->accepted = c.accepted;
        s->last.statisticsPresent = c.statistics;
        const double shortfall = s->landingShortfall();
        EXPECT_EQ (std::isfinite (shortfall), c.number) << int (c.state) << int (c.cappedBest) << int (c.accepted);
        if (c.number)
            EXPECT_EQ (shortfall, 2.0);
    }
}

TEST (GainSearchSteps, ResetSelectionStartsANewEpoch)
{
    auto s = searchAtRest();
    addRow (*s, -5.0, 0.5);
    addRow (*s, -6.0, -0.5);
    s->accepted = s->cappedBest = s->fallbackBest = s->efficiencyStop = 1;
    s->below.present = s->above.present = 1;
    s->bestRow = 2;
    s->bestDistance = 0.3;
    s->keyMemory = -5.0;
    s->halvingCount = 3;
    s->previousProbe = 1;
    s->resetSelection();
    EXPECT_EQ (s->accepted + s->cappedBest + s->fallbackBest + s->efficiencyStop + s->below.present + s->above.present, 0);
    EXPECT_EQ (s->bestRow, 0);
    EXPECT_EQ (s->bestDistance, infinite);
    EXPECT_TRUE (std::isnan (s->excess[0]) && std::isnan (s->excess[1]) && std::isnan (s->keyMemory));
    EXPECT_EQ (s->halvingCount, 0);
    // The rows stay and the new epoch starts behind them; their wiped excess no longer bounds the
    // key. previousProbe survives here, whereas nextGainAfterRebalance clears it.
    EXPECT_EQ (s->epochStart, 2);
    EXPECT_EQ (s->previousProbe, 1);
    EXPECT_EQ (s->rowCount, 2);
}

TEST (GainSearchSteps, NextGainAfterARebalanceMeasuresTheSlopeAnew)
{
    auto s = searchAtRest();
    s->gainDb = 4.0;
    measured (*s, -20.0);                 // key 5, 6 LU short: the plain step is to key 11
    s->settings.statisticCap = 3.0;
    s->capped = 1;
    s->settings.step = 0.5;
    // With an excess of 0.5 the key goes down by that and half a step instead of up to 11. The
    // shift then comes off the gain, which ends at 2.25.
    s->nextGainAfterRebalance (true, 0.5, 1.0);
    // The key stays at 5 - 0.5 - 0.25 and the gain shift of 1 dB comes off.
    EXPECT_NEAR (s->gainDb, -1.0 + 4.25 - 1.0, 1e-12);
    // A slope drawn from a probe before the rebalance to one after it would mix two different
    // curves, so the remembered probe is dropped.
    EXPECT_EQ (s->previousProbe, 0);

    auto t = searchAtRest();
    t->gainDb = 4.0;
    measured (*t, -20.0);
    t->nextGainAfterRebalance (true, unset, 2.0);
    EXPECT_NEAR (t->gainDb, 10.0 - 2.0, 1e-12);
}

TEST (LandingFigures, EachCodeReadsItsFigure)
{
    PassTotals summary;
    summary.bandShares[0] = 0.25;
    summary.bandShares[1] = 0.5;
    summary.measurement.secondTrace.maximum = 3.5;
    summary.finalDistanceAbs = 0.04;
    summary.gainDb = 7.25;
    summary.measurement.truePeak = -1.2;
    struct Case { CauseKind code; double value; std::uint8_t percent; };
    using K = CauseKind;
    // Shares are turned into percent, 0.25 into 25. Codes without a figure of their own still give
    // a valid figure of 0, unlike none.
    for (const Case c : { Case { K::lowEnd, 25.0, 1 }, Case { K::peaks, 3.5, 0 }, Case { K::dull, 50.0, 1 },
                          Case { K::otherwise, 0.04, 0 }, Case { K::chosenGain, 7.25, 0 }, Case { K::keptTruePeak, -1.2, 0 },
                          Case { static_cast<K> (7), 0.0, 0 }, Case { static_cast<K> (255), 0.0, 0 } })
    {
        const LandingFigure f = landingFigure (summary, c.code);
        EXPECT_EQ (f.valid, 1) << int (c.code);
        EXPECT_EQ (f.code, c.code);
        EXPECT_EQ (f.value, c.value) << int (c.code);
        EXPECT_EQ (f.percent, c.percent) << int (c.code);
    }
    const LandingFigure none = landingFigure (summary, K::none);
    EXPECT_EQ (none.valid + static_cast<int> (none.code) + none.percent, 0);
    // A figure that is not finite comes back as empty as the one for none.
    summary.bandShares[0] = unset;
    summary.gainDb = infinite;
    for (const K code : { K::lowEnd, K::chosenGain })
    {
        const LandingFigure f = landingFigure (summary, code);
        EXPECT_EQ (f.valid + static_cast<int> (f.code) + f.percent, 0);
        EXPECT_EQ (f.value, 0.0);
    }
}

TEST (LandingRecords, APassRecordOfEachProbeRow)
{
    ProbeRow row;
    row.gainDb = 3.0;
    row.offsetDb = -1.1;
    row.loudness = -14.02;
    row.truePeak = -1.15;
    // The two readings differ so that the check on limiterMaximumDb shows it comes from index 1.
    row.readings[0] = 9.0;
    row.readings[1] = 4.5;
    row.statistic = 2.25;
    row.flags = ProbeRow::overCap;
    row.kind = ProbeRow::Kind::rerunOfBest;
    PassRecord r = passRecordOf (row);
    EXPECT_EQ (r.gainDb, 3.0);
    EXPECT_EQ (r.ceilingDb, -1.1);
    EXPECT_EQ (r.loudness, -14.02);
    EXPECT_EQ (r.truePeak, -1.15);
    EXPECT_EQ (r.limiterMaximumDb, 4.5);
    EXPECT_EQ (r.peaksWithinCeiling, 1);
    EXPECT_EQ (r.overLimiterBudget, 1);
    EXPECT_EQ (r.extraValid, 1);
    EXPECT_EQ (r.extra, 2.25);
    EXPECT_EQ (r.kind, ProbeRow::Kind::rerunOfBest);
    // truePeak stays -1.15 in both halves of the test, so it is this flag that decides
    // peaksWithinCeiling.
    row.flags = ProbeRow::overCeiling;
    row.statistic = unset;
    row.kind = ProbeRow::Kind::ordinaryStep;
    r = passRecordOf (row);
    EXPECT_EQ (r.peaksWithinCeiling, 0);
    EXPECT_EQ (r.overLimiterBudget, 0);
    EXPECT_EQ (r.extraValid, 0);
    EXPECT_EQ (r.kind, ProbeRow::Kind::ordinaryStep);
    row.kind = static_cast<ProbeRow::Kind> (6);
    EXPECT_EQ (passRecordOf (row).kind, ProbeRow::Kind::ordinaryStep);
}

TEST (LandingRecords, SharesAndTheAlignedLatency)
{
    SearchSettings aim;
    EXPECT_FALSE (aim.hasShares());
    // A share of 0 counts as given. NaN alone means absent, which is why infinity counts too.
    aim.cutShareHand = 0.0;
    EXPECT_TRUE (aim.hasShares());
    aim.cutShareHand = unset;
    aim.glueShareHand = infinite;
    EXPECT_TRUE (aim.hasShares());

    auto engine = std::make_unique<MasterEngine>();
    engine->chain.block = 64;
    engine->chain.latency = 0;
    // The result is argument plus latency, rounded down to whole blocks: 1022 + 130 = 1152 is
    // exactly 18 x 64 and stays. With no latency the answer is 0, though 1000 would round down to
    // 960.
    EXPECT_EQ (engine->alignedLatency (1000), 0);
    engine->chain.latency = 130;
    EXPECT_EQ (engine->alignedLatency (1000), 1088);     // 1130 down to 17 blocks
    EXPECT_EQ (engine->alignedLatency (1022), 1152);
    EXPECT_EQ (engine->alignedLatency (0), 128);
    EXPECT_EQ (engine->alignedLatency (-1), 0);
    // Adding 130 to the largest 64-bit value would overflow, so the answer is 0, as it is for a
    // negative argument.
    EXPECT_EQ (engine->alignedLatency (std::numeric_limits<std::int64_t>::max()), 0);
    engine->chain.block = 0;
    EXPECT_EQ (engine->alignedLatency (1000), 0);
}

TEST (LandingRecords, TheCausesOfALanding)
{
    // A source of 1000 frames in 2 channels whose squares sum to 2000 x 0.01: an RMS of 0.1.
    struct Case { double low, band, mean, largest, peak; CauseKind cause, second; };
    using K = CauseKind;
    // Low end, peaks and dull are ranked in that order: the first that holds is the cause, the
    // next the second. At an RMS of 0.1 a peak of 0.4 is a crest of 12 dB, enough for peaks, while
    // 0.3 at 9.5 dB is not, so dull moves up in the fifth case. Peaks also fails at a largest
    // value of 1.49.
    for (const Case c : { Case { 0.35, 0.1, 0.5, 0.0, 0.2, K::lowEnd, K::none },      // exactly at the low-end bounds
                          Case { 0.349, 0.1, 0.5, 0.0, 0.2, K::otherwise, K::none },
                          Case { 0.35, 0.1, 0.49, 0.0, 0.2, K::otherwise, K::none },
                          Case { 0.5, 0.1, 1.0, 1.5, 0.4, K::lowEnd, K::peaks },
                          Case { 0.5, 0.01, 1.0, 1.5, 0.3, K::lowEnd, K::dull },
                          Case { 0.1, 0.01, 1.0, 1.5, 0.4, K::peaks, K::dull },
                          Case { 0.1, 0.1, 1.0, 1.49, 0.4, K::otherwise, K::none },
                          Case { 0.1, 0.029, 0.0, 0.0, 0.4, K::dull, K::none } })
    {
        const LandingCauses r = landingCauses (c.low, c.band, c.mean, c.largest, 20.0, c.peak, 1000, 2);
        EXPECT_EQ (r.cause, c.cause) << c.low << " " << c.mean << " " << c.peak;
        EXPECT_EQ (r.second, c.second) << c.low << " " << c.mean << " " << c.peak;
    }
    EXPECT_EQ (landingCauses (0.1, 0.1, 1.0, 9.0, 0.0, 1.0, 1000, 2).cause, K::otherwise);   // silence has no crest
    EXPECT_EQ (landingCauses (0.1, 0.1, 1.0, 9.0, 20.0, 1.0, 0, 2).cause, K::otherwise);
}

TEST (GainSearchSteps, ARebalanceNeedsFourProbesLeft)
{
    auto s = searchAtRest();
    s->settings.maxPasses = 12;
    struct Case { std::int32_t made, rebalances; bool allowed; };
    // 12 - 8 leaves the four probes needed, 12 - 9 leaves three. Rebalances have a limit of their
    // own: a fourth may start, a fifth may not.
    for (const Case c : { Case { 8, 0, true }, Case { 9, 0, false }, Case { 0, 3, true }, Case { 0, 4, false } })
    {
        s->rowCount = c.made;
        s->rebalanceCount = c.rebalances;
        EXPECT_EQ (s->mayRebalance(), c.allowed) << c.made << " " << c.rebalances;
    }
}
