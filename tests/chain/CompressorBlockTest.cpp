/*
 * Checks how resolved glue and saturation settings are written into the blocks that hold the
 * processing values. The writers take the engine tuning, the settings and a block to fill; glue
 * also fills a routing with its bypass switch and mix. A block may carry values from an earlier
 * call, so the writers have to replace what no longer holds.
 */
#include "core/chain/CompressorBlock.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

TEST (CompressorBlock, DefaultsOfThePlan)
{
    const CompressorBlock c;
    EXPECT_EQ (c.thresholdDb, -18.0);
    EXPECT_EQ (c.ratio, 2.0);
    EXPECT_EQ (c.releaseMs, 100.0);
    const SaturationBlock s;
    EXPECT_EQ (s.liftDb, 3.0f);
    EXPECT_EQ (s.autoComp, 0.5f);
    EXPECT_EQ (s.dcBlockHz, 10.0f);
}

TEST (CompressorBlock, ActiveGlueFillsTheBlock)
{
    GlueParams g;
    g.status = GlueStatus::active;
    g.mix = 0.4;
    // Each of these settings is a value with a flag that says it is present.
    g.ratio = { 1.8, true };
    g.thresholdDb = { -20.0, true };
    g.kneeDb = { 5.0, true };
    g.attackMs = { 20.0, true };
    g.releaseUsedMs = { 250.0, true };

    CompressorBlock block;
    GlueRouting routing;
    writeCompressorBlock (*engineTuning(), g, block, routing);
    // None of these is a setting filled in above: the writer supplies them itself, next to the
    // values it copies from g.
    EXPECT_EQ (block.detectorRms, 1);
    EXPECT_EQ (block.unlinked, 0);
    EXPECT_EQ (block.mode, 0);
    EXPECT_EQ (block.rmsWindowMs, 5.0);
    EXPECT_EQ (block.rangeDb, 60.0);
    EXPECT_EQ (block.autoMakeup, 0);
    EXPECT_EQ (block.ratio, 1.8);
    EXPECT_EQ (block.thresholdDb, -20.0);
    EXPECT_EQ (block.releaseMs, 250.0);
    EXPECT_EQ (routing.glueBypassed, 0);
    EXPECT_EQ (routing.glueMix, 0.4);
}

TEST (CompressorBlock, GlueWithoutShortTermLevelIsBypassed)
{
    GlueParams g;
    g.status = GlueStatus::activeWithoutShortTerm;
    g.mix = 0.4;
    CompressorBlock block;
    // A leftover ratio that must not survive. A bypassed glue gets the default block back, ratio 2
    // and threshold -18, and its mix of 0.4 is dropped for 1.
    block.ratio = 9.0;
    GlueRouting routing;
    writeCompressorBlock (*engineTuning(), g, block, routing);
    EXPECT_EQ (routing.glueBypassed, 1);
    EXPECT_EQ (routing.glueMix, 1.0);
    EXPECT_EQ (block.ratio, 2.0);
    EXPECT_EQ (block.thresholdDb, -18.0);
}

TEST (CompressorBlock, SaturationBiasOnlyForTheAsymmetricCurve)
{
    SaturationBlock block;
    // The lift is absent here, so liftDb becomes 0 and not the default 3 that the block started
    // with. The compensation likewise goes from 0.5 to 0.
    EXPECT_TRUE (writeSaturationBlock (*engineTuning(), config::SaturationShape::tape, 0.5, {}, block));
    EXPECT_EQ (block.curve, 7);
    EXPECT_EQ (block.liftDb, 0.0f);
    EXPECT_EQ (block.bias, 0.0f);
    EXPECT_EQ (block.dcBlockHz, 0.0f);
    EXPECT_EQ (block.mix, 0.5f);
    EXPECT_EQ (block.autoComp, 0.0f);

    // Reuses the block, so bias and DC blocker must be written again after the tape curve set them
    // to 0. A biased, asymmetric curve adds a constant offset to the signal, which is why the two
    // values come and go together.
    EXPECT_FALSE (writeSaturationBlock (*engineTuning(), config::SaturationShape::asym, 1.0, { 2.5, true }, block));
    EXPECT_EQ (block.curve, 3);
    EXPECT_EQ (block.liftDb, 2.5f);
    EXPECT_EQ (block.bias, 0.2f);
    EXPECT_EQ (block.dcBlockHz, 10.0f);
}
