/*
 * Checks that chainStateDefaults gives a ProcessingChain the same stage parameters that
 * masterPlanDefaults writes into a MasterPlan. The first test fills a plan and a chain separately,
 * then passes the chain's two parameter blocks, stages and targetStages, to expectSameStages,
 * which walks them field by field. Values handed to expectSame are compared as doubles, with unset
 * matching unset; flags, modes and counts use plain equality. The second test pins a few values
 * that the plan comparison does not reach.
 */
#include "core/engine/ProcessingChain.h"
#include "core/engine/MasterPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace vantrel::session;

namespace
{
// NaN means unset in a parameter block, so two unset values are the same value.
void expectSame (double a, double b, const char* what)
{
    // EXPECT_EQ would fail on two NaNs, since NaN is unequal to itself, so that pair returns
    // first. A NaN against a number still goes on and fails, which catches a value set on one side
    // only.
    if (std::isnan (a) && std::isnan (b))
        return;
    EXPECT_EQ (a, b) << what;
}

// Lists the fields by hand, because a byte compare would see padding and a plain == would reject
// matching NaNs. A field added to StageSettings is therefore not compared until it gets a line
// here. The checks are EXPECT, not ASSERT, so one run reports each listed field that differs.
void expectSameStages (const StageSettings& a, const StageSettings& b)
{
    expectSame (a.inputGainDb, b.inputGainDb, "inputGainDb");
    expectSame (a.secondGainDb, b.secondGainDb, "secondGainDb");
    for (int i = 0; i < bandCount; ++i)
    {
        // The labels repeat for each band, so the trace adds the band index to failures inside
        // this pass.
        SCOPED_TRACE (i);
        const BandSettings& x = a.bands[(size_t) i];
        const BandSettings& y = b.bands[(size_t) i];
        EXPECT_EQ (x.on, y.on);
        EXPECT_EQ (x.type, y.type);
        EXPECT_EQ (x.svfOnly, y.svfOnly);
        EXPECT_EQ (x.suspended, y.suspended);
        EXPECT_EQ (x.dynamic, y.dynamic);
        expectSame (x.depthDb, y.depthDb, "depthDb");
        expectSame (x.thresholdDb, y.thresholdDb, "thresholdDb");
        EXPECT_EQ (x.autoThreshold, y.autoThreshold);
        expectSame (x.attack, y.attack, "attack");
        expectSame (x.release, y.release, "release");
        for (int s = 0; s < bandSlotCount; ++s)
        {
            const BandSlot& p = x.slots[(size_t) s];
            const BandSlot& q = y.slots[(size_t) s];
            EXPECT_EQ (p.on, q.on);
            expectSame (p.hz, q.hz, "hz");
            expectSame (p.q, q.q, "q");
            expectSame (p.gainDb, q.gainDb, "gainDb");
            EXPECT_EQ (p.slope, q.slope);
            EXPECT_EQ (p.off, q.off);
        }
    }
    EXPECT_EQ (a.monoBass.on, b.monoBass.on);
    expectSame (a.monoBass.hz, b.monoBass.hz, "monoBass.hz");
    expectSame (a.monoBass.width, b.monoBass.width, "monoBass.width");
    EXPECT_EQ (a.monoBass.shelfOn, b.monoBass.shelfOn);
    expectSame (a.monoBass.shelfHz, b.monoBass.shelfHz, "shelfHz");
    expectSame (a.monoBass.shelfGainDb, b.monoBass.shelfGainDb, "shelfGainDb");

    EXPECT_EQ (a.glue.detectorRms, b.glue.detectorRms);
    EXPECT_EQ (a.glue.unlinked, b.glue.unlinked);
    expectSame (a.glue.rmsWindowMs, b.glue.rmsWindowMs, "rmsWindowMs");
    EXPECT_EQ (a.glue.mode, b.glue.mode);
    expectSame (a.glue.thresholdDb, b.glue.thresholdDb, "glue.thresholdDb");
    expectSame (a.glue.ratio, b.glue.ratio, "ratio");
    expectSame (a.glue.kneeDb, b.glue.kneeDb, "kneeDb");
    expectSame (a.glue.rangeDb, b.glue.rangeDb, "rangeDb");
    expectSame (a.glue.attackMs, b.glue.attackMs, "attackMs");
    expectSame (a.glue.releaseMs, b.glue.releaseMs, "glue.releaseMs");
    expectSame (a.glue.makeupDb, b.glue.makeupDb, "makeupDb");
    EXPECT_EQ (a.glue.autoMakeup, b.glue.autoMakeup);
    EXPECT_EQ (a.glue.fingerprintReservedWord, b.glue.fingerprintReservedWord);

    EXPECT_EQ (a.saturation.curve, b.saturation.curve);
    expectSame (a.saturation.liftDb, b.saturation.liftDb, "liftDb");
    expectSame (a.saturation.bias, b.saturation.bias, "bias");
    expectSame (a.saturation.mix, b.saturation.mix, "mix");
    expectSame (a.saturation.outputGainDb, b.saturation.outputGainDb, "saturation.outputGainDb");
    expectSame (a.saturation.autoComp, b.saturation.autoComp, "autoComp");
    expectSame (a.saturation.dcBlockHz, b.saturation.dcBlockHz, "dcBlockHz");

    expectSame (a.limiter.ceilingDb, b.limiter.ceilingDb, "ceilingDb");
    expectSame (a.limiter.releaseMs, b.limiter.releaseMs, "limiter.releaseMs");
    EXPECT_EQ (a.limiter.dualRelease, b.limiter.dualRelease);
    expectSame (a.limiter.slowReleaseMs, b.limiter.slowReleaseMs, "slowReleaseMs");
    EXPECT_EQ (a.limiter.peakCut, b.limiter.peakCut);
    expectSame (a.limiter.cutHeadroomDb, b.limiter.cutHeadroomDb, "cutHeadroomDb");
    expectSame (a.limiter.kneeDb, b.limiter.kneeDb, "limiter.kneeDb");

    EXPECT_EQ (a.dither.bits, b.dither.bits);
    EXPECT_EQ (a.dither.shaping, b.dither.shaping);
    EXPECT_EQ (a.dither.seed, b.dither.seed);
    EXPECT_EQ (a.dither.autoBlank, b.dither.autoBlank);
    EXPECT_EQ (a.dither.autoBlankSamples, b.dither.autoBlankSamples);

    EXPECT_EQ (a.bandsBypassed, b.bandsBypassed);
    EXPECT_EQ (a.monoBassBypassed, b.monoBassBypassed);
    EXPECT_EQ (a.saturationBypassed, b.saturationBypassed);
    EXPECT_EQ (a.limiterBypassed, b.limiterBypassed);
    EXPECT_EQ (a.ditherBypassed, b.ditherBypassed);
    EXPECT_EQ (a.glueRouting.glueBypassed, b.glueRouting.glueBypassed);
    expectSame (a.glueRouting.glueMix, b.glueRouting.glueMix, "glueMix");

    expectSame (a.peakClipper.cutDb, b.peakClipper.cutDb, "cutDb");
    expectSame (a.peakClipper.referenceDb, b.peakClipper.referenceDb, "referenceDb");
    expectSame (a.peakClipper.betweenCutDb, b.peakClipper.betweenCutDb, "betweenCutDb");
    expectSame (a.peakClipper.expectedInputTruePeakDbTp, b.peakClipper.expectedInputTruePeakDbTp, "expectedInputTruePeakDbTp");
    EXPECT_EQ (a.peakClipper.bypass, b.peakClipper.bypass);
}
} // namespace

// Both blocks are given a value before chainStateDefaults runs, so the test covers resetting a
// chain that has been changed, not just a newly built one. If the call left either block alone,
// ratio 9.0 or bits 16 would still be there for the comparison.
TEST (ProcessingChain, ParameterBlocksEqualThePlanDefaults)
{
    auto plan = std::make_unique<MasterPlan>();
    masterPlanDefaults (*plan);
    auto chain = std::make_unique<ProcessingChain>();
    chain->stages.glue.ratio = 9.0;
    chain->targetStages.dither.bits = 16;
    chainStateDefaults (*chain);

    // Both blocks are compared with the same plan block, so after the reset they also match each
    // other.
    expectSameStages (chain->stages, plan->chain.stages);
    expectSameStages (chain->targetStages, plan->chain.stages);
}

TEST (ProcessingChain, DefaultsOfItsOtherMembers)
{
    auto chain = std::make_unique<ProcessingChain>();
    chainStateDefaults (*chain);
    EXPECT_EQ (chain->sampleRate, 48000.0);
    // The f suffix rounds the expected value to float first; a stored float would in general not
    // equal the double 1.3130352.
    EXPECT_EQ (chain->shaper.curve.norm, 1.3130352f);
    EXPECT_EQ (chain->dither.scale, 8388608.0);
}

