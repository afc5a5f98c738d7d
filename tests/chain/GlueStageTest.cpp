/*
 * Checks how the glue and saturation stages are resolved from a measured source and two layers of
 * settings, machine and hand. Each test attaches a source to a tuning, fills in StageLayers and
 * reads the resolved parameters; some go on to the blocks that fillCompressorBlock writes. The
 * source's levels decide whether a threshold or a lift can be worked out, and hand values marked
 * as present override the machine's.
 */
#include "core/chain/GlueStage.h"


#include "SourceItems.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
// A source at -12 LUFS with its true peak at -1 dBTP and a short-term P95 of -10 LUFS: at the
// -18 LUFS reference the peak sits at -7 and the P95 at -16.
SourceItems measuredSource()
{
    SourceItems source;
    source.loudness (-12.0, -1.0);
    source.set (AnalysisKind::traces, ItemState::done, { { "shortTermP95", -10.0 } });
    return source;
}

SessionTuning attached (const SourceItems& source)
{
    SessionTuning t = tuningForSettings (*engineTuning(), {});
    source.attach (t);
    return t;
}
} // namespace

TEST (GlueStage, TickedWithoutDepthTakesTheTickedDefaults)
{
    const SourceItems source = measuredSource();
    const SessionTuning t = attached (source);
    StageLayers stages;
    // The second member marks a hand value as present. The stage is switched on by hand while no
    // depth is set, which is what selects the 2.6 dB default and the fixed values below.
    stages.glue.hand.on = { 1, true };
    stages.glue.machine.mix = 1.0;

    EXPECT_TRUE (glueTickedWithoutDepth (stages.glue));
    EXPECT_EQ (glueDepth (t.engine, stages.glue), 2.6);
    const GlueParams p = resolveGlueParams (t, stages);
    EXPECT_EQ (p.status, GlueStatus::active);
    EXPECT_EQ (p.depthDb, 2.6);
    EXPECT_EQ (p.ratio.value, 2.0);
    EXPECT_EQ (p.kneeDb.value, 6.0);
    EXPECT_EQ (p.attackMs.value, 30.0);
    EXPECT_EQ (p.releaseUsedMs.value, 300.0);
    EXPECT_FALSE (p.bpm.present);
    ASSERT_TRUE (p.detectorDb.present);
    EXPECT_EQ (p.detectorDb.value, -16.0 + 1.5);

    // With a depth of its own the machine depth counts.
    stages.glue.machine.upToDb = 1.0;
    // The hand's tick is still set; the machine's depth of 1 dB is enough to end the special case.
    EXPECT_FALSE (glueTickedWithoutDepth (stages.glue));
    EXPECT_EQ (glueDepth (t.engine, stages.glue), 1.0);
}

TEST (GlueStage, HandValuesWinLast)
{
    const SourceItems source = measuredSource();
    const SessionTuning t = attached (source);
    StageLayers stages;
    stages.glue.machine.on = 1;
    stages.glue.machine.upToDb = 2.0;
    stages.glue.machine.mix = 1.0;
    stages.glue.hand.ratio = { 3.0, true };
    stages.glue.hand.releaseMs = { 123.0, true };

    const GlueParams p = resolveGlueParams (t, stages);
    EXPECT_EQ (p.status, GlueStatus::active); // the tempo item is pending: no release from it, the hand's stands
    EXPECT_EQ (p.ratio.value, 3.0);
    EXPECT_EQ (p.releaseMs.value, 123.0);
    EXPECT_EQ (p.releaseUsedMs.value, 123.0);
    EXPECT_FALSE (p.releaseClamped);

    // The same layers without the hand's part: the ratio must differ from the hand's 3, which
    // shows that resolving did not write hand values back into the machine's.
    const GlueParams machine = machineGlueParams (t, stages);
    EXPECT_EQ (machine.status, GlueStatus::notActive);
    EXPECT_NE (machine.ratio.value, 3.0);
    EXPECT_TRUE (machine.releaseUsedMs.present); // the unsure tempo serves

    // A share that counts as zero, or a stage not offered, leaves the glue inactive.
    stages.glue.hand.share = { 0.0004, true };
    EXPECT_EQ (resolveGlueParams (t, stages).status, GlueStatus::notActive);
    // The cut between zero and a counting share lies between 0.0004 and 0.0006, so a test for
    // exactly zero would not be enough.
    stages.glue.hand.share = { 0.0006, true };
    EXPECT_EQ (resolveGlueParams (t, stages).status, GlueStatus::active);
    SessionTuning withoutGlue = t;
    // Bit 2 of the mask offers the glue. It is cleared in a copy, so t keeps the stage.
    withoutGlue.stageMask &= ~(1u << 2);
    EXPECT_EQ (resolveGlueParams (withoutGlue, stages).status, GlueStatus::notActive);
}

TEST (GlueStage, WithoutShortTermLevelTheGlueIsBypassed)
{
    // No traces are set, so there is no P95 and no level to place a threshold against. The stage
    // counts as on but has no ratio.
    SourceItems source;
    source.loudness (-12.0, -1.0);
    const SessionTuning t = attached (source);
    StageLayers stages;
    stages.glue.machine.on = 1;
    stages.glue.machine.upToDb = 2.0;
    stages.glue.machine.mix = 0.7;

    const GlueParams p = resolveGlueParams (t, stages);
    EXPECT_EQ (p.status, GlueStatus::activeWithoutShortTerm);
    EXPECT_EQ (p.mix, 0.7);
    EXPECT_FALSE (p.ratio.present);

    GlueSaturationBlocks blocks;
    fillCompressorBlock (t, stages, blocks);
    EXPECT_EQ (blocks.routing.glueBypassed, 1);
    // The parameters keep the mix of 0.7, but the bypassed block gets a full mix of 1.0 and a
    // threshold of -18 dB in place of the absent one.
    EXPECT_EQ (blocks.routing.glueMix, 1.0);
    EXPECT_EQ (blocks.compressor.thresholdDb, -18.0);
}

TEST (GlueStage, SaturationLiftAtTheSourcePeak)
{
    const SourceItems source = measuredSource();
    const SessionTuning t = attached (source);
    StageLayers stages;
    stages.saturation.hand.on = { 1, true };
    stages.saturation.machine.mix = 0.5;
    stages.saturation.machine.type = 3; // asym

    // Ticked by hand with no drive set, the stage takes 6 dB, much as the glue takes its default
    // depth.
    EXPECT_TRUE (saturationTickedWithoutDrive (stages.saturation));
    EXPECT_EQ (saturationDrive (t.engine, stages.saturation), 6.0);
    const SaturationLift lift = saturationLift (t, stages);
    ASSERT_TRUE (lift.active);
    // The gain to the reference is -6 dB, so the -1 dBTP peak arrives at -7. The lift is then 20
    // log10(2.239 * 0.995 + 1), about 10.2 dB.
    EXPECT_EQ (lift.peakDb.value, -7.0);
    // 20 log10 (10^(7/20) (10^(6/20) - 1) + 1)
    const double expected = 20.0 * std::log10 (std::pow (10.0, 7.0 / 20.0) * (std::pow (10.0, 6.0 / 20.0) - 1.0) + 1.0);
    EXPECT_NEAR (lift.liftDb.value, expected, 1e-12);

    GlueSaturationBlocks blocks;
    fillCompressorBlock (t, stages, blocks);
    EXPECT_EQ (blocks.saturation.curve, 3);
    EXPECT_EQ (blocks.saturation.mix, 0.5f);
    // The block stores the lift as a float, so the expected double is narrowed the same way before
    // the exact comparison.
    EXPECT_EQ (blocks.saturation.liftDb, static_cast<float> (lift.liftDb.value));
    EXPECT_EQ (blocks.saturation.bias, 0.2f);
    EXPECT_EQ (blocks.saturationLiftMissing, 0);
    EXPECT_EQ (blocks.routing.glueBypassed, 1); // the glue is off

    stages.saturation.hand.share = { 0.0, true };
    EXPECT_FALSE (saturationLift (t, stages).active);
    // The block is reused on purpose: it still holds the lift of about 10.2 dB, and filling it
    // again must reset that to 0 and raise the missing flag.
    fillCompressorBlock (t, stages, blocks);
    EXPECT_EQ (blocks.saturationLiftMissing, 1);
    EXPECT_EQ (blocks.saturation.liftDb, 0.0f);
}
