/*
 * Grades short synthetic sources with a DamageGrader and checks the grade, the reason when there
 * is none, and the window counts. A Grading bundles the plan, the lent chain and the grader; a
 * test checks prepared, steps or runs it to the end and then reads result(). The grader renders
 * and measures first and walks the windows in a second pass, so tests that plant a sample in a
 * kept render step as far as State::grading before they do. Two tests write finished windows
 * straight into the grader's fields instead of running it.
 */
#include "core/grading/grader/DamageGrader.h"

#include "core/measure/LoudnessMeter.h"
#include "core/messages/MeasureReason.h"
#include "GraderRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vantrel::session;
using namespace graderruns;

namespace
{

// Three seconds: one window, long enough for the gating and for every model value.
constexpr std::int64_t threeSeconds = 144000;

// Runs a whole grading at 48 kHz and returns the result by value, since the Grading and its
// buffers end with the call. A test that needs the grader's own fields builds a Grading itself.
GradeResult gradeOf (Channels source, const ChainLayout& layout, double driveDb, bool keep = true)
{
    Grading g (std::move (source), 48000, layout, paramsWithGain (driveDb), keep);
    // A fatal ASSERT needs a function returning void, so a failed preparation is recorded here and
    // the run still follows.
    EXPECT_TRUE (g.prepared);
    g.run();
    return g.grader->result();
}

// The integrated loudness of a render by the application's meter, an implementation of its own.
double integratedLufs (const float* render, std::int64_t frames, int channels)
{
    tamblet::LoudnessMeter meter;
    EXPECT_TRUE (meter.prepare (48000.0, channels, frames));
    std::vector<const float*> rows;
    // The render is planar: channel c starts at c * frames, so the second channel of a
    // three-second render starts at index 144000.
    for (int c = 0; c < channels; ++c)
        rows.push_back (render + c * frames);
    meter.process (rows.data(), static_cast<int> (frames));
    const tamblet::LoudnessReport report = meter.finish (frames);
    EXPECT_TRUE (report.integratedLufs.has_value());
    // Without a loudness the NaN makes a later EXPECT_NEAR fail as well, because no comparison
    // with NaN holds.
    return report.integratedLufs.value_or (std::numeric_limits<double>::quiet_NaN());
}
} // namespace

TEST (DamageGrader, ANeutralChainGradesFiveWithAnOdgOfZero)
{
    const GradeResult r = gradeOf (musicAt (threeSeconds, 2, -1.0), neutralLayout(), 0.0);
    EXPECT_EQ (r.status, GradeStatus::graded);
    EXPECT_EQ (r.reason, MeasureReason::none);
    EXPECT_EQ (r.grade, 5u);
    ASSERT_TRUE (r.worstOdg.present);
    EXPECT_NEAR (r.worstOdg.value, 0.0, 0.1);
    EXPECT_EQ (r.windowStatus, 2) << "the renders are the same but for rounding";
    EXPECT_EQ (r.gradedWindows, 1u);
    EXPECT_EQ (r.ungradedWindows, 0u);
    ASSERT_TRUE (r.loudnessDifferenceLu.present);
    EXPECT_NEAR (r.loudnessDifferenceLu.value, 0.0, 0.001);
    // The result reports the nominal window and hop, not the three seconds the single window
    // really held.
    EXPECT_EQ (r.windowSeconds, 10.0);
    EXPECT_EQ (r.hopSeconds, 5.0);
}

TEST (DamageGrader, MoreDriveIntoTheLimiterNeverGradesBetter)
{
    const Channels source = musicAt (threeSeconds, 2, -1.0);
    // 5 is the top grade, so the first drive passes the comparison below whatever it gets; each
    // later drive is held against the one before it.
    std::uint32_t lastGrade = 5;
    for (const double drive : { 6.0, 12.0, 18.0 })
    {
        SCOPED_TRACE (drive);
        const GradeResult r = gradeOf (source, limiterLayout(), drive);
        ASSERT_EQ (r.status, GradeStatus::graded);
        ASSERT_TRUE (r.worstOdg.present);
        // The ODG itself flattens out near the bottom of its scale; the grade never rises.
        EXPECT_LE (r.grade, lastGrade);
        EXPECT_LT (r.worstOdg.value, -0.5);
        // The bound grows with the drive: more than 1.5 LU at 6 dB, 3 LU at 12 dB and 4.5 LU at 18
        // dB. It shows that the limiter really worked, without which the grades would prove
        // little.
        EXPECT_LT (r.loudnessDifferenceLu.value, -drive / 4.0) << "the limiter held the master down";
        if (drive == 12.0)
        {
            // A grade of 3 or less means an ODG under -1.5, the floor of grade 4.
            EXPECT_LE (r.grade, 3u);
        }
        lastGrade = r.grade;
    }
}

TEST (DamageGrader, KeptAndUnkeptRendersGiveTheSameResultAndTheReferenceIsAligned)
{
    const Channels source = musicAt (threeSeconds, 2, -1.0);
    // The limiter alone, and the built-in layout with its dynamic bands and glue (its dither is
    // left out of a grading), whose stages must start the second render as fresh as the first.
    for (const ChainLayout& layout : { limiterLayout(), ChainLayout {} })
    {
        SCOPED_TRACE (layout.bands);
        Grading kept (source, 48000, layout, paramsWithGain (12.0), true);
        Grading unkept (source, 48000, layout, paramsWithGain (12.0), false);
        ASSERT_TRUE (kept.prepared && unkept.prepared);
        ASSERT_NE (kept.grader->keptMaster, nullptr);
        // Without kept renders the grading pass has to run both chains over the source a second
        // time.
        EXPECT_EQ (unkept.grader->keptMaster, nullptr);
        kept.run();
        unkept.run();

        const GradeResult a = kept.grader->result();
        const GradeResult b = unkept.grader->result();
        ASSERT_EQ (a.status, GradeStatus::graded);
        EXPECT_EQ (b.status, a.status);
        EXPECT_EQ (b.grade, a.grade);
        // The values are compared exactly, not within a tolerance: any filter or envelope state
        // left over from the first render would change the second and show up here.
        EXPECT_EQ (b.worstOdg.value, a.worstOdg.value);
        EXPECT_EQ (b.distortionIndex.value, a.distortionIndex.value);
        EXPECT_EQ (b.loudnessDifferenceLu.value, a.loudnessDifferenceLu.value);
        // Comparing bytes also covers variables that are NaN, which == would call different even
        // when their bits agree.
        EXPECT_EQ (std::memcmp (kept.grader->worst.movs, unkept.grader->worst.movs, sizeof kept.grader->worst.movs), 0);

        // The kept reference was aligned in place as it was graded: its loudness is the master's.
        const std::int64_t frames = kept.plan.frames48;
        // The buffers are measured after the run, because the reference holds its aligned samples
        // only once the grading pass has gone over them.
        const double master = integratedLufs (kept.grader->keptMaster.get(), frames, 2);
        const double reference = integratedLufs (kept.grader->keptReference.get(), frames, 2);
        EXPECT_NEAR (reference, master, 0.01);
        // masterLufs and referenceLufs keep the loudness from before the alignment, so they still
        // lie more than 1 LU apart although the two buffers now match.
        EXPECT_LT (kept.grader->masterLufs - kept.grader->referenceLufs, -1.0) << "the limiter took loudness off the master";
    }
}

TEST (DamageGrader, SevenSecondsOpenOnlyWindowZeroOfAllTheirFrames)
{
    Grading g (musicAt (336000, 2, -1.0), 48000, neutralLayout(), paramsWithGain (0.0), true);
    ASSERT_TRUE (g.prepared);
    EXPECT_EQ (g.plan.hopFrames, 240000);
    // Two slots, because windows of ten seconds every five overlap by one hop and two can be open
    // at once.
    EXPECT_EQ (g.plan.slots, 2);
    g.run();
    const GradeResult r = g.grader->result();
    ASSERT_EQ (r.status, GradeStatus::graded);
    // Window 0 reaches to 10 s and so covers all seven seconds. Window 1 would start at 5 s and
    // bring no new frame, so it is not opened.
    EXPECT_EQ (r.gradedWindows + r.ungradedWindows, 1u);
    EXPECT_EQ (g.grader->worstWindow, 0);
    ASSERT_TRUE (r.worstStartSeconds.present);
    EXPECT_EQ (r.worstStartSeconds.value, 0.0);
    // The window took all 336,000 frames: 327 whole hops of 1024 after the first frame's, and the
    // padded last one.
    EXPECT_EQ (g.grader->models[0].samplesFed, 336000);
    // The integer division gives 326 with 128 frames left over. One more for the first frame makes
    // 327, and one for the padded frame that takes the leftover makes 328.
    EXPECT_EQ (g.grader->worst.frames, (336000 - 2048) / 1024 + 1 + 1);
    // The second slot's model was not fed at all, so no window was opened and then dropped.
    EXPECT_EQ (g.grader->models[1].samplesFed, 0);
}

TEST (DamageGrader, ThreeMinutesInHundredthsOpenWindowsZeroToThirtyFour)
{
    // The built-in geometry at a hundredth of its scale: 36 hops of 2400 frames, 2 hops a window,
    // as three minutes are 36 hops of 5 s. The windows the grader opens while it walks the render
    // are those the window rule admits for the three minutes themselves.
    DamageTuning tuning = damageTuning();
    tuning.windowSeconds = 0.1;
    tuning.hopSeconds = 0.05;
    Grading g (musicAt (36 * 2400, 1, -1.0), 48000, neutralLayout(), paramsWithGain (0.0), false, tuning);
    ASSERT_TRUE (g.prepared);
    ASSERT_EQ (g.plan.hopFrames, 2400);
    std::int64_t highest = -1;
    std::int64_t opened = 0;
    // A slot shows the same window over many steps, so the last number seen in each slot is kept
    // and a window counts once, when the number changes.
    std::int64_t lastSeen[2] = { -1, -1 };
    while (! g.grader->step (1024))
        for (int s = 0; s < 2; ++s)
        {
            // Looking after each step misses no window: a window spans 4800 frames, while a step
            // takes 1024. A negative number is a slot without a window.
            const std::int64_t w = g.grader->windowOf[static_cast<std::size_t> (s)];
            if (w >= 0 && w != lastSeen[s])
            {
                ++opened;
                highest = std::max (highest, w);
                lastSeen[s] = w;
            }
        }
    const GradeResult r = g.grader->result();
    // 36 hops with two to a window leave starts at hops 0 to 34, which makes 35 windows.
    EXPECT_EQ (opened, 35);
    EXPECT_EQ (highest, 34);
    EXPECT_EQ (r.gradedWindows + r.ungradedWindows, 35u);
    EXPECT_EQ (damageWindowCount (8640000, 240000, 2), opened);
    EXPECT_TRUE (opensDamageWindow (34, 8640000, 240000, 2));
    // Window 35 would start at the last hop, which window 34 already covers.
    EXPECT_FALSE (opensDamageWindow (35, 8640000, 240000, 2));

    // unchangedSourceGrade counts as many for the three minutes at either rate.
    for (const std::int32_t rate : { 44100, 48000 })
    {
        GradeResult u;
        // The length goes in as source frames: 7,938,000 at 44.1 kHz and 8,640,000 at 48 kHz for
        // the same three minutes.
        unchangedSourceGrade (rate, std::int64_t { 180 } * rate, u);
        EXPECT_EQ (u.gradedWindows, 35u) << rate;
    }
}

TEST (DamageGrader, AWorstWindowTieKeepsTheEarlierWindow)
{
    // The grading is prepared and not run; it supplies the real geometry, and the windows are made
    // up below.
    Grading g (musicAt (48000, 2, -1.0), 48000, neutralLayout(), paramsWithGain (0.0), false);
    ASSERT_TRUE (g.prepared);
    DamageGrader& d = *g.grader;

    // Finished windows, folded in the order a caller gives: a later one first, then the earlier
    // one of the same ODG, then the same ODG later again.
    const auto fold = [&d] (std::int64_t window, double odg) {
        // Puts a finished, scored window into slot 0 and hands it to finishWindow, the step that
        // merges a window into the counts and the worst one.
        EarModel& m = d.models[0];
        m.finished = 1;
        m.result = WindowGrade {};
        m.result.status = WindowStatus::scored;
        m.result.odg = odg;
        m.result.distortionIndex = odg;
        d.windowOf[0] = window;
        d.finishWindow (0);
    };
    fold (3, -1.0);
    fold (7, -0.2);
    fold (1, -1.0);
    // Window 3 is the worst at first, 7 is milder, 1 ties with 3 and replaces it as the earlier
    // one, and 5 ties again but comes later, so window 1 stays.
    fold (5, -1.0);
    d.state = DamageGrader::State::done;
    const GradeResult r = d.result();
    EXPECT_EQ (d.worstWindow, 1);
    ASSERT_TRUE (r.worstStartSeconds.present);
    // Window 1 starts one hop of 5 s into the render.
    EXPECT_EQ (r.worstStartSeconds.value, 5.0);
    // -1.0 lies between the floors of -0.5 and -1.5, which is grade 4.
    EXPECT_EQ (r.grade, 4u);
    EXPECT_EQ (r.gradedWindows, 4u);
    // The three windows at -1.0 count as below the floor and the one at -0.2 does not, hence a
    // share of 3 / 4.
    EXPECT_EQ (r.belowFloorWindows, 3u);
    EXPECT_EQ (r.belowFloorShare.value, 0.75);
}

TEST (DamageGrader, TheGradeFollowsTheFloors)
{
    Grading g (musicAt (48000, 1, -1.0), 48000, neutralLayout(), paramsWithGain (0.0), false);
    ASSERT_TRUE (g.prepared);
    struct Case
    {
        double odg;
        std::uint32_t grade;
    };
    // Each floor belongs to the better grade: -0.5 still earns 5 and -0.51 falls to 4. A NaN must
    // end at the lowest grade, not at the top.
    const Case cases[] = { { 0.1, 5 }, { -0.5, 5 }, { -0.51, 4 }, { -1.5, 4 }, { -2.5, 3 }, { -3.5, 2 }, { -3.51, 1 },
                           { std::numeric_limits<double>::quiet_NaN(), 1 } };
    for (const Case& c : cases)
    {
        DamageGrader& d = *g.grader;
        // One graded window, number 0, is written by hand, so that result() draws the grade from
        // the ODG of this row alone.
        d.graded = 1;
        d.worstWindow = 0;
        d.worst = WindowGrade {};
        d.worst.status = WindowStatus::scored;
        d.worst.odg = c.odg;
        EXPECT_EQ (d.result().grade, c.grade) << c.odg;
    }
}

TEST (DamageGrader, TheReferenceRunsReferenceBelowDbLowerAndIsRaisedAgain)
{
    struct Case
    {
        double inputGainDb;
        double referenceGainDb;
        double inputScale;
    };
    // The reference aims 60 dB below the input gain, but its chain takes no less than -60 dB, so
    // the samples are scaled by the rest. At 12 dB the chain runs at -48 dB and the scale is 1. At
    // -30 dB the aim is -90 dB: -60 dB in the chain and -30 dB, a factor of about 0.0316, on the
    // samples. A NaN counts as 0 dB.
    const Case cases[] = {
        { -30.0, -60.0, std::pow (10.0, -30.0 / 20.0) },
        { 0.0, -60.0, 1.0 },
        { 12.0, -48.0, 1.0 },
        { -90.0, -60.0, std::pow (10.0, -60.0 / 20.0) },  // the input gain is held to -60 dB first
        { std::numeric_limits<double>::quiet_NaN(), -60.0, 1.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.inputGainDb);
        Grading g (musicAt (48000, 2, -1.0), 48000, limiterLayout(), paramsWithGain (c.inputGainDb), false);
        ASSERT_TRUE (g.prepared);
        const DamageGrader& d = *g.grader;
        EXPECT_EQ (d.referenceChain.targetStages.inputGainDb, c.referenceGainDb);
        EXPECT_EQ (d.inputScaled != 0, c.inputScale != 1.0);
        // The tolerance is relative, because the scales go down to 0.001.
        EXPECT_NEAR (d.inputScale, c.inputScale, 1e-12 * c.inputScale);
        // 60 dB is a factor of 10^(60 / 20) = 1000, which brings the reference back up after its
        // chain.
        EXPECT_NEAR (d.postGain, 1000.0, 1e-9);
        EXPECT_EQ (d.referenceChain.targetStages.glueRouting.glueBypassed, 1);
        // The lent chain keeps a NaN gain as it was given; the replacement by 0 dB concerns the
        // reference's settings.
        EXPECT_EQ (std::isnan (g.chain->targetStages.inputGainDb), std::isnan (c.inputGainDb));
        // Master and reference are compared frame by frame, so both chains must delay the signal
        // equally.
        EXPECT_EQ (d.latency, g.chain->latency);
        EXPECT_EQ (d.referenceChain.latency, g.chain->latency);
    }
}

TEST (DamageGrader, AQuietOrSilentRenderHasNoSignal)
{
    // Peaks at -60 dBFS, well under -70 LUFS, and silence.
    for (const double peakDb : { -60.0, -400.0 })
    {
        SCOPED_TRACE (peakDb);
        // -400 stands for silence: that source is made at -1 dBFS and then zeroed, instead of
        // asking the generator for a vanishing peak.
        Channels x = musicAt (threeSeconds, 2, peakDb < -300.0 ? -1.0 : peakDb);
        if (peakDb < -300.0)
            for (auto& ch : x)
                std::fill (ch.begin(), ch.end(), 0.0f);
        const GradeResult r = gradeOf (x, neutralLayout(), 0.0);
        EXPECT_EQ (r.status, GradeStatus::notGraded);
        EXPECT_EQ (r.reason, MeasureReason::noSignal);
        // 0 lies outside the grades 1 to 5 and means that there is none.
        EXPECT_EQ (r.grade, 0u);
        EXPECT_FALSE (r.worstOdg.present);
        EXPECT_EQ (r.gradedWindows, 0u);
    }
}

TEST (DamageGrader, AnUnservedRateIsRefusedByPrepare)
{
    Grading g (musicAt (44101, 2, -1.0), 44101, neutralLayout(), paramsWithGain (0.0), false);
    EXPECT_FALSE (g.prepared);
    EXPECT_EQ (g.plan.valid, 0);
    // A grader whose prepare failed reports itself finished at once, so a caller's stepping loop
    // ends, and result() still names the reason.
    EXPECT_TRUE (g.grader->step (1024));
    const GradeResult r = g.grader->result();
    EXPECT_EQ (r.status, GradeStatus::notGraded);
    EXPECT_EQ (r.reason, MeasureReason::unsupported);
    EXPECT_EQ (r.windowStatus, 0);
}

TEST (DamageGrader, ASourceOfAnotherLengthThanThePlanIsRefused)
{
    const Channels x = musicAt (48000, 2, -1.0);
    auto chain = std::make_unique<ProcessingChain>();
    chainStateDefaults (*chain);
    const auto p = pointers (x);
    // One frame too few and one too many. Both plans are valid by themselves, so the refusal must
    // come from comparing the plan with the 48000 frames handed over.
    for (const std::int64_t planned : { 47999, 48001 })
    {
        DamageGrader d;
        const DamagePlan plan = damagePlan (48000, planned, 2, neutralLayout());
        ASSERT_EQ (plan.valid, 1);
        EXPECT_FALSE (d.prepare (plan, *chain, paramsWithGain (0.0), p.data(), 48000, 2, false));
        EXPECT_EQ (d.result().reason, MeasureReason::unsupported);
    }
    DamageGrader d;
    // Here the lengths agree, and the null second channel alone is the cause of the refusal.
    const std::vector<const float*> missing { x[0].data(), nullptr };
    EXPECT_FALSE (d.prepare (damagePlan (48000, 48000, 2, neutralLayout()), *chain, paramsWithGain (0.0), missing.data(), 48000, 2, false));
}

TEST (DamageGrader, AShortSourceWhoseWindowGivesNoFiniteValuesIsTooShort)
{
    // 0.45 s: the modulation variables never start. A limited master has no grade for it; a
    // neutral one is still its reference, and identical needs none of those variables.
    const Channels source = musicAt (21600, 2, -1.0);
    const GradeResult limited = gradeOf (source, limiterLayout(), 12.0);
    EXPECT_EQ (limited.status, GradeStatus::notGraded);
    EXPECT_EQ (limited.reason, MeasureReason::tooShort);
    // windowStatus is a plain number in the result, so the enumerator is cast for the comparison.
    EXPECT_EQ (limited.windowStatus, std::uint8_t (WindowStatus::notFinite));
    EXPECT_EQ (limited.ungradedWindows, 1u);

    const GradeResult neutral = gradeOf (source, neutralLayout(), 0.0);
    EXPECT_EQ (neutral.status, GradeStatus::graded);
    EXPECT_EQ (neutral.windowStatus, std::uint8_t (WindowStatus::identical));
    EXPECT_EQ (neutral.grade, 5u);
    EXPECT_EQ (neutral.worstOdg.value, 0.0);
    EXPECT_FALSE (neutral.distortionIndex.present) << "the index of a window without modulation variables is undefined";
    EXPECT_EQ (neutral.gradedWindows, 1u);
}

TEST (DamageGrader, AFullBandNoiseMasterIsGraded)
{
    // Pink noise up to 24 kHz with its peak at -1 dBFS. Gain alone leaves the master its
    // reference after the loudness match.
    Channels source = gradingsignals::fullBandNoise (threeSeconds, 2, true, 0.3);
    float peak = 0.0f;
    for (const auto& ch : source)
        for (float v : ch)
            peak = std::max (peak, std::fabs (v));
    // The factor is 10^(-1 / 20), about 0.891, over the measured peak, which puts the loudest
    // sample of either channel at -1 dBFS.
    source = gradingsignals::scaled (source, std::pow (10.0, -1.0 / 20.0) / peak);

    // From -1 dBFS, 3.65 dB lifts the peak to about 1.36, beyond full scale and yet far below the
    // 8 at which a window is refused.
    const GradeResult gained = gradeOf (source, neutralLayout(), 3.65);
    EXPECT_EQ (gained.status, GradeStatus::graded);
    EXPECT_EQ (gained.windowStatus, std::uint8_t (WindowStatus::identical));
    EXPECT_EQ (gained.grade, 5u);
    EXPECT_EQ (gained.gradedWindows, 1u);

    // The glue compresses the master and not the reference, and nothing in that chain narrows
    // either render: both reach the top band in every frame.
    ChainLayout glued = neutralLayout();
    glued.glue = 1;
    Grading g (source, 48000, glued, paramsWithGain (6.0), true);
    ASSERT_TRUE (g.prepared);
    g.run();
    const GradeResult r = g.grader->result();
    EXPECT_EQ (r.status, GradeStatus::graded);
    EXPECT_EQ (r.windowStatus, std::uint8_t (WindowStatus::scored));
    ASSERT_TRUE (r.worstOdg.present);
    EXPECT_TRUE (std::isfinite (r.worstOdg.value));
    EXPECT_TRUE (r.distortionIndex.present);
    // Equal figures for both renders show that the glue changed levels and left the bandwidth
    // alone.
    EXPECT_EQ (g.grader->worst.movs[static_cast<int> (Mov::bandwidthRef)], 921.0);
    EXPECT_EQ (g.grader->worst.movs[static_cast<int> (Mov::bandwidthTest)], 921.0);
}

TEST (DamageGrader, ANaNInTheMasterIsNonFiniteAndASampleBeyondEightUnsupported)
{
    struct Case
    {
        float sample;
        MeasureReason reason;
        WindowStatus status;
    };
    const Case cases[] = { { std::numeric_limits<float>::quiet_NaN(), MeasureReason::nonFinite, WindowStatus::nonFiniteInput },
                           { std::numeric_limits<float>::infinity(), MeasureReason::nonFinite, WindowStatus::nonFiniteInput },
                           { 10.0f, MeasureReason::unsupported, WindowStatus::overRange } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.sample);
        Grading g (musicAt (threeSeconds, 2, -1.0), 48000, neutralLayout(), paramsWithGain (0.0), true);
        ASSERT_TRUE (g.prepared);
        // By State::grading the renders are complete and measured, so the planted sample is
        // neither rendered over nor part of the loudness. The assertion ends the test if the
        // grading finishes early, where the loop would otherwise not end.
        while (g.grader->state != DamageGrader::State::grading)
            ASSERT_FALSE (g.grader->step (1024));
        // Index 70000 is in the first channel, about 1.46 s in, and so inside the only window.
        // Planted here, the sample passes by the chains, which would clean a NaN.
        g.grader->keptMaster[70000] = c.sample;
        g.run();
        const GradeResult r = g.grader->result();
        EXPECT_EQ (r.status, GradeStatus::notGraded);
        EXPECT_EQ (r.reason, c.reason);
        EXPECT_EQ (r.windowStatus, std::uint8_t (c.status));
        // With its one window ungraded the grading has no window left to take a grade from, so the
        // window's fault becomes the reason for the whole result.
        EXPECT_EQ (r.ungradedWindows, 1u);
        EXPECT_EQ (r.grade, 0u);
    }
}

TEST (DamageGrader, ANaNInTheSourceIsCleanedByTheChainsAndGraded)
{
    Channels x = musicAt (threeSeconds, 2, -1.0);
    x[1][5000] = std::numeric_limits<float>::quiet_NaN();
    // Both renders come from the same source, so the NaN is replaced before master and reference
    // are compared, and the grade stays at 5.
    const GradeResult r = gradeOf (x, neutralLayout(), 0.0, false);
    EXPECT_EQ (r.status, GradeStatus::graded);
    EXPECT_EQ (r.grade, 5u);
}

TEST (DamageGrader, AChainThatRefusesABlockEndsTheGradingAsNonFinite)
{
    Grading g (musicAt (threeSeconds, 2, -1.0), 48000, neutralLayout(), paramsWithGain (0.0), false);
    ASSERT_TRUE (g.prepared);
    // A first step succeeds, which shows that the chain took two channels until it was prepared
    // again.
    ASSERT_FALSE (g.grader->step (1024));
    // The lent chain, prepared again behind the grader's back for one channel, refuses two.
    ASSERT_TRUE (prepareChain (*g.chain, 48000.0, 1, neutralLayout()));
    // The refused block ends the grading in the same call; it is not tried again.
    EXPECT_TRUE (g.grader->step (1024));
    EXPECT_EQ (g.grader->state, DamageGrader::State::done);
    const GradeResult r = g.grader->result();
    EXPECT_EQ (r.status, GradeStatus::notGraded);
    EXPECT_EQ (r.reason, MeasureReason::nonFinite);
    // The grading ended while still rendering, before a window had a status to report.
    EXPECT_EQ (r.windowStatus, 0);
    EXPECT_TRUE (g.grader->step (1024));
}

TEST (DamageGrader, ABudgetOfZeroChangesNothingAndProgressRunsTwice)
{
    // 144000 frames at 44.1 kHz are about 3.27 s, or 156,735 frames at 48 kHz. The resampler takes
    // part, so its input count belongs in the snapshot.
    Grading g (musicAt (threeSeconds, 2, -1.0, 44100), 44100, limiterLayout(), paramsWithGain (6.0), false);
    ASSERT_TRUE (g.prepared);
    DamageGrader& d = *g.grader;
    // Gathers the positions and counters that a step moves into one vector, so a single comparison
    // shows whether a call did any work.
    const auto snapshot = [&d] {
        return std::vector<std::int64_t> { static_cast<std::int64_t> (d.state), d.sourceUsed, d.rendered, d.framesDone, d.which, d.graded, d.resampler.inputCount,
                                           d.masterMeter.momentaryCount, d.masterMeter.readPosition, d.worstWindow };
    };

    std::vector<double> progress;
    std::vector<DamageGrader::State> states;
    const auto note = [&] {
        const OptionalNumber p = d.progress();
        // The measuring state has no progress and adds no value, while its state is still noted.
        if (p.present)
            progress.push_back (p.value);
        states.push_back (d.state);
    };
    // Noted before the first step, so that the first run starts with the share 0.
    note();
    bool finished = false;
    // The limit on calls makes a grading that does not end fail the test instead of hanging it.
    for (int call = 0; ! finished && call < 100000; ++call)
    {
        // In every state a budget of 0 or less does nothing.
        const auto before = snapshot();
        EXPECT_FALSE (d.step (0));
        EXPECT_FALSE (d.step (-1));
        EXPECT_EQ (snapshot(), before);
        finished = d.step (1024);
        note();
    }
    ASSERT_TRUE (finished);
    EXPECT_EQ (d.result().status, GradeStatus::graded);
    EXPECT_EQ (d.framesDone, g.plan.frames48);

    // 0 up to 1 while rendering, nothing while measuring, 0 up to 1 again while grading. The
    // call that completes a pass also leaves it, so the last share seen is that of the block
    // before (a block of 1024 frames is at most 1115 frames at 48 kHz).
    std::vector<std::vector<double>> runs;
    for (std::size_t i = 0; i < progress.size(); ++i)
    {
        // Within a pass the share does not fall, so a drop marks the start of the next pass.
        if (i == 0 || progress[i] < progress[i - 1])
            runs.emplace_back();
        runs.back().push_back (progress[i]);
    }
    ASSERT_EQ (runs.size(), 2u);
    const double lastBlock = 1115.0 / static_cast<double> (g.plan.frames48);
    for (const auto& run : runs)
    {
        EXPECT_EQ (run.front(), 0.0);
        EXPECT_LT (run.back(), 1.0);
        // lastBlock is about 0.007 here, so each pass must have been seen at 0.993 or more.
        EXPECT_GE (run.back(), 1.0 - lastBlock);
        // 156,735 frames in blocks of at most 1115 take about 140 steps a pass, which leaves room
        // above 100.
        EXPECT_GT (run.size(), 100u);
    }
    EXPECT_NE (std::find (states.begin(), states.end(), DamageGrader::State::measuring), states.end());
    EXPECT_EQ (states.back(), DamageGrader::State::done);
    EXPECT_TRUE (d.step (1024));
    // Once done, even a budget of 0 returns true, whereas before the end it returned false.
    EXPECT_TRUE (d.step (0));
}
