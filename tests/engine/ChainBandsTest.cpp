// The band bank in the chain: made and prepared with the chain when its layout has bands,
// released when it has none, handed the pending bands by the output-stage update and restarted
// by the roll of a fresh chain.
#include "core/engine/ProcessingChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
ChainLayout bandsOnly (std::uint8_t bands)
{
    ChainLayout l;
    l.block = 256;
    l.monoBassA = l.monoBassB = l.glue = l.saturation = l.limiter = l.dither = l.truePeak = 0;
    l.hpfHz = 0.0;
    l.bands = bands;
    return l;
}

std::unique_ptr<ProcessingChain> freshChain()
{
    auto chain = std::make_unique<ProcessingChain>();
    chainStateDefaults (*chain);
    return chain;
}
} // namespace

TEST (ChainBands, TheBankComesAndGoesWithTheLayoutsBands)
{
    auto chain = freshChain();
    ASSERT_TRUE (prepareChain (*chain, 44100.0, 2, bandsOnly (1)));
    ASSERT_NE (chain->bandBank, nullptr);
    EXPECT_EQ (chain->bandBank->ready, 1);
    EXPECT_EQ (chain->bandBank->block, 256);
    EXPECT_EQ (chain->bandBank->bands[23].sampleRate, 44100.0);
    EXPECT_EQ (chain->bandBank->processors[0].fadeOut, 1);

    const BandBank* kept = chain->bandBank.get();
    ASSERT_TRUE (prepareChain (*chain, 48000.0, 1, bandsOnly (1)));
    EXPECT_EQ (chain->bandBank.get(), kept);
    EXPECT_EQ (chain->bandBank->channels, 1);

    ASSERT_TRUE (prepareChain (*chain, 48000.0, 2, bandsOnly (0)));
    EXPECT_EQ (chain->bandBank, nullptr);
    chain->updateStages();      // no bank, nothing to hand over
    EXPECT_EQ (chain->bandsActive, 0);
}

TEST (ChainBands, TheUpdateHandsTheBandsTheirSettings)
{
    auto chain = freshChain();
    chain->targetStages.bands[3].on = 1;
    chain->targetStages.bands[3].slots[0].gainDb = 4.0;
    ASSERT_TRUE (prepareChain (*chain, 48000.0, 2, bandsOnly (1)));
    const BandState& band = chain->bandBank->bands[3];
    EXPECT_EQ (band.settings.on, 1);
    EXPECT_EQ (band.slots[0].gainDb.current, 4.0);      // the first settings jump
    EXPECT_EQ (chain->bandsActive, 0);

    chain->targetStages.bands[3].slots[0].gainDb = -2.0;
    chain->targetStages.bands[3].dynamic = 1;
    chain->targetStages.bands[3].depthDb = -3.0;
    chain->updateStages();
    EXPECT_EQ (band.slots[0].gainDb.target, -2.0);      // later ones glide
    EXPECT_EQ (band.slots[0].gainDb.current, 4.0);
    EXPECT_EQ (chain->bandBank->processors[3].dynamic, 1);
    EXPECT_EQ (chain->bandsActive, 1);
}

TEST (ChainBands, TheRollOfAFreshChainRestartsTheBank)
{
    auto chain = freshChain();
    chain->targetStages.bands[0] = BandSettings { .on = 1, .dynamic = 1, .depthDb = -6.0, .autoThreshold = 0 };
    ASSERT_TRUE (prepareChain (*chain, 48000.0, 1, bandsOnly (1)));
    std::vector<float> x (2048);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * static_cast<float> (std::sin (0.13 * static_cast<double> (i)));
    float* rows[] { x.data() };
    ASSERT_TRUE (chain->bandBank->process (rows, 1, 2048));
    ASSERT_NE (chain->bandBank->processors[0].detectors[0].lastGainDb, 0.0);

    chain->framesThisPass = 2048;
    chain->rollPassTotals();        // after a pass the bands carry on
    EXPECT_NE (chain->bandBank->processors[0].detectors[0].lastGainDb, 0.0);
    chain->rollPassTotals();        // the pass ran nothing: they restart
    EXPECT_EQ (chain->bandBank->processors[0].detectors[0].lastGainDb, 0.0);
    EXPECT_EQ (chain->bandBank->bands[0].slots[0].dynamicGainDb, 0.0);
}
