#include "core/engine/KaiserPolyphase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace vantrel::session;

TEST (KaiserPolyphase, BetaFromTheAttenuation)
{
    EXPECT_NEAR (kaiserBeta (146.0), 15.13046, 1e-12);
    EXPECT_DOUBLE_EQ (kaiserBeta (50.0), 4.533514120981248);
    EXPECT_EQ (kaiserBeta (20.0), 0.0);
    EXPECT_EQ (kaiserBeta (21.0), 0.0);
}

TEST (KaiserPolyphase, ConverterBesselSeries)
{
    // I0(15.13046) to 20 digits: 385278.62180440490135 (mpmath).
    const auto s = converterBesselSum (15.13046);
    EXPECT_EQ (s.terms, 31);
    EXPECT_NEAR (s.value / 385278.62180440490135, 1.0, 1e-14);
    EXPECT_EQ (converterBesselI0 (15.13046), s.value);
    EXPECT_EQ (converterBesselI0 (0.0), 1.0);
    // I0(1) = 1.2660658777520083356 (mpmath).
    EXPECT_NEAR (converterBesselI0 (1.0), 1.2660658777520083356, 1e-15);
}

TEST (KaiserPolyphase, TwoPhaseTableOfTheTwoTapPrototype)
{
    ResamplerStage stage;
    stage.inRate = 48000;
    stage.outRate = 96000;
    stage.up = 2;
    stage.tapsPerPhase = 2;
    stage.paddedTaps = 8;
    stage.passbandHz = 20000.0;
    stage.stopbandHz = 22000.0;
    const auto table = designKaiserPolyphase (stage, 146.0);
    ASSERT_EQ (table.size(), 16u);

    // The nine taps of the prototype by mpmath (cut-off 21 kHz at 96 kHz, beta 15.13046, window
    // half width 5), scaled to a DC gain of 2; phase j holds taps j, j + 2, j + 4, ...
    const double prototype[9] { -0.00037046604208855315, -0.01033063878452368, 0.038787870434678072, 0.50062450159335618,
                                0.94257746559715596, 0.50062450159335618, 0.038787870434678072, -0.01033063878452368,
                                -0.00037046604208855315 };
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 8; ++k)
        {
            const int i = k * 2 + j;
            const double expected = i < 9 ? prototype[i] : 0.0;
            if (i < 9)
            {
                EXPECT_NEAR (table[static_cast<size_t> (j * 8 + k)], expected, 1e-14) << "phase " << j << " tap " << k;
            }
            else
            {
                EXPECT_EQ (table[static_cast<size_t> (j * 8 + k)], 0.0) << "phase " << j << " tap " << k;
            }
        }
    // The end taps lie inside the window, so they are not zero.
    EXPECT_NE (table[0], 0.0);
    EXPECT_NEAR (std::accumulate (table.begin(), table.end(), 0.0), 2.0, 1e-14);
}

TEST (KaiserPolyphase, PrototypeOfARealStageSumsToItsFactor)
{
    ResamplerStage stage;
    stage.inRate = 44100;
    stage.outRate = 48000;
    stage.up = 160;
    stage.down = 147;
    stage.tapsPerPhase = 12;
    stage.paddedTaps = 28;
    stage.passbandHz = 20000.0;
    stage.stopbandHz = 21927.0;
    const auto table = designKaiserPolyphase (stage, 146.0);
    ASSERT_EQ (table.size(), 160u * 28u);
    EXPECT_NEAR (std::accumulate (table.begin(), table.end(), 0.0), 160.0, 1e-9);
    // Every phase is an interpolator of DC gain about 1.
    for (int j = 0; j < 160; j += 37)
        EXPECT_NEAR (std::accumulate (table.begin() + j * 28, table.begin() + (j + 1) * 28, 0.0), 1.0, 1e-3) << j;
}
