#include "core/chain/LimiterChain.h"
#include "core/engine/Dither.h"
#include "core/engine/WaveShaper.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantrel::session;

TEST (Dither, GeneratorStateIsPcg32PublishedDefault)
{
    // The initial state of the PCG32 reference generator (pcg32_random_t's static initialiser).
    const Dither d;
    EXPECT_EQ (d.settings.seed, 0x853c49e6748fea9bull);
}

TEST (Dither, DefaultSetAndItsPreparedValues)
{
    const Dither d;
    EXPECT_EQ (d.ready, 0);
    EXPECT_EQ (d.rate, 48000.0);
    EXPECT_EQ (d.channels, 2);
    EXPECT_EQ (d.settings.bits, 24);
    EXPECT_EQ (d.settings.shaping, 1);
    EXPECT_EQ (d.settings.autoBlank, 1);
    EXPECT_EQ (d.settings.autoBlankSamples, 4096);

    // 24 bits give 2^23 codes on each side of zero, the highest one short of full scale.
    EXPECT_EQ (d.bits, 24);
    EXPECT_EQ (d.scale, std::ldexp (1.0, 23));
    EXPECT_EQ (d.step, std::ldexp (1.0, -23));
    EXPECT_EQ (d.lowestCode, -8388608);
    EXPECT_EQ (d.highestCode, 8388607);
    EXPECT_EQ (d.taps, 2);
    EXPECT_EQ (d.coefficients[0], 1.5);
    EXPECT_EQ (d.coefficients[1], -0.5);
    for (int k = 2; k < 9; ++k)
        EXPECT_EQ (d.coefficients[(size_t) k], 0.0);
    EXPECT_EQ (d.autoBlank, 1);
    EXPECT_EQ (d.autoBlankSamples, 4096);

    for (const auto& c : d.channelStates)
    {
        EXPECT_EQ (c.silentRun, 0);
        for (double e : c.errors)
            EXPECT_EQ (e, 0.0);
    }
}

TEST (WaveShaper, DefaultsBeforePreparation)
{
    const WaveShaper s;
    EXPECT_EQ (s.settings.curve, 0);
    EXPECT_EQ (s.settings.liftDb, 3.0f);
    EXPECT_EQ (s.settings.bias, 0.0f);
    EXPECT_EQ (s.settings.mix, 1.0f);
    EXPECT_EQ (s.settings.autoComp, 0.5f);
    EXPECT_EQ (s.settings.dcBlockHz, 10.0f);

    // A fresh curve is tanh at drive 1, normalised by its peak tanh (1).
    EXPECT_EQ (s.curve.k, 1.0f);
    EXPECT_EQ (s.curve.norm, 1.3130352f);
    EXPECT_NEAR (s.curve.norm, 1.0 / std::tanh (1.0), 1e-6);

    EXPECT_EQ (s.makeup, 1.0f);
    EXPECT_EQ (s.mix, 1.0f);
    EXPECT_EQ (s.outputGain, 1.0f);
    EXPECT_EQ (s.factor, 1);
    EXPECT_EQ (s.rampMs, 30.0);
    EXPECT_EQ (s.prepared, 0);
    EXPECT_EQ (s.preEmphasis[0], 1.0f);
    EXPECT_EQ (s.deEmphasis[0], 1.0f);
    EXPECT_EQ (s.oversampled, nullptr);
    EXPECT_EQ (s.dryDelays, nullptr);
}

TEST (Dither, DefaultSeedIsTheBuiltInTuningsSeed)
{
    const Dither d;
    EXPECT_EQ (d.settings.seed, readDitherSeed (engineTuning()->tuning.child ("dither").child ("seed")));
}
