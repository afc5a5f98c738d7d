/*
 * Checks the choices made between the repeated renders of a curve or curve-3 master: whether to go
 * on, which drive reading to want next, which knob gives it and which render to keep. The earlier
 * tests hand made-up rows to the decision functions: bracketProbes and searchProbes return a step
 * with a wanted reading, settleKnob turns it into a knob, pickProbeWithin and pickProbe name the
 * best row. The later ones run a RenderSearch inside a MasterEngine, where startRender opens a row
 * and afterRender closes it. They write rows and search states by hand instead of processing
 * audio.
 */
#include "core/engine/RenderDecisions.h"

#include "core/chain/ModeProfile.h"
#include "core/engine/MasterEngine.h"
#include "core/numeric/PortableMath.h"
#include "core/tuning/sections/EngineTuning.h"
#include "tests/engine/support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace vantrel::session;
using namespace enginefixtures;

namespace
{
// Marks a reading that does not exist. NaN compares unequal even to itself, so a missing result
// has to be checked with std::isnan and not with EXPECT_EQ.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

/** The render search of a curve-3 and of a curve master as the shipped tuning profiles them. */
std::unique_ptr<RenderSearch> searchOf (std::uint8_t mode)
{
    auto r = std::make_unique<RenderSearch>();
    r->profile = modeProfile (engineTuning()->tuning, mode);
    // The same 5.0 is passed as the last argument to the decision functions below, so a row with
    // knob 5.0 stands at the maximum in both places.
    r->knobMax = 5.0;
    return r;
}

/** A landed render within tolerance, its cut too, at `knob` with `drive` as its drive reading. */
RenderRow landed (double knob, double drive)
{
    RenderRow r;
    r.knob = knob;
    r.driveReading = drive;
    r.landed = 1;
    r.withinTolerance = 1;
    r.cutWithinTolerance = 1;
    // A landed row carries no loudness miss. Tests that need a row which failed clear `landed` or
    // one of the tolerance flags on a copy afterwards.
    r.loudnessMiss = none;
    return r;
}

/** A curve render whose limiter reading lies `d` over the aim. */
RenderRow curveRow (double knob, double drive, double aim, double d)
{
    RenderRow r = landed (knob, drive);
    // The row holds the absolute reading and not the distance, so a test must give bracketProbes
    // the same aim it used here. With aim 1.5 and d 0.1 the reading is 1.6.
    r.limiterReading = aim + d;
    return r;
}

/** A curve-3 render with its predicted limiter and its miss. */
RenderRow curve3Row (double knob, double drive, double predicted, double miss)
{
    RenderRow r = landed (knob, drive);
    r.predictedLimiter = predicted;
    // Unlike a curve row, this one carries its distance from the allowed limiter directly. A
    // positive miss means that the limiter works too much, a negative one that it works too
    // little.
    r.miss = miss;
    return r;
}

double twiceTheKnob (void*, double knob)
{
    return 2.0 * knob;
}

double noReading (void*, double)
{
    return none;
}
} // namespace

// The allowed limiter depends on the drive in three parts: a flat base of 1.0 under the knee, the
// prediction inside it, bounded by the soft value 2.0, and a rising line above it. The numbers
// come from the shipped tuning, so a change of that tuning changes this table as well.
TEST (RenderSearch, TheKneeRampWithTheShippedTuning)
{
    const ModeProfile p = modeProfile (engineTuning()->tuning, 9);
    ASSERT_EQ (p.valid, 1);
    struct Case
    {
        double drive, predicted, allowed;
    };
    const Case cases[] {
        { 3.0, none, 1.0 },      // under the knee: the base
        { 5.0, none, 2.5 },      // above it: (5 - 4) / 2 + 2
        { 4.0, 1.7, 1.7 },      // inside it: the prediction
        { 4.0, 2.6, 2.0 },      // clamped to the soft value
        { 4.0, none, 1.0 },      // no prediction: the base
        { none, 1.5, 1.0 },      // no drive counts as 0
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (kneeRamp (p, c.drive, c.predicted), c.allowed) << c.drive << " " << c.predicted;
}

// Despite its name, percentile99 returns a distance in dB between two high ranks of the sorted
// values, not a value of the list. Equal values and a single value therefore give 0, and so does
// an empty list given as a null pointer.
TEST (RenderSearch, ThePeakCrestOfTheBlockPeaks)
{
    std::vector<float> equal (100, 0.5f);
    EXPECT_EQ (percentile99 (equal.data(), equal.size()), 0.0);
    float one = 0.7f;
    EXPECT_EQ (percentile99 (&one, 1), 0.0);
    EXPECT_EQ (percentile99 (nullptr, 0), 0.0);

    // 1 .. 1000 shuffled: ranks 989 and 998 hold 990 and 999.
    std::vector<float> ramp (1000);
    // 617 shares no factor with 1000, so the products modulo 1000 hit each remainder once. The
    // list holds 1 to 1000 without repeats but out of order, which forces the function to order
    // it.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> ((i * 617) % 1000 + 1);
    // Ranks count from 0, so rank 989 holds 990 and rank 998 holds 999. The expected crest is
    // about 0.079 dB.
    EXPECT_DOUBLE_EQ (percentile99 (ramp.data(), ramp.size()), 20.0 * portableLog10 (999.0 / 990.0));

    // Unclean values neither crash the ordering nor give a crest.
    std::vector<float> unclean (50, std::nanf (""));
    EXPECT_EQ (percentile99 (unclean.data(), unclean.size()), 0.0);
    std::vector<float> zeros (50, 0.0f);
    // Silence would lead to a ratio of 0 to 0. The expected 0.0 keeps a NaN from reaching the
    // planned cut.
    EXPECT_EQ (percentile99 (zeros.data(), zeros.size()), 0.0);
}

TEST (RenderSearch, BlockPeaksAndThePlannedCut)
{
    const std::vector<float> left { 0.1f, -0.5f, 0.2f, 0.3f, -0.9f };
    const std::vector<float> right { 0.4f, 0.1f, -0.6f, 0.0f, 0.2f };
    const float* channels[] { left.data(), right.data() };
    std::vector<float> buckets (3, 7.0f);
    // Each bucket takes the largest magnitude over both channels and two frames; nothing is
    // summed. Frames 0 and 1 give 0.5, frames 2 and 3 give 0.6 from the right channel, and the
    // lone frame 4 gives 0.9. The buckets start at 7.0, so old contents must be replaced and not
    // compared with.
    sumIntoBuckets (channels, 2, 0, 5, 2, buckets.data(), buckets.size());
    EXPECT_EQ (buckets, (std::vector<float> { 0.5f, 0.6f, 0.9f }));
    sumIntoBuckets (channels, 2, 0, 5, 2, buckets.data(), 1); // a bucket beyond the count is not written
    EXPECT_EQ (buckets[2], 0.9f);

    // The planned cut is the smallest of the crest, the profile's cutMaxDb and what the budget
    // leaves after the limiter and glue shares, and never less than 0. With a budget of 2.5 and
    // shares of 1.0 each, 0.5 is left; with a budget of 1.0 the rest would be -1.0 and becomes 0.
    // A missing crest or budget plans no cut.
    const ModeProfile p = modeProfile (engineTuning()->tuning, 6); // curveDense: cutMaxDb 1.0
    EXPECT_EQ (minOfThree (p, none, 5.0, 1.0, 1.0), 0.0);
    EXPECT_EQ (minOfThree (p, 0.5, 5.0, 1.0, 1.0), 0.5);
    EXPECT_EQ (minOfThree (p, 3.0, 5.0, 1.0, 1.0), 1.0);
    EXPECT_EQ (minOfThree (p, 3.0, 2.5, 1.0, 1.0), 0.5);
    EXPECT_EQ (minOfThree (p, 3.0, 1.0, 1.0, 1.0), 0.0);
    EXPECT_EQ (minOfThree (p, 3.0, none, 1.0, 1.0), 0.0);
}

TEST (RenderSearch, AFirstRenderWithinToleranceEndsWithCodeZero)
{
    auto curve = searchOf (6);
    const RenderRow c[] { curveRow (0.0, 1.0, 1.5, 0.1) };
    // The arguments after the search are the limiter aim, the budget, the rows with their count
    // and the knob maximum. A reading of 1.6 against the aim of 1.5 counts as met, so no second
    // render is asked for.
    const RenderStep s = bracketProbes (*curve, 1.5, 4.0, c, 1, 5.0);
    EXPECT_EQ (s.goOn, 0);
    EXPECT_EQ (s.code, RenderEnd::aimMet);
    EXPECT_EQ (pickProbeWithin (curve->profile, 1.5, c, 1), 0);

    auto curve3 = searchOf (9);
    const RenderRow r[] { curve3Row (0.0, 1.0, 1.1, 0.1) };
    const RenderStep t = searchProbes (*curve3, r, 1, 5.0);
    EXPECT_EQ (t.goOn, 0);
    EXPECT_EQ (t.code, RenderEnd::aimMet);
    EXPECT_EQ (pickProbe (curve3->profile, r, 1, 5.0), 0);
}

// More drive means less limiter work in this search. A render over its aim therefore wants a
// higher knob and one under it a lower knob, and the search ends where the knob cannot move that
// way: over the aim at 5.0 or under it at 0.
TEST (RenderSearch, EndCodesOfTheLatestRender)
{
    auto curve = searchOf (6);
    struct Case
    {
        const char* name;
        RenderRow row;
        double budget;
        std::uint8_t goOn;
        RenderEnd code;
    };
    RenderRow notLanded = curveRow (1.0, 1.0, 1.5, 1.0);
    notLanded.landed = 0;
    RenderRow loose = curveRow (1.0, 1.0, 1.5, 1.0);
    loose.withinTolerance = 0;
    // The limiter reading is only 0.1 over the aim, so the cut flag alone keeps this row from
    // ending the search. That is why the case expects another render although the drive needs no
    // change.
    RenderRow cutOff = curveRow (5.0, 3.0, 1.5, 0.1);
    cutOff.cutWithinTolerance = 0;
    const Case cases[] {
        { "not landed", notLanded, 4.0, 0, RenderEnd::notLanded },
        { "no limiter work wanted", curveRow (1.0, 1.0, 1.5, 1.0), 0.0, 0, RenderEnd::noLimiterWork },
        { "not within tolerance renders again", loose, 4.0, 1, RenderEnd::aimMet },
        { "under the aim at the maximum renders lower", curveRow (5.0, 3.0, 1.5, -1.0), 4.0, 1, RenderEnd::aimMet },
        { "over the aim at the maximum", curveRow (5.0, 3.0, 1.5, 1.0), 4.0, 0, RenderEnd::knobAtMaximum },
        { "under the aim at 0", curveRow (0.0, 0.0, 1.5, -1.0), 4.0, 0, RenderEnd::knobAtZero },
        { "the cut off again at the same knob", cutOff, 4.0, 1, RenderEnd::aimMet },
    };
    for (const auto& c : cases)
    {
        const RenderStep s = bracketProbes (*curve, 1.5, c.budget, &c.row, 1, 5.0);
        EXPECT_EQ (s.goOn, c.goOn) << c.name;
        // A step that goes on has no end code worth checking. The aimMet written in those cases is
        // a filler.
        if (c.goOn == 0)
        {
            EXPECT_EQ (s.code, c.code) << c.name;
        }
    }

    // A curve3 render at the knob maximum whose limiter still wants more ends with 2.
    auto curve3 = searchOf (9);
    const RenderRow top[] { curve3Row (5.0, 3.0, 2.0, 1.0) };
    const RenderStep t = searchProbes (*curve3, top, 1, 5.0);
    EXPECT_EQ (t.goOn, 0);
    EXPECT_EQ (t.code, RenderEnd::knobAtMaximum);
    // A negative miss asks for less drive, which knob 0 cannot give.
    const RenderRow bottom[] { curve3Row (0.0, 0.0, 0.5, -0.5) };
    EXPECT_EQ (searchProbes (*curve3, bottom, 1, 5.0).code, RenderEnd::knobAtZero);

    // Renders used up.
    const RenderRow spent[] { curveRow (1.0, 1.0, 1.5, 1.0), curveRow (1.0, 1.0, 1.5, 1.0), curveRow (1.0, 1.0, 1.5, 1.0) };
    // The three rows still miss the aim by 1.0 and would ask for more drive. The count of renders
    // has to end the search here.
    EXPECT_EQ (bracketProbes (*curve, 1.5, 4.0, spent, 3, 5.0).code, RenderEnd::rendersUsedUp);
}

// The next wanted reading is the latest drive minus the miss divided by a slope. The slope is
// measured between two renders when their drive readings lie far enough apart; otherwise the
// difference is mostly noise in the divisor and the profile's lever takes its place. The distances
// tried lie on both sides of that bound.
TEST (RenderSearch, DriveReadingsTooCloseGiveNoMeasuredSlope)
{
    const double aim = 1.5;
    auto curve = searchOf (6);
    const double lever = curve->profile.lever;
    for (const double apart : { 0.03, 0.3 })
    {
        // With drives 0.3 apart the limiter falls from 0.8 to 0.5 over the aim, a slope of -1. The
        // wanted reading is then 1.3 + 0.5 = 1.8. With drives 0.03 apart the same fall would look
        // like a slope of -10.
        const RenderRow rows[] { curveRow (1.0, 1.0, aim, 0.8), curveRow (1.2, 1.0 + apart, aim, 0.5) };
        const RenderStep s = bracketProbes (*curve, aim, 4.0, rows, 2, 5.0);
        ASSERT_EQ (s.goOn, 1);
        // The step names a wanted drive reading only. The knob stays NaN until settleKnob looks
        // for it.
        EXPECT_TRUE (std::isnan (s.knob));
        if (apart < 0.05)
            EXPECT_NEAR (s.wanted, 1.03 - 0.5 / lever, 1e-12) << "the lever";
        else
            EXPECT_NEAR (s.wanted, 1.3 - 0.5 / ((0.5 - 0.8) / 0.3), 1e-12) << "the measured slope";
    }

    auto curve3 = searchOf (9);
    const double prior = curve3->profile.lever;
    ASSERT_EQ (prior, -1.0);
    for (const double apart : { 0.03, 0.5 })
    {
        const RenderRow rows[] { curve3Row (1.0, 1.0, 1.8, 0.8), curve3Row (1.2, 1.0 + apart, 1.5, 0.5) };
        const RenderStep s = searchProbes (*curve3, rows, 2, 5.0);
        ASSERT_EQ (s.goOn, 1);
        const double e = 1.0 + apart;
        // For 0.5 apart the slope is -0.6 and the target 1.5 + 0.5 / 0.6, about 2.33. For 0.03
        // apart the prior of -1 gives 1.53. Both lie under the knee, so the allowed limiter is
        // still the base of 1.0.
        const double slope = apart < 0.05 ? prior : (1.5 - 1.8) / apart;
        // Both renders miss upwards: the target only has to lie above the higher drive.
        const double target = e + (1.0 - 1.5) / slope;
        // The second branch describes the step used when the target would not lie above the higher
        // drive: half the computed distance, but at least 0.25. Both distances tried here take the
        // first branch.
        const double expected = target > e ? target : e + std::max (0.25, std::abs (0.5 / slope) / 2.0);
        EXPECT_NEAR (s.wanted, expected, 1e-12) << apart;
    }
}

TEST (RenderSearch, ALeverThatMovesTooLittleEndsWithCodeFour)
{
    auto curve = searchOf (6);
    ASSERT_EQ (curve->profile.minLever, 0.05);
    // The drives are 1.0 apart, so the slope is measured: it is -0.01, and its size is under the
    // minimum of 0.05. Another render would need a huge step for the remaining 0.5, so the search
    // ends.
    const RenderRow rows[] { curveRow (1.0, 1.0, 1.5, 0.51), curveRow (2.0, 2.0, 1.5, 0.50) };
    const RenderStep s = bracketProbes (*curve, 1.5, 4.0, rows, 2, 5.0);
    EXPECT_EQ (s.goOn, 0);
    EXPECT_EQ (s.code, RenderEnd::leverTooWeak);

    auto curve3 = searchOf (9);
    const RenderRow rows3[] { curve3Row (1.0, 1.0, 1.51, 0.51), curve3Row (2.0, 2.0, 1.50, 0.50) };
    const RenderStep t = searchProbes (*curve3, rows3, 2, 5.0);
    EXPECT_EQ (t.goOn, 0);
    EXPECT_EQ (t.code, RenderEnd::leverTooWeak);
}

TEST (RenderSearch, TheKnobComesFromTheWantedReading)
{
    EXPECT_EQ (knobForWanted (5.0, 0.0, twiceTheKnob, nullptr), 0.0);
    // The reading at the maximum knob is 10, so a wanted 12 is out of reach and gives the maximum
    // itself. The lower end works alike, with 0 for a wanted 0.
    EXPECT_EQ (knobForWanted (5.0, 12.0, twiceTheKnob, nullptr), 5.0);
    EXPECT_NEAR (knobForWanted (5.0, 3.0, twiceTheKnob, nullptr), 1.5, 1e-9);
    // Without a knob range or without readings there is no knob to name. NaN keeps this apart from
    // a real knob of 0.
    EXPECT_TRUE (std::isnan (knobForWanted (0.0, 3.0, twiceTheKnob, nullptr)));
    EXPECT_TRUE (std::isnan (knobForWanted (5.0, 3.0, noReading, nullptr)));

    const RenderRow latest = landed (1.5, 3.0);
    RenderStep want;
    want.goOn = 1;
    want.wanted = 3.0;
    // A wanted 3.0 leads back to knob 1.5, the one just rendered. Rendering it again would give
    // nothing new, so the step is turned into an end.
    const RenderStep same = settleKnob (want, latest, 5.0, twiceTheKnob, nullptr);
    EXPECT_EQ (same.goOn, 0) << "the knob would not change";
    EXPECT_EQ (same.code, RenderEnd::leverTooWeak);
    want.wanted = 4.0;
    const RenderStep moved = settleKnob (want, latest, 5.0, twiceTheKnob, nullptr);
    EXPECT_EQ (moved.goOn, 1);
    EXPECT_NEAR (moved.knob, 2.0, 1e-9);
    EXPECT_EQ (settleKnob (want, latest, 5.0, noReading, nullptr).code, RenderEnd::leverTooWeak);
    // The reading stays at 1.0 for each knob, so the wanted 4.0 pushes the knob to 5.0, where the
    // latest render already stands. The end code then names the maximum and not a weak lever.
    const RenderStep atTop = settleKnob (want, landed (5.0, 10.0), 5.0, [] (void*, double) { return 1.0; }, nullptr);
    EXPECT_EQ (atTop.code, RenderEnd::knobAtMaximum);
}

TEST (RenderSearch, TheBestRenders)
{
    auto curve = searchOf (6);
    const double aim = 1.5;
    // Within: the closer one; outside on opposite sides: the one under the aim.
    const RenderRow a[] { curveRow (1.0, 1.0, aim, 0.15), curveRow (1.0, 1.0, aim, -0.05) };
    // Row 1 lies 0.05 from the aim and row 0 lies 0.15 from it; the sign does not matter while
    // both are within tolerance.
    EXPECT_EQ (pickProbeWithin (curve->profile, aim, a, 2), 1);
    const RenderRow b[] { curveRow (1.0, 1.0, aim, -0.6), curveRow (1.0, 1.0, aim, 0.3) };
    // Here the row under the aim wins although it is 0.6 away and the other only 0.3.
    EXPECT_EQ (pickProbeWithin (curve->profile, aim, b, 2), 0);
    RenderRow cutOff = curveRow (1.0, 1.0, aim, 0.0);
    cutOff.cutWithinTolerance = 0;
    const RenderRow c[] { curveRow (1.0, 1.0, aim, 0.9), cutOff };
    // The second row meets the aim exactly but its cut is out of tolerance, so the row that misses
    // by 0.9 is preferred.
    EXPECT_EQ (pickProbeWithin (curve->profile, aim, c, 2), 0);

    auto curve3 = searchOf (9);
    const RenderRow d[] { curve3Row (1.0, 1.0, 1.0, 0.6), curve3Row (2.0, 2.0, 1.0, 0.3) };
    EXPECT_EQ (pickProbe (curve3->profile, d, 2, 5.0), 1);
    RenderRow off = curve3Row (1.0, 1.0, 1.0, 0.0);
    off.landed = 0;
    // -1 means that no row can be chosen. Callers must not use it as an index.
    EXPECT_EQ (pickProbe (curve3->profile, &off, 1, 5.0), -1);
    // The excess is the size of the miss beyond the tolerance: 0.9 - 0.2 = 0.7. A positive miss at
    // the knob maximum counts as 0, since no higher knob could lower it. A missing miss gives
    // infinity, so a row with a number beats it in a comparison.
    EXPECT_EQ (excessOverThreshold (curve3Row (5.0, 1.0, 1.0, 0.9), 0.2, 5.0), 0.0);
    EXPECT_DOUBLE_EQ (excessOverThreshold (curve3Row (2.0, 1.0, 1.0, -0.9), 0.2, 5.0), 0.7);
    EXPECT_EQ (excessOverThreshold (curve3Row (2.0, 1.0, 1.0, none), 0.2, 5.0), std::numeric_limits<double>::infinity());
}

TEST (RenderSearch, TheLimiterPredictedAtTheAim)
{
    ProbeRow rows[2] {};
    rows[0] = ProbeRow { 3.0, -1.0, -10.0, -1.0, {}, 0, 2.0 };
    rows[1] = ProbeRow { 4.0, -1.0, -9.0, -1.0, {}, 0, 3.0 };
    // The row with gain 3.0 is the anchor, at loudness -10 with a limiter of 2.0. One dB louder,
    // the limiter reads 3.0, so the aim of -9.5 lies halfway and gives 2.5. An aim of -6.0 is 4 dB
    // away, but the step is held to 1 dB.
    EXPECT_DOUBLE_EQ (predictAtAim (rows, 2, 3.0, -1.0, 2.0, -9.5), 2.5);
    EXPECT_DOUBLE_EQ (predictAtAim (rows, 2, 3.0, -1.0, 2.0, -6.0), 3.0);   // at most 1 dB
    // Without a row of gain 7.0 to start from, the reading that was passed in comes back
    // unchanged.
    EXPECT_EQ (predictAtAim (rows, 2, 7.0, -1.0, 2.0, -9.5), 2.0);         // no anchor
    EXPECT_TRUE (std::isnan (predictAtAim (rows, 2, 3.0, -1.0, none, -9.5)));

    RenderRow x = landed (1.0, 1.0);
    RenderRow y = landed (1.0, 1.0);
    x.plannedCut = 1.0;
    x.cutReference = -3.0;
    y.cutReference = -4.0;
    // Compared is where the cut lands, not how it is made up: 1.0 under -3.0 is the same level as
    // -4.0 with no cut planned on `y`. Moving that reference to -3.5 puts the two 0.5 dB apart.
    EXPECT_TRUE (sameCut (x, y));
    y.cutReference = -3.5;
    EXPECT_FALSE (sameCut (x, y));
}

TEST (RenderSearch, ASixthRenderIsRefused)
{
    auto r = searchOf (9);
    // The profile would allow nine renders, so the refusal has to come from the fixed limit of
    // five. The refused call must leave both the count and the engine's search as they were.
    r->profile.renders = 9;
    r->renderCount = 5;
    MasterEngine engine;
    EXPECT_FALSE (r->startRender (engine, 1.0));
    EXPECT_EQ (r->renderCount, 5);
    EXPECT_EQ (engine.search.state, GainSearchState::notStarted);
}

TEST (RenderSearch, AKnobOverTheMaximumIsClamped)
{
    Source source (2, 48000, 4800);
    MasterPlan plan = searchPlan (48000, 4800);
    plan.curveModeRun = 1;
    plan.profile = modeProfile (engineTuning()->tuning, 9);
    plan.share = 5.0;
    plan.secondStages = plan.chain.stages;
    plan.secondSearch = plan.search;
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    ASSERT_TRUE (ok);
    RenderSearch& r = *engine->renderSearch;
    ASSERT_EQ (r.knobMax, 5.0);
    // The knob is clamped before it is stored and before the drive is worked out from it. Row, row
    // stages and engine chain must all hold the values for 5.0; a mismatch would make later
    // decisions rest on a knob that was not rendered.
    ASSERT_TRUE (r.startRender (*engine, 7.0));
    EXPECT_EQ (r.rows[0].knob, 5.0);
    EXPECT_EQ (engine->search.acceptHook, &cutTraceHook);
    // The engine keeps a plain pointer to the render search for its hook, so the render search has
    // to stay alive and in place while the gain search runs.
    EXPECT_EQ (engine->search.acceptUser, &r);
    EXPECT_EQ (engine->search.calibrationDone, 1);
    EXPECT_EQ (engine->search.state, GainSearchState::sourceScan);
    const SaturationBlock atMaximum = driveToDb (r.drive, 5.0);
    EXPECT_EQ (r.rowStages[0].saturation.liftDb, atMaximum.liftDb);
    EXPECT_EQ (engine->chain.targetStages.saturation.liftDb, atMaximum.liftDb);
}

namespace
{
/** A curve (curveDense) master set up for its render search, its limiter aim at 1.5 dB. */
std::unique_ptr<MasterEngine> curveEngine (const Source& source)
{
    MasterPlan plan = searchPlan (48000, static_cast<std::int32_t> (source.job.sourceFrames));
    plan.curveModeRun = 1;
    plan.mode = 6;
    plan.profile = modeProfile (engineTuning()->tuning, 6);
    plan.share = 5.0;
    // Without a preset knob the first render starts at the prior knob of the profile, which a
    // later test expects to be 0.0.
    plan.presetKnob = none;
    plan.glueBudgetDb = 4.0;
    plan.limiterShareDb = 1.5;
    plan.secondStages = plan.chain.stages;
    plan.secondSearch = plan.search;
    bool ok = false;
    auto engine = setUpEngine (source, plan, ok);
    // A fatal gtest assertion needs a function that returns void, so a failed setup is only
    // recorded here and the engine is returned all the same.
    EXPECT_TRUE (ok);
    return engine;
}

/** Completes the running render's row as landed within tolerance, its limiter `d` over the aim. */
void landRender (RenderSearch& r, double drive, double d)
{
    // While a render runs, renderCount is the index of its row; afterRender raises it. This helper
    // therefore belongs between startRender and afterRender, since a call after that would fill
    // the next row.
    RenderRow& row = r.rows[static_cast<std::size_t> (r.renderCount)];
    row.landed = 1;
    row.withinTolerance = 1;
    row.driveReading = drive;
    row.limiterReading = r.limiterShareDb + d;
    row.probeCount = 4;
}
} // namespace

TEST (RenderSearch, AFirstRenderOnTheAimIsChosenAfterOneRender)
{
    Source source (2, 48000, 4800);
    auto engine = curveEngine (source);
    RenderSearch& r = *engine->renderSearch;
    EXPECT_EQ (r.firstKnob(), 0.0);                        // curveDense's prior knob
    ASSERT_TRUE (r.startRender (*engine, r.firstKnob()));
    landRender (r, 1.0, 0.1);
    // No audio runs here, so the state a finished gain search would leave is set by hand before
    // afterRender reads it. Its result is 1 when the render search is over, 0 when another render
    // has been started and 2 when the run failed.
    engine->search.state = GainSearchState::landed;
    EXPECT_EQ (r.afterRender (*engine, twiceTheKnob, nullptr), 1);
    EXPECT_EQ (r.renderCount, 1);
    EXPECT_EQ (r.endCode, RenderEnd::aimMet);
    EXPECT_EQ (r.chosenRender, 0);
    EXPECT_EQ (r.probeTotal, 4u);
    // landRender leaves this flag alone, so the value was filled in by afterRender.
    EXPECT_EQ (r.rows[0].cutWithinTolerance, 1);
}

TEST (RenderSearch, AMissedAimKeepsTheBestAndRendersAgain)
{
    Source source (2, 48000, 4800);
    auto engine = curveEngine (source);
    RenderSearch& r = *engine->renderSearch;
    ASSERT_TRUE (r.startRender (*engine, 1.0));
    landRender (r, 2.0, -0.8);
    GainSearch& g = engine->search;
    g.state = GainSearchState::landed;
    for (std::int32_t i = 0; i < 2 * 4800; ++i)
        engine->output[static_cast<std::size_t> (i)] = 0.001f * static_cast<float> (i % 100);
    // What the master reports of its landing: the kept probe's readings, the saturation's, the
    // landing's kind, causes and band shares, and the stages the kept probe ran with.
    g.bestRow = 1;
    g.keptResult.loudness = -9.25;
    g.keptResult.truePeakDb = -1.125;
    g.keptSaturation.medianRatio = 0.75;
    g.keptSaturationOk = 1;
    g.last.status = 1;
    g.last.subCodes[0] = 2;
    g.last.classification[0] = CauseKind::dull;
    g.last.bandShares[0] = 0.375;
    g.last.gainDb = 6.5;
    g.last.offsetDb = -1.25;
    g.keptStages.saturation.liftDb = 2.5f;
    // The reading is 0.8 under the aim, which is outside the tolerance. The call saves this render
    // as the best so far, works out the next knob and starts the second render, all before it
    // returns 0.
    EXPECT_EQ (r.afterRender (*engine, twiceTheKnob, nullptr), 0);
    EXPECT_EQ (r.renderCount, 1);
    EXPECT_EQ (r.savedRender, 0);
    EXPECT_EQ (r.saved.state, SavedOutputState::saved);
    EXPECT_EQ (r.saved.samples[57], engine->output[57]);
    // The wanted drive reading by the lever, and the knob whose reading gives it.
    const double wanted = 2.0 + 0.8 / r.profile.lever;
    // The miss is -0.8, so the wanted reading is 2.0 - (-0.8) / lever. With a single render there
    // is no measured slope and the profile's lever is used. twiceTheKnob then puts the knob at
    // half that reading.
    EXPECT_NEAR (r.rows[1].wantedValue, wanted, 1e-12);
    EXPECT_NEAR (r.rows[1].knob, wanted / 2.0, 1e-9);
    EXPECT_EQ (engine->search.state, GainSearchState::sourceScan);

    // The saved render comes back whole, over what a later render left.
    engine->search.state = GainSearchState::landed;
    // Samples and reported values are overwritten with others first. A field that
    // restoreBestRender forgot would keep the wrong value and fail below.
    std::fill (engine->output.get(), engine->output.get() + 2 * 4800, 0.5f);
    g.keptResult = ProbeResult {};
    g.keptSaturation = SaturationReading {};
    g.keptSaturationOk = 0;
    g.last.status = 0;
    g.last.subCodes[0] = 0;
    g.last.classification[0] = CauseKind::none;
    g.last.bandShares[0] = 0.0;
    g.last.gainDb = 0.0;
    g.last.offsetDb = 0.0;
    g.keptStages.saturation.liftDb = 0.0f;
    ASSERT_TRUE (r.restoreBestRender (*engine));
    EXPECT_EQ (engine->output[57], 0.001f * 57.0f);
    EXPECT_EQ (g.keptResult.loudness, -9.25);
    EXPECT_EQ (g.keptResult.truePeakDb, -1.125);
    EXPECT_EQ (g.keptSaturation.medianRatio, 0.75);
    EXPECT_EQ (g.keptSaturationOk, 1);
    EXPECT_EQ (g.last.status, 1);
    EXPECT_EQ (g.last.subCodes[0], 2);
    EXPECT_EQ (g.last.classification[0], CauseKind::dull);
    EXPECT_EQ (g.last.bandShares[0], 0.375);
    ChainSettings landed;
    // The final settings are gathered from two places: the saturation lift from the kept stages,
    // gain and ceiling from the last landing. Restoring only one of them would mix two renders.
    engine->finalSettings (landed);
    EXPECT_EQ (landed.stages.saturation.liftDb, 2.5f);
    EXPECT_EQ (landed.stages.secondGainDb, 6.5);
    EXPECT_EQ (landed.stages.limiter.ceilingDb, -1.25);
    // A running pass still writes the output and the search's readings. Saving would then catch a
    // half-written render, and restoring would be overwritten, so both calls refuse.
    engine->search.state = GainSearchState::startProbe;
    EXPECT_FALSE (r.restoreBestRender (*engine)) << "not while a pass runs";
    EXPECT_FALSE (r.saveBestRender (*engine));

    // After a later render that ended without landing, the search stands landed on the saved one.
    engine->search.state = GainSearchState::ended;
    engine->search.bestRow = 0;
    ASSERT_TRUE (r.restoreBestRender (*engine));
    EXPECT_EQ (engine->search.state, GainSearchState::landed);
    // The row index must come back together with the landed state; otherwise the search would
    // point at a probe of the later render.
    EXPECT_EQ (engine->search.bestRow, r.saved.searchBestRow);
}

TEST (RenderSearch, NoRenderThatLandedFallsBackToAPlainMaster)
{
    Source source (2, 48000, 4800);
    auto engine = curveEngine (source);
    RenderSearch& r = *engine->renderSearch;
    ASSERT_TRUE (r.startRender (*engine, 1.0));
    // The row is left as not landed, so its three probes do not enter probeTotal, which is
    // expected to stay 0.
    r.rows[0].probeCount = 3;
    engine->search.state = GainSearchState::ended;
    EXPECT_EQ (r.afterRender (*engine, twiceTheKnob, nullptr), 0);
    EXPECT_EQ (r.endCode, RenderEnd::notLanded);
    EXPECT_EQ (r.fallback, 1);
    EXPECT_EQ (r.probeTotal, 0u);
    EXPECT_EQ (engine->search.state, GainSearchState::sourceScan);
    // The fallback is a plain master, so the hook that adjusts the cut must be gone before the
    // gain search starts over. When this render is done, the next afterRender ends the search with
    // its own code.
    EXPECT_EQ (engine->search.acceptHook, nullptr);
    EXPECT_EQ (r.afterRender (*engine, twiceTheKnob, nullptr), 1);
    EXPECT_EQ (r.endCode, RenderEnd::fallbackRendered);

    // A cancelled gain search fails the run.
    auto other = curveEngine (source);
    other->search.state = GainSearchState::ended;
    // This status tells a cancelled search from one that merely ended without landing. It must
    // give 2 and not start the fallback.
    other->search.last.status = 9;
    EXPECT_EQ (other->renderSearch->afterRender (*other, twiceTheKnob, nullptr), 2);
}

TEST (RenderSearch, TheScanPlansTheCutFromTheBlockPeaks)
{
    Source source (2, 48000, 4800);
    auto engine = curveEngine (source);
    RenderSearch& r = *engine->renderSearch;
    ASSERT_EQ (r.bucketCount, 10u);
    const float* channels[] { source.samples.data(), source.samples.data() + 4800 };
    // A step handles at most 1024 frames, so the position passes 1024, 2048, 3072 and 4096 and the
    // last stretch is 704 frames. Until the end is reached the call returns false, and the crest
    // and cut are compared only after that.
    EXPECT_FALSE (r.scanStep (channels, 2, 4800, 1024));
    EXPECT_EQ (r.scanPosition, 1024);
    while (! r.scanStep (channels, 2, 4800, 1024))
        ;
    EXPECT_EQ (r.scanPosition, 4800);
    std::vector<float> peaks (r.bucketPeaks.get(), r.bucketPeaks.get() + r.bucketCount);
    EXPECT_EQ (r.peakCrest, percentile99 (peaks.data(), peaks.size()));
    // The inputs are the budget of 4.0 and the limiter share of 1.5 from curveEngine, so at most
    // 2.5 less the glue depth is left for the cut.
    EXPECT_EQ (r.plannedCut, minOfThree (r.profile, r.peakCrest, 4.0, 1.5, r.glueDepthDb));
}
