// The window's variables from frame values written straight into the model's stores, so that each
// average can be checked against figures worked out by hand.
#include "core/grading/EarModel.h"
#include "core/grading/PeaqNetwork.h"

#include "EarModelRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vantrel::session;
using gradingsignals::mov;

namespace
{
// Capacity of the prepared store and the default number of frames in a window. With frames of 2048
// samples and a hop of 1024, 100 frames need 99 × 1024 + 2048 = 103424 samples, the length given
// to prepare().
constexpr std::int64_t storeFrames = 100;

/** A model whose `frames` frames all hold the same plain values, with a boundary over all of them. */
struct StoredWindow
{
    EarModel model;

    explicit StoredWindow (std::int32_t channels, std::int64_t frames = storeFrames)
    {
        EXPECT_TRUE (model.prepare (channels, storeFrames * 1024 + 1024));
        // The counters that feeding would advance are set by hand, because no sample passes
        // through this model. They have to agree with each other: finish() bounds the window by
        // both the boundary and the frame count.
        model.frames = frames;
        model.samplesFed = frames * 1024 + 1024;
        model.boundaryStart = 0;
        model.boundaryEnd = model.samplesFed - 1;
        model.finished = 1;
        for (std::int64_t f = 0; f < frames; ++f)
        {
            for (std::int32_t c = 0; c < channels; ++c)
            {
                double* v = model.frameValues (f, c);
                v[EarModel::modDiff1] = 4.0;
                v[EarModel::modDiff2] = 8.0;
                v[EarModel::modWeight] = 1.0;
                v[EarModel::noiseLoudness] = 0.25;
                v[EarModel::bandwidthRef] = 500.0;
                v[EarModel::bandwidthTest] = 480.0;
                // Noise-to-mask values are stored as plain ratios: a mean of 0.1 comes out as 10
                // log10 (0.1) = -10 dB.
                v[EarModel::nmrMean] = 0.1;
                v[EarModel::nmrMax] = 0.5;
                v[EarModel::ehs] = 0.002;
                v[EarModel::loudnessRef] = 1.0;
                v[EarModel::loudnessTest] = 1.0;
            }
            double* b = model.binauralValues (f);
            b[EarModel::detectProbability] = 0.3;
            b[EarModel::detectSteps] = 2.0;
            b[EarModel::loudEnough] = 1.0;
        }
    }

    // Runs `change` on each channel's row of each frame, with the frame index but not the channel.
    // It covers model.frames as it stands at the call, so a case that shortens the window must do
    // that first, and it leaves the binaural rows alone.
    void each (const std::function<void (std::int64_t, double*)>& change)
    {
        for (std::int64_t f = 0; f < model.frames; ++f)
            for (std::int32_t c = 0; c < model.channels; ++c)
                change (f, model.frameValues (f, c));
    }

    WindowGrade finish()
    {
        model.finish();
        return model.result;
    }
};

TEST (EarModelFinish, PlainFramesAverageToTheirOwnValues)
{
    StoredWindow w (2);
    const WindowGrade g = w.finish();
    EXPECT_EQ (g.status, WindowStatus::scored);
    EXPECT_EQ (g.firstFrame, 0);
    // The boundary's last sample, 103423, falls in hop 100, but the 100 frames end at index 99,
    // which caps it.
    EXPECT_EQ (g.lastFrame, 99);
    EXPECT_EQ (mov (g, Mov::bandwidthRef), 500.0);
    EXPECT_EQ (mov (g, Mov::bandwidthTest), 480.0);
    EXPECT_NEAR (mov (g, Mov::totalNmr), -10.0, 1e-12);
    EXPECT_NEAR (mov (g, Mov::winModDiff1), 4.0, 1e-12);
    EXPECT_NEAR (mov (g, Mov::avgModDiff1), 4.0, 1e-12);
    EXPECT_NEAR (mov (g, Mov::avgModDiff2), 8.0, 1e-12);
    EXPECT_NEAR (mov (g, Mov::rmsNoiseLoud), 0.25, 1e-12);
    EXPECT_NEAR (mov (g, Mov::ehs), 2.0, 1e-12);
    EXPECT_EQ (mov (g, Mov::relDistFrames), 0.0);
    // Only probabilities of 0.3 and 2 steps: no frame is distorted, so ADB is 0.
    EXPECT_EQ (mov (g, Mov::adb), 0.0);
    // The probability is smoothed as 0.9 × old + 0.1 × new from 0, which gives 0.3 × (1 - 0.9^n)
    // after n frames. It climbs all the way, so the maximum is the value after the 100th frame,
    // about 0.29999.
    EXPECT_NEAR (mov (g, Mov::mfpd), 0.3 * (1.0 - std::pow (0.9, 100.0)), 1e-12);
    EXPECT_EQ (g.distortionIndex, peaqNetwork (g.movs));
    EXPECT_EQ (g.odg, objectiveDifferenceGrade (g.distortionIndex));
    EXPECT_EQ (g.odgRaw, g.odg);
    EXPECT_NEAR (g.nmrDb[0], -10.0, 1e-12);
    EXPECT_EQ (g.differenceDb[1], -INFINITY);
}

TEST (EarModelFinish, TheVariablesFollowTheirOwnFramesAndStarts)
{
    // One edit of the plain window and what it must do to the grade. `change` runs before
    // finish(), `check` on its result.
    struct Case
    {
        const char* name;
        std::function<void (StoredWindow&)> change;
        std::function<void (const WindowGrade&)> check;
    };
    const Case cases[] = {
        { "a boundary from sample 5000 starts at frame 3, the modulation still at frame 24",
          [] (StoredWindow& w)
          {
              // Frame 2 covers samples 2048 to 4095 and misses sample 5000; frame 3 covers 3072 to
              // 5119 and is the first to hold it.
              w.model.boundaryStart = 5000;
              w.each ([] (std::int64_t f, double* v)
                      {
                          // An average that took in any frame before 24 would be pulled off 4 and
                          // 8 by these outliers.
                          if (f < 24)
                          {
                              v[EarModel::modDiff1] = 100.0;
                              v[EarModel::modDiff2] = 100.0;
                          }
                          if (f < 3)
                              v[EarModel::bandwidthRef] = 900.0;
                      });
          },
          [] (const WindowGrade& g)
          {
              EXPECT_EQ (g.firstFrame, 3);
              EXPECT_NEAR (mov (g, Mov::winModDiff1), 4.0, 1e-12);
              EXPECT_NEAR (mov (g, Mov::avgModDiff2), 8.0, 1e-12);
              EXPECT_EQ (mov (g, Mov::bandwidthRef), 500.0);
          } },
        { "the boundary's end and the frames analysed bound the last frame",
          [] (StoredWindow& w) { w.model.boundaryEnd = 50 * 1024 + 7; },
          [] (const WindowGrade& g) { EXPECT_EQ (g.lastFrame, 50); } },
        { "a boundary whose frames lie after the analysed ones leaves no data",
          [] (StoredWindow& w)
          {
              // Two frames end at sample 3071, while the first frame to hold sample 9000 would be
              // frame 7, so the range is empty.
              w.model.frames = 2;
              w.model.boundaryStart = 9000;
          },
          [] (const WindowGrade& g)
          {
              EXPECT_EQ (g.status, WindowStatus::noData);
              EXPECT_EQ (g.firstFrame, -1);
          } },
        { "steps that sum to 0 in a window with a distorted frame give ADB -0.5",
          [] (StoredWindow& w)
          {
              // The logarithm of a zero sum has no finite value, so a fixed -0.5 stands in for it.
              for (std::int64_t f = 0; f < w.model.frames; ++f)
                  w.model.binauralValues (f)[EarModel::detectSteps] = 0.0;
              w.model.binauralValues (40)[EarModel::detectProbability] = 0.6;
          },
          [] (const WindowGrade& g) { EXPECT_EQ (mov (g, Mov::adb), -0.5); } },
        { "ADB averages the steps of the distorted frames only",
          [] (StoredWindow& w)
          {
              // The two distorted frames average (10 + 1000) / 2 = 505 steps. Taking in the other
              // 98 frames at 2 steps each would give 12.06 instead.
              w.model.binauralValues (40)[EarModel::detectProbability] = 0.6;
              w.model.binauralValues (40)[EarModel::detectSteps] = 10.0;
              w.model.binauralValues (41)[EarModel::detectProbability] = 0.9;
              w.model.binauralValues (41)[EarModel::detectSteps] = 1000.0;
          },
          [] (const WindowGrade& g) { EXPECT_NEAR (mov (g, Mov::adb), std::log10 (505.0), 1e-12); } },
        { "frames at or above 1.5 dB of noise-to-mask ratio count as distorted",
          [] (StoredWindow& w)
          {
              // 1.5 dB is a ratio of 10^0.15 = 1.4125, so 1.42 lies just above and 1.41 just
              // below. Every fourth frame passes: 25 of 100 give 0.25.
              w.each ([] (std::int64_t f, double* v) { v[EarModel::nmrMax] = f % 4 == 0 ? 1.42 : 1.41; });
          },
          [] (const WindowGrade& g) { EXPECT_EQ (mov (g, Mov::relDistFrames), 0.25); } },
        { "the harmonic structure skips frames that fail the energy test",
          [] (StoredWindow& w)
          {
              for (std::int64_t f = 0; f < 50; ++f)
              {
                  w.model.binauralValues (f)[EarModel::loudEnough] = 0.0;
                  // Left in the average, fifty values of -1 would drag it to about -499 after the
                  // scaling by 1000.
                  w.model.frameValues (f, 0)[EarModel::ehs] = -1.0;
                  w.model.frameValues (f, 1)[EarModel::ehs] = -1.0;
              }
          },
          [] (const WindowGrade& g) { EXPECT_NEAR (mov (g, Mov::ehs), 2.0, 1e-12); } },
        { "the noise loudness starts three frames after both signals reach 0.1 sone",
          [] (StoredWindow& w)
          {
              w.each ([] (std::int64_t f, double* v)
                      {
                          // The reference gets to 0.1 at frame 30, exactly on the threshold, and
                          // the test passes it at frame 40. Both hold from 40, so the average
                          // starts at 40 + 3 = 43, past the frames with 7.0.
                          v[EarModel::loudnessRef] = f >= 30 ? 0.1 : 0.05;
                          v[EarModel::loudnessTest] = f >= 40 ? 0.2 : 0.0;
                          v[EarModel::noiseLoudness] = f >= 43 ? 0.5 : 7.0;
                      });
          },
          [] (const WindowGrade& g) { EXPECT_NEAR (mov (g, Mov::rmsNoiseLoud), 0.5, 1e-12); } },
        { "bandwidths average over the frames whose reference is above 346 bins",
          [] (StoredWindow& w)
          {
              w.each ([] (std::int64_t f, double* v)
                      {
                          // 346 itself is not above the limit, so even frames drop out. The
                          // reference decides for both: the test's 10.0 goes with them and its
                          // 600.0 stays.
                          v[EarModel::bandwidthRef] = f % 2 == 0 ? 346.0 : 700.0;
                          v[EarModel::bandwidthTest] = f % 2 == 0 ? 10.0 : 600.0;
                      });
          },
          [] (const WindowGrade& g)
          {
              EXPECT_EQ (mov (g, Mov::bandwidthRef), 700.0);
              EXPECT_EQ (mov (g, Mov::bandwidthTest), 600.0);
          } },
        { "no reference bandwidth above 346 bins is not finite",
          [] (StoredWindow& w) { w.each ([] (std::int64_t, double* v) { v[EarModel::bandwidthRef] = 300.0; }); },
          [] (const WindowGrade& g)
          {
              // No frame enters the sum, so the mean is undefined, and one undefined variable is
              // enough to keep the window from being scored.
              EXPECT_TRUE (std::isnan (mov (g, Mov::bandwidthRef)));
              EXPECT_EQ (g.status, WindowStatus::notFinite);
          } },
        { "a reference that reaches the top band in every narrow frame takes it for both bandwidths",
          [] (StoredWindow& w)
          {
              w.each ([] (std::int64_t, double* v)
                      {
                          v[EarModel::bandwidthRef] = 60.0;
                          v[EarModel::bandwidthTest] = 40.0;
                      });
              // topBandFrames counts per channel; the replacement by 921 needs it to equal the
              // frame count.
              w.model.topBandFrames[0] = w.model.topBandFrames[1] = w.model.frames;
          },
          [] (const WindowGrade& g)
          {
              EXPECT_EQ (mov (g, Mov::bandwidthRef), 921.0);
              EXPECT_EQ (mov (g, Mov::bandwidthTest), 921.0);
              EXPECT_EQ (g.status, WindowStatus::scored);
          } },
        { "one narrow frame short of the top band leaves its channel's bandwidths undefined",
          [] (StoredWindow& w)
          {
              w.each ([] (std::int64_t, double* v) { v[EarModel::bandwidthRef] = 60.0; });
              // 99 of 100 in channel 0. Channel 1 alone would give 921, but the window's value
              // draws on both channels and the undefined one carries through.
              w.model.topBandFrames[0] = w.model.frames - 1;
              w.model.topBandFrames[1] = w.model.frames;
          },
          [] (const WindowGrade& g)
          {
              EXPECT_TRUE (std::isnan (mov (g, Mov::bandwidthRef)));
              EXPECT_EQ (g.status, WindowStatus::notFinite);
          } },
        { "frames the average takes keep their bandwidths beside frames that reach the top band",
          [] (StoredWindow& w)
          {
              w.each ([] (std::int64_t f, double* v) { v[EarModel::bandwidthRef] = f % 2 == 0 ? 60.0 : 700.0; });
              // The other 50 frames are wide, so the channel has an average of its own and 921
              // plays no part in it.
              w.model.topBandFrames[0] = w.model.topBandFrames[1] = w.model.frames / 2;
          },
          [] (const WindowGrade& g)
          {
              EXPECT_EQ (mov (g, Mov::bandwidthRef), 700.0);
              EXPECT_EQ (mov (g, Mov::bandwidthTest), 480.0);
          } },
        { "modulation weights of 0 leave the averaged differences undefined",
          [] (StoredWindow& w) { w.each ([] (std::int64_t, double* v) { v[EarModel::modWeight] = 0.0; }); },
          [] (const WindowGrade& g)
          {
              // The averaged differences are divided by the sum of their weights, here 0 / 0.
              EXPECT_TRUE (std::isnan (mov (g, Mov::avgModDiff1)));
              EXPECT_EQ (g.status, WindowStatus::notFinite);
          } },
        { "a test practically equal to the reference is identical with ODG 0",
          [] (StoredWindow& w) { w.each ([] (std::int64_t, double* v) { v[EarModel::nmrMean] = 1e-10; }); },
          [] (const WindowGrade& g)
          {
              EXPECT_EQ (g.status, WindowStatus::identical);
              EXPECT_EQ (g.odg, 0.0);
              // The raw grade keeps what the network gave, while odg is set to 0.
              EXPECT_NE (g.odgRaw, 0.0);
              EXPECT_NEAR (g.nmrDb[0], -100.0, 1e-9);
          } },
        { "a test practically equal to the reference is identical though a variable is undefined",
          [] (StoredWindow& w)
          {
              w.each ([] (std::int64_t, double* v)
                      {
                          v[EarModel::nmrMean] = 1e-12;
                          v[EarModel::bandwidthRef] = 300.0;
                      });
          },
          [] (const WindowGrade& g)
          {
              EXPECT_TRUE (std::isnan (mov (g, Mov::bandwidthRef)));
              EXPECT_TRUE (std::isnan (g.distortionIndex));
              // Being identical takes precedence over an undefined variable, so the window gets a
              // grade of 0 instead of notFinite.
              EXPECT_EQ (g.status, WindowStatus::identical);
              EXPECT_EQ (g.odg, 0.0);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        StoredWindow w (2);
        c.change (w);
        c.check (w.finish());
    }
}

TEST (EarModelFinish, TwentyFramesLeaveTheModulationVariablesUndefined)
{
    // The last of 20 frames has index 19, short of frame 24 where the modulation averages start.
    StoredWindow w (1, 20);
    const WindowGrade g = w.finish();
    EXPECT_TRUE (std::isnan (mov (g, Mov::winModDiff1)));
    EXPECT_TRUE (std::isnan (mov (g, Mov::avgModDiff1)));
    EXPECT_TRUE (std::isnan (mov (g, Mov::avgModDiff2)));
    // The noise loudness waits for frame 24 too, although the loudness is above 0.1 sone from the
    // first frame.
    EXPECT_TRUE (std::isnan (mov (g, Mov::rmsNoiseLoud)));
    EXPECT_EQ (g.status, WindowStatus::notFinite);
    EXPECT_EQ (g.frames, 20);
}

TEST (PeaqNetwork, TheGradeOfIndexZeroIsMinus1Point88AndRisesWithTheIndex)
{
    // The grade is an S-curve from -3.98 to 0.22, and index 0 sits at its middle: (-3.98 + 0.22) /
    // 2 = -1.88.
    EXPECT_NEAR (objectiveDifferenceGrade (0.0), -1.88, 1e-15);
    double previous = objectiveDifferenceGrade (-40.0);
    EXPECT_NEAR (previous, -3.98, 1e-12);
    for (double di = -39.5; di <= 40.0; di += 0.5)
    {
        const double odg = objectiveDifferenceGrade (di);
        // Not strictly greater: near the ends the steps are smaller than a double can tell apart.
        EXPECT_GE (odg, previous) << di;
        previous = odg;
    }
    EXPECT_NEAR (previous, 0.22, 1e-12);

    double movs[movCount];
    for (double& m : movs)
        m = 1.0;
    movs[static_cast<int> (Mov::ehs)] = std::nan ("");
    EXPECT_TRUE (std::isnan (peaqNetwork (movs)));
}
} // namespace
