/*
 * Grades whole signals and checks mostly how the grade moves rather than exact figures; the
 * identical pair is the exception, as its differences must be exactly 0. Each test makes a
 * reference and a test signal from it and hands both to gradeOf() with a model. That model stays
 * readable afterwards, so the first test goes on to compare its frame rows and adapted channel
 * state.
 */
#include "core/grading/EarModel.h"

#include "EarModelRuns.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;
using namespace gradingsignals;

namespace
{
TEST (EarModelGrade, AnIdenticalTestIsIdenticalWithNoDifferenceAtAll)
{
    const Channels x = musicLike (threeSeconds, 2);
    EarModel model;
    const WindowGrade g = gradeOf (model, x, x);
    EXPECT_EQ (g.status, WindowStatus::identical);
    EXPECT_EQ (g.odg, 0.0);
    // Three seconds at 48 kHz are 144000 samples: 1 + (144000 - 2048) / 1024, rounded up, is 140.
    EXPECT_EQ (g.frames, 140);
    EXPECT_EQ (g.firstFrame, 0);
    EXPECT_EQ (g.lastFrame, 139);
    for (Mov m : { Mov::winModDiff1, Mov::adb, Mov::ehs, Mov::avgModDiff1, Mov::avgModDiff2, Mov::rmsNoiseLoud,
                   Mov::mfpd, Mov::relDistFrames })
        EXPECT_EQ (mov (g, m), 0.0) << int (m);
    EXPECT_EQ (mov (g, Mov::bandwidthRef), mov (g, Mov::bandwidthTest));
    EXPECT_GT (mov (g, Mov::bandwidthRef), 346.0);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_LT (g.nmrDb[c], -90.0);
        EXPECT_EQ (g.differenceDb[c], -INFINITY);
    }

    // Every frame's differences are 0 and every correction ratio is 1: the level adaptation
    // leaves both patterns alone and both pattern corrections grow alike towards 1.
    for (std::int64_t f = 0; f < g.frames; ++f)
    {
        for (int c = 0; c < 2; ++c)
        {
            const double* v = model.frameValues (f, c);
            EXPECT_EQ (v[EarModel::modDiff1], 0.0);
            EXPECT_EQ (v[EarModel::modDiff2], 0.0);
            EXPECT_EQ (v[EarModel::noiseLoudness], 0.0);
            EXPECT_EQ (v[EarModel::loudnessRef], v[EarModel::loudnessTest]);
            EXPECT_EQ (v[EarModel::ehs], 0.0);
        }
        EXPECT_EQ (model.binauralValues (f)[EarModel::detectProbability], 0.0);
        EXPECT_EQ (model.binauralValues (f)[EarModel::detectSteps], 0.0);
    }
    const double* b = model.bandTable (EarModel::adaptB);
    for (int c = 0; c < 2; ++c)
    {
        const double* level = model.channelState (c, EarModel::levelRef);
        const double* levelTest = model.channelState (c, EarModel::levelTest);
        const double* ref = model.channelState (c, EarModel::correctionRef);
        const double* test = model.channelState (c, EarModel::correctionTest);
        for (int z = 0; z < earBandCount; ++z)
        {
            EXPECT_EQ (level[z], levelTest[z]);
            EXPECT_EQ (ref[z], test[z]);
            // Each correction moves from 0 towards a ratio of 1 by b × old + (1 - b), so 140
            // frames leave 1 - b^140.
            EXPECT_NEAR (ref[z], 1.0 - std::pow (b[z], 140.0), 1e-12) << z;
        }
    }
}

TEST (EarModelGrade, MoreNoiseGradesWorse)
{
    const Channels x = musicLike (threeSeconds, 2);
    // Above the highest possible grade of 0.22, so the first comparison can't fail for lack of a
    // predecessor.
    double previous = 1.0;
    for (double snr : { 50.0, 30.0, 15.0 })
    {
        EarModel model;
        const WindowGrade g = gradeOf (model, x, withNoise (x, snr));
        EXPECT_EQ (g.status, WindowStatus::scored) << snr;
        EXPECT_GE (g.odg, -4.0) << snr;
        EXPECT_LE (g.odg, 0.2) << snr;
        EXPECT_LT (g.odg, previous) << snr;
        // The difference is the added noise itself, so its level against the reference is the
        // negated signal-to-noise ratio.
        EXPECT_NEAR (g.differenceDb[0], -snr, 0.5) << snr;
        previous = g.odg;
    }
}

TEST (EarModelGrade, ACopyOneHopLateGradesWorseThanTheCopy)
{
    const Channels x = musicLike (threeSeconds, 2);
    EarModel exact, late;
    const WindowGrade a = gradeOf (exact, x, x);
    // The late copy is compared without being realigned, so a delay of 1024 samples counts as
    // distortion.
    const WindowGrade b = gradeOf (late, x, delayed (x, 1024));
    EXPECT_EQ (b.status, WindowStatus::scored);
    EXPECT_LT (b.odg, a.odg);
    EXPECT_LT (b.odg, -1.0);
}

TEST (EarModelGrade, AMonoWindowOfTwentyFramesHasNoModulationVariables)
{
    // 20 frames end before the modulation variables' start at frame 24.
    const Channels x = musicLike (20 * 1024 + 1024, 1);
    EarModel model;
    const WindowGrade g = gradeOf (model, x, withNoise (x, 30.0));
    EXPECT_EQ (g.frames, 20);
    EXPECT_EQ (g.status, WindowStatus::notFinite);
    EXPECT_TRUE (std::isnan (mov (g, Mov::winModDiff1)));
    EXPECT_TRUE (std::isnan (mov (g, Mov::avgModDiff1)));
    EXPECT_TRUE (std::isnan (mov (g, Mov::avgModDiff2)));
    // The undefined variables reach the grade itself, so a caller has to look at the status before
    // using it.
    EXPECT_TRUE (std::isnan (g.odg));
}
} // namespace
