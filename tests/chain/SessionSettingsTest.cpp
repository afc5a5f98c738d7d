/*
 * Checks how stage settings in two layers combine: values set by hand carry a present flag and win
 * over the machine's values, which fill the gaps. Requests write into or clear the hand layer and
 * leave the machine layer alone. Clearing the hands or dropping stages that are not offered does
 * the same, while clearStageSettings resets both layers.
 */
#include "core/chain/SessionSettings.h"

#include "core/chain/StageRequests.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;

TEST (SessionSettings, EffectiveValuesLayHandOverMachine)
{
    GlueLayers glue;
    glue.machine.mix = 0.3;
    glue.machine.ratio = 2.0;
    glue.hand.mix = { 0.8, true };
    EXPECT_TRUE (effectiveOn (glue)); // a hand value other than the switch turns the stage on
    EXPECT_EQ (effective (glue.hand.mix, glue.machine.mix), 0.8);
    EXPECT_EQ (effective (glue.hand.ratio, glue.machine.ratio), 2.0);

    // An explicit off by hand beats the hand mix that turned the stage on above.
    glue.hand.on = { 0, true };
    EXPECT_FALSE (effectiveOn (glue));

    TiltLayers tilt;
    // With no hand value in the way, the machine's own switch decides.
    tilt.machine.on = 1;
    EXPECT_TRUE (effectiveOn (tilt));
}

TEST (SessionSettings, TickedByHandSwitchOrShare)
{
    GlueLayers glue;
    glue.hand.share = { 0.5, true };
    EXPECT_TRUE (isTicked (glue)); // no hand switch: the share ticks it, whatever the machine says
    // The hand switch outranks the share, so a share of 0.5 no longer ticks the stage.
    glue.hand.on = { 0, true };
    EXPECT_FALSE (isTicked (glue));
    glue.hand.on = { 1, true };
    EXPECT_TRUE (isTicked (glue));
}

TEST (SessionSettings, HandShareCountsAsZeroUpToFiveTenThousandths)
{
    EXPECT_TRUE (handShareZero ({ 0.0004, true }));
    // The limit itself still counts as zero. An absent share does not, even with a stored value of
    // 0.0, while a present NaN does.
    EXPECT_TRUE (handShareZero ({ 0.0005, true }));
    EXPECT_FALSE (handShareZero ({ 0.0006, true }));
    EXPECT_FALSE (handShareZero ({ 0.0, false }));
    EXPECT_TRUE (handShareZero ({ std::nan (""), true }));
}

TEST (SessionSettings, UnofferedStagesLoseTheirHandValues)
{
    StageLayers stages;
    stages.hpf.hand.fq = { 30.0, true };
    stages.glue.hand.on = { 1, true };
    stages.glue.machine.mix = 0.5;
    // The mask has one bit per stage, nine in all; clearing bit 2 withdraws glue, so it loses its
    // hand values and keeps its machine mix.
    dropUnofferedHandValues (stages, 0x1ff & ~(1u << 2));
    EXPECT_TRUE (stages.hpf.hand.fq.present);
    EXPECT_FALSE (stages.glue.hand.on.present);
    EXPECT_EQ (stages.glue.machine.mix, 0.5);

    clearStageSettings (stages);
    EXPECT_FALSE (stages.hpf.hand.fq.present);
    EXPECT_EQ (stages.glue.machine.mix, 0.0);
}

TEST (SessionSettings, ClearHandsKeepsMachineValuesTargetAndOverrides)
{
    SessionSettings settings;
    settings.targetIndex = 3;
    settings.lufsOverride = { -12.0, true };
    settings.stages.hpf.hand.fq = { 30.0, true };
    // Each stage touched here stores a different kind of hand value, so a stage left out of the
    // clearing would show up below.
    settings.stages.limiter.hand.oversampling = { 8, true };
    settings.stages.dither.hand.on = { 1, true };
    settings.stages.bands.hand.air = { 1.5, true };
    settings.stages.glue.machine.mix = 0.5;
    settings.clearHands();
    EXPECT_FALSE (settings.stages.hpf.hand.fq.present);
    EXPECT_FALSE (settings.stages.limiter.hand.oversampling.present);
    EXPECT_FALSE (settings.stages.dither.hand.on.present);
    EXPECT_FALSE (settings.stages.bands.hand.air.present);
    EXPECT_EQ (settings.stages.glue.machine.mix, 0.5);
    EXPECT_EQ (settings.targetIndex, 3);
    EXPECT_TRUE (settings.lufsOverride.present);
}

TEST (StageSettingRequests, ApplyStoresHandValuesAndClearRemovesThem)
{
    StageLayers stages;
    stages.saturation.machine.drive = 4.0;
    // What a position means depends on the stage: for saturation 1 is the drive, 4 the type and 5
    // the share, whereas for bands 4 is the air and 5 the switch.
    applyStageSetting (StageSettingRequest { StageKind::saturation }.withNumber (1, -0.0).withInteger (4, 7).withNumber (5, 0.25),
                       stages);
    ASSERT_TRUE (stages.saturation.hand.drive.present);
    // EXPECT_EQ cannot tell the zeros apart, as -0.0 == 0.0 holds, so the sign bit is read
    // directly.
    EXPECT_FALSE (std::signbit (stages.saturation.hand.drive.value)); // -0 is stored as +0
    EXPECT_EQ (stages.saturation.hand.type.value, 7);
    EXPECT_EQ (stages.saturation.hand.share.value, 0.25);
    EXPECT_EQ (stages.saturation.machine.drive, 4.0);

    applyStageSetting (StageSettingRequest { StageKind::hpf }.withInteger (2, 12), stages);
    applyStageSetting (StageSettingRequest { StageKind::bands }.withNumber (4, 1.5).withInteger (5, 1), stages);
    EXPECT_EQ (stages.hpf.hand.slope.value, 12);
    EXPECT_EQ (stages.bands.hand.air.value, 1.5);
    EXPECT_EQ (stages.bands.hand.on.value, 1);

    // Saturation's clear flags skip its vacant knob: flag 3 is the type, 4 the share.
    StageClearRequest clear;
    clear.stage = StageKind::saturation;
    // The type is set through position 4 but cleared through flag 3, so setting positions cannot
    // be reused as clear flags for this stage.
    clear.flags[3] = true;
    clearStageSetting (clear, stages);
    EXPECT_FALSE (stages.saturation.hand.type.present);
    EXPECT_TRUE (stages.saturation.hand.share.present);
    EXPECT_TRUE (stages.saturation.hand.drive.present);

    // Naming a stage is not enough: a request counts as empty until it holds a value or a raised
    // flag.
    EXPECT_TRUE (isEmptyStageSetting (StageSettingRequest { StageKind::tilt }));
    EXPECT_FALSE (isEmptyStageSetting (StageSettingRequest { StageKind::tilt }.withNumber (1, 1.0)));
    EXPECT_TRUE (isEmptyStageClear (StageClearRequest { StageKind::tilt }));
    EXPECT_FALSE (isEmptyStageClear (clear));
}
