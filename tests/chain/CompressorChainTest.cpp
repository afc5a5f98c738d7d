/*
 * Checks how a session's tuning and its stage layers become the settings of the whole chain. Each
 * stage has a machine layer and an optional hand layer that takes precedence; readCompressorChain
 * resolves them, sets the layout switches and fills the stage values. Several tests read twice
 * into the same chain, since a second read must not keep results of the first. Where another
 * function decides the same question, such as decideDither, its answer is compared with the chain.
 */
#include "core/chain/CompressorChain.h"

#include "core/chain/DitherDecision.h"
#include "core/chain/GlueStage.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
// Builds a session for a named target, which must be one the tuning knows because the lookup is
// dereferenced unchecked. The mask holds one bit per offered stage, and 0x1ff sets the lowest
// nine.
SessionTuning sessionOn (std::string_view target, const SourceItems& source, std::uint32_t channels,
                         std::uint32_t mask = 0x1ff)
{
    SessionSettings settings;
    settings.targetIndex = *engineTuning()->targetIndexOf (target);
    SessionTuning t = tuningForSettings (*engineTuning(), settings);
    t.stageMask = mask;
    source.attach (t, channels);
    return t;
}
} // namespace

TEST (CompressorChain, MonoBassRunsOnlyWhereItApplies)
{
    struct Case
    {
        std::string_view what;
        std::uint32_t channels;
        std::uint8_t machineOn;
        int handOn;          // -1 absent
        bool handFq;
        std::uint32_t mask;
        std::uint8_t runs;
    };
    // A hand tick beats the machine switch, and a hand frequency counts as switching on when no
    // tick is given. Two conditions come before both: the stage must be offered, which 0x1fd
    // denies by clearing bit 1, and the source must be stereo, since there is nothing to fold in
    // one channel.
    const Case cases[] = {
        { "stereo, machine on", 2, 1, -1, false, 0x1ff, 1 },
        { "stereo, machine off", 2, 0, -1, false, 0x1ff, 0 },
        { "stereo, hand tick off", 2, 1, 0, false, 0x1ff, 0 },
        { "stereo, a hand frequency switches it on", 2, 0, -1, true, 0x1ff, 1 },
        { "stereo, not offered", 2, 1, 1, false, 0x1fd, 0 },
        { "mono, machine on", 1, 1, -1, false, 0x1ff, 0 },
        { "mono, hand tick on", 1, 0, 1, false, 0x1ff, 0 },
        { "mono, hand tick and frequency", 1, 1, 1, true, 0x1ff, 0 },
    };
    for (const Case& c : cases)
    {
        SourceItems source;
        const SessionTuning t = sessionOn ("spotify", source, c.channels, c.mask);
        StageLayers stages;
        stages.monoBass.machine = { c.machineOn, 110.0, 0.25 };
        // At -1 the hand layer stays absent, which differs from a tick of 0: absent leaves the
        // machine to decide, 0 switches off.
        if (c.handOn >= 0)
            stages.monoBass.hand.on = { static_cast<std::uint8_t> (c.handOn), true };
        if (c.handFq)
            stages.monoBass.hand.fq = { 140.5, true };
        ChainSettings chain;
        readCompressorChain (t, stages, chain);
        EXPECT_EQ (chain.layout.monoBassA, c.runs) << c.what;
        EXPECT_EQ (chain.stages.monoBass.on, c.runs) << c.what;
        EXPECT_EQ (chain.layout.monoBassB, 0) << c.what;
        // The frequency and width are filled in even for the rows where the stage does not run, so
        // they say nothing about whether it is on.
        EXPECT_EQ (chain.stages.monoBass.hz, c.handFq ? 140.5f : 110.0f) << c.what;
        EXPECT_EQ (chain.stages.monoBass.width, 0.25f) << c.what;
        EXPECT_EQ (chain.stages.monoBass.shelfHz, 6000.0f) << c.what;
    }
}

TEST (CompressorChain, LayoutAndSwitchesFromTheTuningAndStages)
{
    SourceItems source;
    source.loudness (-20.0, -4.0);
    const SessionTuning t = sessionOn ("cd", source, 2);
    StageLayers stages;
    stages.limiter.machine = { 0, 0.0, 100.0, 1.0, 0, 0.0 };
    stages.limiter.hand.lookaheadMs = { 2.5, true };
    stages.bands.machine = { 1.5, 0.0, 0.0, 0.0, 0.0, 1 };
    stages.dither.machine.on = 1;

    ChainSettings chain;
    // Leftovers that the read has to clear: the origin, the input gain and a band at a position
    // the stages do not use.
    chain.settingsOrigin = 1;
    chain.stages.inputGainDb = 3.0;
    chain.stages.bands[12].on = 1;
    readCompressorChain (t, stages, chain);
    const ChainLayout& l = chain.layout;
    EXPECT_EQ (chain.settingsOrigin, 0u);
    EXPECT_EQ (l.block, 256);
    EXPECT_EQ (l.tapsPerPhase, 64);
    EXPECT_EQ (l.glueLookaheadMs, 1.0);
    EXPECT_EQ (l.hpfHz, 0.0);
    EXPECT_EQ (l.limiterLookaheadMs, 2.5) << "the hand value";
    // The layers ask for no oversampling, yet the limiter gets a factor of 2, the lowest it runs
    // with. A hand value above that, such as 8 below, is taken as it is.
    EXPECT_EQ (l.oversamplingFactor, 2) << "at least 2";
    EXPECT_EQ (l.bands, 1);
    EXPECT_EQ (chain.stages.bands[3].on, 1);
    EXPECT_EQ (chain.stages.bands[12].on, 0) << "the bands start from their defaults";
    EXPECT_EQ (chain.stages.inputGainDb, 0.0);
    EXPECT_EQ (chain.stages.secondGainDb, 0.0);
    EXPECT_EQ (l.glue, 0) << "the glue is not switched on";
    EXPECT_EQ (chain.stages.glueRouting.glueBypassed, 1);
    EXPECT_EQ (l.saturation, 0);
    EXPECT_EQ (l.limiter, 1);
    EXPECT_EQ (l.dither, 1) << "16 bits, ticked";
    EXPECT_EQ (chain.stages.dither.bits, 16);
    EXPECT_EQ (chain.stages.limiter.ceilingDb, -0.3);

    // Second read into the same chain. The machine still ticks dither, but the hand's 0 wins, and
    // the bands switch off although the body gain of 1.5 dB is still there.
    stages.dither.hand.on = { 0, true };
    stages.bands.machine.on = 0;
    stages.limiter.hand.oversampling = { 8, true };
    readCompressorChain (t, stages, chain);
    EXPECT_EQ (chain.layout.dither, 0);
    EXPECT_EQ (chain.layout.dither, decideDither (t, stages).on ? 1 : 0);
    EXPECT_EQ (chain.layout.bands, 0);
    EXPECT_EQ (chain.layout.oversamplingFactor, 8);
}

TEST (CompressorChain, GlueAndSaturationSwitchesFollowTheirResolution)
{
    SourceItems source;
    source.loudness (-12.0, -1.0);
    // The short-term level that the glue's threshold needs; the second source below has loudness
    // alone and leaves it out.
    source.set (AnalysisKind::traces, ItemState::done, { { "shortTermP95", -10.0 } });
    const SessionTuning t = sessionOn ("spotify", source, 2);
    StageLayers stages;
    stages.glue.hand.on = { 1, true };
    stages.glue.machine.mix = 0.8;
    stages.saturation.hand.on = { 1, true };
    stages.saturation.machine.mix = 0.5;

    ChainSettings chain;
    readCompressorChain (t, stages, chain);
    GlueSaturationBlocks blocks;
    // Resolves the same session and stages separately, so the chain is checked against the shared
    // result and not against copied numbers.
    fillCompressorBlock (t, stages, blocks);
    EXPECT_EQ (chain.layout.glue, 1);
    EXPECT_EQ (chain.stages.glueRouting.glueBypassed, 0);
    EXPECT_EQ (chain.stages.glueRouting.glueMix, 0.8);
    EXPECT_EQ (chain.stages.glue.releaseMs, 300.0) << "the ticked glue's release";
    EXPECT_EQ (chain.stages.glue.thresholdDb, blocks.compressor.thresholdDb);
    EXPECT_EQ (chain.layout.saturation, 1);
    EXPECT_EQ (chain.stages.saturation.liftDb, blocks.saturation.liftDb);
    EXPECT_EQ (chain.stages.saturation.mix, 0.5f);

    // Without a short-term level the glue cannot be placed: it stays out of the chain, bypassed.
    SourceItems unplaced;
    unplaced.loudness (-12.0, -1.0);
    const SessionTuning u = sessionOn ("spotify", unplaced, 2);
    // The chain still holds the running glue from the first read, so this also shows that the
    // switch is taken back.
    readCompressorChain (u, stages, chain);
    EXPECT_EQ (chain.layout.glue, 0) << "status 2 is not a running glue";
    EXPECT_EQ (chain.stages.glueRouting.glueBypassed, 1);

    // A glue of the machine's own depth waits for the tempo its release follows: switched in,
    // but bypassed until it has one, so that it never runs on placeholder values.
    StageLayers waiting;
    waiting.glue.machine.on = 1;
    waiting.glue.machine.upToDb = 2.0;
    waiting.glue.machine.mix = 0.7;
    readCompressorChain (t, waiting, chain);
    // An active status is not enough to hear the glue: the layout keeps it in the chain while the
    // routing bypasses it. Code that asks whether the glue is working must look at glueBypassed
    // too.
    EXPECT_EQ (resolveGlueParams (t, waiting).status, GlueStatus::active);
    EXPECT_EQ (chain.layout.glue, 1);
    EXPECT_EQ (chain.stages.glueRouting.glueBypassed, 1);

    // A share of 0 set by hand takes both stages out, even though their hand ticks are still 1.
    stages.glue.hand.share = { 0.0, true };
    stages.saturation.hand.share = { 0.0, true };
    readCompressorChain (t, stages, chain);
    EXPECT_EQ (chain.layout.glue, 0);
    EXPECT_EQ (chain.layout.saturation, 0);
}
