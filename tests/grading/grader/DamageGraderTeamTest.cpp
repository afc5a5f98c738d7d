// A grader lent a worker team grades to the same bits as one without: every figure of the result,
// the worst window's grade and the counts, on teams of one, two and four, and with its renders in
// batches on teams of one, two and four lanes; and every way of grading on teams of one, four and
// fifteen. The thread-sanitizer build runs this file too, so
// its includes are written from the repository root.
#include "core/grading/grader/DamageGrader.h"

#include "core/numeric/WorkerTeam.h"
#include "tests/grading/grader/support/GraderRuns.h"
#include "tests/support/SameGrade.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using namespace vantrel::session;
using namespace graderruns;
using namespace samegrade;

namespace
{
constexpr std::int64_t noFrame = -1;

void expectSameWindow (const WindowGrade& a, const WindowGrade& b)
{
    EXPECT_EQ (a.status, b.status);
    EXPECT_EQ (std::memcmp (a.movs, b.movs, sizeof a.movs), 0) << "the model output variables";
    expectSameBits (a.distortionIndex, b.distortionIndex, "worst.distortionIndex");
    expectSameBits (a.odgRaw, b.odgRaw, "worst.odgRaw");
    expectSameBits (a.odg, b.odg, "worst.odg");
    EXPECT_EQ (a.frames, b.frames);
    EXPECT_EQ (a.firstFrame, b.firstFrame);
    EXPECT_EQ (a.lastFrame, b.lastFrame);
    EXPECT_EQ (a.nonFiniteSamples, b.nonFiniteSamples);
    EXPECT_EQ (a.overRangeSamples, b.overRangeSamples);
    EXPECT_EQ (std::memcmp (a.nmrDb, b.nmrDb, sizeof a.nmrDb), 0) << "nmrDb";
    EXPECT_EQ (std::memcmp (a.differenceDb, b.differenceDb, sizeof a.differenceDb), 0) << "differenceDb";
}

void expectSameGrading (const DamageGrader& a, const DamageGrader& b)
{
    expectSameGrade (a.result(), b.result());
    expectSameWindow (a.worst, b.worst);
    EXPECT_EQ (a.worstWindow, b.worstWindow);
    EXPECT_EQ (a.graded, b.graded);
    EXPECT_EQ (a.belowFloor, b.belowFloor);
    EXPECT_EQ (a.ungraded, b.ungraded);
    EXPECT_EQ (a.sawNonFinite, b.sawNonFinite);
    EXPECT_EQ (a.sawNotFinite, b.sawNotFinite);
    EXPECT_EQ (a.sawOverRange, b.sawOverRange);
    EXPECT_EQ (a.state, b.state);
    EXPECT_EQ (a.reason, b.reason);
    expectSameBits (a.masterLufs, b.masterLufs, "masterLufs");
    expectSameBits (a.referenceLufs, b.referenceLufs, "referenceLufs");
    expectSameBits (a.alignGain, b.alignGain, "alignGain");
}

DamageTuning windowsOf (double windowSeconds, double hopSeconds)
{
    DamageTuning t = damageTuning();
    t.windowSeconds = windowSeconds;
    t.hopSeconds = hopSeconds;
    return t;
}

/** A grading to repeat on every team. */
struct Case
{
    const char* name;
    Channels source;
    int rate;
    ChainLayout layout;
    double driveDb;
    bool keep;
    DamageTuning tuning;
    std::int64_t nanAt = noFrame;  ///< a kept master sample made NaN once the grading pass starts
    bool batch = false;            ///< the renders, not kept, are graded in batches on a team of lanes
};

constexpr bool inBatches = true;

/** Steps a grading in batches to its end: it holds no whole render, and the share of its grading
    pass rises to whole only at its end. */
void runInBatches (Grading& g)
{
    DamageGrader& d = *g.grader;
    if (d.lanes > 1)
    {
        EXPECT_EQ (d.keptMaster, nullptr);
        EXPECT_EQ (d.keptReference, nullptr);
        EXPECT_NE (d.batchMaster, nullptr);
        EXPECT_EQ (d.batchFrames, g.plan.batchFrames);
        EXPECT_LE (d.batchFrames, g.plan.frames48);
    }
    else
    {
        EXPECT_EQ (d.batchMaster, nullptr) << "batches are for lanes";
        EXPECT_EQ (d.batchFrames, 0);
    }
    double last = -1.0;
    std::int64_t calls = 0;
    bool finished = false;
    while (! finished && ++calls < 100000000)
    {
        finished = d.step (1024);
        if (d.state != DamageGrader::State::grading)
            continue;
        const OptionalNumber p = d.progress();
        ASSERT_TRUE (p.present);
        EXPECT_GE (p.value, last);
        EXPECT_LT (p.value, 1.0);
        last = p.value;
    }
    EXPECT_TRUE (finished);
}

std::unique_ptr<Grading> gradeOn (const Case& c, WorkerTeam* team)
{
    auto g = std::make_unique<Grading> (c.source, c.rate, c.layout, paramsWithGain (c.driveDb), c.keep, c.tuning, team, c.batch);
    EXPECT_TRUE (g->prepared);
    if (! g->prepared)
        return g;
    if (c.batch)
    {
        runInBatches (*g);
        return g;
    }
    if (c.nanAt != noFrame)
    {
        while (g->grader->state != DamageGrader::State::grading && ! g->grader->step (1024))
        {
        }
        EXPECT_NE (g->grader->keptMaster, nullptr);
        if (g->grader->keptMaster != nullptr)
            g->grader->keptMaster[c.nanAt] = std::numeric_limits<float>::quiet_NaN();
    }
    g->run();
    return g;
}

/** Grades the case without a team and on teams of one, two and four, each against the first;
    the lanes each team graded in, in team order. */
std::array<std::int32_t, 3> expectTheSameOnEveryTeam (const Case& c, WorkerTeam (&teams)[3])
{
    SCOPED_TRACE (c.name);
    std::array<std::int32_t, 3> lanes {};
    const std::unique_ptr<Grading> alone = gradeOn (c, nullptr);
    EXPECT_EQ (alone->grader->lanes, 1);
    for (std::size_t t = 0; t < 3; ++t)
    {
        SCOPED_TRACE (teams[t].members());
        const std::unique_ptr<Grading> together = gradeOn (c, &teams[t]);
        expectSameGrading (*together->grader, *alone->grader);
        lanes[t] = together->grader->lanes;
    }
    return lanes;
}

struct DamageGraderTeam : ::testing::Test
{
    WorkerTeam teams[3];
    /** Teams of one, two and four lanes' worth of two slots. */
    WorkerTeam laneWorths[3];

    void SetUp() override
    {
        ASSERT_EQ (teams[0].prepare (1), 1);
        ASSERT_EQ (teams[1].prepare (2), 2);
        ASSERT_EQ (teams[2].prepare (4), 4);
    }

    void prepareLaneWorths()
    {
        ASSERT_EQ (laneWorths[0].prepare (2), 2);
        ASSERT_EQ (laneWorths[1].prepare (4), 4);
        ASSERT_EQ (laneWorths[2].prepare (8), 8);
    }
};
} // namespace

TEST_F (DamageGraderTeam, ManyOverlappingWindowsGradeToTheSameBits)
{
    // Two seconds in windows of 1 s every 0.25 s: four open at once, five in all; kept at
    // 48 kHz, and rendered twice through the resampler and the built-in layout at 44.1 kHz.
    Case kept { "four slots, kept", musicAt (96000, 2, -1.0), 48000, limiterLayout(), 12.0, true, windowsOf (1.0, 0.25) };
    const std::unique_ptr<Grading> alone = gradeOn (kept, nullptr);
    ASSERT_EQ (alone->plan.slots, 4);
    ASSERT_EQ (alone->grader->result().status, GradeStatus::graded);
    EXPECT_EQ (alone->grader->graded + alone->grader->ungraded, 5u);
    EXPECT_EQ (expectTheSameOnEveryTeam (kept, teams), (std::array<std::int32_t, 3> { 1, 1, 1 })) << "four slots fill a team of four";

    // Windows of one hop, 0.5 s: six, in a lane each of those a team holds, split unevenly.
    Case lanes { "one slot, kept, in lanes", musicAt (144000, 2, -1.0), 48000, limiterLayout(), 12.0, true, windowsOf (0.5, 0.5) };
    const std::unique_ptr<Grading> lanesAlone = gradeOn (lanes, nullptr);
    ASSERT_EQ (lanesAlone->plan.slots, 1);
    EXPECT_EQ (lanesAlone->grader->graded + lanesAlone->grader->ungraded, 6u);
    EXPECT_EQ (expectTheSameOnEveryTeam (lanes, teams), (std::array<std::int32_t, 3> { 1, 2, 4 }));

    Case twice { "two slots, resampled, rendered twice", musicAt (88200, 2, -1.0, 44100), 44100, ChainLayout {}, 6.0, false,
                 windowsOf (1.0, 0.5) };
    EXPECT_EQ (expectTheSameOnEveryTeam (twice, teams), (std::array<std::int32_t, 3> { 1, 1, 1 })) << "lanes need kept renders";
}

TEST_F (DamageGraderTeam, OneWindowAndATooShortOneGradeToTheSameBits)
{
    // Three seconds of mono take one window of the built-in ten; 0.45 s is too short for the
    // modulation variables, so its only window is ungraded.
    Case one { "one window", musicAt (144000, 1, -1.0), 48000, limiterLayout(), 9.0, false, damageTuning() };
    const std::unique_ptr<Grading> oneAlone = gradeOn (one, nullptr);
    EXPECT_EQ (oneAlone->grader->result().gradedWindows, 1u);
    expectTheSameOnEveryTeam (one, teams);

    Case tooShort { "too short", musicAt (21600, 2, -1.0), 48000, limiterLayout(), 12.0, true, damageTuning() };
    const std::unique_ptr<Grading> shortAlone = gradeOn (tooShort, nullptr);
    EXPECT_EQ (shortAlone->grader->result().ungradedWindows, 1u);
    EXPECT_EQ (shortAlone->grader->result().status, GradeStatus::notGraded);
    EXPECT_EQ (expectTheSameOnEveryTeam (tooShort, teams), (std::array<std::int32_t, 3> { 1, 1, 1 })) << "no more lanes than windows";
}

TEST_F (DamageGraderTeam, AnUngradedWindowAmongGradedOnesGradesToTheSameBits)
{
    // A NaN at 1.46 s lies in the windows starting at 0.5 s and 1 s of those every 0.5 s: they
    // are ungraded, the windows before and after are graded.
    Case c { "a NaN in two windows", musicAt (144000, 2, -1.0), 48000, limiterLayout(), 12.0, true, windowsOf (1.0, 0.5), 70000 };
    const std::unique_ptr<Grading> alone = gradeOn (c, nullptr);
    const GradeResult r = alone->grader->result();
    EXPECT_EQ (r.status, GradeStatus::graded);
    EXPECT_EQ (r.ungradedWindows, 2u);
    EXPECT_EQ (r.gradedWindows, 3u);
    EXPECT_EQ (alone->grader->sawNonFinite, 1);
    EXPECT_EQ (expectTheSameOnEveryTeam (c, teams), (std::array<std::int32_t, 3> { 1, 1, 2 })) << "the NaN falls in lane 0's last window and lane 1's first";
}

TEST_F (DamageGraderTeam, RendersInBatchesGradeToTheSameBits)
{
    // 4.75 s in windows of 1 s every 0.5 s: nine, two slots each. Teams of one, two and four
    // lanes' worth grade them in one run, in batches of four windows and in batches of eight;
    // the last batch holds one window, shorter than the others.
    prepareLaneWorths();
    ASSERT_FALSE (HasFatalFailure());
    Case two { "two slots, in batches", musicAt (228000, 2, -1.0), 48000, limiterLayout(), 12.0, false, windowsOf (1.0, 0.5),
               noFrame, inBatches };
    const std::unique_ptr<Grading> twoAlone = gradeOn (two, nullptr);
    EXPECT_EQ (twoAlone->grader->result().gradedWindows, 9u);
    EXPECT_EQ (expectTheSameOnEveryTeam (two, laneWorths), (std::array<std::int32_t, 3> { 1, 2, 4 }));

    // 3.5 s at 44.1 kHz in windows of one hop of 1 s: four, the last too short to grade. Blocks
    // of up to 1115 frames at 48 kHz fill a batch and leave frames waiting for the next one.
    Case one { "one slot, resampled, in batches", musicAt (154350, 2, -1.0, 44100), 44100, ChainLayout {}, 6.0, false,
               windowsOf (1.0, 1.0), noFrame, inBatches };
    EXPECT_EQ (expectTheSameOnEveryTeam (one, teams), (std::array<std::int32_t, 3> { 1, 2, 4 }));
}

TEST_F (DamageGraderTeam, AnUngradedWindowAndALoneWindowInBatchesGradeToTheSameBits)
{
    // A sample of 10 at 2.08 s sends the reference beyond 8 in the windows starting at 1.5 s and
    // 2 s of those every 0.5 s: a batch of four windows grades the first as its last and carries
    // the sample over to the next batch for the second.
    prepareLaneWorths();
    ASSERT_FALSE (HasFatalFailure());
    Channels spiked = musicAt (144000, 2, -1.0);
    spiked[0][100000] = 10.0f;
    Case spike { "a sample beyond 8 in two windows", spiked, 48000, limiterLayout(), 12.0, false, windowsOf (1.0, 0.5), noFrame,
                 inBatches };
    const std::unique_ptr<Grading> alone = gradeOn (spike, nullptr);
    const GradeResult r = alone->grader->result();
    EXPECT_EQ (r.status, GradeStatus::graded);
    EXPECT_EQ (r.gradedWindows, 3u);
    EXPECT_EQ (r.ungradedWindows, 2u);
    EXPECT_EQ (alone->grader->sawOverRange, 1);
    EXPECT_EQ (expectTheSameOnEveryTeam (spike, laneWorths), (std::array<std::int32_t, 3> { 1, 2, 4 }));

    // Three seconds of mono in the built-in windows of ten: one window, which no team splits.
    Case lone { "one window, batches asked for", musicAt (144000, 1, -1.0), 48000, limiterLayout(), 9.0, false, damageTuning(),
                noFrame, inBatches };
    EXPECT_EQ (expectTheSameOnEveryTeam (lone, laneWorths), (std::array<std::int32_t, 3> { 1, 1, 1 }));
}

TEST (DamageGraderCores, EveryWayOfGradingGradesToTheSameBitsOnTeamsOfOneFourAndFifteen)
{
    // Thirty seconds of mono in the built-in windows of ten every five, through the glue that the
    // reference runs without: five windows. Kept renders deal them to a model each, in a round of
    // three and one of two on four members and all five at once on fifteen; batches hold two
    // lanes' windows on four and the whole render on fifteen; renders made twice walk them in one
    // run on every team, as batches do on a team of one, which holds no lane's models.
    static const Channels source = musicAt (std::int64_t { 30 } * 48000, 1, -1.0);
    ChainLayout glueOnly = neutralLayout();
    glueOnly.glue = 1;
    enum class Way
    {
        kept,
        batches,
        twice
    };
    struct Row
    {
        const char* name;
        Way way;
        std::int32_t members;
        std::int32_t windowModels;  ///< the models the windows are dealt to from the kept renders
        std::int32_t lanes;
    };
    const Row rows[] = {
        { "kept, alone", Way::kept, 1, 0, 1 },      { "kept, four", Way::kept, 4, 3, 2 },
        { "kept, fifteen", Way::kept, 15, 5, 4 },   { "batches, four", Way::batches, 4, 0, 2 },
        { "batches, fifteen", Way::batches, 15, 0, 4 }, { "twice, alone", Way::twice, 1, 0, 1 },
        { "twice, four", Way::twice, 4, 0, 1 },     { "twice, fifteen", Way::twice, 15, 0, 1 },
    };
    std::unique_ptr<Grading> first;
    for (const Row& row : rows)
    {
        SCOPED_TRACE (row.name);
        WorkerTeam team;
        ASSERT_EQ (team.prepare (row.members), row.members);
        const bool keep = row.way == Way::kept;
        auto g = std::make_unique<Grading> (source, 48000, glueOnly, paramsWithGain (12.0), keep, damageTuning(), &team,
                                            row.way == Way::batches);
        ASSERT_TRUE (g->prepared);
        const DamageGrader& d = *g->grader;
        EXPECT_EQ (d.windowModels, row.windowModels);
        EXPECT_EQ (d.lanes, row.lanes);
        EXPECT_EQ (d.keptMaster != nullptr, keep);
        EXPECT_EQ (d.batchMaster != nullptr, row.way == Way::batches);
        // The share of the grading pass only rises, and is whole only at its end.
        double last = -1.0;
        for (bool finished = false; ! finished;)
        {
            finished = g->grader->step (1024);
            const OptionalNumber p = d.progress();
            if (d.state != DamageGrader::State::grading)
                continue;
            ASSERT_TRUE (p.present);
            EXPECT_GE (p.value, last);
            EXPECT_LT (p.value, 1.0);
            last = p.value;
        }
        ASSERT_EQ (d.state, DamageGrader::State::done);
        if (first == nullptr)
        {
            const GradeResult r = d.result();
            ASSERT_EQ (r.status, GradeStatus::graded);
            ASSERT_EQ (r.gradedWindows + r.ungradedWindows, 5u);
            first = std::move (g);
            continue;
        }
        expectSameGrading (d, *first->grader);
    }
}

TEST (DamageGraderCores, KeptRendersLimitedInWavesHoldTheBitsOfTheRenderBlockByBlock)
{
    // Nine seconds of a 44.1 kHz stereo mix driven hard into the limiter, so that the source is
    // resampled in segments and the limiter works throughout: on a team the kept renders go
    // through their chains a wave at a time, the stages before both limiters at once and the team
    // limiting each; two members take waves of two and a half seconds, so the render holds
    // four, and fifteen take it in one of eight segments. A warm-up put off the true state is caught and its segment limited
    // again.
    static const Channels source = musicAt (std::int64_t { 9 } * 44100, 2, -1.0, 44100);
    Grading alone (source, 44100, limiterLayout(), paramsWithGain (12.0), true);
    ASSERT_TRUE (alone.prepared);
    EXPECT_EQ (alone.grader->waves, nullptr);
    alone.run();
    const DamageGrader& a = *alone.grader;
    ASSERT_EQ (a.result().status, GradeStatus::graded);
    const auto floats = static_cast<std::size_t> (2 * a.plan.frames48);
    struct Row
    {
        std::int32_t members;
        int plantedFault;
    };
    for (const Row row : { Row { 2, -1 }, Row { 4, -1 }, Row { 15, -1 }, Row { 4, 1 } })
    {
        SCOPED_TRACE (std::to_string (row.members) + " members" + (row.plantedFault > 0 ? ", a warm-up put off" : ""));
        WorkerTeam team;
        ASSERT_EQ (team.prepare (row.members), row.members);
        Grading g (source, 44100, limiterLayout(), paramsWithGain (12.0), true, damageTuning(), &team);
        ASSERT_TRUE (g.prepared);
        ASSERT_NE (g.grader->waves, nullptr);
        g.grader->waves->segments.plantedWarmupFault = row.plantedFault;
        g.run();
        const DamageGrader& d = *g.grader;
        EXPECT_EQ (std::memcmp (d.keptMaster.get(), a.keptMaster.get(), floats * sizeof (float)), 0) << "the master";
        EXPECT_EQ (std::memcmp (d.keptReference.get(), a.keptReference.get(), floats * sizeof (float)), 0) << "the reference";
        expectSameBits (d.masterLufs, a.masterLufs, "masterLufs");
        expectSameBits (d.referenceLufs, a.referenceLufs, "referenceLufs");
        expectSameGrading (d, a);
    }
}

TEST (DamageGraderCores, ATeamTakesTheNextSourceBlockWhileTheChainsRenderTheLastOne)
{
    // 44.1 kHz, so that the block taken ahead is resampled and stops where the render does.
    const Channels source = musicAt (132300, 2, -1.0, 44100);
    WorkerTeam pair;
    ASSERT_EQ (pair.prepare (2), 2);
    Grading alone (source, 44100, limiterLayout(), paramsWithGain (6.0), false);
    Grading together (source, 44100, limiterLayout(), paramsWithGain (6.0), false, damageTuning(), &pair);
    ASSERT_TRUE (alone.prepared);
    ASSERT_TRUE (together.prepared);
    EXPECT_FALSE (alone.grader->step (1024));
    EXPECT_FALSE (together.grader->step (1024));
    EXPECT_EQ (alone.grader->sourceUsed, 1024);
    EXPECT_EQ (together.grader->sourceUsed, 2048) << "the next block is taken meanwhile";
    EXPECT_EQ (together.grader->rendered, alone.grader->rendered);
    alone.run();
    together.run();
    EXPECT_EQ (together.grader->sourceUsed, alone.grader->sourceUsed);
    EXPECT_EQ (together.grader->rendered, alone.grader->rendered);
    EXPECT_EQ (together.grader->takenAhead, 0) << "nothing is left taken at the end";
    expectSameGrading (*together.grader, *alone.grader);
}

// A timing, run by hand with --gtest_also_run_disabled_tests: a 3.5-minute stereo master by the
// built-in layout and tuning, kept and rendered twice, graded on teams of one, two and four.
TEST_F (DamageGraderTeam, DISABLED_TimesThreeAndAHalfMinutesOnTeamsOfOneTwoAndFour)
{
    const Channels source = musicAt (std::int64_t { 210 } * 48000, 2, -1.0);
    for (const bool keep : { true, false })
    {
        double seconds[3] {};
        double firstPass[3] {};
        std::unique_ptr<Grading> graded[3];
        for (int t = 0; t < 3; ++t)
        {
            WorkerTeam* team = &teams[t];
            graded[t] = std::make_unique<Grading> (source, 48000, ChainLayout {}, paramsWithGain (6.0), keep, damageTuning(), team);
            ASSERT_TRUE (graded[t]->prepared);
            DamageGrader& d = *graded[t]->grader;
            const auto start = std::chrono::steady_clock::now();
            const auto since = [start] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };
            while (! d.step (1024))
                if (firstPass[t] == 0.0 && d.state == DamageGrader::State::grading)
                    firstPass[t] = since();
            seconds[t] = since();
        }
        expectSameGrading (*graded[1]->grader, *graded[0]->grader);
        expectSameGrading (*graded[2]->grader, *graded[0]->grader);
        for (int t = 0; t < 3; ++t)
            std::printf ("renders %s, team of %d: %.3f s (first pass %.3f s, grading pass %.3f s), %.2fx\n", keep ? "kept" : "made twice",
                         teams[t].members(), seconds[t], firstPass[t], seconds[t] - firstPass[t], seconds[0] / seconds[t]);
    }
}
