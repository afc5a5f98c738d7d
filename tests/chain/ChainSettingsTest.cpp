/*
 * Pins the default chain settings and follows a layout on its way to memory planning.
 * chainPlanRequest turns the layout's switches into a request, and planChainFootprint sizes that
 * request for a sample rate and channel count or refuses it by returning false.
 */
#include "core/chain/ChainSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantrel::session
{
namespace
{
TEST (ChainSettings, DefaultsAreThoseOfTheBuiltInTuning)
{
    const ChainSettings c;
    EXPECT_EQ (c.settingsOrigin, 0u);
    EXPECT_EQ (c.layout.block, 256);
    // Weights the seven switches by powers of two so that one number tells them apart: 1 + 8 + 32
    // + 64 = 105 means bands, glue, limiter and dither on, with both mono bass switches and
    // saturation off.
    EXPECT_EQ (c.layout.bands + 2 * c.layout.monoBassA + 4 * c.layout.monoBassB + 8 * c.layout.glue
                   + 16 * c.layout.saturation + 32 * c.layout.limiter + 64 * c.layout.dither,
               1 + 8 + 32 + 64);
    EXPECT_EQ (c.layout.oversamplingFactor, 4);
    EXPECT_EQ (c.layout.tapsPerPhase, 64);
    EXPECT_EQ (c.layout.truePeak, 0);
    EXPECT_EQ (c.stages.limiter.ceilingDb, -1.0);
    EXPECT_EQ (c.stages.limiter.cutHeadroomDb, 1.0);
    EXPECT_EQ (c.stages.dither.bits, 24);
    EXPECT_EQ (c.stages.dither.seed, 0x853c49e6748fea9bull);
    EXPECT_EQ (c.stages.glueRouting.glueMix, 1.0);
    EXPECT_EQ (c.stages.monoBass.hz, 120.0f);
    // NaN stands for a value that was not given. It compares equal to nothing, itself included, so
    // isnan has to do the test.
    EXPECT_TRUE (std::isnan (c.stages.peakClipper.cutDb));
    EXPECT_TRUE (std::isnan (c.stages.peakClipper.expectedInputTruePeakDbTp));
    EXPECT_EQ (c.stages.bands[23].slots[0].on, 1);
    EXPECT_EQ (c.sampleRate, 0u);
    EXPECT_EQ (c.bitDepth, 0);
}

TEST (ChainSettings, LayoutBecomesTheFootprintRequest)
{
    ChainLayout layout;
    layout.monoBassA = 1;
    layout.saturation = 1;
    layout.truePeak = 1;
    layout.hpfHz = 80.0;
    const ChainPlanRequest r = chainPlanRequest (layout);
    EXPECT_EQ (r.block, 256);
    EXPECT_EQ (r.bands, 1);
    EXPECT_EQ (r.monoBass, 1);
    EXPECT_EQ (r.stereoStage, 0);
    EXPECT_EQ (r.glue, 1);
    EXPECT_EQ (r.oversampled, 1);
    EXPECT_EQ (r.limiter, 1);
    EXPECT_EQ (r.oversampleFactor, 4);
    EXPECT_EQ (r.tapsPerPhase, 64);
    EXPECT_EQ (r.keyHighPassHz, 80.0);
    EXPECT_EQ (r.fir, 1);

    Footprint stereo, mono;
    EXPECT_TRUE (planChainFootprint (48000.0, 2, r, stereo));
    EXPECT_EQ (stereo.firOn, 1);
    // A block of 256 frames on 2 channels makes 512 samples.
    EXPECT_EQ (stereo.keyHighPassSamples, 512u);
    // The bass fold needs two channels.
    EXPECT_FALSE (planChainFootprint (48000.0, 1, r, mono));
    // The default layout is accepted on one channel, so the channel count alone does not cause the
    // refusal above.
    EXPECT_TRUE (planChainFootprint (48000.0, 1, chainPlanRequest (ChainLayout {}), mono));
}
} // namespace
} // namespace vantrel::session
