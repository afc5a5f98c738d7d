/*
 * Checks what preparing a chain allocates, counts as latency and refuses, and how later settings
 * reach its stages. Each test starts from a layout with its switches off and turns on what it
 * needs. None of them calls the chain's `process`: they run single stages by hand, in the order
 * the signal would take, and set pass counters and flags such as `framesThisPass` and
 * `rampsAtOnce` themselves. Settings are edited in `targetStages` and take effect through
 * `updateStages`.
 */
#include "core/engine/ProcessingChain.h"
#include "core/tuning/FootprintPlanners.h"

#include "ChainFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace vantrel::session;
using chainfixtures::allOff;
using chainfixtures::preparedChain;

namespace
{
/** A block of channels over a vector, filled by a function of channel and frame. */
struct Block
{
    // Channel after channel: channel c starts at c * frames. `rows` points into this vector, so
    // its size must stay as constructed.
    std::vector<float> data;
    std::vector<float*> rows;
    Block (int channels, int frames, const std::function<float (int, int)>& f = {})
        : data ((size_t) (channels * frames)), rows ((size_t) channels)
    {
        for (int c = 0; c < channels; ++c)
        {
            rows[(size_t) c] = data.data() + c * frames;
            for (int i = 0; i < frames; ++i)
                rows[(size_t) c][i] = f ? f (c, i) : 0.0f;
        }
    }
};

float toneAt (int c, int i)
{
    return static_cast<float> (0.6 * std::sin (0.05 * i + c));
}
} // namespace

TEST (ChainPreparation, EverySwitchOffGivesOneBlockOfLatency)
{
    auto chain = preparedChain (allOff (512));
    EXPECT_EQ (chain->prepared, 1);
    EXPECT_EQ (chain->latency, 512);
    EXPECT_EQ (chain->limiterFactor, 1);
    // Two channels of 512 frames make 1024 samples, while `hpfBuffer`, whose stage is off, takes
    // no room.
    EXPECT_EQ (chain->mainBuffer.length(), 1024u);
    EXPECT_EQ (chain->hpfBuffer.length(), 0u);
    // At 48000 frames a second, 48000 * 0.03 = 1440 and 48000 * 0.01 = 480. The update tests below
    // meet these as the lengths of gain ramps and bypass fades.
    EXPECT_EQ (chain->thirtyMs, 1440);
    EXPECT_EQ (chain->tenMs, 480);
}

TEST (ChainPreparation, TheLimiterAloneAddsItsLookaheadAndOversampler)
{
    ChainLayout l = allOff();
    l.limiter = 1;
    l.oversamplingFactor = 4;
    l.limiterLookaheadMs = 1.5;
    auto chain = preparedChain (l);
    const int oversampler = oversamplerLatency (false, 48000.0, 4, l.tapsPerPhase);
    // A zero here would let the sums below pass without the oversampler being counted.
    EXPECT_GT (oversampler, 0);
    // 1.5 ms at 48000 Hz is 72 frames. They count once in the latency and once in the window,
    // where the oversampler's latency counts twice.
    EXPECT_EQ (chain->limiter.lookahead(), 72);
    EXPECT_EQ (chain->latency, 256 + 72 + oversampler);
    EXPECT_EQ (chain->limiterFactor, 4);
    EXPECT_EQ (chain->limiterWindow, 2 * oversampler + 1 + 72);
    // The footprint planner counts the same frames.
    Footprint f;
    ASSERT_TRUE (planChainFootprint (48000.0, 2, chainPlanRequest (l), f));
    EXPECT_EQ (static_cast<std::int64_t> (f.totalLatency), chain->latency);
}

TEST (ChainPreparation, MonoBassNeedsTwoChannels)
{
    // Either switch alone brings in the stage. One channel and three channels are both refused,
    // and a refused chain must be left with `prepared` at 0.
    for (const bool second : { false, true })
    {
        ChainLayout l = allOff();
        (second ? l.monoBassB : l.monoBassA) = 1;
        for (const int channels : { 1, 3 })
        {
            auto chain = std::make_unique<ProcessingChain>();
            EXPECT_FALSE (prepareChain (*chain, 48000.0, channels, l)) << channels;
            EXPECT_EQ (chain->prepared, 0);
        }
        auto chain = std::make_unique<ProcessingChain>();
        EXPECT_TRUE (prepareChain (*chain, 48000.0, 2, l));
        EXPECT_EQ (chain->monoBass.prepared, 1);
    }
}

TEST (ChainPreparation, TheSideShelfFrequencyIsLimitedByTheRate)
{
    struct Case
    {
        double rate;
        float hz, expected;
    };
    // The frequency is held between 3000 Hz and an upper limit of 12000 Hz, which shrinks at low
    // rates: at 8000 Hz it is 3600, or 0.45 of the rate. The last row lies inside the range and
    // passes unchanged.
    for (const Case& c : { Case { 44100.0, 20000.0f, 12000.0f }, Case { 8000.0, 20000.0f, 3600.0f }, Case { 48000.0, 2000.0f, 3000.0f },
                           Case { 48000.0, 8000.0f, 8000.0f } })
    {
        ChainLayout l = allOff();
        l.monoBassB = 1;
        auto chain = preparedChain (l, c.rate, 2, [&] (StageSettings& s) { s.monoBass.shelfHz = c.hz; });
        EXPECT_EQ (chain->monoBass.shelfHz, c.expected) << c.rate << " " << c.hz;
    }
}

TEST (ChainPreparation, AGlueWithoutLookaheadHasRoomForOneMillisecond)
{
    ChainLayout l = allOff();
    l.glue = 1;
    l.glueLookaheadMs = 0.0;
    auto chain = preparedChain (l);
    // One millisecond is 48 frames. This room must not show up as latency, so the total stays at
    // the block's 256 frames.
    EXPECT_EQ (chain->glue.capacity, 48);
    EXPECT_EQ (chain->glue.latency(), 0);
    EXPECT_EQ (chain->glueLatency, 0);
    EXPECT_EQ (chain->latency, 256);
    l.glueLookaheadMs = 2.0;
    auto longer = preparedChain (l);
    // 2 ms is 96 frames, and now the lookahead does add to the chain's latency.
    EXPECT_EQ (longer->glueLatency, 96);
    EXPECT_EQ (longer->latency, 256 + 96);
}

TEST (ChainPreparation, RefusesWhatThePlannerRefuses)
{
    struct Case
    {
        double rate;
        int channels;
        std::function<void (ChainLayout&)> change;
    };
    // Each row breaks one limit, so a wrongly accepted row points to the limit that failed. 7999
    // Hz is one below a rate that the shelf test prepares, and 24000 Hz is exactly half the rate,
    // so half itself is already refused.
    for (const Case& c : { Case { 7999.0, 2, {} }, Case { 48000.0, 17, {} }, Case { 48000.0, 2, [] (ChainLayout& l) { l.block = 4; } },
                           Case { 48000.0, 2, [] (ChainLayout& l) { l.glue = 1, l.glueLookaheadMs = 251.0; } },
                           Case { 48000.0, 2, [] (ChainLayout& l) { l.hpfHz = 24000.0; } },
                           Case { 48000.0, 2, [] (ChainLayout& l) { l.oversamplingFactor = 1; } } })
    {
        ChainLayout l = allOff();
        // Rows that leave the layout alone carry an empty function, and calling one would throw
        // `std::bad_function_call`.
        if (c.change)
            c.change (l);
        auto chain = std::make_unique<ProcessingChain>();
        EXPECT_FALSE (prepareChain (*chain, c.rate, c.channels, l));
        EXPECT_EQ (chain->prepared, 0);
    }
}

TEST (ChainPreparation, RollsWithoutProcessingAreFullResets)
{
    ChainLayout l = allOff();
    l.glue = l.limiter = 1;
    l.glueLookaheadMs = 1.0;
    auto chain = preparedChain (l);
    Block b (2, 256, toneAt);
    for (int pass = 0; pass < 2; ++pass)
    {
        // Running the glue directly fills its rings but leaves `framesThisPass` at 0, so the roll
        // sees a pass without processing and must empty them. The second pass shows that a reset
        // chain can be filled and reset again.
        ASSERT_TRUE (chain->glue.process (b.rows.data(), 2, 256, nullptr, 0, nullptr, 0));
        chain->rollPassTotals();
        EXPECT_EQ (chain->lastPassRan, 0);
        for (float v : chain->glue.rings)
            ASSERT_EQ (v, 0.0f) << pass;
    }

    // After a pass that processed frames the glue carries over; the limiter and the ramps restart.
    ASSERT_TRUE (chain->glue.process (b.rows.data(), 2, 256, nullptr, 0, nullptr, 0));
    // The counter is set by hand because the stage was run outside the chain. It alone turns the
    // next roll from a full reset into one that keeps the glue's state.
    chain->framesThisPass = 256;
    chain->secondGainRamp.remaining = 9;
    chain->rollPassTotals();
    EXPECT_EQ (chain->lastPassRan, 1);
    EXPECT_EQ (chain->framesLastPass, 256);
    EXPECT_EQ (chain->secondGainRamp.remaining, 0);
    EXPECT_EQ (chain->rampsAtOnce, 1);
    EXPECT_EQ (chain->settingsApplied, 1);
    EXPECT_EQ (chain->appliedOnce, 0);
    // One sample other than zero is enough, since a full reset would have left the rings all zero,
    // as the loop above asserts.
    bool kept = false;
    for (float v : chain->glue.rings)
        kept = kept || v != 0.0f;
    EXPECT_TRUE (kept);
}

TEST (ChainPreparation, EveryRollSeedsTheDitherAgain)
{
    ChainLayout l = allOff();
    l.dither = 1;
    auto chain = preparedChain (l, 48000.0, 2, [] (StageSettings& s) { s.dither.bits = 8; });
    std::vector<std::vector<float>> outputs;
    for (int pass = 0; pass < 3; ++pass)
    {
        // A new block is built for each pass because the dither writes into it, and equal outputs
        // need equal inputs.
        Block b (2, 256, toneAt);
        ASSERT_TRUE (ditherBlock (chain->dither, b.rows.data(), 2, 256));
        outputs.push_back (b.data);
        // Pass 0 ends in a full reset and pass 1 in a roll after processed frames. Outputs 1 and 2
        // therefore each follow a different kind of roll, and both must match the first.
        chain->framesThisPass = pass == 1 ? 256 : 0;
        chain->rollPassTotals();
    }
    EXPECT_EQ (outputs[0], outputs[1]);
    EXPECT_EQ (outputs[0], outputs[2]);
    // Without this, a dither that did nothing would pass the two comparisons above.
    EXPECT_NE (outputs[0], Block (2, 256, toneAt).data);
}

TEST (ChainUpdate, TheFirstUpdateAfterARollSwitchesAtOnce)
{
    ChainLayout l = allOff();
    l.limiter = 1;
    auto chain = preparedChain (l, 48000.0, 2, [] (StageSettings& s) { s.limiterBypassed = 1; s.inputGainDb = -6.0; });
    chain->updateStages();
    EXPECT_EQ (chain->switchAtOnce, 1);
    // On this update every stage is marked, including those whose settings equal the defaults, so
    // none can miss its first setup.
    for (auto c : chain->changed)
        EXPECT_EQ (c, 1);
    EXPECT_EQ (chain->inputGainRamp.remaining, 0);
    EXPECT_EQ (chain->inputGainRamp.current, static_cast<double> (gainFromDb (-6.0)));

    // The first block is the limiter's delayed input from its first frame: no fade.
    ASSERT_TRUE (chain->limiterFade.change (chain->stages.limiterBypassed != 0, chain->switchAtOnce != 0, chain->tenMs));
    EXPECT_EQ (chain->limiterFade.state, CrossfadeState::off);
    Block b (2, 256, toneAt);
    const Block input (2, 256, toneAt);
    chain->limiterDelay.process (b.rows.data(), 2, 256, chain->limiterLatency);
    for (int c = 0; c < 2; ++c)
        std::copy (chain->limiterDelay.output (c), chain->limiterDelay.output (c) + 256, b.rows[(size_t) c]);
    // With a latency of 0 the loop below would compare the block with itself undelayed and prove
    // nothing about the delay line.
    ASSERT_GT (chain->limiterLatency, 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (b.rows[(size_t) c][i], i < chain->limiterLatency ? 0.0f : input.rows[(size_t) c][i - chain->limiterLatency]);

    // Later updates mark only what changed, and gains ramp over 30 ms.
    chain->changed.fill (0);
    // Cleared by hand so that the next update counts as a later one; otherwise the gain would jump
    // to -12 dB instead of starting a ramp.
    chain->switchAtOnce = chain->rampsAtOnce = 0;
    chain->targetStages.inputGainDb = -12.0;
    chain->targetStages.saturationBypassed = 1;
    chain->updateStages();
    EXPECT_EQ (chain->switchAtOnce, 0);
    EXPECT_EQ (chain->changed[(size_t) ChainStage::saturation], 1);
    // The limiter's bypass was already set in the first update and its target has not moved since,
    // so it must stay unmarked.
    EXPECT_EQ (chain->changed[(size_t) ChainStage::limiter], 0);
    EXPECT_EQ (chain->inputGainRamp.remaining, 1440);
}

TEST (ChainUpdate, SaturationBypassFadesAndComesBackAfterItsWindow)
{
    ChainLayout l = allOff();
    l.saturation = 1;
    auto chain = preparedChain (l);
    EXPECT_EQ (chain->tenMs, 480);
    EXPECT_EQ (chain->saturationWindow, 2 * chain->shaper.latency() + 1);
    EXPECT_GT (chain->saturationWindow, 1);
    EXPECT_EQ (chain->latency, 256 + chain->shaper.latency());
    BypassCrossfade& fade = chain->saturationFade;
    const auto run = [&] (int frames) {
        // With ones as the wet signal and silence as the dry, each output frame is the wet share
        // itself.
        Block wet (2, frames, [] (int, int) { return 1.0f; }), dry (2, frames);
        const float* d[] { dry.rows[0], dry.rows[1] };
        fade.advance (wet.rows.data(), d, 2, frames, chain->tenMs, chain->saturationWindow);
        return wet.data;
    };
    EXPECT_FALSE (fade.change (true, false, chain->tenMs));
    const std::vector<float> out = run (480);
    // The wet share falls by 1/480 a frame and the first frame already takes a step: frame 0 gives
    // 479/480 and frame 479 gives exactly 0.
    EXPECT_FLOAT_EQ (out[0], 479.0f / 480.0f);
    EXPECT_EQ (out[479], 0.0f);
    EXPECT_EQ (fade.state, CrossfadeState::off);
    EXPECT_TRUE (fade.change (false, false, chain->tenMs));
    // Coming back, the fade first stays on the dry signal for `saturationWindow` frames and then
    // rises over 480. The run covers both parts, so the last frame of the wait is still 0 and the
    // next one is 1/480.
    const std::vector<float> back = run (chain->saturationWindow + 480);
    EXPECT_EQ (back[(size_t) chain->saturationWindow - 1], 0.0f);
    EXPECT_FLOAT_EQ (back[(size_t) chain->saturationWindow], 1.0f / 480.0f);
    EXPECT_EQ (fade.state, CrossfadeState::on);
}

TEST (ChainUpdate, ClipperRemainderSetsTheNeedles)
{
    struct Case
    {
        double referenceDb;
        bool needles;
        double amount;
    };
    // Remainder = reference + second gain - ceiling - cut = reference + 0 + 1 - 2.
    for (const Case& c : { Case { 13.5, false, 1.0 }, Case { 12.9, true, 11.9 }, Case { 0.5, true, 0.0 } })
    {
        ChainLayout l = allOff();
        l.limiter = 1;
        auto chain = preparedChain (l, 48000.0, 2, [&] (StageSettings& s) {
            s.limiter.peakCut = true;
            s.limiter.ceilingDb = -1.0;
            s.limiter.cutHeadroomDb = 1.0;
            s.peakClipper.cutDb = 2.0;
            s.peakClipper.referenceDb = c.referenceDb;
        });
        EXPECT_EQ (chain->limiterSettings.peakCut, c.needles) << c.referenceDb;
        EXPECT_NEAR (chain->limiterSettings.cutHeadroomDb, c.amount, 1e-12) << c.referenceDb;
    }
}

TEST (ChainUpdate, ABypassedGlueHasNoMakeup)
{
    ChainLayout l = allOff();
    l.glue = 1;
    auto chain = preparedChain (l, 48000.0, 2, [] (StageSettings& s) {
        s.glue.autoMakeup = 1;
        s.glueRouting.glueBypassed = 1;
    });
    // Bypass is expressed as a ratio of 1, which reduces nothing, so the automatic makeup has
    // nothing to give back even though it is switched on.
    EXPECT_EQ (chain->glue.makeupTarget, 0.0);
    EXPECT_EQ (chain->glueSettings.curve.ratio, 1.0);
    chain->targetStages.glueRouting.glueBypassed = 0;
    chain->updateStages();
    // The makeup is half of what the curve takes off at 0 dB: a curve that gives -6 dB there would
    // get 3 dB back.
    EXPECT_EQ (chain->glue.makeupTarget, -0.5 * gainComputerDb (chain->glue.detector.curve, 0.0));
    EXPECT_GT (chain->glue.makeupTarget, 0.0);
}

TEST (ChainUpdate, TheSameGlueLookaheadKeepsTheRings)
{
    ChainLayout l = allOff();
    l.glue = 1;
    auto chain = preparedChain (l);
    Block b (2, 256, toneAt);
    ASSERT_TRUE (chain->glue.process (b.rows.data(), 2, 256, nullptr, 0, nullptr, 0));
    // A copy is needed because the update works on the same chain. A new threshold must leave the
    // delayed audio in the rings untouched, sample for sample, or it would be heard as a gap.
    const std::vector<float> rings (chain->glue.rings.begin(), chain->glue.rings.end());
    chain->targetStages.glue.thresholdDb = -30.0;
    chain->updateStages();
    EXPECT_EQ (std::vector<float> (chain->glue.rings.begin(), chain->glue.rings.end()), rings);
}

TEST (ChainUpdate, DitherSeedAndDepth)
{
    ChainLayout l = allOff();
    l.dither = 1;
    auto chain = preparedChain (l);
    Block b (2, 64, toneAt);
    ASSERT_TRUE (ditherBlock (chain->dither, b.rows.data(), 2, 64));
    const DitherChannel used = chain->dither.channelStates[0];
    // Errors that were already zero would make the check for their clearing below meaningless.
    ASSERT_NE (used.errors, (std::array<double, 9> {}));

    // A new depth keeps the generators where they are and forgets the errors.
    chain->targetStages.dither.bits = 16;
    chain->updateStages();
    EXPECT_EQ (chain->dither.channelStates[0].state, used.state);
    EXPECT_EQ (chain->dither.channelStates[0].errors, (std::array<double, 9> {}));

    // A new seed starts the generators afresh.
    chain->targetStages.dither.seed = 12345;
    chain->updateStages();
    // A separate dither with the same seed gives the expected state, so the test needs no fixed
    // generator values.
    Dither fresh;
    fresh.settings.seed = 12345;
    fresh.seed();
    EXPECT_EQ (chain->dither.channelStates[0].state, fresh.channelStates[0].state);
    // Channel 5 lies beyond the two channels in use, so this shows that seeding covers the spare
    // states too.
    EXPECT_EQ (chain->dither.channelStates[5].increment, fresh.channelStates[5].increment);
}

TEST (ChainUpdate, GlueMixZeroIsTheDryCopyAndOneTheCompressedBlock)
{
    for (const double mix : { 0.0, 1.0, 0.25 })
    {
        ChainLayout l = allOff();
        l.glue = 1;
        auto chain = preparedChain (l, 48000.0, 2, [&] (StageSettings& s) {
            s.glueRouting.glueMix = mix;
            s.glue.thresholdDb = -30.0;
        });
        Block b (2, 256, toneAt);
        // The delay line must take the block before the glue, which overwrites it in place.
        // `mixGlue` then finds the dry copy in the delay line, late by the glue's own latency and
        // so in step with the compressed frames.
        chain->glueDelay.process (b.rows.data(), 2, 256, chain->glueLatency);
        ASSERT_TRUE (chain->glue.process (b.rows.data(), 2, 256, nullptr, 0, nullptr, 0));
        const std::vector<float> wet = b.data;
        chain->mixGlue (b.rows.data());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
            {
                const float dry = chain->glueDelay.output (c)[i];
                const float w = wet[(size_t) (c * 256 + i)];
                // At 0.25, a dry 0.4 and a wet 0.2 give 0.4 * 0.75 + 0.2 * 0.25 = 0.35. The two
                // ends are compared exactly, so no rounding from the other signal may leak in.
                const float expected = mix == 0.0 ? dry : mix == 1.0 ? w : static_cast<float> (dry * 0.75 + w * 0.25);
                ASSERT_EQ (b.rows[(size_t) c][i], expected) << mix << " " << c << " " << i;
            }
    }
}

TEST (ChainUpdate, GlueMixRampsFromTheSameStateOnEveryChannel)
{
    ChainLayout l = allOff();
    l.glue = 1;
    // With no lookahead the dry ones arrive from frame 0, so the ramp can be read from the first
    // output frame.
    l.glueLookaheadMs = 0.0;
    auto chain = preparedChain (l);
    chain->rampsAtOnce = 0;
    chain->targetStages.glueRouting.glueMix = 0.0;
    chain->updateStages();
    EXPECT_EQ (chain->glueMixRamp.remaining, 1440);
    Block dry (2, 256, [] (int, int) { return 1.0f; });
    chain->glueDelay.process (dry.rows.data(), 2, 256, 0);
    Block wet (2, 256);
    chain->mixGlue (wet.rows.data());
    // The dry share rises by 1/1440 a frame on both channels alike.
    for (int i = 0; i < 256; ++i)
    {
        // The wet block is silent and the dry one is all ones, so the output is the dry share:
        // 1/1440 at frame 0 and 256/1440, about 0.178, at frame 255.
        EXPECT_NEAR (wet.rows[0][i], (i + 1) / 1440.0, 1e-6) << i;
        EXPECT_EQ (wet.rows[0][i], wet.rows[1][i]) << i;
    }
    // The ramp moves once per frame, not once per channel; advancing it for both channels would
    // leave 928 instead of 1184.
    EXPECT_EQ (chain->glueMixRamp.remaining, 1440 - 256);
}

TEST (ChainSaturation, StatisticsFollowTheRunningStage)
{
    auto off = preparedChain (allOff());
    EXPECT_EQ (off->saturationLinearGain(), 1.0);
    SaturationReading r;
    // A failed reading still sets the gain to the neutral 1.0, which a caller can show without
    // checking the result.
    EXPECT_FALSE (off->saturationReading (1.0, r));
    EXPECT_EQ (r.linearGain, 1.0);
    double reduction = 0.0, median = 0.0, top = 0.0;
    EXPECT_FALSE (off->estimateSaturationChange (1.0, off->stages.saturation, reduction, median, top));

    ChainLayout l = allOff();
    l.saturation = 1;
    auto chain = preparedChain (l, 48000.0, 2, [] (StageSettings& s) { s.saturation.liftDb = 6.0f; });
    EXPECT_EQ (chain->saturationLinearGain(), saturationLinearGain (chain->stages.saturation));
    // The stage is running, but there is nothing to read until a block has been recorded.
    EXPECT_FALSE (chain->saturationReading (1.0, r));
    Block b (2, 256, toneAt);
    std::vector<float> trace (256, -1.0f);
    // As with the glue, the dry copy is taken before the shaper writes into the block, and the
    // recording comes last.
    chain->saturationDelay.process (b.rows.data(), 2, 256, chain->saturationLatency);
    ASSERT_TRUE (chain->shaper.process (b.rows.data(), 2, 256));
    chain->recordSaturationBlock (b.rows.data(), trace.data());
    ASSERT_TRUE (chain->saturationReading (1.0, r));
    // The histogram counts blocks, not frames: 256 frames recorded in one call make one entry.
    EXPECT_EQ (r.total, 1u);
    EXPECT_EQ (r.top, 1u);
    // Asking about the settings already in use must predict no change, so both figures are exactly
    // 0.
    ASSERT_TRUE (chain->estimateSaturationChange (1.0, chain->stages.saturation, reduction, median, top));
    EXPECT_EQ (median, 0.0);
    EXPECT_EQ (top, 0.0);

    // A full roll empties the histogram.
    chain->rollPassTotals();
    EXPECT_FALSE (chain->saturationReading (1.0, r));
}
