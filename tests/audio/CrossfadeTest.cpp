#include "tests/audio/DeckRig.h"

#include <gtest/gtest.h>

#include <cmath>

using decksupport::DeckRig;

namespace
{
/** The ramp adds a float step per sample, which drifts by a few hundredths of a step; a sample
    mixed one step early or late would be off by a third of a thousandth or more. */
constexpr double rampTolerance = 1e-4;

/** The fade's law for one channel: a + (b - a) * g, with g the ramp after k + 1 of its steps. */
float mixed (int channel, double g)
{
    const double a = DeckRig::deck0[channel];
    const double b = DeckRig::deck1[channel];
    return static_cast<float> (a + (b - a) * g);
}

struct FadeCase
{
    double rate;
    int block;
    int steps;
};

class CrossfadeSteps : public ::testing::TestWithParam<FadeCase>
{
};
} // namespace

TEST_P (CrossfadeSteps, FadeMixesFloorOfFiftyMillisecondsThenPlaysTheNewDeckAlone)
{
    const auto param = GetParam();
    DeckRig rig (param.rate, param.block);
    rig.crossfade.select (1, true, false);
    EXPECT_TRUE (rig.crossfade.isFading());

    int k = 0;
    for (int b = 0; b < 5; ++b)
    {
        const auto before0 = rig.decks[0].transport().getNextReadPosition();
        const auto out = rig.render (param.block);
        // While fading, both decks advance.
        EXPECT_EQ (rig.decks[0].transport().getNextReadPosition(), before0 + param.block);
        EXPECT_TRUE (rig.crossfade.isFading()) << "block " << b;
        for (int i = 0; i < param.block; ++i, ++k)
        {
            const double g = std::min (1.0, (k + 1) / static_cast<double> (param.steps));
            for (int c = 0; c < 2; ++c)
                ASSERT_NEAR (out[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)], mixed (c, g), rampTolerance)
                    << "sample " << k << " channel " << c;
        }
    }
    // The last mixed sample is the new deck's alone, the one before it still holds some of the old.
    EXPECT_EQ (k, param.steps);

    const auto before0 = rig.decks[0].transport().getNextReadPosition();
    const auto before1 = rig.decks[1].transport().getNextReadPosition();
    const auto out = rig.render (param.block);
    EXPECT_FALSE (rig.crossfade.isFading());
    EXPECT_EQ (rig.decks[0].transport().getNextReadPosition(), before0) << "the silent deck is not pulled";
    EXPECT_EQ (rig.decks[1].transport().getNextReadPosition(), before1 + param.block);
    for (int c = 0; c < 2; ++c)
        for (float v : out[static_cast<std::size_t> (c)])
            ASSERT_EQ (v, DeckRig::deck1[c]);
}

INSTANTIATE_TEST_SUITE_P (Rates, CrossfadeSteps,
                          ::testing::Values (FadeCase { 48000.0, 480, 2400 }, FadeCase { 44100.0, 441, 2205 }));

TEST (Crossfade, SwitchWithoutFadeMakesTheNextBlockTheNewDeckAlone)
{
    DeckRig rig (48000.0, 512);
    rig.crossfade.select (1, false, false);
    EXPECT_FALSE (rig.crossfade.isFading());
    const auto before0 = rig.decks[0].transport().getNextReadPosition();
    const auto out = rig.render (512);
    EXPECT_EQ (rig.decks[0].transport().getNextReadPosition(), before0);
    for (int c = 0; c < 2; ++c)
        for (float v : out[static_cast<std::size_t> (c)])
            ASSERT_EQ (v, DeckRig::deck1[c]);
}

TEST (Crossfade, LongBlockIsFadedInChunksWithOneContinuousRamp)
{
    DeckRig whole (48000.0, 1024);
    DeckRig chunks (48000.0, 1024);
    whole.crossfade.select (1, true, false);
    chunks.crossfade.select (1, true, false);

    const auto one = whole.render (4096);
    for (int b = 0; b < 4; ++b)
    {
        const auto part = chunks.render (1024);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (part[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)],
                           one[static_cast<std::size_t> (c)][static_cast<std::size_t> (b * 1024 + i)])
                    << "sample " << b * 1024 + i << " channel " << c;
    }
    for (int k : { 0, 1199, 2398, 2399, 4095 })
        EXPECT_NEAR (one[0][static_cast<std::size_t> (k)], mixed (0, std::min (1.0, (k + 1) / 2400.0)), rampTolerance)
            << "sample " << k;
}

TEST (Crossfade, FadeStartedDuringAFadeGoesOnFromTheRampsValue)
{
    DeckRig rig (48000.0, 480);
    rig.crossfade.select (1, true, false);
    for (int b = 0; b < 3; ++b)
        rig.render (400); // 1200 samples: halfway
    rig.crossfade.select (0, true, false);
    int k = 0;
    for (int b = 0; b < 6; ++b)
    {
        const auto out = rig.render (400);
        EXPECT_TRUE (rig.crossfade.isFading());
        for (int i = 0; i < 400; ++i, ++k)
        {
            const double g = 0.5 - 0.5 * (k + 1) / 2400.0;
            for (int c = 0; c < 2; ++c)
                ASSERT_NEAR (out[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)], mixed (c, g), rampTolerance)
                    << "sample " << k << " channel " << c;
        }
    }
    const auto out = rig.render (400);
    EXPECT_FALSE (rig.crossfade.isFading());
    EXPECT_EQ (out[1][0], DeckRig::deck0[1]);
}

TEST (Crossfade, OnlyTheFirstTwoChannelsAreMixed)
{
    // Mono: channel 0 alone is mixed. Three channels: the third stays as deck 0's voice left it.
    for (int channels : { 1, 3 })
    {
        DeckRig rig (48000.0, 480, channels);
        rig.crossfade.select (1, true, false);
        const auto out = rig.render (480);
        for (int i = 0; i < 480; ++i)
        {
            const double g = (i + 1) / 2400.0;
            ASSERT_NEAR (out[0][static_cast<std::size_t> (i)], mixed (0, g), rampTolerance) << channels << " channels";
            if (channels == 3)
            {
                ASSERT_NEAR (out[1][static_cast<std::size_t> (i)], mixed (1, g), rampTolerance);
                ASSERT_EQ (out[2][static_cast<std::size_t> (i)], 0.0f);
            }
        }
    }
}

TEST (Crossfade, SwitchKeepingThePositionStartsTheNewDeckWhereTheOldOneIs)
{
    DeckRig rig (48000.0, 480);
    rig.decks[1].transport().setPosition (30.0);
    rig.crossfade.select (1, true, true);
    const auto at = rig.decks[0].transport().getNextReadPosition();
    rig.render (480);
    // Right after the move the read-ahead may not hold the new place yet: the deck then plays
    // silence and stays there. Else it has played one block, and its transport reports where its
    // reader is, which the resampler's few samples of lookahead keep ahead of what is heard.
    const auto now = rig.decks[1].transport().getNextReadPosition();
    EXPECT_GE (now, at);
    EXPECT_LE (now, at + 480 + 8);
}

TEST (Deck, WaitReadyReturnsAtOnceWhenNotPlayingOrEmpty)
{
    juce::TimeSliceThread thread ("idle read-ahead");
    tamblet::dorvel::Deck deck (thread);
    deck.waitReady (60000); // empty
    deck.load (std::make_unique<decksupport::ConstantReader> (48000.0, 0.5f, 0.5f), 1.0, {});
    deck.waitReady (60000); // not prepared, and the thread never runs: no wait is possible
    deck.load (nullptr, std::nan (""), {});
    EXPECT_EQ (deck.transport().getTotalLength(), 0);
}
